#pragma once

#include "models/item_positions.h"
#include "models/media.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/text_set.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/catalog_views.h"
#include "services/sources/title_forms.h"
#include "state/kids_rule.h"
#include "platform/async_wait.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class AppState;
struct CatalogLookup;

// The load state of one media kind's catalogue.
enum class LoadState { idle, loading, loaded, failed };

// The catalogues of the active sources: loading each kind (cache first, then the source with
// retries, a background refresh of stale copies), the load states and messages, the Kids rule on
// films and series, upcoming films, and the film orders. Its changes are also told through the
// state's changed().
//
// UI thread only.
class Catalogues final : public QObject
{
    Q_OBJECT
public:
    // A cached catalogue older than this is refreshed in the background.
    static constexpr std::chrono::seconds kStaleAge{28'800};
    // The pause before the background refresh of a stale or merged cached catalogue.
    static constexpr std::chrono::milliseconds kRefreshDelay{6'000};
    // The pause before try i (from 0) of a catalogue fetch is i times this.
    static constexpr std::chrono::milliseconds kRetryStep{2'000};
    // Upcoming films are fetched again after this.
    static constexpr std::chrono::seconds kUpcomingAge{21'600};

    // What a sorted copy of films or series is kept under.
    struct VodSortKey
    {
        std::optional<QString> categoryId;
        VodSort sort = VodSort::newest;
        qint64 minute = 0; // the minute of a rating sort, else 0
        bool operator==(const VodSortKey &) const = default;
    };
    // The film and series views per kind, keyed by the film order.
    using KindViews = CatalogViews<VodSortKey>;

    explicit Catalogues(AppState &state);
    ~Catalogues() override;

    // ---- Loading ----
    // Loads the kind when needed. Returns at once while it loads or is loaded (unless forced);
    // otherwise once the load has settled. A forced load (a refresh the user asked for) that
    // fails throws its error after the state is updated; the catalogue it had stays.
    QCoro::Task<void> ensureLoaded(MediaKind kind, bool force = false);
    LoadState stateOf(MediaKind kind) const { return m_loadStates.value(kind, LoadState::idle); }
    std::optional<QString> errorOf(MediaKind kind) const;
    // Forgets the stored catalogues, guides and film details, then loads every kind again.
    QCoro::Task<void> clearCache();
    // Puts a catalogue into the state (does not notify).
    void applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items);
    // The same with the items' lookup made before (on a worker).
    void applyCatalog(MediaKind kind, QList<Category> categories, QList<MediaItem> items, CatalogLookup lookup);
    // Forgets one kind's catalogue (upcoming films stay).
    void clearKind(MediaKind kind);
    // Forgets every catalogue and the upcoming films' lookup.
    void clearAll();

    // ---- What screens read ----
    // The kind's items with the Kids rule for films and series: a shared copy of the same list
    // (same constData()) while its inputs stay the same.
    QList<MediaItem> itemsOf(MediaKind kind);
    QList<Category> categoriesOf(MediaKind kind) const;
    std::optional<MediaItem> byKey(const QString &key) const;
    // The items of itemsOf(kind) whose keys are among the keys, in catalogue order; each key is
    // looked up, no list is walked.
    QList<MediaItem> itemsWithKeys(MediaKind kind, const QStringList &keys);
    QList<MediaItem> parentCatalogue(MediaKind kind) const { return m_items.value(kind); }
    QList<Category> parentCategories(MediaKind kind) const { return m_categories.value(kind); }
    // A number that changes whenever the kind's unfiltered items are replaced or cleared.
    quint64 catalogVersion(MediaKind kind) const { return m_catalogVersion.value(kind); }
    // The kind's views: its items by category and its sorted copies.
    KindViews &views(MediaKind kind) { return m_catalogViews[kind]; }
    bool nothingAddedYet() const;
    QString remoteContentScope() const;
    TextSet remoteVodPicks() const;
    TextSet remoteCategoryPicks() const;
    // The channels Kids mode allows, in catalogue order.
    QList<MediaItem> kidChannels() const;
    // kidChannels() with what it was picked by: the same entry while its inputs stay the same.
    struct KidsLiveEntry
    {
        quint64 sourceVersion = 0;
        TextSet keys;
        TextSet groups;
        QList<MediaItem> result;
        quint64 version = 0;
        QStringList chosen; // the stored "kidChannels" it was made from
        TextSet remote;     // the phone's picks it was made from
    };
    const KidsLiveEntry &kidsLive();
    // The list a search of the kind covers (its version and items).
    QPair<quint64, QList<MediaItem>> searchList(MediaKind kind);
    using TitleFormsPtr = std::shared_ptr<const TitleForms>;
    // The title forms of the kind's unfiltered items (catalogVersion(kind)), made once per
    // catalogue on the workers from when it arrives; none when the kind has no catalogue.
    QCoro::Task<TitleFormsPtr> titleForms(MediaKind kind);

    // ---- Episodes ----
    // The series' episodes from the film-and-series source, in its order. Throws StateError
    // without such a source; the source's failures reach the caller.
    QCoro::Task<QList<Episode>> episodes(MediaItem series);

    // ---- Upcoming films ----
    QCoro::Task<void> ensureUpcoming();
    const QList<MediaItem> &upcoming() const { return m_upcoming; }
    bool upcomingLoading() const { return m_upcomingLoading; }
    const std::optional<QDateTime> &upcomingAt() const { return m_upcomingAt; }

    // ---- Film ordering ----
    QList<MediaItem> itemsIn(MediaKind kind, const std::optional<QString> &categoryId);
    // The kind's items (or one category's) in the stored film order; kept per order until the
    // catalogue changes (the rating order at most a minute).
    QList<MediaItem> sortedVod(MediaKind kind, const std::optional<QString> &categoryId = std::nullopt);
    // Items of the kind (a part of itemsOf(kind), such as the titles in My List) in the stored
    // film order.
    QList<MediaItem> sortedPart(MediaKind kind, const QList<MediaItem> &part);
    // The first 30 of sortedVod(kind); the same list object while its inputs stay the same.
    QList<MediaItem> recentlyAdded(MediaKind kind);
    // The year field, else the year in the name; 0 when none.
    int yearOf(const MediaItem &item);
    // Whether the title and year keys of the kind's current catalogue are ready.
    bool sortKeysReady(MediaKind kind) const
    {
        return m_sortKeys.contains(kind) && m_sortKeys.value(kind).version == catalogVersion(kind);
    }

Q_SIGNALS:
    // The kind's catalogue, load state or message changed.
    void catalogueChanged(MediaKind kind);
    // The upcoming films arrived.
    void upcomingChanged();

private:
    struct Fetched
    {
        QList<Category> categories;
        QList<MediaItem> items;
    };
    struct KidsVodEntry
    {
        quint64 sourceVersion = 0; // of the unfiltered list
        KidsRule rule;
        QList<MediaItem> result;
        std::vector<qint32> positions; // of result's items in the unfiltered list
        quint64 version = 0; // of result
    };
    struct TitleFormsEntry
    {
        quint64 version = 0; // of the list they are made for
        SharedOutcome<TitleFormsPtr> outcome;
        TitleFormsPtr forms; // once made
    };
    // The film order keys of one catalogue list, by position in it, and the whole list in each
    // order as long as no metadata rating applies. Items with the same key share the keys of the
    // last of them.
    struct SortKeys
    {
        quint64 version = 0; // of the list they were made for
        std::vector<int> years;
        // The place of the lower-cased clean title among the list's titles; equal titles, equal places.
        std::vector<qint32> titleRanks;
        // The positions of items whose key a later item has, each with the last of them.
        std::vector<std::pair<qint32, qint32>> sameKey;
        std::vector<qint32> newest;
        std::vector<qint32> added;
        std::vector<qint32> az;
        std::vector<qint32> rating; // by the items' own ratings
    };

    void notify(MediaKind kind);
    quint64 nextVersion() { return ++m_versions; }
    QCoro::Task<Fetched> fetchWithRetry(MediaKind kind, std::shared_ptr<CatalogProvider> source, int attempts = 3);
    // Makes the lookup of fetched items on a worker and applies them; false, applying nothing,
    // when the state went or the source is no longer the kind's meanwhile.
    QCoro::Task<bool> applyFetched(MediaKind kind, std::shared_ptr<CatalogProvider> source, Fetched fetched);
    QCoro::Task<void> refreshInBackground(MediaKind kind, std::shared_ptr<CatalogProvider> source);
    QCoro::Task<void> refreshLater(MediaKind kind, std::shared_ptr<CatalogProvider> source);
    bool isCurrent(MediaKind kind, const CatalogProvider *source) const;
    std::shared_ptr<CatalogProvider> sourceOf(MediaKind kind) const;
    static QString loadErrorText(const std::exception_ptr &error);
    bool kidsVod(MediaKind kind) const;
    void writeCache(MediaKind kind, const CatalogProvider &source, const QList<Category> &categories,
                    const QList<MediaItem> &items) const;
    static SortKeys makeSortKeys(const QList<MediaItem> &items, const TitleForms &forms);
    // The positions in the kind's unfiltered items of what sortedVod() orders (the shown list,
    // or its category), in list order.
    std::vector<qint32> shownPositions(MediaKind kind, const QList<MediaItem> &shown,
                                       const std::optional<QString> &categoryId);
    // Puts positions of the kind's unfiltered items in the film order.
    void sortVod(MediaKind kind, std::vector<qint32> &positions, VodSort sort);
    // The metadata ratings of the kind's items, by position; only those that have one. None when
    // the service cannot list them.
    std::optional<QHash<qint32, double>> metadataRatings(MediaKind kind, const SortKeys &keys) const;
    // The position of the item with the id in the kind's unfiltered items (of equal ids the last).
    std::optional<qsizetype> positionOf(MediaKind kind, QStringView id) const;
    // Starts the title forms of the kind's catalogue of that version on the workers, unless started.
    void startTitleForms(MediaKind kind, quint64 version);
    QCoro::Task<void> makeTitleForms(MediaKind kind, quint64 version, QList<MediaItem> items,
                                     SharedOutcome<TitleFormsPtr> outcome);
    // Starts the title forms of a new catalogue (with the sort keys of films and series) on the
    // workers, and for new channels their duplicate map once no title forms are being made.
    void prepareLists(MediaKind kind, quint64 version);
    // Ends when no kind's title forms are being made.
    QCoro::Task<void> titleFormsMade();
    QCoro::Task<void> prepareListsLater(MediaKind kind, quint64 version, QList<MediaItem> items);
    const SortKeys &sortKeys(MediaKind kind);
    qint64 ratingMinute(VodSort sort) const;

    AppState &m_state;
    QHash<MediaKind, QList<Category>> m_categories;
    QHash<MediaKind, QList<MediaItem>> m_items;
    QHash<MediaKind, LoadState> m_loadStates;
    QHash<MediaKind, QString> m_loadErrors;
    // Item keys to items: one map per kind from the item id to its place in the kind's items
    // (the last of equal ids wins); upcoming films apart.
    QHash<MediaKind, ItemPositions> m_itemsByKey;
    QHash<QString, MediaItem> m_upcomingByKey; // by item key
    QList<MediaItem> m_upcoming;
    bool m_upcomingLoading = false;
    std::optional<QDateTime> m_upcomingAt;
    QHash<MediaKind, KidsVodEntry> m_kidsVodCache;
    QHash<MediaKind, KindViews> m_catalogViews;
    QHash<MediaKind, QPair<QString, QList<MediaItem>>> m_recentlyAddedCache;
    QHash<MediaKind, QHash<QString, int>> m_yearCache; // per kind, by item key
    QHash<MediaKind, SortKeys> m_sortKeys;
    QHash<MediaKind, TitleFormsEntry> m_titleForms;
    // Versions of the item lists (see catalogVersion); never reused.
    QHash<MediaKind, quint64> m_catalogVersion;
    quint64 m_versions = 0;
    std::optional<KidsLiveEntry> m_kidsLive;
};
