#pragma once

#include "models/media.h"
#include "state/live_groups.h"
#include "ui/live/live_views.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AppState;
class FocusTile;
class QLabel;
class VirtualList;

// A plain channel view for the kinds not built yet: a header with the view's name and the
// page's actions, the group list in the view's order with counts and padlocks, and the open
// group's channels. Opening a locked group asks the PIN first; OK on a channel plays the
// group's channels from it. It follows the state. UI thread only.
class LiveStandInView final : public QWidget
{
    Q_OBJECT
public:
    LiveStandInView(ShellServices &services, QString name, std::optional<QString> group, LiveGroupOrder order,
                    LiveViewActions actions, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    const std::optional<QString> &groupId() const { return m_groupId; }
    const QList<LiveGroup> &groups() const { return m_groups; }
    const QList<MediaItem> &channels() const { return m_channels; }
    VirtualList *groupList() const { return m_groupList; }
    VirtualList *channelList() const { return m_channelList; }

    // Opens a group as the views do: a locked one after the PIN, which unlocks all groups.
    QCoro::Task<void> openGroup(QString id);
    // Shows a group at once (no PIN).
    void showGroup(const QString &id);

public Q_SLOTS:
    void refresh();

private:
    QCoro::Task<void> play(int index);
    void bindGroup(FocusTile *tile, int index);
    void bindChannel(FocusTile *tile, int index);

    ShellServices &m_services;
    QPointer<AppState> m_state;
    QString m_name;
    LiveGroupOrder m_order;
    LiveViewActions m_actions;
    std::optional<QString> m_groupId;
    QList<LiveGroup> m_groups;
    QList<MediaItem> m_channels;
    QLabel *m_title;
    VirtualList *m_groupList;
    VirtualList *m_channelList;
};
