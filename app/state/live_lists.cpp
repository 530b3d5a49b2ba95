// The channel lists and groups of the live views, derived from the loaded live catalogue, the
// settings and the current profile's library; playing from a chosen row and the Top picks choices.
#include "state/live_lists.h"

#include "platform/detach.h"
#include "services/ordering.h"
#include "services/region.h"
#include "services/settings/guide_preferences.h"
#include "services/settings/settings_store.h"
#include "services/sources/channel_category.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/reserved_live_groups.h"
#include "services/storage/library_store.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state/sources.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace {

// The form in which the Kids groups name a live group: id "12" becomes "live:12".
// channelKeptAway() looks it up in that form.
QString liveGroupEntry(const QString &groupId)
{
    return QStringLiteral("live:") + groupId;
}

// U+001F after each text keeps the borders visible, so the sets {"a", "bc"} and {"ab", "c"} give
// different strings. liveGroups() uses the result as part of its cache key.
QString joined(const TextSet &set)
{
    QString out;
    for (const QString &text : set)
        out += text + QChar(0x1f);
    return out;
}


const QString kFav = QStringLiteral("fav");
const QString kRecent = QStringLiteral("recent");
const QString kCatchup = QStringLiteral("catchup");
const QString kAll = QStringLiteral("*");

// Gives an empty text for an id that is not built in; liveGroupTitle() relies on that to go on to
// the provider's categories.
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

// Filters by the set it is given and knows nothing of the unlocked state, so the caller passes an
// empty set while the groups are unlocked. Channels without a group are kept.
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

LiveLists::LiveLists(AppState &state) : m_state(state) {}

LiveLists::~LiveLists() = default;

void LiveLists::notify()
{
    Q_EMIT liveListsChanged();
    m_state.notifyListeners();
}

// ---- Live channels ---------------------------------------------------------------------------

QList<MediaItem> LiveLists::liveChannels()
{
    // The Kids list is returned as it stands; the hidden and locked groups are not applied to it
    // here.
    if (m_state.kidsMode())
        return m_state.catalogues().kidsLive().result;
    const QList<MediaItem> &all = m_state.catalogues().parentCatalogue(MediaKind::live);
    const TextSet hiddenGroups = m_state.settings().browse().hiddenGroups();
    const TextSet hiddenChannels = m_state.settings().browse().hiddenChannels();
    // With nothing hidden the catalogue list goes straight on and no filtered copy is kept.
    if (hiddenGroups.isEmpty() && hiddenChannels.isEmpty())
        return withoutLocked(all);
    const quint64 version = m_state.catalogues().catalogVersion(MediaKind::live);
    // The copy holds for one catalogue version and one pair of hidden sets. The locks are not part
    // of the key because withoutLocked() is applied to the result on each call, so locking or
    // unlocking needs no rebuild.
    if (!m_liveChannelsCache || m_liveChannelsCache->version != version
        || !(m_liveChannelsCache->hiddenGroups == hiddenGroups) || !(m_liveChannelsCache->hiddenChannels == hiddenChannels)) {
        QList<MediaItem> shown;
        for (const MediaItem &channel : all) {
            const std::optional<QString> group = channel.categoryId();
            if ((group && hiddenGroups.contains(*group)) || hiddenChannels.contains(channel.key()))
                continue;
            shown << channel;
        }
        m_liveChannelsCache = LiveChannelsCache{version, hiddenGroups, hiddenChannels, std::move(shown)};
    }
    return withoutLocked(m_liveChannelsCache->channels);
}

QList<MediaItem> LiveLists::withoutLocked(const QList<MediaItem> &channels) const
{
    if (m_groupsUnlocked || m_state.settings().browse().lockedGroups().isEmpty())
        return channels;
    const TextSet locked = m_state.settings().browse().lockedGroups();
    QList<MediaItem> kept;
    kept.reserve(channels.size());
    for (const MediaItem &channel : channels) {
        const std::optional<QString> group = channel.categoryId();
        // A channel without a group cannot be locked away.
        if (!group || !locked.contains(*group))
            kept << channel;
    }
    return kept;
}

bool LiveLists::lockedAway(const MediaItem &channel) const
{
    const std::optional<QString> group = channel.categoryId();
    return group && isLockedGroup(group);
}

bool LiveLists::channelKeptAway(const MediaItem &channel)
{
    // Outside Kids mode only the lock counts; a channel that is merely hidden is not kept away.
    if (!m_state.kidsMode())
        return lockedAway(channel);
    const Catalogues::KidsLiveEntry &kids = m_state.catalogues().kidsLive();
    const std::optional<QString> group = channel.categoryId();
    // In Kids mode either way in is enough: the channel's own key, or the entry of its group. Only
    // a channel with neither is kept away.
    return !kids.keys.contains(channel.key()) && !(group && kids.groups.contains(liveGroupEntry(*group)));
}

QList<MediaItem> LiveLists::liveIn(const QString &groupId)
{
    if (m_state.kidsMode()) {
        QList<MediaItem> inGroup;
        for (const MediaItem &channel : m_state.catalogues().kidsLive().result) {
            // An optional without a value equals no text, so ungrouped channels stay out even when
            // the id asked for is empty.
            if (channel.categoryId() == groupId)
                inGroup << channel;
        }
        return inGroup;
    }
    // Only hidden channels are taken out below. The group is asked for by its id, and neither the
    // hidden groups nor the locks are looked at.
    QList<MediaItem> channels = channelsInOrder(groupId);
    const TextSet hidden = m_state.settings().browse().hiddenChannels();
    if (!hidden.isEmpty())
        channels.removeIf([&](const MediaItem &channel) { return hidden.contains(channel.key()); });
    return channels;
}

QList<MediaItem> LiveLists::channelsInOrder(const QString &groupId)
{
    return applyOrder(m_state.catalogues().itemsIn(MediaKind::live, groupId), m_state.settings().browse().channelOrder(groupId),
                      [](const MediaItem &channel) { return channel.key(); });
}

// ---- Groups ----------------------------------------------------------------------------------

QList<Category> LiveLists::allLiveGroupsOrdered()
{
    QList<Category> groups = m_state.catalogues().categoriesOf(MediaKind::live);
    const std::optional<QString> code = m_state.settings().looks().region();
    // Without a region, or with "OTHER", the provider's order is the starting point.
    if (code && *code != QLatin1String("OTHER")) {
        const Region &region = Region::of(*code);
        // Place 0 is for groups matching the region's own words, 1 for the nearby ones, 2 for the
        // rest. The own words are tried first, so a group that matches both gets 0.
        const auto place = [&](const Category &group) {
            if (Region::groupMatches(group.name, region.ownWords))
                return 0;
            return Region::groupMatches(group.name, region.nearbyWords) ? 1 : 2;
        };
        // The places are worked out once for each group before sorting, so the word matching is
        // not repeated in every comparison.
        QList<QPair<int, Category>> placed;
        placed.reserve(groups.size());
        for (const Category &group : std::as_const(groups))
            placed.append({place(group), group});
        // The sort must be stable to keep the provider's order within a place: A, B, C, D with
        // places 2, 0, 1, 0 become B, D, C, A.
        std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        groups.clear();
        for (const auto &entry : std::as_const(placed))
            groups << entry.second;
    }
    // The user's own order is applied last, on top of the order by region.
    return applyOrder(groups, m_state.settings().browse().groupOrder(), [](const Category &group) { return group.id; });
}

QList<Category> LiveLists::liveGroups()
{
    const bool kids = m_state.kidsMode();
    // Everything besides the catalogue version that shapes the list, as one text. U+001E parts the
    // fields and U+001F the entries within a field, so an entry moving from one field to the next
    // changes the key.
    QString inputs = m_state.settings().looks().region().value_or(QString()) + QChar(0x1e)
                     + m_state.settings().browse().groupOrder().join(QChar(0x1f)) + QChar(0x1e)
                     + joined(m_state.settings().browse().hiddenGroups());
    if (kids) {
        const Catalogues::KidsLiveEntry &entry = m_state.catalogues().kidsLive();
        // The Kids list can change while the catalogue stays the same, so its version belongs to
        // the key. The extra separator also sets the key apart from the one made outside Kids
        // mode.
        inputs += QChar(0x1e) + QString::number(entry.version);
    }
    const quint64 version = m_state.catalogues().catalogVersion(MediaKind::live);
    // Each hit hands out the same shared list data. liveGroupsCache() takes the address of that
    // data as the list's identity, so building an equal list anew on each call would make that
    // cache refill every time.
    if (m_groupsCache && m_groupsCache->version == version && m_groupsCache->inputs == inputs)
        return m_groupsCache->groups;

    const TextSet hidden = m_state.settings().browse().hiddenGroups();
    QSet<QString> kidsGroups;
    if (kids) {
        for (const MediaItem &channel : m_state.catalogues().kidsLive().result) {
            if (const std::optional<QString> group = channel.categoryId())
                kidsGroups.insert(*group);
        }
    }
    QList<Category> offered;
    for (const Category &group : allLiveGroupsOrdered()) {
        // In Kids mode a group is offered only when the Kids list has a channel in it. Locked
        // groups are not removed here; liveGroupList() marks them instead.
        if (hidden.contains(group.id) || (kids && !kidsGroups.contains(group.id)))
            continue;
        offered << group;
    }
    m_groupsCache = GroupsCache{version, inputs, offered};
    return offered;
}

bool LiveLists::isLockedGroup(const std::optional<QString> &groupId) const
{
    // A missing group is never locked, and while the groups are unlocked no group is.
    if (!groupId || m_groupsUnlocked)
        return false;
    return m_state.settings().browse().lockedGroups().contains(*groupId);
}

void LiveLists::unlockGroups()
{
    // Kept in memory only; no setting is written. The flag is one of the inputs of
    // liveGroupsCache(), so the next request rebuilds the lists with the locked groups in them.
    m_groupsUnlocked = true;
    notify();
}

// ---- Favourite, recent and catch-up channels -------------------------------------------------

QList<MediaItem> LiveLists::favouriteChannels()
{
    QList<MediaItem> channels;
    // The result follows the library's order. A key that the catalogue does not know, or that is
    // not a channel, is passed over and stays in the library.
    for (const QString &key : m_state.library().favouriteChannels()) {
        if (const std::optional<MediaItem> channel = m_state.catalogues().byKey(key); channel && channel->kind() == MediaKind::live)
            channels << *channel;
    }
    channels = withoutLocked(channels);
    // Needed besides the lock filter above, because in Kids mode channelKeptAway() looks only at
    // the Kids keys and groups and not at the locks.
    if (m_state.kidsMode())
        channels.removeIf([this](const MediaItem &channel) { return channelKeptAway(channel); });
    return channels;
}

QList<MediaItem> LiveLists::recentChannels()
{
    const bool kids = m_state.kidsMode();
    QList<MediaItem> channels;
    // The flag picks the history of the mode that is on, so channels watched in one mode are not
    // listed as recent in the other.
    for (const QString &key : m_state.library().recentChannelsFor(kids)) {
        if (const std::optional<MediaItem> channel = m_state.catalogues().byKey(key); channel && channel->kind() == MediaKind::live)
            channels << *channel;
    }
    channels = withoutLocked(channels);
    if (kids)
        channels.removeIf([this](const MediaItem &channel) { return channelKeptAway(channel); });
    return channels;
}

QList<MediaItem> LiveLists::catchupChannels()
{
    QList<MediaItem> channels = liveChannels();
    channels.removeIf([](const MediaItem &channel) { return !channel.hasCatchup(); });
    return channels;
}

QCoro::Task<void> LiveLists::hideChannel(MediaItem channel)
{
    // A copy is extended and written back whole. liveChannels() compares the hidden sets, so it
    // filters again by itself after the write.
    TextSet hidden = m_state.settings().browse().hiddenChannels();
    hidden.insert(channel.key());
    auto store = m_state.settings().browse().setHiddenChannels(hidden);
    co_await std::move(store);
    notify();
}

QCoro::Task<void> LiveLists::unhideAllChannels()
{
    auto store = m_state.settings().browse().setHiddenChannels(TextSet());
    co_await std::move(store);
    notify();
}

QStringList LiveLists::liveDown() const
{
    // Without active extra sources nothing is reported, and the provider is not asked.
    if (m_state.accounts().activeExtras().isEmpty())
        return {};
    // A set, because the same name may come from the accounts and from the merged provider and
    // must appear once.
    TextSet names;
    for (const QString &name : m_state.accounts().extrasDown())
        names.insert(name);
    // Only a merged provider keeps a list of sources that are down; for another kind the cast
    // gives null and the accounts' names stand alone.
    if (const auto *merged = dynamic_cast<const MergedLiveProvider *>(m_state.sources().liveProvider().get())) {
        for (const QString &name : merged->down())
            names.insert(name);
    }
    QStringList out;
    for (const QString &name : names)
        out << name;
    return out;
}

// ---- Group lists of the channel views -------------------------------------------------------


// What the lists were made from, and the lists. Everything a view reads while nothing changes
// comes from here, so a rebuild on every state notice walks no channel list.
struct LiveLists::LiveGroupsCache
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
        // The address can stand for the contents only while the cache keeps its own share of the
        // list: freed memory could be given to a different list at the same address.
        const Category *groups = nullptr;        // the offered groups' identity (held in `groups`)
        qsizetype groupCount = 0;

        bool operator==(const Inputs &) const = default;
        // Whether the channel lists and counts made from these stay right for the others.
        bool sameChannels(const Inputs &o) const
        {
            // Favourites, recents and the offered groups are left out of this comparison. They
            // change the rows of the list but not which channels a group shows, so a new favourite
            // does not cost a recount.
            return version == o.version && kids == o.kids && unlocked == o.unlocked && locked == o.locked
                   && hiddenGroups == o.hiddenGroups && hiddenChannels == o.hiddenChannels && kidsChannels == o.kidsChannels;
        }
    };

    // Empty until the first fill, so the first comparison always fails and everything is built.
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

    // The names have a version of their own because liveGroupName() works without
    // liveGroupsCache(); a change of locks or favourites therefore leaves them in place. The
    // largest number stands for "not filled yet".
    quint64 namesVersion = ~quint64(0);
    QHash<QString, QString> names; // live category id -> name (the first of equal ids)
    QHash<QString, ChannelCategory> kinds; // group id, U+001F, channel name

    // The shown channels, with catch-up only or all, in catalogue order.
    QList<MediaItem> shownBySlot(bool catchupOnly, qsizetype count) const
    {
        QList<MediaItem> list;
        list.reserve(count);
        // An ungrouped channel has slot -1, so adding 1 puts it at index 0 of leftOut.
        const auto take = [&](qsizetype n) {
            if (!leftOut[size_t(bySlot->slotAt(n) + 1)])
                list.append(catalogue[n]);
        };
        if (catchupOnly) {
            // Visits only the positions known to have catch-up instead of the whole catalogue.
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
        // When nothing is left out, the catalogue list itself is shared instead of copied. The
        // counts are also equal when the groups left out have no channels.
        if (!allShown)
            allShown = leftOut.empty() || shownCount == catalogue.size() ? catalogue : shownBySlot(false, shownCount);
        return *allShown;
    }
    const QList<MediaItem> &withCatchup()
    {
        // Outside the slot mode liveGroupsCache() has filled this already, so shownBySlot() runs
        // only while bySlot is set.
        if (!catchup)
            catchup = shownBySlot(true, catchupCount);
        return *catchup;
    }
};

// Brings the cache up to date and returns it. There are three outcomes: with equal inputs nothing
// is done; when only favourites, recents or the offered groups differ, the rows are dropped and
// the counts kept; otherwise the channels are counted again. The reference is to one lasting
// object, whose contents a later call may replace.
LiveLists::LiveGroupsCache &LiveLists::liveGroupsCache()
{
    if (!m_liveGroups)
        m_liveGroups = std::make_shared<LiveGroupsCache>();
    LiveGroupsCache &cache = *m_liveGroups;

    const bool kids = m_state.kidsMode();
    const BrowsePreferences &browse = m_state.settings().browse();
    const QList<Category> groups = liveGroups();
    LiveGroupsCache::Inputs inputs{m_state.catalogues().catalogVersion(MediaKind::live),
                                   kids,
                                   m_groupsUnlocked,
                                   browse.lockedGroups(),
                                   browse.hiddenGroups(),
                                   browse.hiddenChannels(),
                                   m_state.library().favouriteChannels(),
                                   m_state.library().recentChannelsFor(kids),
                                   nullptr,
                                   groups.constData(),
                                   groups.size()};
    // Declared outside the branch because the inputs hold only the address of its data, which must
    // stay alive until the comparison.
    QList<MediaItem> kidsChannels;
    if (kids) {
        kidsChannels = liveChannels();
        inputs.kidsChannels = kidsChannels.constData();
    }
    if (cache.inputs == inputs)
        return cache;

    // Has to be worked out before the next line overwrites the old inputs.
    const bool channelsChanged = !cache.inputs || !cache.inputs->sameChannels(inputs);
    cache.inputs = inputs;
    cache.groups = groups;
    // The rows carry the favourite and recent counts, so they go on any change, even when the
    // channels stay the same.
    cache.lists.clear();
    cache.favourites = favouriteChannels();
    cache.recent = recentChannels();
    if (!channelsChanged)
        return cache;

    // Turns the unlocked flag into an empty set once, so the code below needs to test only the
    // set.
    cache.lockedNow = m_groupsUnlocked ? TextSet() : inputs.locked;
    cache.byGroup.clear();
    cache.counts.clear();
    cache.allShown.reset();
    cache.catchup.reset();
    // Slot counts cover all the members of a group. A single hidden channel would make them too
    // high, and the Kids list is not the catalogue, so both cases take the slower way further
    // down.
    cache.bySlots = !kids && inputs.hiddenChannels.isEmpty();
    if (cache.bySlots) {
        // A change of locks or hidden groups comes through here with the same catalogue, and then
        // the positions are used again. List and positions are replaced together, because the
        // positions are indexes into exactly this list.
        if (cache.slotsFor != inputs.version) {
            cache.catalogue = m_state.catalogues().parentCatalogue(MediaKind::live);
            cache.bySlot = m_state.catalogues().views(MediaKind::live).positions(cache.catalogue);
            cache.slotsFor = inputs.version;
        }
        // Counts from the slots: no walk of the channels, and no list made before it is asked for.
        const CatalogPositions &bySlot = *cache.bySlot;
        cache.leftOut.assign(size_t(bySlot.slotCount()) + 1, 0);
        // Starts from the full catalogue and takes away each group left out, while the catch-up
        // count starts from the ungrouped channels and adds each group shown. With 100 channels,
        // of which 10 ungrouped (2 with catch-up), 60 in A (20) and 30 in a locked B (5), the
        // results are 100 - 30 = 70 shown and 2 + 20 = 22 with catch-up.
        cache.shownCount = cache.catalogue.size();
        cache.catchupCount = bySlot.catchupCount(-1);
        for (auto it = bySlot.slotIds().cbegin(); it != bySlot.slotIds().cend(); ++it) {
            const int slot = *it;
            const qsizetype members = bySlot.count(slot);
            if (inputs.hiddenGroups.contains(it.key()) || cache.lockedNow.contains(it.key())) {
                cache.leftOut[size_t(slot + 1)] = 1;
                cache.shownCount -= members;
            } else {
                // Only shown groups get an entry, so the row of a locked group finds none and
                // shows 0.
                cache.counts.insert(it.key(), int(members));
                cache.catchupCount += bySlot.catchupCount(slot);
            }
        }
        return cache;
    }

    // Drops what belongs to the slot mode and resets its version, so that a later return to that
    // mode reads the catalogue again even when its version has not moved.
    cache.catalogue.clear();
    cache.bySlot.reset();
    cache.slotsFor = ~quint64(0);
    cache.leftOut.clear();
    // Kids mode's list is not filtered by the locks; the built-in lists leave locked groups out.
    // Outside it the channel list is already without them.
    const QList<MediaItem> channels = kids ? kidsChannels : liveChannels();
    // Ungrouped channels add to no group's count but are part of the total.
    for (const MediaItem &channel : channels) {
        if (const std::optional<QString> group = channel.categoryId())
            ++cache.counts[*group];
    }
    cache.shownCount = channels.size();
    cache.allShown = kids ? withoutGroups(channels, cache.lockedNow) : channels;
    QList<MediaItem> catchup;
    // Read as const, since a plain loop over a shared Qt list would first make a deep copy of it.
    for (const MediaItem &channel : std::as_const(*cache.allShown)) {
        if (channel.hasCatchup())
            catchup << channel;
    }
    cache.catchupCount = catchup.size();
    cache.catchup = std::move(catchup);
    return cache;
}

QList<LiveGroup> LiveLists::liveGroupList(LiveGroupOrder order)
{
    LiveGroupsCache &cache = liveGroupsCache();
    // One finished list is kept for each order, so views with different orders do not displace
    // each other's.
    const auto cached = cache.lists.constFind(int(order));
    if (cached != cache.lists.cend())
        return *cached;

    const auto builtIn = [&](const QString &id, qsizetype count) {
        return LiveGroup{id, builtInLabel(id), int(count), true, false};
    };
    // Each holds one row or none. Appending an empty list adds nothing, so the orders below need
    // no tests: without recent channels, cascade gives "fav", "catchup", "*".
    QList<LiveGroup> fav, recent, catchup;
    if (!cache.favourites.isEmpty())
        fav << builtIn(kFav, cache.favourites.size());
    if (!cache.recent.isEmpty())
        recent << builtIn(kRecent, cache.recent.size());
    if (cache.catchupCount > 0)
        catchup << builtIn(kCatchup, cache.catchupCount);
    // The row for all channels is there even when its count is 0.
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
        // A group without an entry in the counts gets 0.
        list << LiveGroup{group.id, group.name, cache.counts.value(group.id), false, cache.lockedNow.contains(group.id)};
    }
    cache.lists.insert(int(order), list);
    return list;
}

QList<MediaItem> LiveLists::liveGroupChannels(const QString &groupId)
{
    LiveGroupsCache &cache = liveGroupsCache();
    // The built-in ids are tested first, in line with liveGroupList(), which gives no row to a
    // provider group with one of these ids.
    if (groupId == kAll)
        return cache.shown();
    if (groupId == kFav)
        return cache.favourites;
    if (groupId == kRecent)
        return cache.recent;
    if (groupId == kCatchup)
        return cache.withCatchup();
    const QStringList order = m_state.settings().browse().channelOrder(groupId);
    const auto it = cache.byGroup.constFind(groupId);
    // The channel order is not among the cache's inputs. It is kept beside each list and compared
    // here, so reordering one group renews that group's list alone.
    if (it != cache.byGroup.cend() && it->first == order)
        return it->second;
    QList<MediaItem> channels;
    // In Kids mode or with hidden channels there are no slots to read from, so the list is made by
    // liveIn().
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
    // Replaces a list made with an older order. An id without a slot is stored with an empty list,
    // so it is not looked up again.
    cache.byGroup.insert(groupId, {order, channels});
    return channels;
}

QString LiveLists::liveGroupTitle(const QString &groupId)
{
    const QString label = builtInLabel(groupId);
    if (!label.isEmpty())
        return label;
    // Searches all the categories, not just the offered ones, so a hidden group still gets its own
    // name. An unknown id ends at the general title below.
    for (const Category &category : m_state.catalogues().categoriesOf(MediaKind::live)) {
        if (category.id == groupId)
            return category.name;
    }
    return QStringLiteral("Channels");
}

std::optional<QString> LiveLists::liveGroupName(const MediaItem &channel)
{
    const std::optional<QString> id = channel.categoryId();
    if (!id)
        return std::nullopt;
    // This may be called before any group list was asked for, so the cache may have to be created
    // here.
    if (!m_liveGroups)
        m_liveGroups = std::make_shared<LiveGroupsCache>();
    LiveGroupsCache &cache = *m_liveGroups;
    const quint64 version = m_state.catalogues().catalogVersion(MediaKind::live);
    // The kinds are worked out from the group names, so both are dropped together when the
    // catalogue changes.
    if (cache.namesVersion != version) {
        cache.names.clear();
        cache.kinds.clear();
        const QList<Category> categories = m_state.catalogues().categoriesOf(MediaKind::live);
        for (const Category &category : categories) {
            // An insert would replace an earlier entry; the test keeps the first name, the one
            // liveGroupTitle() finds too.
            if (!cache.names.contains(category.id))
                cache.names.insert(category.id, category.name);
        }
        cache.namesVersion = version;
    }
    const auto it = cache.names.constFind(*id);
    // The channel names a category that the provider did not list, so there is no name to give.
    if (it == cache.names.cend())
        return std::nullopt;
    return *it;
}

ChannelCategory LiveLists::liveChannelCategory(const MediaItem &channel)
{
    const std::optional<QString> groupName = liveGroupName(channel); // renews the names and kinds
    // Still null when the channel has no category, because liveGroupName() returns before creating
    // the cache in that case.
    if (!m_liveGroups)
        m_liveGroups = std::make_shared<LiveGroupsCache>();
    LiveGroupsCache &cache = *m_liveGroups;
    // The separator keeps group "1" with the name "2 News" apart from group "12" with the name "
    // News". Channels alike in group and name share one entry and are classified once.
    const QString key = channel.categoryId().value_or(QString()) + QChar(0x1f) + channel.name();
    const auto it = cache.kinds.constFind(key);
    if (it != cache.kinds.cend())
        return *it;
    const ChannelCategory kind = classifyChannel(groupName, channel.name());
    cache.kinds.insert(key, kind);
    return kind;
}

// ---- Playing and picking from a list ------------------------------------------------------------

QCoro::Task<QPair<QList<Playable>, int>> LiveLists::resolveLivePlaylistAt(QList<MediaItem> channels, int index)
{
    // An index outside the list falls back to the first row instead of failing.
    if (index < 0 || index >= channels.size())
        index = 0;
    QList<Playable> playlist;
    playlist.reserve(channels.size());
    // One entry for each channel in the same order, so the index is right for both lists. Only the
    // chosen entry is resolved below; the others stay as livePlayable() made them.
    for (const MediaItem &channel : std::as_const(channels))
        playlist << m_state.playables().livePlayable(channel);
    // For an empty list the index is 0 and there is no row to resolve; the caller gets an empty
    // playlist.
    if (!playlist.isEmpty()) {
        auto resolve = m_state.playables().resolveLivePlayable(channels[index]);
        playlist[index] = co_await std::move(resolve);
    }
    co_return qMakePair(playlist, index);
}

QCoro::Task<bool> LiveLists::pickChannelForTopPicks(MediaItem channel)
{
    GuidePreferences &guide = m_state.settings().guide();
    // A copy is extended, so earlier choices stay and picking the same channel twice adds nothing.
    TextSet channels = guide.picksChannels();
    channels.insert(channel.key());
    // Besides storing the list, this makes the chosen channels the source of Top picks;
    // pickGroupForTopPicks() does the same with "categories".
    return finishTopPicksWrite(guide.setPicksChannels(channels), QStringLiteral("channels"));
}

QCoro::Task<bool> LiveLists::pickGroupForTopPicks(QString groupId)
{
    GuidePreferences &guide = m_state.settings().guide();
    TextSet groups = guide.picksCategories();
    groups.insert(groupId);
    return finishTopPicksWrite(guide.setPicksCategories(groups), QStringLiteral("categories"));
}

QCoro::Task<bool> LiveLists::finishTopPicksWrite(QCoro::Task<bool> listWrite, QString source)
{
    // The state may go while a write is under way (the program closing).
    QPointer<LiveLists> self(this);
    bool stored = co_await std::move(listWrite);
    if (!self)
        co_return false;
    auto storeSource = m_state.settings().guide().setPicksSource(source);
    // The await stands on the left of the &&, so the source is written even when the list write
    // reported false. The result is true only when both writes succeeded.
    stored = co_await std::move(storeSource) && stored;
    if (!self)
        co_return false;
    // Listeners are told whatever the result, since one of the two writes may have gone through.
    notify();
    co_return stored;
}

void LiveLists::lockNewExtraGroups(const QList<Category> &categories)
{
    BrowsePreferences &browse = m_state.settings().browse();
    const TextSet locked = browse.lockedGroups();
    const TextSet seen = browse.seenExtraGroups();
    // Both new sets are worked out from the same two sets read above, before either is written.
    const MergedLiveProvider::GroupLocks next = MergedLiveProvider::lockNewGroups(categories, locked, seen);
    // Written only when different, so a reload that brings no new groups causes no writes. The
    // writes are detached, and the caller does not wait for them.
    if (!(next.locked == locked))
        detach(browse.setLockedGroups(next.locked), QStringLiteral("Locked groups"));
    if (!(next.seen == seen))
        detach(browse.setSeenExtraGroups(next.seen), QStringLiteral("Seen extra groups"));
}
