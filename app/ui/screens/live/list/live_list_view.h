#pragma once

#include "models/media.h"
#include "state/live_groups.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/live_view_parts.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppState;
class ChannelsEmpty;
class FocusTile;
class ListNowNext;
class QLabel;
class QStackedLayout;
class ShellServices;
class VirtualList;

namespace LiveListView {

// The "Columns" layout of the Live TV page: the channel groups in a column on the left and the
// open group's channels on the right (numbered when channel numbers are on), with what is on now
// and next on the selected channel below them. A group asked for by a request opens after the
// first frame (the PIN first when locked) and makes the shell's Back wait: the first Back then
// opens "All channels" again. Channel rows are built only in view, so only they follow their
// channel's guide. OK plays the group from the row (once at a time); the menu action opens the
// channel menu. Made afresh for every request; it clears the group flag when it goes. UI thread
// only; the services must outlive it.
class View final : public QWidget
{
    Q_OBJECT
public:
    View(ShellServices &services, std::optional<QString> group, LiveViewParts parts = {}, QWidget *parent = nullptr);
    ~View() override;

    const std::optional<QString> &openGroupId() const { return m_open; }
    const std::optional<QString> &openLabel() const { return m_label; }
    const std::optional<MediaItem> &selected() const { return m_selected; }
    const QList<LiveGroup> &groups() const { return m_groups; }
    const QList<MediaItem> &channels() const { return m_channels; }
    bool watching() const { return m_watching; }
    VirtualList *groupList() const { return m_groupList; }
    VirtualList *channelList() const { return m_channelList; }
    ListNowNext *nowNext() const { return m_nowNext; }
    QLabel *channelsTitle() const { return m_channelsTitle; }

    // A group asked for by a request: the PIN when locked, then open with the Back flag set.
    QCoro::Task<void> openRequested(QString id, QString label);
    // A group tile activated: the PIN when locked, then open with the Back flag cleared.
    QCoro::Task<void> selectGroup(QString id, QString label);
    // Plays the open group from the row at the index.
    QCoro::Task<void> watch(int index);
    QCoro::Task<void> multiview(MediaItem channel);
    void toggleFavourite(const MediaItem &channel);
    // The channel menu of the row at the index and what its choice does.
    QCoro::Task<void> channelMenu(int index);

public Q_SLOTS:
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void bindGroup(FocusTile *tile, int index);
    void bindChannel(FocusTile *tile, int index);
    void open(const QString &id, const QString &label);
    // The PIN step before a locked group opens; false when the group stays shut or the view went.
    QCoro::Task<bool> mayOpen(QString id);
    void notice(const QString &text);
    QWidget *panel(const QString &title, QWidget *body, QLabel **titleLabel);

    ShellServices &m_services;
    QPointer<AppState> m_state;
    LiveViewParts m_parts;
    std::optional<QString> m_open;
    std::optional<QString> m_label;
    std::optional<MediaItem> m_selected;
    QList<LiveGroup> m_groups;
    QList<MediaItem> m_channels;
    QHash<QString, int> m_scrollOf; // "basic-columns-" and the group id
    bool m_watching = false;
    bool m_numbers = true;

    VirtualList *m_groupList;
    VirtualList *m_channelList;
    ListNowNext *m_nowNext;
    QLabel *m_channelsTitle = nullptr;
    ChannelsEmpty *m_empty;
    QWidget *m_rowsBox;
    QStackedLayout *m_channelStack;
};

} // namespace LiveListView
