// The channel groups of the live views: which groups are listed in which order with their
// counts, the channels of each, their labels, and the badge kind of a channel.
#include "state/app_state.h"

#include "services/settings/settings_store.h"
#include "services/sources/reserved_live_groups.h"
#include "services/storage/library_store.h"
#include "services/sources/channel_category.h"

namespace {

const QString kFav = QStringLiteral("fav");
const QString kRecent = QStringLiteral("recent");
const QString kCatchup = QStringLiteral("catchup");
const QString kAll = QStringLiteral("*");

QString builtInLabel(const QString &id)
{
    if (id == kAll)
        return QStringLiteral("All channels");
    if (id == kFav)
        return QStringLiteral("Favourites");
    if (id == kRecent)
        return QStringLiteral("Recently watched");
    if (id == kCatchup)
        return QStringLiteral("Catch-up");
    return {};
}

QList<MediaItem> withoutGroups(const QList<MediaItem> &channels, const TextSet &groups)
{
    if (groups.isEmpty())
        return channels;
    QList<MediaItem> kept;
    kept.reserve(channels.size());
    for (const MediaItem &channel : channels) {
        const std::optional<QString> group = channel.categoryId();
        if (!group || !groups.contains(*group))
            kept << channel;
    }
    return kept;
}

} // namespace

// What the lists were made from, and the lists. Everything a view reads while nothing changes
// comes from here, so a rebuild on every state notice walks no channel list.
struct AppState::LiveGroupsCache
{
    struct Inputs
    {
        quint64 version = 0;
        bool kids = false;
        bool unlocked = false;
        TextSet locked;
        TextSet hiddenGroups;
        TextSet hiddenChannels;
        QStringList favourites;
        QStringList recents;
        const MediaItem *kidsChannels = nullptr; // the Kids list's identity (held in `channels`)
        const Category *groups = nullptr;        // the offered groups' identity (held in `groups`)
        qsizetype groupCount = 0;

        bool operator==(const Inputs &) const = default;
    };

    std::optional<Inputs> inputs;
    TextSet lockedNow; // empty while unlocked
    QList<MediaItem> channels;
    QList<MediaItem> allShown; // "*"
    QList<MediaItem> favourites;
    QList<MediaItem> recent;
    QList<MediaItem> catchup;
    QList<Category> groups;
    QHash<QString, int> counts;
    QHash<int, QList<LiveGroup>> lists;
    QHash<QString, QPair<QStringList, QList<MediaItem>>> byGroup; // with the order they follow

    quint64 namesVersion = ~quint64(0);
    QHash<QString, QString> names; // live category id -> name (the first of equal ids)
    QHash<QString, ChannelCategory> kinds; // group id, U+001F, channel name
};

AppState::LiveGroupsCache &AppState::liveGroupsCache()
{
    if (!m_liveGroups)
        m_liveGroups = std::make_shared<LiveGroupsCache>();
    LiveGroupsCache &cache = *m_liveGroups;

    const bool kids = kidsMode();
    const BrowsePreferences &browse = m_settings->browse();
    const QList<Category> groups = liveGroups();
    LiveGroupsCache::Inputs inputs{catalogVersion(MediaKind::live),
                                   kids,
                                   m_groupsUnlocked,
                                   browse.lockedGroups(),
                                   browse.hiddenGroups(),
                                   browse.hiddenChannels(),
                                   m_library->favouriteChannels(),
                                   m_library->recentChannelsFor(kids),
                                   nullptr,
                                   groups.constData(),
                                   groups.size()};
    QList<MediaItem> kidsChannels;
    if (kids) {
        kidsChannels = liveChannels();
        inputs.kidsChannels = kidsChannels.constData();
    }
    if (cache.inputs == inputs)
        return cache;

    cache.inputs = inputs;
    cache.lockedNow = m_groupsUnlocked ? TextSet() : inputs.locked;
    cache.channels = kids ? kidsChannels : liveChannels();
    cache.groups = groups;
    // Kids mode's list is not filtered by the locks; the built-in lists leave locked groups out.
    cache.allShown = withoutGroups(cache.channels, cache.lockedNow);
    cache.favourites = favouriteChannels();
    cache.recent = recentChannels();
    cache.catchup.clear();
    for (const MediaItem &channel : std::as_const(cache.allShown)) {
        if (channel.hasCatchup())
            cache.catchup << channel;
    }
    cache.counts.clear();
    for (const MediaItem &channel : std::as_const(cache.channels))
        ++cache.counts[channel.categoryId().value_or(QString())];
    cache.lists.clear();
    cache.byGroup.clear();
    return cache;
}

QList<LiveGroup> AppState::liveGroupList(LiveGroupOrder order)
{
    LiveGroupsCache &cache = liveGroupsCache();
    const auto cached = cache.lists.constFind(int(order));
    if (cached != cache.lists.cend())
        return *cached;

    const auto builtIn = [&](const QString &id, qsizetype count) {
        return LiveGroup{id, builtInLabel(id), int(count), true, false};
    };
    QList<LiveGroup> fav, recent, catchup;
    if (!cache.favourites.isEmpty())
        fav << builtIn(kFav, cache.favourites.size());
    if (!cache.recent.isEmpty())
        recent << builtIn(kRecent, cache.recent.size());
    if (!cache.catchup.isEmpty())
        catchup << builtIn(kCatchup, cache.catchup.size());
    const QList<LiveGroup> all{builtIn(kAll, cache.channels.size())};

    QList<LiveGroup> list;
    switch (order) {
    case LiveGroupOrder::cascade: list << fav << recent << catchup << all; break;
    case LiveGroupOrder::list: list << all << fav << recent << catchup; break;
    case LiveGroupOrder::simple: list << fav << recent << all << catchup; break;
    }
    list.reserve(list.size() + cache.groups.size());
    for (const Category &group : std::as_const(cache.groups)) {
        // A source's category with a built-in id would stand in for the built-in group.
        if (ReservedLiveGroups::isReserved(group.id))
            continue;
        list << LiveGroup{group.id, group.name, cache.counts.value(group.id), false, cache.lockedNow.contains(group.id)};
    }
    cache.lists.insert(int(order), list);
    return list;
}

QList<MediaItem> AppState::liveGroupChannels(const QString &groupId)
{
    LiveGroupsCache &cache = liveGroupsCache();
    if (groupId == kAll)
        return cache.allShown;
    if (groupId == kFav)
        return cache.favourites;
    if (groupId == kRecent)
        return cache.recent;
    if (groupId == kCatchup)
        return cache.catchup;
    const QStringList order = m_settings->browse().channelOrder(groupId);
    const auto it = cache.byGroup.constFind(groupId);
    if (it != cache.byGroup.cend() && it->first == order)
        return it->second;
    QList<MediaItem> channels = liveIn(groupId);
    cache.byGroup.insert(groupId, {order, channels});
    return channels;
}

QString AppState::liveGroupTitle(const QString &groupId)
{
    const QString label = builtInLabel(groupId);
    if (!label.isEmpty())
        return label;
    for (const Category &category : categoriesOf(MediaKind::live)) {
        if (category.id == groupId)
            return category.name;
    }
    return QStringLiteral("Channels");
}

std::optional<QString> AppState::liveGroupName(const MediaItem &channel)
{
    const std::optional<QString> id = channel.categoryId();
    if (!id)
        return std::nullopt;
    if (!m_liveGroups)
        m_liveGroups = std::make_shared<LiveGroupsCache>();
    LiveGroupsCache &cache = *m_liveGroups;
    const quint64 version = catalogVersion(MediaKind::live);
    if (cache.namesVersion != version) {
        cache.names.clear();
        cache.kinds.clear();
        const QList<Category> categories = categoriesOf(MediaKind::live);
        for (const Category &category : categories) {
            if (!cache.names.contains(category.id))
                cache.names.insert(category.id, category.name);
        }
        cache.namesVersion = version;
    }
    const auto it = cache.names.constFind(*id);
    if (it == cache.names.cend())
        return std::nullopt;
    return *it;
}

ChannelCategory AppState::liveChannelCategory(const MediaItem &channel)
{
    const std::optional<QString> groupName = liveGroupName(channel); // renews the names and kinds
    if (!m_liveGroups)
        m_liveGroups = std::make_shared<LiveGroupsCache>();
    LiveGroupsCache &cache = *m_liveGroups;
    const QString key = channel.categoryId().value_or(QString()) + QChar(0x1f) + channel.name();
    const auto it = cache.kinds.constFind(key);
    if (it != cache.kinds.cend())
        return *it;
    const ChannelCategory kind = classifyChannel(groupName, channel.name());
    cache.kinds.insert(key, kind);
    return kind;
}
