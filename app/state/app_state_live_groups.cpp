// The channel groups of the live views: which groups are listed in which order with their
// counts, the channels of each, their labels, and the badge kind of a channel.
#include "state/app_state.h"

#include "services/settings/settings_store.h"
#include "services/sources/reserved_live_groups.h"
#include "services/storage/library_store.h"
#include "services/sources/channel_category.h"
#include "services/ordering.h"

#include <vector>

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
        // Whether the channel lists and counts made from these stay right for the others.
        bool sameChannels(const Inputs &o) const
        {
            return version == o.version && kids == o.kids && unlocked == o.unlocked && locked == o.locked
                   && hiddenGroups == o.hiddenGroups && hiddenChannels == o.hiddenChannels && kidsChannels == o.kidsChannels;
        }
    };

    std::optional<Inputs> inputs;
    // The catalogue list and its groups by position (outside Kids mode), kept per catalogue.
    quint64 slotsFor = ~quint64(0);
    QList<MediaItem> catalogue;
    std::shared_ptr<const CatalogPositions> bySlot; // shared with the live catalogue's views

    TextSet lockedNow; // empty while unlocked
    // Outside Kids mode and with no hidden channel, the shown channels are the catalogue less
    // the slots left out (hidden or locked groups), and their lists are made when first asked.
    bool bySlots = false;
    std::vector<char> leftOut; // per slot + 1, the ungrouped first (never left out)
    qsizetype shownCount = 0;
    qsizetype catchupCount = 0;
    std::optional<QList<MediaItem>> allShown; // "*"
    std::optional<QList<MediaItem>> catchup;
    QList<MediaItem> favourites;
    QList<MediaItem> recent;
    QList<Category> groups;
    QHash<QString, int> counts;
    QHash<int, QList<LiveGroup>> lists;
    QHash<QString, QPair<QStringList, QList<MediaItem>>> byGroup; // with the order they follow

    quint64 namesVersion = ~quint64(0);
    QHash<QString, QString> names; // live category id -> name (the first of equal ids)
    QHash<QString, ChannelCategory> kinds; // group id, U+001F, channel name

    // The shown channels, with catch-up only or all, in catalogue order.
    QList<MediaItem> shownBySlot(bool catchupOnly, qsizetype count) const
    {
        QList<MediaItem> list;
        list.reserve(count);
        const auto take = [&](qsizetype n) {
            if (!leftOut[size_t(bySlot->slotAt(n) + 1)])
                list.append(catalogue[n]);
        };
        if (catchupOnly) {
            for (const qint32 n : bySlot->withCatchup())
                take(n);
        } else {
            for (qsizetype n = 0; n < catalogue.size(); ++n)
                take(n);
        }
        return list;
    }
    const QList<MediaItem> &shown()
    {
        if (!allShown)
            allShown = leftOut.empty() || shownCount == catalogue.size() ? catalogue : shownBySlot(false, shownCount);
        return *allShown;
    }
    const QList<MediaItem> &withCatchup()
    {
        if (!catchup)
            catchup = shownBySlot(true, catchupCount);
        return *catchup;
    }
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

    const bool channelsChanged = !cache.inputs || !cache.inputs->sameChannels(inputs);
    cache.inputs = inputs;
    cache.groups = groups;
    cache.lists.clear();
    cache.favourites = favouriteChannels();
    cache.recent = recentChannels();
    if (!channelsChanged)
        return cache;

    cache.lockedNow = m_groupsUnlocked ? TextSet() : inputs.locked;
    cache.byGroup.clear();
    cache.counts.clear();
    cache.allShown.reset();
    cache.catchup.reset();
    cache.bySlots = !kids && inputs.hiddenChannels.isEmpty();
    if (cache.bySlots) {
        if (cache.slotsFor != inputs.version) {
            cache.catalogue = m_items.value(MediaKind::live);
            cache.bySlot = views(MediaKind::live).positions(cache.catalogue);
            cache.slotsFor = inputs.version;
        }
        // Counts from the slots: no walk of the channels, and no list made before it is asked for.
        const CatalogPositions &bySlot = *cache.bySlot;
        cache.leftOut.assign(size_t(bySlot.slotCount()) + 1, 0);
        cache.shownCount = cache.catalogue.size();
        cache.catchupCount = bySlot.catchupCount(-1);
        for (auto it = bySlot.slotIds().cbegin(); it != bySlot.slotIds().cend(); ++it) {
            const int slot = *it;
            const qsizetype members = bySlot.count(slot);
            if (inputs.hiddenGroups.contains(it.key()) || cache.lockedNow.contains(it.key())) {
                cache.leftOut[size_t(slot + 1)] = 1;
                cache.shownCount -= members;
            } else {
                cache.counts.insert(it.key(), int(members));
                cache.catchupCount += bySlot.catchupCount(slot);
            }
        }
        return cache;
    }

    cache.catalogue.clear();
    cache.bySlot.reset();
    cache.slotsFor = ~quint64(0);
    cache.leftOut.clear();
    // Kids mode's list is not filtered by the locks; the built-in lists leave locked groups out.
    // Outside it the channel list is already without them.
    const QList<MediaItem> channels = kids ? kidsChannels : liveChannels();
    for (const MediaItem &channel : channels) {
        if (const std::optional<QString> group = channel.categoryId())
            ++cache.counts[*group];
    }
    cache.shownCount = channels.size();
    cache.allShown = kids ? withoutGroups(channels, cache.lockedNow) : channels;
    QList<MediaItem> catchup;
    for (const MediaItem &channel : std::as_const(*cache.allShown)) {
        if (channel.hasCatchup())
            catchup << channel;
    }
    cache.catchupCount = catchup.size();
    cache.catchup = std::move(catchup);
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
    if (cache.catchupCount > 0)
        catchup << builtIn(kCatchup, cache.catchupCount);
    const QList<LiveGroup> all{builtIn(kAll, cache.shownCount)};

    QList<LiveGroup> list;
    switch (order) {
    case LiveGroupOrder::cascade: list << fav << recent << catchup << all; break;
    case LiveGroupOrder::list: list << all << fav << recent << catchup; break;
    case LiveGroupOrder::simple: list << fav << recent << all << catchup; break;
    }
    list.reserve(list.size() + cache.groups.size());
    for (const Category &group : std::as_const(cache.groups)) {
        // A source's category with a built-in id would take the place of the built-in group.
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
        return cache.shown();
    if (groupId == kFav)
        return cache.favourites;
    if (groupId == kRecent)
        return cache.recent;
    if (groupId == kCatchup)
        return cache.withCatchup();
    const QStringList order = m_settings->browse().channelOrder(groupId);
    const auto it = cache.byGroup.constFind(groupId);
    if (it != cache.byGroup.cend() && it->first == order)
        return it->second;
    QList<MediaItem> channels;
    if (!cache.bySlots) {
        channels = liveIn(groupId);
    } else if (const int slot = cache.bySlot->slotOf(groupId); slot >= 0) {
        // As liveIn gives it: the group in the user's order, without hidden channels.
        channels.reserve(cache.bySlot->count(slot));
        for (const qsizetype n : cache.bySlot->members(slot))
            channels.append(cache.catalogue.at(n)); // read only: the list is shared with the catalogue
        channels = applyOrder(channels, order, [](const MediaItem &channel) { return channel.key(); });
        const TextSet &hidden = cache.inputs->hiddenChannels;
        if (!hidden.isEmpty())
            channels.removeIf([&](const MediaItem &channel) { return hidden.contains(channel.key()); });
    }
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
