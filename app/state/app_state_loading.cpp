// Catalogue loading: cache first, then the source with retries, the background refresh of stale
// copies, the load states and messages, the Kids rule on films and series, upcoming films.
#include "state/app_state.h"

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
#include "services/sources/xtream_auth_exception.h"
#include "services/storage/catalog_cache.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/profile_store.h"
#include "state/catalogue_search.h"
#include "state/friendly_error.h"
#include "state/guide_access.h"
#include "state/playables.h"

namespace {

// The messages are kept untranslated here and go through Luro::tr in loadErrorText each time one
// is needed.
const QString kRefused = QStringLiteral("Your login was refused by the provider.");
const QString kProviderTooSlow = QStringLiteral("The provider took too long to answer. Check your connection and try again.");
const QString kProviderUnreachable = QStringLiteral("Couldn't reach the provider. Check your internet connection.");

// The items' lookup, made on a worker.
QCoro::Task<CatalogLookup> lookupOf(QList<MediaItem> items)
{
    // The job owns its own handle on the list, so it does not depend on the coroutine's parameter
    // while the worker reads it.
    auto job = [items = std::move(items)] { return CatalogLookup::of(items); };
    co_return co_await runInBackground(std::move(job));
}

bool isDemo(const CatalogProvider *source)
{
    return dynamic_cast<const DemoProvider *>(source) != nullptr;
}

// Makes the form in which Kids and remote picks name a category: kind name, colon, id. The kind is
// part of it because a film category 12 and a series category 12 may both exist.
QString categoryEntry(MediaKind kind, const QString &categoryId)
{
    return mediaKindName(kind) + u':' + categoryId;
}

} // namespace

// ---- Sources of the kinds ------------------------------------------------------------------

std::shared_ptr<CatalogProvider> AppState::sourceOf(MediaKind kind) const
{
    return kind == MediaKind::live ? live() : vod();
}

// Compares by address. Callers across a wait hold a shared_ptr to the source they began with, so a
// new provider cannot turn up at the same address and pass for the old one.
bool AppState::isCurrent(MediaKind kind, const CatalogProvider *source) const
{
    return source && sourceOf(kind).get() == source;
}

// Live is left out because itemsOf and categoriesOf filter only films and series for Kids mode;
// kidChannels picks the channels by its own rule.
bool AppState::kidsVod(MediaKind kind) const
{
    return kind != MediaKind::live && kidsMode();
}

// ---- Loading -------------------------------------------------------------------------------

QCoro::Task<void> AppState::ensureLoaded(MediaKind kind, bool force)
{
    // Taken before the first wait. After a wait the token is tested ahead of isCurrent, which
    // reads members, and the isCurrent test drops a result whose source was replaced meanwhile.
    const CancelToken alive = m_life.token();
    const std::shared_ptr<CatalogProvider> source = sourceOf(kind);
    if (!source)
        co_return;
    const LoadState state = stateOf(kind);
    // Without force only a kind that has not been loaded or has failed goes on. A forced call goes
    // on in any state.
    if (!force && (state == LoadState::loading || state == LoadState::loaded))
        co_return;
    const bool hadItems = !m_items.value(kind).isEmpty();
    // With items already there the load state is left alone, so a refresh does not replace a shown
    // catalogue with a loading screen.
    if (!hadItems) {
        m_loadStates.insert(kind, LoadState::loading);
        notifyListeners();
    }
    const bool demo = isDemo(source.get());

    // The stored copy serves only a first, unforced load. The demo source is neither read from the
    // cache nor written to it.
    if (!force && !hadItems && !demo) {
        auto read = CatalogCache::read(source->cacheId(), kind, *m_clock);
        std::optional<CachedCatalog> cached = co_await std::move(read);
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        // An empty stored copy counts as none, and the load goes on to the source.
        if (cached && !cached->items.isEmpty()) {
            const bool stale = cached->age > std::chrono::milliseconds(kStaleAge);
            applyCatalog(kind, std::move(cached->categories), std::move(cached->items), std::move(cached->lookup));
            notifyListeners();
            // A stale copy is still shown at once and renewed afterwards. A merged live source is
            // renewed even when its copy is fresh.
            if (stale || dynamic_cast<const MergedLiveProvider *>(source.get()))
                detach(refreshLater(kind, source), QStringLiteral("Catalogue refresh"));
            co_return;
        }
    }

    // The exception is kept rather than thrown on, so that the load state is settled and the
    // listeners are told before a forced caller gets it.
    std::exception_ptr failure;
    try {
        if (force) {
            auto refresh = source->refreshCatalog();
            co_await std::move(refresh);
        }
        auto fetch = fetchWithRetry(kind, source);
        Fetched fetched = co_await std::move(fetch);
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        // The write comes before applyCatalog, which takes the fetched lists by move and leaves
        // nothing here to store.
        if (!demo)
            writeCache(kind, *source, fetched.categories, fetched.items);
        auto looking = lookupOf(fetched.items);
        CatalogLookup lookup = co_await std::move(looking);
        // Making the lookup is one more wait, so the source may have changed since the check
        // above.
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        applyCatalog(kind, std::move(fetched.categories), std::move(fetched.items), std::move(lookup));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        // The old catalogue is still usable, so the kind counts as loaded and carries no error
        // text. Only a kind with nothing to show becomes failed.
        if (hadItems) {
            m_loadStates.insert(kind, LoadState::loaded);
            m_loadErrors.remove(kind);
        } else {
            m_loadStates.insert(kind, LoadState::failed);
            m_loadErrors.insert(kind, loadErrorText(failure));
        }
    }
    // applyCatalog does not notify, so this one notice covers success and failure alike.
    notifyListeners();
    // A refresh the user asked for hears why it failed; the catalogue it had stays shown.
    if (failure && force)
        std::rethrow_exception(failure);
}

// Tries up to the given number of times, waiting attempt times kRetryStep before each repeat: with
// 3 attempts the pauses are none, one step, two steps. A refused login or a cancellation ends it
// at once; otherwise the last error is thrown.
QCoro::Task<AppState::Fetched> AppState::fetchWithRetry(MediaKind kind, std::shared_ptr<CatalogProvider> source,
                                                         int attempts)
{
    const CancelToken alive = m_life.token();
    std::exception_ptr last;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (attempt > 0) {
            auto pause = m_timers->sleep(attempt * kRetryStep);
            co_await std::move(pause);
            alive.throwIfCancelled();
        }
        // Both lists are asked for at once; both are awaited whatever the first one gives.
        auto categories = source->categories(kind);
        auto items = source->items(kind);
        // Made anew for each attempt, so categories that arrived while the items failed are not
        // carried over; both lists are asked for again.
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
            // When both requests fail, the categories' error is the one kept, and it decides
            // whether another attempt follows.
            if (!error)
                error = std::current_exception();
        }
        alive.throwIfCancelled();
        if (!error)
            co_return fetched;
        try {
            // Thrown again only to sort it by type; a stored exception_ptr cannot be inspected
            // otherwise.
            std::rethrow_exception(error);
        } catch (const XtreamAuthException &) {
            // The same login would be refused again, so no attempt is spent on it.
            throw;
        } catch (const CancelledError &) {
            throw;
        } catch (...) {
            last = error;
        }
    }
    // Nothing was recorded only if the loop never ran, that is with zero or fewer attempts.
    // Rethrowing a null exception_ptr is not allowed.
    if (!last)
        throw LuroError(QStringLiteral("Could not load"));
    std::rethrow_exception(last);
}

// Holds back the refresh for kRefreshDelay after a cached copy was shown. The shared_ptr keeps the
// source alive meanwhile, and refreshInBackground checks whether it is still the one in use.
QCoro::Task<void> AppState::refreshLater(MediaKind kind, std::shared_ptr<CatalogProvider> source)
{
    const CancelToken alive = m_life.token();
    auto pause = m_timers->sleep(kRefreshDelay);
    co_await std::move(pause);
    if (alive.cancelled())
        co_return;
    auto refresh = refreshInBackground(kind, std::move(source));
    co_await std::move(refresh);
}

// Unlike ensureLoaded it sets no loading or failed state and passes no error on: until
// applyCatalog runs, listeners see no change at all.
QCoro::Task<void> AppState::refreshInBackground(MediaKind kind, std::shared_ptr<CatalogProvider> source)
{
    const CancelToken alive = m_life.token();
    if (!isCurrent(kind, source.get()))
        co_return;
    try {
        auto refresh = source->refreshCatalog();
        co_await std::move(refresh);
        if (alive.cancelled())
            co_return;
        // Two attempts at most, so one pause of a single kRetryStep.
        auto fetch = fetchWithRetry(kind, source, 2);
        Fetched fetched = co_await std::move(fetch);
        // An empty answer is dropped here, before the write, so it replaces neither the shown
        // catalogue nor the stored copy. ensureLoaded, by contrast, applies an empty list.
        if (alive.cancelled() || !isCurrent(kind, source.get()) || fetched.items.isEmpty())
            co_return;
        writeCache(kind, *source, fetched.categories, fetched.items);
        auto looking = lookupOf(fetched.items);
        CatalogLookup lookup = co_await std::move(looking);
        if (alive.cancelled() || !isCurrent(kind, source.get()))
            co_return;
        applyCatalog(kind, std::move(fetched.categories), std::move(fetched.items), std::move(lookup));
        notifyListeners();
    } catch (...) {
        // A quiet refresh: the cached copy stays.
    }
}

// Starts the write and returns without waiting for it, so showing a catalogue does not depend on
// how fast it is stored.
void AppState::writeCache(MediaKind kind, const CatalogProvider &source, const QList<Category> &categories,
                          const QList<MediaItem> &items) const
{
    detach(CatalogCache::write(source.cacheId(), kind, categories, items, *m_clock),
           QStringLiteral("Catalogue cache write"));
}

QString AppState::loadErrorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const XtreamAuthException &) {
        return Luro::tr(kRefused);
    } catch (const HttpError &http) {
        // The timeout is asked about before the kind, so it gets its own message whichever kind
        // the error carries. Other HTTP errors leave the try block and end at friendlyError.
        if (http.isTimeout())
            return Luro::tr(kProviderTooSlow);
        if (http.kind() == HttpError::Kind::Network)
            return Luro::tr(kProviderUnreachable);
    } catch (...) {
    }
    return friendlyError(error);
}

// Makes the lookup on the calling thread, while the loading paths have it made on a worker and
// call the other overload. It must be made before the items are moved away.
void AppState::applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items)
{
    CatalogLookup lookup = CatalogLookup::of(items);
    applyCatalog(kind, std::move(categories), std::move(items), std::move(lookup));
}

// Replaces everything held for one kind in a single run without a wait, so no coroutine on this
// thread sees old positions with new items. The lookup must come from this very item list, because
// its positions are indexes into it. Callers check beforehand that the source is still current,
// and notify afterwards.
void AppState::applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items, CatalogLookup lookup)
{
    // Must come before the loop below, which moves categories out of this list; here it is still
    // complete, empty groups included.
    if (kind == MediaKind::live)
        lockNewExtraGroups(categories);

    QList<Category> offered;
    offered.reserve(categories.size());
    for (Category &category : categories) {
        // The lookup was made from the items, so a category without a slot has none. Of categories
        // A, B and C with items only in A and C, A and C are offered.
        if (lookup.byCategory->slotOf(category.id) >= 0)
            offered << std::move(category);
    }
    m_categories.insert(kind, std::move(offered));

    // These hold results derived from the old list. The views have to go before views(kind) below,
    // so that the new positions are adopted by a fresh entry.
    m_kidsVodCache.remove(kind);
    m_catalogViews.remove(kind);
    m_yearCache.remove(kind);
    m_itemsByKey.insert(kind, std::move(lookup.positions));
    m_items.insert(kind, std::move(items));
    views(kind).adopt(m_items.value(kind), std::move(lookup.byCategory));
    // Caches such as the live groups and the Kids lists compare this number instead of the items,
    // so it must change with each new catalogue.
    const quint64 version = nextVersion();
    m_catalogVersion.insert(kind, version);
    if (kind == MediaKind::live) {
        m_liveChannelsCache.reset();
        m_kidsLive.reset();
    }

    // The old index goes first, so that a search before the new one is ready cannot point into the
    // replaced list.
    m_search->forget(kind);
    detach(m_search->indexLater(kind, version), QStringLiteral("Search index"));
    m_playables->forgetDuplicates();
    prepareLists(kind, version);
    // An empty catalogue counts as loaded too, so an unforced ensureLoaded does not ask the source
    // again.
    m_loadStates.insert(kind, LoadState::loaded);
    m_loadErrors.remove(kind);
    if (kind == MediaKind::live)
        detach(m_guideAccess->guideLater(version), QStringLiteral("Full guide"));
}

// ---- What screens read ---------------------------------------------------------------------

std::optional<QString> AppState::errorOf(MediaKind kind) const
{
    const auto it = m_loadErrors.constFind(kind);
    if (it == m_loadErrors.cend())
        return std::nullopt;
    return *it;
}

QList<MediaItem> AppState::itemsOf(MediaKind kind)
{
    const auto it = m_items.constFind(kind);
    if (it == m_items.cend())
        return {};
    if (!kidsVod(kind))
        return *it;

    // One set holds both sorts of permission: category entries as categoryEntry writes them, and
    // single items as "key:" plus the item key. Comparing this one set later shows whether any
    // permission changed.
    TextSet allowed = m_settings->kids().kidVodGroups();
    for (const QString &group : remoteCategoryPicks())
        allowed.insert(group);
    for (const QString &key : remoteVodPicks())
        allowed.insert(QStringLiteral("key:") + key);
    const quint64 source = catalogVersion(kind);
    KidsVodEntry &entry = m_kidsVodCache[kind];
    // Version 0 marks an entry that was just created and never filled. Going by the version rather
    // than the list lets an empty result be reused as well.
    if (entry.version != 0 && entry.sourceVersion == source && entry.allowed == allowed)
        return entry.result;

    QList<MediaItem> result;
    for (const MediaItem &item : *it) {
        const std::optional<QString> category = item.categoryId();
        if ((category && allowed.contains(categoryEntry(kind, *category)))
            || allowed.contains(QStringLiteral("key:") + item.key()))
            result << item;
    }
    // The entry keeps the catalogue version it was made from and gets a version of its own, since
    // the permissions can change while the catalogue does not.
    entry = KidsVodEntry{source, std::move(allowed), std::move(result), nextVersion()};
    return entry.result;
}

QList<Category> AppState::categoriesOf(MediaKind kind) const
{
    const QList<Category> all = m_categories.value(kind);
    if (!kidsVod(kind))
        return all;
    TextSet allowed = m_settings->kids().kidVodGroups();
    for (const QString &group : remoteCategoryPicks())
        allowed.insert(group);
    const TextSet picks = remoteVodPicks();
    // Categories holding a singly picked item. If one film of category 5 is picked but 5 itself is
    // not allowed, 5 is still listed here, and itemsOf gives just that film from it.
    QSet<QString> picked;
    if (!picks.isEmpty()) {
        for (const MediaItem &item : m_items.value(kind)) {
            const std::optional<QString> category = item.categoryId();
            if (category && picks.contains(item.key()))
                picked.insert(*category);
        }
    }
    QList<Category> result;
    for (const Category &category : all) {
        if (allowed.contains(categoryEntry(kind, category.id)) || picked.contains(category.id))
            result << category;
    }
    return result;
}

// Looks in the whole catalogue, without the Kids filter, and then among the upcoming films. A
// catalogue item therefore wins over an upcoming film with the same key.
std::optional<MediaItem> AppState::byKey(const QString &key) const
{
    // Split at the first colon only, so an id may contain colons itself: a kind name followed by
    // ":a:b" looks for the id "a:b".
    const qsizetype colon = key.indexOf(u':');
    if (colon > 0) {
        if (const std::optional<MediaKind> kind = mediaKindFromName(key.left(colon))) {
            const auto kindMap = m_itemsByKey.constFind(*kind);
            const auto items = m_items.constFind(*kind);
            if (kindMap != m_itemsByKey.cend() && items != m_items.cend()) {
                // The map gives positions and needs the list they belong to; applyCatalog replaces
                // the two together.
                if (const std::optional<qsizetype> at = kindMap->find(QStringView(key).sliced(colon + 1), *items))
                    return items->at(*at);
            }
        }
    }
    const auto upcoming = m_upcomingByKey.constFind(key);
    if (upcoming != m_upcomingByKey.cend())
        return *upcoming;
    return std::nullopt;
}

bool AppState::nothingAddedYet() const
{
    return dynamic_cast<const EmptyProvider *>(m_provider.get()) && !m_liveProvider && !m_vodProvider;
}

QString AppState::remoteContentScope() const
{
    const std::optional<Profile> profile = currentProfile();
    // Without a profile the scope is made with an empty profile id, so the picks can still be
    // looked up.
    return accountScope(profile ? profile->id() : QString(), activeAccountId());
}

TextSet AppState::remoteVodPicks() const
{
    return m_settings->browse().remoteVodPicks(remoteContentScope());
}

TextSet AppState::remoteCategoryPicks() const
{
    return m_settings->browse().remoteCategoryPicks(remoteContentScope());
}

// Gives the channels picked by key, here or remotely, and those in remotely picked categories. One
// walk of the catalogue keeps its order and lists a channel once even if both rules match.
QList<MediaItem> AppState::kidChannels() const
{
    TextSet keys = m_settings->kids().kidChannels();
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

QCoro::Task<void> AppState::clearCache()
{
    const CancelToken alive = m_life.token();
    auto catalogues = CatalogCache::clearAll();
    co_await std::move(catalogues);
    alive.throwIfCancelled();
    auto guides = deleteBackendsWithPrefix(QStringLiteral("guide_"));
    co_await std::move(guides);
    alive.throwIfCancelled();
    guide().clear();
    m_epg->clear();
    auto metadata = m_metadata->clear();
    co_await std::move(metadata);
    alive.throwIfCancelled();
    // Forgetting the time makes the next ensureUpcoming fetch again, however recent the last list
    // was.
    m_upcomingAt.reset();
    clearKind(MediaKind::movie);
    clearKind(MediaKind::series);
    clearKind(MediaKind::live);
    m_playables->forgetDuplicates();
    notifyListeners();

    // Each kind shows its own failure; the first one also reaches the caller.
    std::exception_ptr first;
    QList<MediaKind> kinds{MediaKind::live};
    if (vod())
        kinds << MediaKind::movie << MediaKind::series;
    for (const MediaKind kind : kinds) {
        // Forced, so the source is asked and the cache is not read. The kinds load one after
        // another, and a failure does not keep the next from loading.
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

QCoro::Task<void> AppState::ensureUpcoming()
{
    // A local reference keeps the client alive through the wait and for the poster addresses built
    // after it, even if the member is replaced meanwhile.
    const std::shared_ptr<TmdbClient> tmdb = m_tmdb;
    if (!tmdb || m_upcomingLoading)
        co_return;
    // Only a successful fetch sets the time, so an empty but successful answer also counts as
    // recent until kUpcomingAge has passed.
    if (m_upcomingAt && m_upcomingAt->secsTo(m_clock->now()) < kUpcomingAge.count())
        co_return;
    const CancelToken alive = m_life.token();
    // Set before the wait, so a second call made while the first is under way returns at once.
    m_upcomingLoading = true;
    try {
        auto fetch = tmdb->upcoming();
        const QList<TmdbInfo> found = co_await std::move(fetch);
        if (alive.cancelled())
            co_return;
        QList<MediaItem> items;
        items.reserve(found.size());
        for (const TmdbInfo &info : found) {
            // The prefix sets these ids apart from a source's numeric ones: TMDB id 603 becomes
            // "up-603".
            MediaItem item({.id = QStringLiteral("up-") + QString::number(info.id),
                            .kind = MediaKind::movie,
                            .name = info.title,
                            .icon = tmdb->img(info.posterPath, QStringLiteral("w342")),
                            .tmdbId = info.id,
                            .added = 0,
                            .rating = info.rating,
                            .year = info.year,
                            .plot = info.overview,
                            .upcoming = true,
                            .hasCatchup = false,
                            .catchupDays = 0,
                            .releaseDate = info.releaseDate});
            // Metadata already held for the film is left as it is; the short form from this list
            // only fills a gap.
            if (!m_metadata->peek(item))
                m_metadata->save(item, info);
            // The loop only adds, so a film that has dropped out of the newest list can still be
            // found by byKey.
            m_upcomingByKey.insert(item.key(), item);
            items << item;
        }
        m_upcoming = std::move(items);
        m_upcomingAt = m_clock->now();
        m_upcomingLoading = false;
        notifyListeners();
    } catch (...) {
        if (alive.cancelled())
            co_return;
        // The earlier list and its time stay as they were, and with the flag cleared the next call
        // tries again.
        m_upcomingLoading = false;
    }
}
