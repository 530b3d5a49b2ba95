// Title search over the loaded catalogues: one index of search texts per kind and list.
#include "state/app_state.h"

#include "platform/background.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/title_search.h"

#include <vector>

// The query is folded once and perKind applies to each kind separately, so the result is grouped
// in the order of kinds.
QCoro::Task<QList<MediaItem>> AppState::search(QString query, QList<MediaKind> kinds, int perKind)
{
    const QString folded = TitleSearchIndex::fold(query);
    QList<MediaItem> found;
    // The length is counted after folding: a query that folds to one character or none returns
    // empty without building an index.
    if (folded.size() < 2)
        co_return found;
    const CancelToken alive = m_life.token();
    for (const MediaKind kind : kinds) {
        auto build = indexFor(kind);
        const SearchIndexPtr index = co_await std::move(build);
        // The state may have ended during the wait, so the token is checked before a member is
        // used again.
        alive.throwIfCancelled();
        if (!index)
            continue;
        std::function<bool(const MediaItem &)> skip;
        // Locked groups are filtered per search instead of being left out of the index, so locking
        // or unlocking needs no rebuild. Channels without a category are not skipped.
        if (kind == MediaKind::live && !m_groupsUnlocked) {
            const TextSet locked = m_settings->browse().lockedGroups();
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

// Starts builds ahead of the first search. A search that comes while one is running joins it
// through indexFor().
void AppState::prepareSearch(const QList<MediaKind> &kinds)
{
    for (const MediaKind kind : kinds) {
        if (stateOf(kind) == LoadState::loaded)
            detach(indexFor(kind), QStringLiteral("Search index"));
    }
}

// Remakes the cached list only when the catalogue version, the channel keys or the category picks
// differ from those it was made from. Each remake takes a new version, which is how indexFor()
// sees that its index is stale. The returned reference points into m_kidsLive, so a later call can
// change what it shows.
const AppState::KidsLiveEntry &AppState::kidsLive()
{
    TextSet keys = m_settings->kids().kidChannels();
    for (const QString &key : remoteVodPicks())
        keys.insert(key);
    const TextSet groups = remoteCategoryPicks();
    const quint64 source = catalogVersion(MediaKind::live);
    if (!m_kidsLive || m_kidsLive->sourceVersion != source || !(m_kidsLive->keys == keys)
        || !(m_kidsLive->groups == groups))
        m_kidsLive = KidsLiveEntry{source, std::move(keys), groups, kidChannels(), nextVersion()};
    return *m_kidsLive;
}

// Pairs the list to be searched with the version that identifies it. Version 0 tells indexFor()
// and buildIndex() that there is nothing to index.
QPair<quint64, QList<MediaItem>> AppState::searchList(MediaKind kind)
{
    if (!m_items.contains(kind))
        return {0, {}};
    // Kids mode finds only what it shows: the Kids channels, the allowed films and series.
    if (kind == MediaKind::live && kidsMode()) {
        const KidsLiveEntry &entry = kidsLive();
        return {entry.version, entry.result};
    }
    const QList<MediaItem> items = itemsOf(kind);
    // A list filtered for kids takes its version from the kids cache, not from the catalogue.
    const quint64 version = kidsVod(kind) ? m_kidsVodCache.value(kind).version : catalogVersion(kind);
    return {version, items};
}

QCoro::Task<QList<TitleSearchIndex::Piece>> AppState::searchTexts(QList<MediaItem> items)
{
    // Large lists are cut into pieces made side by side on the background workers.
    constexpr qsizetype kPiece = 8192;
    // QCoro tasks start when they are created, so every piece is under way before the first is
    // awaited. For example, 20,000 items give three pieces, from 0, 8192 and 16384, the last one
    // ending at 20,000.
    std::vector<QCoro::Task<TitleSearchIndex::Piece>> pieces;
    for (qsizetype from = 0; from < items.size(); from += kPiece) {
        const qsizetype to = std::min(items.size(), from + kPiece);
        pieces.push_back(runInBackground([items, from, to] { return TitleSearchIndex::searchTexts(items, from, to); }));
    }
    QList<TitleSearchIndex::Piece> texts;
    texts.reserve(qsizetype(pieces.size()));
    std::exception_ptr failure;
    // Awaiting in the order of creation keeps the texts lined up with the items, whichever worker
    // ends first. After a failure the other pieces are still awaited, and the first exception is
    // the one rethrown.
    for (QCoro::Task<TitleSearchIndex::Piece> &piece : pieces) {
        try {
            TitleSearchIndex::Piece part = co_await std::move(piece);
            texts << std::move(part);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return texts;
}

// Returns the finished index if it matches the current list version, else joins the build running
// for that version, else starts one. The result is null when there is nothing to search.
QCoro::Task<AppState::SearchIndexPtr> AppState::indexFor(MediaKind kind)
{
    const auto [version, items] = searchList(kind);
    if (version == 0 || items.isEmpty())
        co_return SearchIndexPtr();
    const auto built = m_searchIndex.constFind(kind);
    if (built != m_searchIndex.cend() && built->listVersion == version)
        co_return built->index;
    const auto running = m_searchIndexBuilds.constFind(kind);
    SharedOutcome<SearchIndexPtr> outcome;
    if (running != m_searchIndexBuilds.cend() && running->listVersion == version) {
        outcome = running->outcome;
    } else {
        // The id tells this build from a later one of the same kind that replaces its map entry.
        // The entry goes in before the build starts, because buildIndex() runs at once up to its
        // first suspension and looks the entry up by id.
        const quint64 id = ++m_searchBuilds;
        m_searchIndexBuilds.insert(kind, SearchIndexBuild{version, id, outcome});
        detach(buildIndex(kind, version, items, id, outcome), QStringLiteral("Search index build"));
    }
    auto wait = outcome.wait();
    co_return co_await std::move(wait);
}

// Repeats until the index fits the list as it is now. If the list goes from version 5 to 6 while
// the texts are made, the index for 5 is dropped and one for 6 is built, which those who waited
// for 5 then receive.
QCoro::Task<void> AppState::buildIndex(MediaKind kind, quint64 version, QList<MediaItem> items, quint64 id,
                                       SharedOutcome<SearchIndexPtr> outcome)
{
    const CancelToken alive = m_life.token();
    try {
        for (;;) {
            auto texts = searchTexts(items);
            const QList<TitleSearchIndex::Piece> made = co_await std::move(texts);
            alive.throwIfCancelled();
            auto index = std::make_shared<const TitleSearchIndex>(items, made);
            const auto [nowVersion, nowItems] = searchList(kind);
            if (nowVersion == version) {
                m_searchIndex.insert(kind, SearchIndexEntry{version, index});
                outcome.succeed(std::move(index));
                break;
            }
            // The list changed while the texts were made: build for the list there is now.
            version = nowVersion;
            items = nowItems;
            if (version == 0 || items.isEmpty()) {
                outcome.succeed(nullptr);
                break;
            }
            // Moving the entry to the new version lets searches that arrive now join this build.
            // An entry with another id belongs to a later build and is left alone.
            const auto running = m_searchIndexBuilds.find(kind);
            if (running != m_searchIndexBuilds.end() && running->id == id)
                running->listVersion = version;
        }
    } catch (...) {
        // The task is detached, so the exception is handed to those waiting on the outcome.
        outcome.fail(std::current_exception());
    }
    // Once cancelled, the state's members must not be touched, not even to remove the map entry.
    if (alive.cancelled())
        co_return;
    const auto running = m_searchIndexBuilds.constFind(kind);
    if (running != m_searchIndexBuilds.cend() && running->id == id)
        m_searchIndexBuilds.remove(kind);
}
