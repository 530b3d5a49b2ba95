// Title search over the loaded catalogues: one index of search texts per kind and list.
#include "state/catalogue_search.h"

#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "platform/timers.h"


CatalogueSearch::CatalogueSearch(AppState &state) : m_state(state) {}

CatalogueSearch::~CatalogueSearch() = default;

void CatalogueSearch::forget(MediaKind kind)
{
    // A build under way is not stopped. Its callers still get their result, and as its record is
    // gone, the next search for a new list starts a build of its own.
    m_searchIndex.remove(kind);
    m_searchIndexBuilds.remove(kind);
}

void CatalogueSearch::clear()
{
    m_searchIndex.clear();
    m_searchIndexBuilds.clear();
}

QCoro::Task<QList<MediaItem>> CatalogueSearch::find(QString query, QList<MediaKind> kinds, int perKind)
{
    const QString folded = TitleForms::fold(query);
    QList<MediaItem> found;
    // One character would match too much of a catalogue; the search ends before any index is
    // built.
    if (folded.size() < 2)
        co_return found;
    const CancelToken alive = m_state.life();
    for (const MediaKind kind : kinds) {
        auto build = indexFor(kind);
        const SearchIndexPtr index = co_await std::move(build);
        alive.throwIfCancelled();
        if (!index)
            continue;
        std::function<bool(const MediaItem &)> skip;
        // Locked groups are left out at the time of the search and not in the index, so locking or
        // unlocking a group needs no new index. A channel without a group is not left out.
        if (kind == MediaKind::live && !m_state.liveLists().groupsUnlocked()) {
            const TextSet locked = m_state.settings().browse().lockedGroups();
            if (!locked.isEmpty()) {
                skip = [locked](const MediaItem &channel) {
                    const std::optional<QString> group = channel.categoryId();
                    return group && locked.contains(*group);
                };
            }
        }
        found << index->find(folded, perKind, skip);
    }
    co_return found;
}

void CatalogueSearch::prepare(const QList<MediaKind> &kinds)
{
    for (const MediaKind kind : kinds) {
        if (m_state.catalogues().stateOf(kind) == LoadState::loaded)
            detach(indexFor(kind), QStringLiteral("Search index"));
    }
}

QCoro::Task<void> CatalogueSearch::indexLater(MediaKind kind, quint64 version)
{
    const CancelToken alive = m_state.life();
    auto pause = m_state.timers().sleep(kSearchIndexDelay);
    co_await std::move(pause);
    // A list that arrived during the pause has its own delayed build, so this one ends.
    if (alive.cancelled() || m_state.catalogues().catalogVersion(kind) != version)
        co_return;
    try {
        auto index = indexFor(kind);
        co_await std::move(index);
    } catch (...) {
        // The next search builds it again.
    }
}

QCoro::Task<std::shared_ptr<const TitleForms>> CatalogueSearch::formsFor(MediaKind kind, quint64 version,
                                                                        QList<MediaItem> items)
{
    // The versions agree when the search list is the whole catalogue, whose forms can be shared. A
    // Kids list has its own version, and forms of the full catalogue would not fit its positions.
    if (version == m_state.catalogues().catalogVersion(kind)) {
        auto shared = m_state.catalogues().titleForms(kind);
        co_return co_await std::move(shared);
    }
    auto making = TitleForms::make(std::move(items));
    TitleForms made = co_await std::move(making);
    co_return std::make_shared<const TitleForms>(std::move(made));
}

QCoro::Task<CatalogueSearch::SearchIndexPtr> CatalogueSearch::indexFor(MediaKind kind)
{
    const auto [version, items] = m_state.catalogues().searchList(kind);
    // Version 0 means that no catalogue is held for the kind. The null index makes find() skip it.
    if (version == 0 || items.isEmpty())
        co_return SearchIndexPtr();
    const auto built = m_searchIndex.constFind(kind);
    if (built != m_searchIndex.cend() && built->listVersion == version)
        co_return built->index;
    const auto running = m_searchIndexBuilds.constFind(kind);
    SharedOutcome<SearchIndexPtr> outcome;
    // Joins the build only if it is for this very version; otherwise the new record replaces the
    // older one and the id tells the two apart.
    if (running != m_searchIndexBuilds.cend() && running->listVersion == version) {
        outcome = running->outcome;
    } else {
        const quint64 id = ++m_searchBuilds;
        m_searchIndexBuilds.insert(kind, SearchIndexBuild{version, id, outcome});
        // The builder, the record and this call hold copies of one outcome, so the result reaches
        // everyone who waits.
        detach(buildIndex(kind, version, items, id, outcome), QStringLiteral("Search index build"));
    }
    auto wait = outcome.wait();
    co_return co_await std::move(wait);
}

QCoro::Task<void> CatalogueSearch::buildIndex(MediaKind kind, quint64 version, QList<MediaItem> items, quint64 id,
                                       SharedOutcome<SearchIndexPtr> outcome)
{
    const CancelToken alive = m_state.life();
    try {
        // Repeats until an index fits the list that is current when it is done, so callers who
        // joined for an older list receive the index of the newer one.
        for (;;) {
            auto making = formsFor(kind, version, items);
            std::shared_ptr<const TitleForms> forms = co_await std::move(making);
            alive.throwIfCancelled();
            auto index = std::make_shared<const TitleSearchIndex>(items, std::move(forms));
            const auto [nowVersion, nowItems] = m_state.catalogues().searchList(kind);
            if (nowVersion == version) {
                m_searchIndex.insert(kind, SearchIndexEntry{version, index});
                outcome.succeed(std::move(index));
                break;
            }
            // The list changed while the texts were made: build for the list there is now.
            version = nowVersion;
            items = nowItems;
            // The catalogue was cleared meanwhile: callers get a null index, not an error.
            if (version == 0 || items.isEmpty()) {
                outcome.succeed(nullptr);
                break;
            }
            const auto running = m_searchIndexBuilds.find(kind);
            // Moves the record to the new version, so a search for the new list joins this build.
            // A record with another id belongs to a later build and is left alone.
            if (running != m_searchIndexBuilds.end() && running->id == id)
                running->listVersion = version;
        }
    } catch (...) {
        outcome.fail(std::current_exception());
    }
    // The outcome has been settled by now even when the state is gone; the members below may be
    // touched only while it lives.
    if (alive.cancelled())
        co_return;
    const auto running = m_searchIndexBuilds.constFind(kind);
    // Removing by kind alone could drop the record of a later build.
    if (running != m_searchIndexBuilds.cend() && running->id == id)
        m_searchIndexBuilds.remove(kind);
}
