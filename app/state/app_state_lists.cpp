// The channel lists, groups and film orders the screens read, derived from the loaded
// catalogue, the settings and the current profile's library.
#include "state/app_state.h"

#include "platform/background.h"
#include "platform/detach.h"
#include "services/metadata/metadata_service.h"
#include "services/ordering.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/title_cleaner.h"
#include "services/storage/library_store.h"
#include "state/playables.h"

#include <algorithm>
#include <vector>

namespace {

// Same form as the entries in kidsAllows(): group 12 becomes live:12.
QString liveGroupEntry(const QString &groupId)
{
    return QStringLiteral("live:") + groupId;
}

// Each text ends with the separator, so the sets {ab, c} and {a, bc} give different strings.
// liveGroups() relies on that to tell its inputs apart.
QString joined(const TextSet &set)
{
    QString out;
    for (const QString &text : set)
        out += text + QChar(0x1f);
    return out;
}

// Takes the item's own year, or the one in its name when that is missing or blank. Text that is
// not a whole number gives 0, as 2019-2021 does, and 0 sorts last under newest. makeSortKeys()
// applies the same rule; keep both alike, or the order would depend on which one answered.
int parsedYear(const MediaItem &item)
{
    std::optional<QString> text = item.year();
    if (!text || text->trimmed().isEmpty())
        text = cleanTitle(item.name()).year;
    if (!text)
        return 0;
    bool ok = false;
    const int year = text->trimmed().toInt(&ok);
    return ok ? year : 0;
}

// Sorts by a key computed once per item, keeping nothing of the items' own order defined.
template<typename Key, typename Less>
void sortByKey(QList<MediaItem> &items, const std::function<Key(const MediaItem &)> &keyOf, Less less)
{
    std::vector<std::pair<Key, qsizetype>> keyed;
    keyed.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keyed.emplace_back(keyOf(items[i]), i);
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    QList<MediaItem> sorted;
    sorted.reserve(items.size());
    for (const auto &entry : keyed)
        sorted << items[entry.second];
    items = std::move(sorted);
}

} // namespace

// ---- Live channels ---------------------------------------------------------------------------

QList<MediaItem> AppState::liveChannels()
{
    if (kidsMode())
        return kidsLive().result;
    const QList<MediaItem> &all = m_items[MediaKind::live];
    const TextSet hiddenGroups = m_settings->browse().hiddenGroups();
    const TextSet hiddenChannels = m_settings->browse().hiddenChannels();
    if (hiddenGroups.isEmpty() && hiddenChannels.isEmpty())
        return withoutLocked(all);
    const quint64 version = catalogVersion(MediaKind::live);
    // The hidden sets can change while the catalogue version stays, so all three have to match
    // before the stored list is used.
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
    // Locks are applied outside the cache, because unlockGroups() changes none of the three values
    // it is checked against.
    return withoutLocked(m_liveChannelsCache->channels);
}

// The channels come back unchanged when the groups are unlocked or none is locked. A channel
// without a group cannot be locked and is kept.
QList<MediaItem> AppState::withoutLocked(const QList<MediaItem> &channels) const
{
    if (m_groupsUnlocked || m_settings->browse().lockedGroups().isEmpty())
        return channels;
    const TextSet locked = m_settings->browse().lockedGroups();
    QList<MediaItem> kept;
    kept.reserve(channels.size());
    for (const MediaItem &channel : channels) {
        const std::optional<QString> group = channel.categoryId();
        if (!group || !locked.contains(*group))
            kept << channel;
    }
    return kept;
}

bool AppState::lockedAway(const MediaItem &channel) const
{
    const std::optional<QString> group = channel.categoryId();
    return group && isLockedGroup(group);
}

// In Kids mode a channel has to be picked by key or through its group, and locks play no part
// here; outside it only the locks count.
bool AppState::channelKeptAway(const MediaItem &channel)
{
    if (!kidsMode())
        return lockedAway(channel);
    const KidsLiveEntry &kids = kidsLive();
    const std::optional<QString> group = channel.categoryId();
    return !kids.keys.contains(channel.key()) && !(group && kids.groups.contains(liveGroupEntry(*group)));
}

QList<MediaItem> AppState::liveIn(const QString &groupId)
{
    if (kidsMode()) {
        QList<MediaItem> inGroup;
        for (const MediaItem &channel : kidsLive().result) {
            // A channel without a category compares unequal to a group id, even an empty one, so
            // it is left out. The stored channel order is used only outside Kids mode.
            if (channel.categoryId() == groupId)
                inGroup << channel;
        }
        return inGroup;
    }
    QList<MediaItem> channels = channelsInOrder(groupId);
    const TextSet hidden = m_settings->browse().hiddenChannels();
    if (!hidden.isEmpty())
        channels.removeIf([&](const MediaItem &channel) { return hidden.contains(channel.key()); });
    return channels;
}

QList<MediaItem> AppState::channelsInOrder(const QString &groupId)
{
    return applyOrder(itemsIn(MediaKind::live, groupId), m_settings->browse().channelOrder(groupId),
                      [](const MediaItem &channel) { return channel.key(); });
}

// ---- Groups ----------------------------------------------------------------------------------

QList<Category> AppState::allLiveGroupsOrdered()
{
    QList<Category> groups = categoriesOf(MediaKind::live);
    const std::optional<QString> code = m_settings->looks().region();
    if (code && *code != QLatin1String("OTHER")) {
        const Region &region = Region::of(*code);
        const auto place = [&](const Category &group) {
            if (Region::groupMatches(group.name, region.ownWords))
                return 0;
            return Region::groupMatches(group.name, region.nearbyWords) ? 1 : 2;
        };
        // Own groups get 0, nearby ones 1, the rest 2. The sort has to be stable to keep the
        // catalogue's order within each: places 2, 0, 1, 0 come out as the second, fourth, third
        // and first group. Each place is worked out once, not on each comparison.
        QList<QPair<int, Category>> placed;
        placed.reserve(groups.size());
        for (const Category &group : std::as_const(groups))
            placed.append({place(group), group});
        std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        groups.clear();
        for (const auto &entry : std::as_const(placed))
            groups << entry.second;
    }
    // Applied last, so the viewer's stored order has the final word over the region.
    return applyOrder(groups, m_settings->browse().groupOrder(), [](const Category &group) { return group.id; });
}

QList<Category> AppState::liveGroups()
{
    const bool kids = kidsMode();
    // The settings that shape the result go into this string: region and group order for the
    // sequence, the hidden set for what is left out. A further input needs a place here, or a
    // stale list is returned.
    QString inputs = m_settings->looks().region().value_or(QString()) + QChar(0x1e)
                     + m_settings->browse().groupOrder().join(QChar(0x1f)) + QChar(0x1e)
                     + joined(m_settings->browse().hiddenGroups());
    if (kids) {
        // kidsLive() takes a new version each time it is rebuilt, so a changed pick also renews
        // the groups.
        const KidsLiveEntry &entry = kidsLive();
        inputs += QChar(0x1e) + QString::number(entry.version);
    }
    const quint64 version = catalogVersion(MediaKind::live);
    if (m_groupsCache && m_groupsCache->version == version && m_groupsCache->inputs == inputs)
        return m_groupsCache->groups;

    const TextSet hidden = m_settings->browse().hiddenGroups();
    QSet<QString> kidsGroups;
    // In Kids mode a group is offered only if at least one Kids channel is in it.
    if (kids) {
        for (const MediaItem &channel : kidsLive().result) {
            if (const std::optional<QString> group = channel.categoryId())
                kidsGroups.insert(*group);
        }
    }
    QList<Category> offered;
    for (const Category &group : allLiveGroupsOrdered()) {
        if (hidden.contains(group.id) || (kids && !kidsGroups.contains(group.id)))
            continue;
        offered << group;
    }
    m_groupsCache = GroupsCache{version, inputs, offered};
    return offered;
}

bool AppState::isLockedGroup(const std::optional<QString> &groupId) const
{
    if (!groupId || m_groupsUnlocked)
        return false;
    return m_settings->browse().lockedGroups().contains(*groupId);
}

void AppState::unlockGroups()
{
    m_groupsUnlocked = true;
    notifyListeners();
}

// ---- Favourite, recent and catch-up channels -------------------------------------------------

QList<MediaItem> AppState::favouriteChannels()
{
    QList<MediaItem> channels;
    // A key that byKey() cannot find, or finds as something other than live, is passed over here;
    // the library keeps it.
    for (const QString &key : m_library->favouriteChannels()) {
        if (const std::optional<MediaItem> channel = byKey(key); channel && channel->kind() == MediaKind::live)
            channels << *channel;
    }
    channels = withoutLocked(channels);
    if (kidsMode())
        channels.removeIf([this](const MediaItem &channel) { return channelKeptAway(channel); });
    return channels;
}

QList<MediaItem> AppState::recentChannels()
{
    const bool kids = kidsMode();
    QList<MediaItem> channels;
    for (const QString &key : m_library->recentChannelsFor(kids)) {
        if (const std::optional<MediaItem> channel = byKey(key); channel && channel->kind() == MediaKind::live)
            channels << *channel;
    }
    channels = withoutLocked(channels);
    if (kids)
        channels.removeIf([this](const MediaItem &channel) { return channelKeptAway(channel); });
    return channels;
}

QList<MediaItem> AppState::catchupChannels()
{
    QList<MediaItem> channels = liveChannels();
    channels.removeIf([](const MediaItem &channel) { return !channel.hasCatchup(); });
    return channels;
}

QCoro::Task<void> AppState::hideChannel(MediaItem channel)
{
    TextSet hidden = m_settings->browse().hiddenChannels();
    hidden.insert(channel.key());
    // The cached list in liveChannels() needs no reset: the changed set no longer matches the one
    // stored with it.
    auto store = m_settings->browse().setHiddenChannels(hidden);
    co_await std::move(store);
    notifyListeners();
}

QCoro::Task<void> AppState::unhideAllChannels()
{
    auto store = m_settings->browse().setHiddenChannels(TextSet());
    co_await std::move(store);
    notifyListeners();
}

QStringList AppState::liveDown() const
{
    if (activeExtras().isEmpty())
        return {};
    TextSet names;
    for (const QString &name : m_extrasDown)
        names.insert(name);
    if (const auto *merged = dynamic_cast<const MergedLiveProvider *>(m_liveProvider.get())) {
        for (const QString &name : merged->down())
            names.insert(name);
    }
    QStringList out;
    for (const QString &name : names)
        out << name;
    return out;
}

// ---- Films and series ------------------------------------------------------------------------

QList<MediaItem> AppState::itemsIn(MediaKind kind, const std::optional<QString> &categoryId)
{
    return views(kind).inCategory(itemsOf(kind), categoryId);
}

// Ratings can arrive in m_metadata after a list was sorted, and nothing else in the key would show
// it. The minute makes the key differ from one minute to the next: 119 seconds gives 1, 120 gives
// 2. Other sorts use 0, so time alone does not outdate them.
qint64 AppState::ratingMinute(VodSort sort) const
{
    return sort == VodSort::rating ? m_clock->now().toSecsSinceEpoch() / 60 : 0;
}

QList<MediaItem> AppState::sortedVod(MediaKind kind, const std::optional<QString> &categoryId)
{
    const VodSort sort = m_settings->browse().vodSort();
    const QList<MediaItem> &items = itemsOf(kind);
    // The work is done on a copy, so the catalogue's own order is untouched. The key holds what
    // the result depends on besides the items.
    return views(kind).sorted(items, VodSortKey{categoryId, sort, ratingMinute(sort)}, [&] {
        QList<MediaItem> copy = categoryId ? itemsIn(kind, categoryId) : items;
        sortVod(copy, sort);
        return copy;
    });
}

void AppState::sortVod(QList<MediaItem> &items, VodSort sort)
{
    if (items.size() < 2)
        return;
    switch (sort) {
    case VodSort::newest:
        // Year first, then time added, both falling: (2020, 5), (2020, 3), (2019, 9). Items
        // without a known year carry 0 and end up last.
        sortByKey<std::pair<int, qint64>>(
            items, [this](const MediaItem &item) { return std::pair<int, qint64>(yearOf(item), item.added()); },
            [](const auto &a, const auto &b) { return a > b; });
        break;
    case VodSort::added:
        sortByKey<qint64>(items, [](const MediaItem &item) { return item.added(); }, std::greater<qint64>());
        break;
    case VodSort::az: {
        // The first item's kind chooses the keys, so the list should hold one kind. An item
        // missing from them gets its title cleaned on the spot.
        const MediaKind kind = items.first().kind();
        const SortKeys &keys = sortKeys(kind);
        // The comparison goes by character code, not by language, so é comes after z.
        sortByKey<QString>(
            items,
            [&keys](const MediaItem &item) {
                const auto it = keys.titles.constFind(item.key());
                return it != keys.titles.cend() ? *it : cleanTitle(item.name()).title.toLower();
            },
            [](const QString &a, const QString &b) { return a < b; });
        break;
    }
    case VodSort::rating:
        sortByKey<double>(
            items,
            [this](const MediaItem &item) {
                // The rating from the metadata service wins, then the item's own, then 0.
                if (const std::optional<TmdbInfo> info = m_metadata->peek(item); info && info->rating)
                    return *info->rating;
                return item.rating().value_or(0.0);
            },
            std::greater<double>());
        break;
    }
}

QList<MediaItem> AppState::recentlyAdded(MediaKind kind)
{
    constexpr int kCount = 30;
    const QList<MediaItem> &items = itemsOf(kind);
    const VodSort sort = m_settings->browse().vodSort();
    // The list is recognised by its data address and size. The minute is in here too, so a rating
    // order is not kept past its minute.
    const QString signature = QStringList{QString::number(quintptr(items.constData())), QString::number(items.size()),
                                          vodSortName(sort), QString::number(kCount),
                                          kidsMode() ? QStringLiteral("1") : QStringLiteral("0"),
                                          QString::number(ratingMinute(sort))}
                                  .join(QLatin1Char('|'));
    const auto it = m_recentlyAddedCache.constFind(kind);
    if (it != m_recentlyAddedCache.cend() && it->first == signature)
        return it->second;
    // The first 30 under the viewer's current sort, so with az they are the first by title, not
    // the newest. A shorter list comes back whole.
    const QList<MediaItem> first = sortedVod(kind).mid(0, kCount);
    m_recentlyAddedCache.insert(kind, {signature, first});
    return first;
}

int AppState::yearOf(const MediaItem &item)
{
    const QString key = item.key();
    // Prepared years count only for the current catalogue version. Until the worker delivers, a
    // year is worked out once and remembered in m_yearCache.
    const SortKeys &prepared = m_sortKeys[item.kind()];
    if (prepared.version == catalogVersion(item.kind())) {
        const auto it = prepared.years.constFind(key);
        if (it != prepared.years.cend())
            return *it;
    }
    QHash<QString, int> &cache = m_yearCache[item.kind()];
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    const int year = parsedYear(item);
    cache.insert(key, year);
    return year;
}

// ---- Prepared on a worker --------------------------------------------------------------------

AppState::SortKeys AppState::makeSortKeys(const QList<MediaItem> &items)
{
    // Runs on a worker as well as on the caller's thread, so it works from the list alone and uses
    // no member of AppState. The version stays unset; whoever stores the keys has to set it.
    SortKeys keys;
    keys.years.reserve(items.size());
    keys.titles.reserve(items.size());
    for (const MediaItem &item : items) {
        const CleanTitle clean = cleanTitle(item.name());
        const QString key = item.key();
        keys.titles.insert(key, clean.title.toLower());
        std::optional<QString> yearText = item.year();
        if (!yearText || yearText->trimmed().isEmpty())
            yearText = clean.year;
        bool ok = false;
        const int year = yearText ? yearText->trimmed().toInt(&ok) : 0;
        keys.years.insert(key, ok ? year : 0);
    }
    return keys;
}

const AppState::SortKeys &AppState::sortKeys(MediaKind kind)
{
    SortKeys &keys = m_sortKeys[kind];
    const quint64 version = catalogVersion(kind);
    // Stale or missing keys are built at once on the caller's thread, so the az sort does not wait
    // for the worker.
    if (keys.version != version) {
        keys = makeSortKeys(m_items.value(kind));
        keys.version = version;
    }
    return keys;
}

void AppState::prepareLists(MediaKind kind, quint64 version)
{
    m_groupsCache.reset();
    detach(prepareListsLater(kind, version, m_items.value(kind)), QStringLiteral("List keys"));
}

QCoro::Task<void> AppState::prepareListsLater(MediaKind kind, quint64 version, QList<MediaItem> items)
{
    const CancelToken alive = m_life.token();
    if (kind == MediaKind::live) {
        // The worker gets its own copy of the list, so a reload of m_items meanwhile does not
        // disturb it.
        auto build = runInBackground([items] { return Playables::buildDuplicates(items); });
        Playables::DuplicateMap map = co_await std::move(build);
        // The wait may outlast the catalogue. Started for version 7 and finished at version 8, the
        // result is thrown away, since it describes the old list.
        if (alive.cancelled() || catalogVersion(kind) != version)
            co_return;
        m_playables->offerDuplicates(std::move(map));
        co_return;
    }
    auto build = runInBackground([items] { return makeSortKeys(items); });
    SortKeys keys = co_await std::move(build);
    if (alive.cancelled() || catalogVersion(kind) != version)
        co_return;
    // Without this stamp sortKeys() and yearOf() would take the keys for stale.
    keys.version = version;
    m_sortKeys.insert(kind, std::move(keys));
}

const AppState::KidsLiveEntry &AppState::kidsLive()
{
    TextSet keys = m_settings->kids().kidChannels();
    for (const QString &key : remoteVodPicks())
        keys.insert(key);
    const TextSet groups = remoteCategoryPicks();
    const quint64 source = catalogVersion(MediaKind::live);
    // Rebuilt only when the catalogue, the keys or the groups changed, each time under a new
    // version, by which liveGroups() and searchList() notice changed picks. The returned reference
    // points into m_kidsLive, whose content the next rebuild replaces, so do not hold it over a
    // wait.
    if (!m_kidsLive || m_kidsLive->sourceVersion != source || !(m_kidsLive->keys == keys)
        || !(m_kidsLive->groups == groups))
        m_kidsLive = KidsLiveEntry{source, std::move(keys), groups, kidChannels(), nextVersion()};
    return *m_kidsLive;
}

QPair<quint64, QList<MediaItem>> AppState::searchList(MediaKind kind)
{
    if (!m_items.contains(kind))
        return {0, {}};
    // Kids mode finds only what it shows: the Kids channels, the allowed films and series.
    if (kind == MediaKind::live && kidsMode()) {
        const KidsLiveEntry &entry = kidsLive();
        return {entry.version, entry.result};
    }
    // Keep this ahead of the version: m_kidsVodCache is only read below, and value() gives a
    // default version when there is no entry for the kind.
    const QList<MediaItem> items = itemsOf(kind);
    const quint64 version = kidsVod(kind) ? m_kidsVodCache.value(kind).version : catalogVersion(kind);
    return {version, items};
}
