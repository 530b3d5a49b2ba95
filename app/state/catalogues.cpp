// Catalogue loading: cache first, then the source with retries, the background refresh of stale
// copies, the load states and messages, the Kids rule on films and series, upcoming films, and
// the film orders.
#include "state/catalogues.h"

#include "i18n.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/metadata/metadata_service.h"
#include "services/metadata/tmdb_client.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/title_cleaner.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/storage/catalog_cache.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/friendly_error.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/movie_database.h"
#include "state/playables.h"
#include "state/sources.h"

#include <algorithm>
#include <numeric>

namespace {

const QString kRefused = QStringLiteral("Your login was refused by the provider.");
const QString kProviderTooSlow = QStringLiteral("The provider took too long to answer. Check your connection and try again.");
const QString kProviderUnreachable = QStringLiteral("Couldn't reach the provider. Check your internet connection.");

// The items' lookup, made on a worker.
QCoro::Task<CatalogLookup> lookupOf(QList<MediaItem> items)
{
    // The job owns its list, so the worker does not depend on what happens to the catalogue
    // meanwhile.
    auto job = [items = std::move(items)] { return CatalogLookup::of(items); };
    co_return co_await runInBackground(std::move(job));
}

bool isDemo(const CatalogProvider *source)
{
    return dynamic_cast<const DemoProvider *>(source) != nullptr;
}

QString categoryEntry(MediaKind kind, const QString &categoryId)
{
    // Has the form in which group picks are stored: the name of the kind, a colon and the group's
    // id.
    return mediaKindName(kind) + u':' + categoryId;
}

// The year field when it holds text, else the year of the clean title (asked for only then); 0
// when there is none or it is no number.
template<typename TitleYear>
int yearFrom(const MediaItem &item, const TitleYear &titleYear)
{
    std::optional<QString> text = item.year();
    if (!text || text->trimmed().isEmpty())
        text = titleYear();
    bool ok = false;
    // Text that is not a plain number gives 0 and does not fall back to the title: "2019-05"
    // yields 0, " 2019 " yields 2019.
    const int year = text ? text->trimmed().toInt(&ok) : 0;
    return ok ? year : 0;
}

int parsedYear(const MediaItem &item)
{
    return yearFrom(item, [&item] { return cleanTitle(item.name()).year; });
}

// The clean title of every item, in list order, as the catalogue's title forms hold them.
std::vector<CleanTitle> cleanTitlesOf(const QList<MediaItem> &items, const TitleForms &forms)
{
    std::vector<CleanTitle> titles;
    titles.reserve(size_t(items.size()));
    // Items beyond the end of the forms are cleaned here, so the result has one title for each
    // item.
    for (qsizetype i = 0; i < items.size(); ++i)
        titles.push_back(i < forms.size() ? forms.clean(i) : cleanTitle(items.at(i).name()));
    return titles;
}

// The kind and the id of an item key.
std::optional<std::pair<MediaKind, QStringView>> splitItemKey(const QString &key)
{
    // Only the first colon divides, so an id may contain colons itself. A key without a colon
    // gives -1 and one that starts with a colon gives 0; both are refused.
    const qsizetype colon = key.indexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    const std::optional<MediaKind> kind = mediaKindFromName(key.left(colon));
    if (!kind)
        return std::nullopt;
    // The id is a view into the key's text, so the key must outlive the result.
    return std::pair<MediaKind, QStringView>(*kind, QStringView(key).sliced(colon + 1));
}

std::vector<qint32> allPositions(qsizetype count)
{
    std::vector<qint32> positions(static_cast<size_t>(count));
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

// Loads the memory at the address into the cache ahead of its use, where the compiler can.
inline void fetchAhead(const void *address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    Q_UNUSED(address);
#endif
}

// The items at the positions, in their order. Sorted positions jump about the list, so each item
// and then its texts are fetched some steps ahead of their copy: a large list is copied in much
// less time than by waiting for each.
QList<MediaItem> itemsAt(const QList<MediaItem> &items, const std::vector<qint32> &positions)
{
    // An item must be in the cache before the addresses of its texts can be read from it without
    // waiting. Hence items are fetched 16 steps ahead and their texts 8 steps ahead.
    constexpr size_t kItemsAhead = 16;
    constexpr size_t kTextsAhead = 8;
    const size_t count = positions.size();
    QList<MediaItem> result;
    result.reserve(qsizetype(count));
    for (size_t n = 0; n < count; ++n) {
        if (n + kItemsAhead < count)
            fetchAhead(items.constData() + positions[n + kItemsAhead]);
        if (n + kTextsAhead < count) {
            const MediaItem &ahead = items.at(positions[n + kTextsAhead]);
            fetchAhead(ahead.id().constData());
            fetchAhead(ahead.name().constData());
        }
        result.append(items.at(positions[n]));
    }
    return result;
}

// Orders positions by a key computed once for each. Of equal keys the order is the one std::sort
// leaves from the order given, so a key standing for another value (a rank for a title) gives
// the same order as that value wherever it orders the same way.
template<typename Key, typename KeyOf, typename Less>
void sortByKey(std::vector<qint32> &positions, const KeyOf &keyOf, Less less)
{
    std::vector<std::pair<Key, qint32>> keyed;
    keyed.reserve(positions.size());
    for (const qint32 position : positions)
        keyed.emplace_back(keyOf(position), position);
    // Only the keys are compared, not the positions, which merely travel along.
    std::sort(keyed.begin(), keyed.end(), [&](const auto &a, const auto &b) { return less(a.first, b.first); });
    for (size_t n = 0; n < keyed.size(); ++n)
        positions[n] = keyed[n].second;
}

// The film orders over positions of one list. Newest: by year, highest first, then by time
// added, latest first.
template<typename YearAt>
void sortNewest(std::vector<qint32> &positions, const QList<MediaItem> &items, const YearAt &yearAt)
{
    using Key = std::pair<int, qint64>;
    // Pairs compare by their first part and then by their second: a film of 2024 added at 5 comes
    // before one of 2023 added at 99. Films without a year have 0 and come last.
    sortByKey<Key>(positions, [&](qint32 position) { return Key(yearAt(position), items.at(position).added()); },
                   std::greater<Key>());
}

void sortAdded(std::vector<qint32> &positions, const QList<MediaItem> &items)
{
    sortByKey<qint64>(positions, [&](qint32 position) { return items.at(position).added(); }, std::greater<qint64>());
}

void sortByTitle(std::vector<qint32> &positions, const std::vector<qint32> &titleRanks)
{
    // The ranks are indexed by position in the full list, not by place in the vector being sorted.
    sortByKey<qint32>(positions, [&](qint32 position) { return titleRanks[size_t(position)]; }, std::less<qint32>());
}

// Highest first; ratingAt gives the metadata rating, else the item's own, else 0.
template<typename RatingAt>
void sortByRating(std::vector<qint32> &positions, const RatingAt &ratingAt)
{
    sortByKey<double>(positions, ratingAt, std::greater<double>());
}

double ownRating(const MediaItem &item)
{
    return item.rating().value_or(0.0);
}

} // namespace

Catalogues::Catalogues(AppState &state) : m_state(state) {}

Catalogues::~Catalogues() = default;

void Catalogues::notify(MediaKind kind)
{
    Q_EMIT catalogueChanged(kind);
    m_state.notifyListeners();
}

// ---- Sources of the kinds ------------------------------------------------------------------

std::shared_ptr<CatalogProvider> Catalogues::sourceOf(MediaKind kind) const
{
    // Films and series share one source; only live has its own.
    return kind == MediaKind::live ? m_state.sources().live() : m_state.sources().vod();
}

bool Catalogues::isCurrent(MediaKind kind, const CatalogProvider *source) const
{
    // Asked after a wait, to see whether the user changed the source meanwhile. The loaders hold
    // their source by shared pointer, so a new provider cannot appear at the same address and pass
    // for it.
    return source && sourceOf(kind).get() == source;
}

bool Catalogues::kidsVod(MediaKind kind) const
{
    return kind != MediaKind::live && m_state.kidsMode();
}

// ---- Loading -------------------------------------------------------------------------------

QCoro::Task<void> Catalogues::ensureLoaded(MediaKind kind, bool force)
{
    // The token and the source are taken before the first wait and tested after the waits: the
    // first tells whether the state still exists, the second whether the result still belongs to
    // the source in use.
    const CancelToken alive = m_state.life();
    const std::shared_ptr<CatalogProvider> source = sourceOf(kind);
    if (!source)
        co_return;
    const LoadState state = stateOf(kind);
    // Without force, a call during a load or after it does nothing, while a failed or untouched
    // kind is tried again. A forced call goes ahead in any state.
    if (!force && (state == LoadState::loading || state == LoadState::loaded))
        co_return;
    // A kind that already shows items keeps them during a reload: it does not go to loading, and a
    // failure puts it back to loaded.
    const bool hadItems = !m_items.value(kind).isEmpty();
    if (!hadItems) {
        m_loadStates.insert(kind, LoadState::loading);
        notify(kind);
    }
    const bool demo = isDemo(source.get());

    // The stored copy serves only a first load. A forced call must reach the source, and the demo
    // is neither read from the cache nor written to it.
    if (!force && !hadItems && !demo) {
        auto read = CatalogCache::read(source->cacheId(), kind, m_state.clock());
        std::optional<CachedCatalog> cached = co_await std::move(read);
        // After a change of source the load state belongs to the new source's load, so this one
        // leaves without touching it.
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        if (cached && !cached->items.isEmpty()) {
            const bool stale = cached->age > std::chrono::milliseconds(kStaleAge);
            applyCatalog(kind, std::move(cached->categories), std::move(cached->items), std::move(cached->lookup));
            notify(kind);
            // A stale copy is shown at once and renewed later. The merged live source is renewed
            // even when its copy is recent.
            if (stale || dynamic_cast<const MergedLiveProvider *>(source.get()))
                detach(refreshLater(kind, source), QStringLiteral("Catalogue refresh"));
            co_return;
        }
    }

    std::exception_ptr failure;
    try {
        if (force) {
            // Comes before the fetch, so the source can renew what it holds and the lists below
            // are not taken from its older data.
            auto refresh = source->refreshCatalog();
            co_await std::move(refresh);
        }
        auto fetch = fetchWithRetry(kind, source);
        Fetched fetched = co_await std::move(fetch);
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        // Written before the next step, which moves the lists away.
        if (!demo)
            writeCache(kind, *source, fetched.categories, fetched.items);
        auto applying = applyFetched(kind, source, std::move(fetched));
        // False means that the state ended or the source changed while the lookup was made;
        // nothing was applied and there is nothing to announce.
        if (!co_await std::move(applying))
            co_return;
    } catch (...) {
        // Kept instead of handled here, so that the load state is set and the listeners are told
        // before a forced caller receives the error.
        failure = std::current_exception();
    }
    if (failure) {
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        if (hadItems) {
            m_loadStates.insert(kind, LoadState::loaded);
            m_loadErrors.remove(kind);
        } else {
            m_loadStates.insert(kind, LoadState::failed);
            m_loadErrors.insert(kind, loadErrorText(failure));
        }
    }
    // Without force a failure is not thrown; it shows through the load state and errorOf().
    notify(kind);
    // A refresh the user asked for hears why it failed; the catalogue it had stays shown.
    if (failure && force)
        std::rethrow_exception(failure);
}

QCoro::Task<Catalogues::Fetched> Catalogues::fetchWithRetry(MediaKind kind, std::shared_ptr<CatalogProvider> source,
                                                         int attempts)
{
    const CancelToken alive = m_state.life();
    std::exception_ptr last;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            // The pause grows with each attempt: none before the first, one step before the
            // second, two before the third.
            auto pause = m_state.timers().sleep(attempt * kRetryStep);
            co_await std::move(pause);
            alive.throwIfCancelled();
        }
        // Both lists are asked for at once; both are awaited whatever the first one gives.
        auto categories = source->categories(kind);
        auto items = source->items(kind);
        Fetched fetched;
        std::exception_ptr error;
        try {
            fetched.categories = co_await std::move(categories);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            fetched.items = co_await std::move(items);
        } catch (...) {
            // When both requests fail, the error of the categories is the one that counts.
            if (!error)
                error = std::current_exception();
        }
        alive.throwIfCancelled();
        if (!error)
            co_return fetched;
        // Thrown again only to tell its type. A refused login and a cancellation leave at once, as
        // another attempt would not change them; other errors are kept and tried again.
        try {
            std::rethrow_exception(error);
        } catch (const XtreamAuthException &) {
            throw;
        } catch (const CancelledError &) {
            throw;
        } catch (...) {
            last = error;
        }
    }
    // Reached without an error only when no attempt was allowed, that is with attempts below 1.
    if (!last)
        throw LuroError(QStringLiteral("Could not load"));
    std::rethrow_exception(last);
}

QCoro::Task<void> Catalogues::refreshLater(MediaKind kind, std::shared_ptr<CatalogProvider> source)
{
    // The source is held through the pause. Whether it is still the current one is tested in
    // refreshInBackground(), so a change in the meantime makes this refresh end quietly.
    const CancelToken alive = m_state.life();
    auto pause = m_state.timers().sleep(kRefreshDelay);
    co_await std::move(pause);
    if (alive.cancelled())
        co_return;
    auto refresh = refreshInBackground(kind, std::move(source));
    co_await std::move(refresh);
}

QCoro::Task<bool> Catalogues::applyFetched(MediaKind kind, std::shared_ptr<CatalogProvider> source, Fetched fetched)
{
    const CancelToken alive = m_state.life();
    // The list is shared with the worker, not moved, because it is still needed for applyCatalog()
    // below.
    auto looking = lookupOf(fetched.items);
    CatalogLookup lookup = co_await std::move(looking);
    if (alive.cancelled() || !isCurrent(kind, source.get()))
        co_return false;
    applyCatalog(kind, std::move(fetched.categories), std::move(fetched.items), std::move(lookup));
    co_return true;
}

QCoro::Task<void> Catalogues::refreshInBackground(MediaKind kind, std::shared_ptr<CatalogProvider> source)
{
    const CancelToken alive = m_state.life();
    if (!isCurrent(kind, source.get()))
        co_return;
    try {
        auto refresh = source->refreshCatalog();
        co_await std::move(refresh);
        if (alive.cancelled())
            co_return;
        auto fetch = fetchWithRetry(kind, source, 2);
        Fetched fetched = co_await std::move(fetch);
        // An empty answer is dropped: it must not replace a stored catalogue that has items,
        // neither on screen nor in the cache.
        if (alive.cancelled() || !isCurrent(kind, source.get()) || fetched.items.isEmpty())
            co_return;
        writeCache(kind, *source, fetched.categories, fetched.items);
        auto applying = applyFetched(kind, source, std::move(fetched));
        // Listeners are told only when the new lists were in fact applied.
        if (co_await std::move(applying))
            notify(kind);
    } catch (...) {
        // A quiet refresh: the cached copy stays.
    }
}

void Catalogues::writeCache(MediaKind kind, const CatalogProvider &source, const QList<Category> &categories,
                          const QList<MediaItem> &items) const
{
    // Runs detached, so the new catalogue is shown without waiting for the disk.
    detach(CatalogCache::write(source.cacheId(), kind, categories, items, m_state.clock()),
           QStringLiteral("Catalogue cache write"));
}

QString Catalogues::loadErrorText(const std::exception_ptr &error)
{
    try {
        // The stored error has to be thrown to learn its type. An HTTP error that is neither a
        // timeout nor a network failure leaves the handler without a text and gets the general one
        // below.
        std::rethrow_exception(error);
    } catch (const XtreamAuthException &) {
        return Luro::tr(kRefused);
    } catch (const HttpError &http) {
        if (http.isTimeout())
            return Luro::tr(kProviderTooSlow);
        if (http.kind() == HttpError::Kind::Network)
            return Luro::tr(kProviderUnreachable);
    } catch (...) {
    }
    return friendlyError(error);
}

void Catalogues::applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items)
{
    // Makes the lookup on the calling thread, for callers that have none from a worker; with a
    // large list this takes time.
    CatalogLookup lookup = CatalogLookup::of(items);
    applyCatalog(kind, std::move(categories), std::move(items), std::move(lookup));
}

void Catalogues::applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items, CatalogLookup lookup)
{
    // Must come before the loop below, which moves the categories out of the list.
    if (kind == MediaKind::live)
        m_state.liveLists().lockNewExtraGroups(categories);

    QList<Category> offered;
    offered.reserve(categories.size());
    for (Category &category : categories) {
        // A category without items has no slot in the grouping and is not offered, so screens show
        // no empty groups.
        if (lookup.byCategory->slotOf(category.id) >= 0)
            offered << std::move(category);
    }
    m_categories.insert(kind, std::move(offered));

    // These caches were made from the old list and hold its items or positions.
    m_kidsVodCache.remove(kind);
    m_catalogViews.remove(kind);
    m_yearCache.remove(kind);
    // The lookup holds positions in the item list, so both are replaced together with no wait
    // between them. A lookup beside another list would give wrong items.
    m_itemsByKey.insert(kind, std::move(lookup.positions));
    m_items.insert(kind, std::move(items));
    // The grouping came with the lookup, so the views need not go through the whole list again.
    views(kind).adopt(m_items.value(kind), std::move(lookup.byCategory));
    // The number stands for this list from now on. Search indexes, title forms, sort keys and
    // duplicate maps carry it, and work that finishes late is recognised by an older one.
    const quint64 version = nextVersion();
    m_catalogVersion.insert(kind, version);
    if (kind == MediaKind::live)
        m_kidsLive.reset();

    // The old index goes first; the delayed build then starts for the new version and gives up if
    // another list replaces this one.
    m_state.search().forget(kind);
    detach(m_state.search().indexLater(kind, version), QStringLiteral("Search index"));
    m_state.playables().forgetDuplicates();
    // Needs the items and the version stored above, because the work it starts reads both.
    prepareLists(kind, version);
    m_loadStates.insert(kind, LoadState::loaded);
    m_loadErrors.remove(kind);
    if (kind == MediaKind::live)
        detach(m_state.guideAccess().guideLater(version), QStringLiteral("Full guide"));
}

void Catalogues::clearKind(MediaKind kind)
{
    m_items.remove(kind);
    m_catalogViews.remove(kind);
    m_kidsVodCache.remove(kind);
    m_categories.remove(kind);
    m_loadStates.remove(kind);
    m_loadErrors.remove(kind);
    m_state.search().forget(kind);
    m_itemsByKey.remove(kind); // upcoming films are kept apart and stay
    // Work still running for the removed list finds no matching version when it ends and stores
    // nothing in its place.
    m_catalogVersion.remove(kind);
    m_titleForms.remove(kind);
    if (kind == MediaKind::live)
        m_kidsLive.reset();
}

void Catalogues::clearAll()
{
    m_categories.clear();
    m_items.clear();
    m_catalogViews.clear();
    m_kidsVodCache.clear();
    // The upcoming films go too, unlike in clearKind(), and without their time the next
    // ensureUpcoming() asks again.
    m_recentlyAddedCache.clear();
    m_yearCache.clear();
    m_loadStates.clear();
    m_loadErrors.clear();
    m_itemsByKey.clear();
    m_upcomingByKey.clear();
    m_catalogVersion.clear();
    m_titleForms.clear();
    m_kidsLive.reset();
    m_upcomingAt.reset();
}

// ---- What screens read ---------------------------------------------------------------------

std::optional<QString> Catalogues::errorOf(MediaKind kind) const
{
    const auto it = m_loadErrors.constFind(kind);
    if (it == m_loadErrors.cend())
        return std::nullopt;
    return *it;
}

QList<MediaItem> Catalogues::itemsOf(MediaKind kind)
{
    const auto it = m_items.constFind(kind);
    if (it == m_items.cend())
        return {};
    // Outside Kids mode, and for live in any mode, this is the full list. Live channels for Kids
    // come from kidsLive() instead.
    if (!kidsVod(kind))
        return *it;

    KidsRule rule = m_state.kids().kidsRule();
    const quint64 source = catalogVersion(kind);
    KidsVodEntry &entry = m_kidsVodCache[kind];
    // The filtered list is used again while neither the catalogue nor the rule has changed.
    // Version 0 marks an entry that was only just created by the access above.
    if (entry.version != 0 && entry.sourceVersion == source && entry.rule == rule)
        return entry.result;

    QList<MediaItem> result;
    std::vector<qint32> positions;
    for (qint32 n = 0; n < qint32(it->size()); ++n) {
        const MediaItem &item = it->at(n);
        if (rule.allows(item)) {
            result << item;
            // Keeps the places in the full list, in ascending order: if items 1 and 4 of five are
            // allowed, this holds 1 and 4. shownPositions() translates through it and
            // itemsWithKeys() searches it by halves.
            positions.push_back(n);
        }
    }
    // The filtered list gets a version of its own, so a change of rule alone leads to a new search
    // index.
    entry = KidsVodEntry{source, std::move(rule), std::move(result), std::move(positions), nextVersion()};
    return entry.result;
}

QList<Category> Catalogues::categoriesOf(MediaKind kind) const
{
    const QList<Category> all = m_categories.value(kind);
    if (!kidsVod(kind))
        return all;
    const KidsRule rule = m_state.kids().kidsRule();
    const TextSet &picks = rule.picks();
    QSet<QString> picked;
    // A title picked on its own may sit in a group the rule does not allow. The group is then
    // offered as well, otherwise the title could not be reached through it.
    if (!picks.isEmpty()) {
        for (const MediaItem &item : m_items.value(kind)) {
            const std::optional<QString> category = item.categoryId();
            if (category && picks.contains(item.key()))
                picked.insert(*category);
        }
    }
    QList<Category> result;
    for (const Category &category : all) {
        if (rule.allowsGroup(kind, category.id) || picked.contains(category.id))
            result << category;
    }
    return result;
}

std::optional<qsizetype> Catalogues::positionOf(MediaKind kind, QStringView id) const
{
    const auto kindMap = m_itemsByKey.constFind(kind);
    const auto items = m_items.constFind(kind);
    if (kindMap == m_itemsByKey.cend() || items == m_items.cend())
        return std::nullopt;
    // The position counts in the full list, in Kids mode too. To use it on a Kids list it must
    // first be translated.
    return kindMap->find(id, *items);
}

std::optional<MediaItem> Catalogues::byKey(const QString &key) const
{
    // Looks through the full catalogue and does not apply the Kids rule. A key not found there is
    // tried among the upcoming films.
    if (const auto split = splitItemKey(key)) {
        if (const std::optional<qsizetype> at = positionOf(split->first, split->second))
            return m_items.value(split->first).at(*at);
    }
    const auto upcoming = m_upcomingByKey.constFind(key);
    if (upcoming != m_upcomingByKey.cend())
        return *upcoming;
    return std::nullopt;
}

QList<MediaItem> Catalogues::itemsWithKeys(MediaKind kind, const QStringList &keys)
{
    const auto items = m_items.constFind(kind);
    if (items == m_items.cend() || keys.isEmpty())
        return {};
    std::vector<qint32> positions;
    positions.reserve(size_t(keys.size()));
    for (const QString &key : keys) {
        const auto split = splitItemKey(key);
        // Keys of another kind, malformed keys and items no longer in the catalogue are passed
        // over.
        if (!split || split->first != kind)
            continue;
        if (const std::optional<qsizetype> at = positionOf(kind, split->second))
            positions.push_back(qint32(*at));
    }
    // The result follows the order of the catalogue and not that of the keys, each item once:
    // positions 7, 2, 7 become 2, 7.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const std::vector<qint32> *allowed = nullptr;
    if (kidsVod(kind)) {
        // Called for its effect: it brings the stored positions up to date with the catalogue and
        // the rule before they are read.
        itemsOf(kind);
        allowed = &m_kidsVodCache[kind].positions;
    }
    QList<MediaItem> out;
    out.reserve(qsizetype(positions.size()));
    for (const qint32 position : positions) {
        if (allowed && !std::binary_search(allowed->cbegin(), allowed->cend(), position))
            continue;
        out << items->at(position);
    }
    return out;
}

bool Catalogues::nothingAddedYet() const
{
    // True only when the main source is the empty one and neither a separate live source nor a
    // separate film source is set.
    return dynamic_cast<const EmptyProvider *>(m_state.sources().provider().get()) && !m_state.sources().liveProvider() && !m_state.sources().vodProvider();
}

QString Catalogues::remoteContentScope() const
{
    const std::optional<Profile> profile = m_state.currentProfile();
    // Remote picks are kept by profile and account together, so changing either brings other
    // picks. Without a profile its part is empty.
    return Sources::accountScope(profile ? profile->id() : QString(), m_state.sources().activeAccountId());
}

TextSet Catalogues::remoteVodPicks() const
{
    return m_state.settings().browse().remoteVodPicks(remoteContentScope());
}

TextSet Catalogues::remoteCategoryPicks() const
{
    return m_state.settings().browse().remoteCategoryPicks(remoteContentScope());
}

QList<MediaItem> Catalogues::kidChannels() const
{
    // A channel is shown when it was chosen on this device, picked remotely, or belongs to a group
    // picked remotely. The result keeps the order of the catalogue.
    TextSet keys = m_state.settings().kids().kidChannels();
    for (const QString &key : remoteVodPicks())
        keys.insert(key);
    const TextSet groups = remoteCategoryPicks();
    QList<MediaItem> result;
    for (const MediaItem &channel : m_items.value(MediaKind::live)) {
        const std::optional<QString> category = channel.categoryId();
        if (keys.contains(channel.key()) || (category && groups.contains(categoryEntry(MediaKind::live, *category))))
            result << channel;
    }
    return result;
}

// ---- Clearing and upcoming films -----------------------------------------------------------

QCoro::Task<void> Catalogues::clearCache()
{
    // Clears storage first, then what is held in memory, and loads again last, so the loads cannot
    // find the old copies. A state that ends on the way throws a cancellation.
    const CancelToken alive = m_state.life();
    auto catalogues = CatalogCache::clearAll();
    co_await std::move(catalogues);
    alive.throwIfCancelled();
    auto guides = deleteBackendsWithPrefix(QStringLiteral("guide_"));
    co_await std::move(guides);
    alive.throwIfCancelled();
    m_state.guide().clear();
    m_state.epg().clear();
    auto metadata = m_state.metadata().clear();
    co_await std::move(metadata);
    alive.throwIfCancelled();
    m_upcomingAt.reset();
    clearKind(MediaKind::movie);
    clearKind(MediaKind::series);
    clearKind(MediaKind::live);
    m_state.playables().forgetDuplicates();
    // The signals wait until all three kinds are empty, so a listener that looks at another kind
    // does not meet its old list.
    for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series})
        Q_EMIT catalogueChanged(kind);
    m_state.notifyListeners();

    // Each kind shows its own failure; the first one also reaches the caller.
    std::exception_ptr first;
    QList<MediaKind> kinds{MediaKind::live};
    if (m_state.sources().vod())
        kinds << MediaKind::movie << MediaKind::series;
    for (const MediaKind kind : kinds) {
        // Forced, so the load goes to the source and throws its failure. The kinds load one after
        // another, and a failed one does not keep the next from loading.
        auto load = ensureLoaded(kind, true);
        try {
            co_await std::move(load);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        alive.throwIfCancelled();
    }
    if (first)
        std::rethrow_exception(first);
}

QCoro::Task<void> Catalogues::ensureUpcoming()
{
    const std::shared_ptr<TmdbClient> tmdb = m_state.movieDatabase().tmdb();
    // Only one request runs at a time; a further call returns at once and does not wait for it.
    if (!tmdb || m_upcomingLoading)
        co_return;
    // The list is kept until it reaches its age limit, counted from the last success.
    if (m_upcomingAt && m_upcomingAt->secsTo(m_state.clock().now()) < kUpcomingAge.count())
        co_return;
    const CancelToken alive = m_state.life();
    m_upcomingLoading = true;
    try {
        auto fetch = tmdb->upcoming();
        const QList<TmdbInfo> found = co_await std::move(fetch);
        if (alive.cancelled())
            co_return;
        QList<MediaItem> items;
        items.reserve(found.size());
        for (const TmdbInfo &info : found) {
            // The prefix keeps the id apart from those of the provider: database id 550 becomes
            // "up-550", not the catalogue's own "550".
            MediaItem item({.id = QStringLiteral("up-") + QString::number(info.id),
                            .kind = MediaKind::movie,
                            .name = info.title,
                            .icon = tmdb->image(info.posterPath, QStringLiteral("w342")),
                            .tmdbId = info.id,
                            .added = 0,
                            .rating = info.rating,
                            .year = info.year,
                            .plot = info.overview,
                            .upcoming = true,
                            .hasCatchup = false,
                            .catchupDays = 0,
                            .releaseDate = info.releaseDate});
            // Details that are already stored stay as they are; the short ones from this list fill
            // only a gap.
            if (!m_state.metadata().peek(item))
                m_state.metadata().save(item, info);
            // Entries from earlier lists are not removed, so a film that has left the upcoming
            // list can still be found by its key.
            m_upcomingByKey.insert(item.key(), item);
            items << item;
        }
        m_upcoming = std::move(items);
        // Set only on success. After a failure the previous list and time stay, and the next call
        // may try again.
        m_upcomingAt = m_state.clock().now();
        m_upcomingLoading = false;
        Q_EMIT upcomingChanged();
        m_state.notifyListeners();
    } catch (...) {
        if (alive.cancelled())
            co_return;
        m_upcomingLoading = false;
    }
}

// ---- Films and series ------------------------------------------------------------------------

QList<MediaItem> Catalogues::itemsIn(MediaKind kind, const std::optional<QString> &categoryId)
{
    return views(kind).inCategory(itemsOf(kind), categoryId);
}

qint64 Catalogues::ratingMinute(VodSort sort) const
{
    // Ratings can arrive without any change of the list, so the rating order is kept under the
    // current minute and made anew in the next: 125 s gives 2. Other orders do not depend on time
    // and use 0.
    return sort == VodSort::rating ? m_state.clock().now().toSecsSinceEpoch() / 60 : 0;
}

QList<MediaItem> Catalogues::sortedVod(MediaKind kind, const std::optional<QString> &categoryId)
{
    const VodSort sort = m_state.settings().browse().vodSort();
    const QList<MediaItem> &items = itemsOf(kind);
    return views(kind).sorted(items, VodSortKey{categoryId, sort, ratingMinute(sort)}, [&] {
        // From here on the positions refer to the full list, even in Kids mode, because the sort
        // keys are made for that list; the items are therefore copied from it as well.
        std::vector<qint32> positions = shownPositions(kind, items, categoryId);
        sortVod(kind, positions, sort);
        return itemsAt(m_items.value(kind), positions);
    });
}

QList<MediaItem> Catalogues::sortedPart(MediaKind kind, const QList<MediaItem> &part)
{
    std::vector<qint32> positions;
    positions.reserve(size_t(part.size()));
    for (const MediaItem &item : part) {
        // Items that are no longer in the catalogue drop out, so the result can be shorter than
        // the part given.
        if (const std::optional<qsizetype> at = positionOf(kind, item.id()))
            positions.push_back(qint32(*at));
    }
    sortVod(kind, positions, m_state.settings().browse().vodSort());
    return itemsAt(m_items.value(kind), positions);
}

std::vector<qint32> Catalogues::shownPositions(MediaKind kind, const QList<MediaItem> &shown,
                                               const std::optional<QString> &categoryId)
{
    std::vector<qint32> positions;
    if (categoryId) {
        // These positions count in the list shown, which in Kids mode is the filtered one.
        const std::shared_ptr<const CatalogPositions> grouped = views(kind).positions(shown);
        const int slot = grouped->slotOf(*categoryId);
        if (slot < 0)
            return positions;
        const std::vector<qsizetype> members = grouped->members(slot);
        positions.assign(members.cbegin(), members.cend());
    } else {
        positions = allPositions(shown.size());
    }
    // The Kids list is a part of the unfiltered one.
    if (kidsVod(kind) && !positions.empty()) {
        // Translates places in the Kids list into places in the full one: with stored positions 1,
        // 4, 9, place 2 becomes 9. The shown list must come from itemsOf(), which keeps these
        // positions in step with it.
        const std::vector<qint32> &unfiltered = m_kidsVodCache[kind].positions;
        for (qint32 &position : positions)
            position = unfiltered[size_t(position)];
    }
    return positions;
}

void Catalogues::sortVod(MediaKind kind, std::vector<qint32> &positions, VodSort sort)
{
    if (positions.size() < 2)
        return;
    const QList<MediaItem> items = m_items.value(kind);
    // As many positions as items means the whole catalogue, and a ready order can be copied
    // instead of sorting. This relies on the positions being distinct.
    const bool whole = qsizetype(positions.size()) == items.size();
    // Null until the worker has delivered keys for the present list. Newest, added and rating then
    // work from the items themselves; only the title order makes the keys on the spot.
    const SortKeys *ready = sortKeysReady(kind) ? &m_sortKeys[kind] : nullptr;
    switch (sort) {
    case VodSort::newest:
        if (ready && whole)
            positions = ready->newest;
        else if (ready)
            sortNewest(positions, items, [ready](qint32 position) { return ready->years[size_t(position)]; });
        else // the keys are still being made on their worker
            sortNewest(positions, items, [&](qint32 position) { return yearOf(items.at(position)); });
        break;
    case VodSort::added:
        if (ready && whole)
            positions = ready->added;
        else
            sortAdded(positions, items);
        break;
    case VodSort::az: {
        // The order by title needs ranks, so missing keys are made here on the calling thread.
        const SortKeys &keys = sortKeys(kind);
        if (whole)
            positions = keys.az;
        else
            sortByTitle(positions, keys.titleRanks);
        break;
    }
    case VodSort::rating: {
        const std::optional<QHash<qint32, double>> known = ready ? metadataRatings(kind, *ready) : std::nullopt;
        // The ready order knows only the items' own ratings, so it holds only while the metadata
        // has no rating for this kind.
        if (known && known->isEmpty() && whole) {
            positions = ready->rating;
            break;
        }
        const MetadataService &metadata = m_state.metadata();
        const auto metadataRating = [&](qint32 position) -> std::optional<double> {
            if (known) {
                const auto it = known->constFind(position);
                return it != known->cend() ? std::optional<double>(*it) : std::nullopt;
            }
            // Until the keys are made, or when the service cannot list its ratings, each item
            // is looked up.
            const TmdbInfoPtr info = metadata.peek(items.at(position));
            return info ? info->rating : std::nullopt;
        };
        // The metadata rating goes before the item's own, even when it is lower: 7.1 against 8.0
        // counts as 7.1. With neither, the item counts as 0 and comes late.
        sortByRating(positions, [&](qint32 position) {
            return metadataRating(position).value_or(ownRating(items.at(position)));
        });
        break;
    }
    }
}

std::optional<QHash<qint32, double>> Catalogues::metadataRatings(MediaKind kind, const SortKeys &keys) const
{
    QHash<qint32, double> ratings;
    // One pass over the stored ratings replaces a lookup for each item, which pays off when few
    // items of a large catalogue have one. False means the service cannot list them, and the
    // caller then looks up item by item.
    const bool listed = m_state.metadata().forEachRating([&](const QString &key, double rating) {
        const auto split = splitItemKey(key);
        if (!split || split->first != kind)
            return;
        if (const std::optional<qsizetype> at = positionOf(kind, split->second))
            ratings.insert(qint32(*at), rating);
    });
    if (!listed)
        return std::nullopt;
    if (ratings.isEmpty())
        return ratings;
    // A key leads to a single position. Items that share it take over the rating found there: with
    // the pair 3 and 8, the rating at 8 is also set at 3.
    for (const auto &[position, last] : keys.sameKey) {
        const auto it = ratings.constFind(last);
        if (it != ratings.cend())
            ratings.insert(position, *it);
    }
    return ratings;
}

QList<MediaItem> Catalogues::recentlyAdded(MediaKind kind)
{
    constexpr int kCount = 30;
    const QList<MediaItem> &items = itemsOf(kind);
    const VodSort sort = m_state.settings().browse().vodSort();
    // The address and the length stand for the list; the sort, the Kids mode and the rating minute
    // cover what can change the order while the list stays.
    const QString signature = QStringList{QString::number(quintptr(items.constData())), QString::number(items.size()),
                                          vodSortName(sort), QString::number(kCount),
                                          m_state.kidsMode() ? QStringLiteral("1") : QStringLiteral("0"),
                                          QString::number(ratingMinute(sort))}
                                  .join(QLatin1Char('|'));
    const auto it = m_recentlyAddedCache.constFind(kind);
    if (it != m_recentlyAddedCache.cend() && it->first == signature)
        return it->second;
    // These are the first 30 in the order chosen in the settings, so they are the latest added
    // only when that order is chosen.
    const QList<MediaItem> first = sortedVod(kind).mid(0, kCount);
    m_recentlyAddedCache.insert(kind, {signature, first});
    return first;
}

int Catalogues::yearOf(const MediaItem &item)
{
    const MediaKind kind = item.kind();
    // The prepared years answer for catalogue items. Upcoming films have no position there and go
    // on to the cache below.
    if (sortKeysReady(kind)) {
        if (const std::optional<qsizetype> at = positionOf(kind, item.id()))
            return m_sortKeys[kind].years[size_t(*at)];
    }
    const QString key = item.key();
    // Taking a year from a title is slow, so each is worked out once. A new catalogue of the kind
    // empties this cache.
    QHash<QString, int> &cache = m_yearCache[kind];
    const auto it = cache.constFind(key);
    if (it != cache.cend())
        return *it;
    const int year = parsedYear(item);
    cache.insert(key, year);
    return year;
}

// ---- Prepared on a worker --------------------------------------------------------------------

Catalogues::SortKeys Catalogues::makeSortKeys(const QList<MediaItem> &items, const TitleForms &forms)
{
    // Works only on its arguments and no members, so it can run on a worker as well as on the
    // calling thread.
    const std::vector<CleanTitle> clean = cleanTitlesOf(items, forms);
    const size_t count = size_t(items.size());
    SortKeys keys;
    // Each position reads the keys of the last item with its key.
    const ItemPositions byId = ItemPositions::of(items);
    std::vector<qint32> last(count);
    std::vector<std::pair<QString, qint32>> titles;
    titles.reserve(count);
    for (size_t n = 0; n < count; ++n) {
        // With ids a, b, a this gives 2, 1, 2. Position 0 is then noted in sameKey with 2 and
        // takes its title and year from there, as a lookup by key would.
        last[n] = qint32(byId.find(items[qsizetype(n)].id(), items).value_or(qsizetype(n)));
        if (last[n] == qint32(n))
            titles.emplace_back(clean[n].title.toLower(), qint32(n));
        else
            keys.sameKey.emplace_back(qint32(n), last[n]);
    }
    std::sort(titles.begin(), titles.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    keys.titleRanks.resize(count);
    keys.years.resize(count);
    qint32 rank = 0;
    for (size_t n = 0; n < titles.size(); ++n) {
        // Equal titles share a rank: "alien", "alien", "brazil" become 0, 0, 1. Comparing ranks
        // thus orders films just as comparing their lower-case titles would.
        if (n > 0 && titles[n].first != titles[n - 1].first)
            ++rank;
        keys.titleRanks[size_t(titles[n].second)] = rank;
    }
    for (size_t n = 0; n < count; ++n) {
        const size_t from = size_t(last[n]);
        // The last item of each key has its rank from the loop above, so the copy is complete
        // whichever position comes first.
        keys.titleRanks[n] = keys.titleRanks[from];
        keys.years[n] = yearFrom(items[qsizetype(from)], [&] { return clean[from].year; });
    }

    // The orders come after the loop because newest reads the years and the title order reads the
    // ranks.
    keys.newest = allPositions(items.size());
    sortNewest(keys.newest, items, [&keys](qint32 position) { return keys.years[size_t(position)]; });
    keys.added = allPositions(items.size());
    sortAdded(keys.added, items);
    keys.az = allPositions(items.size());
    sortByTitle(keys.az, keys.titleRanks);
    keys.rating = allPositions(items.size());
    // Only the items' own ratings are used; those from the metadata change over time and are added
    // in sortVod().
    sortByRating(keys.rating, [&items](qint32 position) { return ownRating(items.at(position)); });
    return keys;
}

const Catalogues::SortKeys &Catalogues::sortKeys(MediaKind kind)
{
    SortKeys &keys = m_sortKeys[kind];
    const quint64 version = catalogVersion(kind);
    // Keys of another version belong to an earlier list, and their positions would not fit this
    // one.
    if (keys.version != version) {
        const QList<MediaItem> items = m_items.value(kind);
        TitleFormsEntry &entry = m_titleForms[kind];
        if (entry.version != version || !entry.forms) {
            // Wanted before the workers made them: made here, and shared from now on.
            entry.version = version;
            entry.forms = std::make_shared<const TitleForms>(items);
            // Callers already waiting for the workers get these forms now. When the worker
            // finishes, it finds forms in the entry and leaves them.
            entry.outcome.succeed(entry.forms);
        }
        keys = makeSortKeys(items, *entry.forms);
        keys.version = version;
    }
    return keys;
}

void Catalogues::prepareLists(MediaKind kind, quint64 version)
{
    startTitleForms(kind, version);
    // Only live channels get a duplicate map, which serves the lookup of backups.
    if (kind == MediaKind::live)
        detach(prepareListsLater(kind, version, m_items.value(kind)), QStringLiteral("Duplicate channels"));
}

void Catalogues::startTitleForms(MediaKind kind, quint64 version)
{
    TitleFormsEntry &entry = m_titleForms[kind];
    // One set of forms is made for each version, so calls from applyCatalog() and titleForms() do
    // not start the work twice.
    if (entry.version == version)
        return;
    // The entry is in place before the work starts, so a caller who comes meanwhile finds an
    // outcome to wait for.
    entry = TitleFormsEntry{version, {}, nullptr};
    detach(makeTitleForms(kind, version, m_items.value(kind), entry.outcome), QStringLiteral("Title forms"));
}

QCoro::Task<void> Catalogues::makeTitleForms(MediaKind kind, quint64 version, QList<MediaItem> items,
                                             SharedOutcome<TitleFormsPtr> outcome)
{
    const CancelToken alive = m_state.life();
    try {
        auto making = TitleForms::make(items);
        TitleForms made = co_await std::move(making);
        const auto forms = std::make_shared<const TitleForms>(std::move(made));
        // Films and series get their sort keys from the forms before anyone else reads them.
        std::optional<SortKeys> keys;
        if (kind != MediaKind::live) {
            // The job holds the items and the forms itself, so both last until the worker is done,
            // even if the catalogue is replaced.
            auto keying = runInBackground([items, forms] { return makeSortKeys(items, *forms); });
            keys = co_await std::move(keying);
        }
        if (!alive.cancelled()) {
            const auto entry = m_titleForms.find(kind);
            // The entry may by now be for a newer list, or sortKeys() may have filled it; in both
            // cases it stays as it is.
            if (entry != m_titleForms.end() && entry->version == version && !entry->forms)
                entry->forms = forms;
            // Stored only for the list still in use, and not over keys that sortKeys() made for it
            // in the meantime.
            if (keys && catalogVersion(kind) == version && m_sortKeys.value(kind).version != version) {
                keys->version = version;
                m_sortKeys.insert(kind, std::move(*keys));
            }
        }
        // Told even when the list has been replaced or the state has ended, so that nobody waits
        // for ever.
        outcome.succeed(forms);
    } catch (...) {
        outcome.fail(std::current_exception());
    }
}

QCoro::Task<Catalogues::TitleFormsPtr> Catalogues::titleForms(MediaKind kind)
{
    const quint64 version = catalogVersion(kind);
    if (version == 0)
        co_return TitleFormsPtr();
    startTitleForms(kind, version);
    const TitleFormsEntry &entry = m_titleForms[kind];
    if (entry.forms)
        co_return entry.forms;
    // The wait is taken from the entry before suspending. The reference is not used afterwards,
    // since the table may change during the wait.
    auto wait = entry.outcome.wait();
    co_return co_await std::move(wait);
}

QCoro::Task<void> Catalogues::titleFormsMade()
{
    const CancelToken alive = m_state.life();
    for (;;) {
        // Searched afresh in each round, because entries can be added, replaced or removed during
        // a wait and an old iterator would no longer hold. It looks at every kind, not only live.
        const auto making = std::find_if(m_titleForms.cbegin(), m_titleForms.cend(),
                                         [](const TitleFormsEntry &entry) { return !entry.outcome.done(); });
        if (making == m_titleForms.cend())
            co_return;
        auto wait = making->outcome.wait();
        try {
            co_await std::move(wait);
        } catch (...) {
            // Failed or given up: not being made any more.
        }
        if (alive.cancelled())
            co_return;
    }
}

QCoro::Task<void> Catalogues::prepareListsLater(MediaKind kind, quint64 version, QList<MediaItem> items)
{
    const CancelToken alive = m_state.life();
    // Searches wait for the title forms and only the backup lookup for the map, which it can
    // make itself: the map does not take the workers from the forms.
    auto forms = titleFormsMade();
    co_await std::move(forms);
    // Tested before the costly build as well as after it: a replaced list has its own call of this
    // method.
    if (alive.cancelled() || catalogVersion(kind) != version)
        co_return;
    auto build = runInBackground([items] { return Playables::buildDuplicates(items); });
    Playables::DuplicateMap map = co_await std::move(build);
    if (alive.cancelled() || catalogVersion(kind) != version)
        co_return;
    m_state.playables().offerDuplicates(std::move(map));
}

const Catalogues::KidsLiveEntry &Catalogues::kidsLive()
{
    // The stored list as it is read: compared as a list, no set is made while it stays the same.
    QStringList chosen = m_state.settings().kids().kidChannelList();
    TextSet remote = remoteVodPicks();
    const TextSet groups = remoteCategoryPicks();
    const quint64 source = catalogVersion(MediaKind::live);
    // All four inputs must be unchanged for the entry to serve again: the catalogue, the chosen
    // channels, and the remote picks of items and of groups.
    if (m_kidsLive && m_kidsLive->sourceVersion == source && m_kidsLive->chosen == chosen && m_kidsLive->remote == remote
        && m_kidsLive->groups == groups)
        return *m_kidsLive;
    TextSet keys = TextSet::fromList(chosen);
    for (const QString &key : remote)
        keys.insert(key);
    // A new version goes with each new result, so a search index made for the earlier Kids
    // channels no longer counts as current.
    m_kidsLive = KidsLiveEntry{source,           std::move(keys),   groups, kidChannels(), nextVersion(),
                               std::move(chosen), std::move(remote)};
    return *m_kidsLive;
}

QPair<quint64, QList<MediaItem>> Catalogues::searchList(MediaKind kind)
{
    // Version 0 tells the search that there is nothing to index, unlike a catalogue that is loaded
    // but empty.
    if (!m_items.contains(kind))
        return {0, {}};
    // Kids mode finds only what it shows: the Kids channels, the allowed films and series.
    if (kind == MediaKind::live && m_state.kidsMode()) {
        const KidsLiveEntry &entry = kidsLive();
        return {entry.version, entry.result};
    }
    // Comes before the version is read: in Kids mode this call can renew the filtered list and
    // with it the version stored beside it.
    const QList<MediaItem> items = itemsOf(kind);
    const quint64 version = kidsVod(kind) ? m_kidsVodCache.value(kind).version : catalogVersion(kind);
    return {version, items};
}

// ---- Episodes --------------------------------------------------------------------------------

QCoro::Task<QList<Episode>> Catalogues::episodes(MediaItem series)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().vod();
    // Without a source the caller gets an error with a text for the user, not an empty list that
    // would look like a series without episodes.
    if (!source)
        throw StateError(Luro::tr(QStringLiteral("No film and series source is set up.")));
    // The local pointer keeps the source alive until the answer is there, even if another one is
    // set meanwhile.
    auto read = source->episodes(series);
    QList<Episode> list = co_await std::move(read);
    co_return list;
}
