#pragma once

#include "models/media.h"
#include "state/live_groups.h"
#include "ui/screens/live/cascade/cascade_selection.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppState;
class CascadeSurface;
class ConnectorAnchors;
class FocusTile;
class QStackedWidget;
class VirtualList;

// The position of the group with this id in a list, or -1.
int cascadeGroupIndex(const QList<LiveGroup> &groups, const QString &id);
// The position of the channel with this key in a list, or -1. Copies of one channel share a
// key: the position `hint` is taken when it holds one.
int cascadeChannelIndex(const QList<MediaItem> &channels, const QString &key, int hint = -1);

// The framed stage of the live cascade (object name "cascade-shell"): the group column, the
// channel column and the workspace column side by side with a divider between each two, and
// the connector over them. It lays the columns out (wide: all three; narrow: the groups and
// either the channels or the workspace), marks the active one, fills the rows of both lists
// from the groups and channels it is given and the selection it reads, and moves the focus to
// a row. Rows exist for the visible slots only. UI thread only.
class CascadeColumns final : public QWidget
{
public:
    // What the rows report, by row index, and when the rows or columns moved (the connector
    // is measured again).
    struct Hooks
    {
        std::function<void(int)> groupFocused;
        std::function<void(int)> groupActivated;
        std::function<void(int)> channelFocused;
        std::function<void(int)> channelActivated;
        std::function<void()> moved;
    };

    // The workspace column shows `workspace` (owned from then on).
    CascadeColumns(AppState &state, const CascadeSelection &selection, ConnectorAnchors *anchors, QWidget *workspace,
                   Hooks hooks, QWidget *parent);

    const QList<LiveGroup> &groups() const { return m_groups; }
    const QList<MediaItem> &channels() const { return m_channels; }
    // New lists (binding the rows afresh only where they changed); the selection has been
    // told their lengths first.
    void setGroups(QList<LiveGroup> groups);
    void setChannels(const QString &groupId, QList<MediaItem> channels);
    void rebindChannel(int index);

    // The layout: narrow, and whether the workspace replaces the channel column there. The
    // rows bound from then on follow it; layoutColumns() places the columns for it.
    void setArrangement(bool narrow, bool workspaceOpen);
    void layoutColumns();
    bool channelsShown() const { return !m_narrow || !m_workspaceOpen; }
    bool workspaceShown() const { return !m_narrow || m_workspaceOpen; }
    // The row extents in logical pixels (without the 8 between rows), and the lists set to them.
    qreal channelRowExtent() const;
    qreal groupRowExtent() const;
    void applyRowExtents();
    // Decorates, dims and tags the columns for the active one.
    void showZone(CascadeSelection::Zone zone);

    // Focuses a row (clamped into its list); a row that is not built is brought into the middle
    // of its list by one jump first.
    void focusGroupRow(int index);
    void focusChannelRow(int index);
    // Measures the connector from the selected group row and the highlighted channel row.
    void measure(bool toWorkspace);

    VirtualList *groupList() const { return m_groupList; }
    VirtualList *channelList() const { return m_channelList; }
    // Row tiles made so far.
    int rowTiles() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void bindGroup(FocusTile *tile, int index);
    void bindChannel(FocusTile *tile, int index);
    static void focusRow(VirtualList *list, int index, int count);

    QPointer<AppState> m_state;
    const CascadeSelection &m_selection;
    ConnectorAnchors *m_anchors;
    Hooks m_hooks;
    QList<LiveGroup> m_groups;
    QList<MediaItem> m_channels;
    QString m_channelsOf; // the group id the channel list was read for
    bool m_narrow = false;
    bool m_workspaceOpen = false;
    QList<int> m_dividers;

    CascadeSurface *m_groupColumn = nullptr;
    CascadeSurface *m_channelColumn = nullptr;
    CascadeSurface *m_workspaceColumn = nullptr;
    QWidget *m_groupDim = nullptr;
    QWidget *m_channelDim = nullptr;
    QWidget *m_groupTag = nullptr;
    QWidget *m_channelTag = nullptr;
    VirtualList *m_groupList = nullptr;
    VirtualList *m_channelList = nullptr;
    QStackedWidget *m_channelStack = nullptr;
};
