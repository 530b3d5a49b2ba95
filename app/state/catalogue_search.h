#pragma once

#include "models/media.h"
#include "platform/async_wait.h"
#include "state/title_search.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class AppState;

// Title search over the loaded catalogues: one index of search texts per kind and list, built on
// the background workers a while after the list arrives or at the first search. Nothing a screen
// shows changes with it, so it tells no listener.
//
// UI thread only.
class CatalogueSearch final : public QObject
{
    Q_OBJECT
public:
    // The pause between a catalogue arriving and its search index being built.
    static constexpr std::chrono::milliseconds kSearchIndexDelay{12'000};

    explicit CatalogueSearch(AppState &state);
    ~CatalogueSearch() override;

    // Items whose name matches the query, kind after kind: matches at the start of the cleaned
    // title first, at most perKind per kind.
    QCoro::Task<QList<MediaItem>> find(QString query, QList<MediaKind> kinds, int perKind = 60);
    // Starts the index of each listed kind that is loaded.
    void prepare(const QList<MediaKind> &kinds);
    bool hasIndex(MediaKind kind) const { return m_searchIndex.contains(kind); }
    // Builds the kind's index after the pause, when the list is still the one of that version.
    QCoro::Task<void> indexLater(MediaKind kind, quint64 version);
    // Forgets the kind's index and the build under way (the list changed).
    void forget(MediaKind kind);
    // Forgets every index and build.
    void clear();

private:
    using SearchIndexPtr = std::shared_ptr<const TitleSearchIndex>;
    struct SearchIndexEntry
    {
        quint64 listVersion = 0;
        SearchIndexPtr index;
    };
    struct SearchIndexBuild
    {
        quint64 listVersion = 0;
        quint64 id = 0;
        SharedOutcome<SearchIndexPtr> outcome;
    };

    QCoro::Task<SearchIndexPtr> indexFor(MediaKind kind);
    // The title forms of the kind's search list of that version: the catalogue's own when the
    // list is the whole catalogue, else made for the list on the workers.
    QCoro::Task<std::shared_ptr<const TitleForms>> formsFor(MediaKind kind, quint64 version, QList<MediaItem> items);
    QCoro::Task<void> buildIndex(MediaKind kind, quint64 version, QList<MediaItem> items, quint64 id,
                                 SharedOutcome<SearchIndexPtr> outcome);

    AppState &m_state;
    QHash<MediaKind, SearchIndexEntry> m_searchIndex;
    QHash<MediaKind, SearchIndexBuild> m_searchIndexBuilds;
    quint64 m_searchBuilds = 0;
};
