#pragma once

#include "models/media.h"
#include "services/settings/text_set.h"
#include "state/live_groups.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppState;
enum class ChannelCategory : quint8;

// The channel lists and groups the live views show, derived from the loaded live catalogue, the
// settings and the current profile's library: which channels and groups are offered, the locked
// groups and their unlock, hidden channels, the favourite, recent and catch-up lists, and the
// Top picks choices of the channel menu. Its changes are also told through the state's changed().
//
// UI thread only.
class LiveLists final : public QObject
{
    Q_OBJECT
public:
    explicit LiveLists(AppState &state);
    ~LiveLists() override;

    // ---- Channels ----
    // The channels live views may show, in catalogue order: in Kids mode the allowed ones, else
    // all but the hidden ones and those of locked groups.
    QList<MediaItem> liveChannels();
    // The shown channels of one group in the user's order (locked groups are the views' test).
    QList<MediaItem> liveIn(const QString &groupId);
    // Every channel of one group in the user's order.
    QList<MediaItem> channelsInOrder(const QString &groupId);
    QList<MediaItem> favouriteChannels();
    QList<MediaItem> recentChannels();
    QList<MediaItem> catchupChannels();
    // Whether Kids mode's allowed set or the parent lock keeps a channel from being played now.
    bool channelKeptAway(const MediaItem &channel);
    QCoro::Task<void> hideChannel(MediaItem channel);
    QCoro::Task<void> unhideAllChannels();
    // Names of the TV accounts whose channels failed to load; empty without extra accounts.
    QStringList liveDown() const;

    // ---- Groups ----
    // The groups live views offer: not hidden; in Kids mode only those with an allowed channel.
    QList<Category> liveGroups();
    // Every live group: the region's own groups, then the nearby ones, then the rest, and the
    // saved group order over that.
    QList<Category> allLiveGroupsOrdered();
    bool isLockedGroup(const std::optional<QString> &groupId) const;
    bool groupsUnlocked() const { return m_groupsUnlocked; }
    // The caller asks for the parent PIN first.
    void unlockGroups();
    // Locks the locked groups again (no notice).
    void relockGroups() { m_groupsUnlocked = false; }
    // Locks the groups of extra TV accounts seen for the first time.
    void lockNewExtraGroups(const QList<Category> &categories);

    // ---- The group lists of the channel views ----
    // The group list of a channel view: the built-in groups in the view's order (favourites,
    // recent and catch-up only when they hold a channel, all channels always), then the offered
    // live groups in their order, without any whose id is a built-in one. Kept until the
    // catalogue, the hidden or locked sets, the unlock, the lists or Kids mode change.
    QList<LiveGroup> liveGroupList(LiveGroupOrder order);
    // The channels a view shows for a group id: the built-in lists (all channels and catch-up
    // without locked groups' channels), else the group's visible channels in the saved order.
    QList<MediaItem> liveGroupChannels(const QString &groupId);
    // The English label for a group id: the built-in one, else the first live category's name
    // with that id, else "Channels".
    QString liveGroupTitle(const QString &groupId);
    // The name of the channel's live group, or none.
    std::optional<QString> liveGroupName(const MediaItem &channel);
    // The badge kind of a channel, from its group's name and its own; kept per group and name.
    ChannelCategory liveChannelCategory(const MediaItem &channel);

    // ---- Playing and picking from a list ----
    // Every channel as a playable with the entry at the index resolved, and that index: copies
    // of one channel (equal keys) stay apart. An index outside the list takes the first entry.
    QCoro::Task<QPair<QList<Playable>, int>> resolveLivePlaylistAt(QList<MediaItem> channels, int index);
    // Adds the channel to the Top picks channels and makes them the picks' source, each write
    // awaited before the next, then notifies; false when a write failed.
    QCoro::Task<bool> pickChannelForTopPicks(MediaItem channel);
    // The same for the channel's live group: the picks' groups and source.
    QCoro::Task<bool> pickGroupForTopPicks(QString groupId);

Q_SIGNALS:
    // The shown channels or groups changed: the unlock, a hidden channel, the Top picks.
    void liveListsChanged();

private:
    struct LiveChannelsCache
    {
        quint64 version = 0; // of the unfiltered channel list
        TextSet hiddenGroups;
        TextSet hiddenChannels;
        QList<MediaItem> channels;
    };
    struct GroupsCache
    {
        quint64 version = 0; // of the unfiltered channel list
        QString inputs;      // region, orders, hidden groups, Kids set
        QList<Category> groups;
    };
    struct LiveGroupsCache;

    void notify();
    QList<MediaItem> withoutLocked(const QList<MediaItem> &channels) const;
    bool lockedAway(const MediaItem &channel) const;
    LiveGroupsCache &liveGroupsCache();
    // Awaits the write of a Top picks list, then stores `source` as the picks' source and notifies.
    QCoro::Task<bool> finishTopPicksWrite(QCoro::Task<bool> listWrite, QString source);

    AppState &m_state;
    bool m_groupsUnlocked = false;
    std::optional<LiveChannelsCache> m_liveChannelsCache;
    std::optional<GroupsCache> m_groupsCache;
    std::shared_ptr<LiveGroupsCache> m_liveGroups;
};
