#pragma once

#include "models/media.h"
#include "platform/clock.h"
#include "services/guide/gprog.h"
#include "services/guide/guide_index_map.h"
#include "services/guide/guide_smarts.h"
#include "services/guide/xmltv_download.h"
#include "services/settings/text_set.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CatalogProvider;
class QTimer;
struct GuideBuckets;
struct GuideAnalysis;
struct GuideTitles;
struct GuidePicksAsk;

// The time caps of a full-guide load; tests shorten them.
struct GuideIndexLimits
{
    XmltvDownloadLimits download{};
    std::chrono::milliseconds channelGuide{20'000}; // one short-guide request of the fallback
};

// Local date-times by seconds since 1970, each made once: a guide's times repeat across its
// channels, and making a local date-time reads the time zone. A plain value; one thread at a time.
class GuideLocalTimes
{
public:
    // Every start and stop of the list, moved by `shift` seconds.
    static GuideLocalTimes of(const GProgList &list, qint64 shift);
    // Made on first use.
    const QDateTime &at(qint64 secs);

private:
    QHash<qint64, QDateTime> m_times;
};

// One programme found by a guide query, with its channel, the guide correction in force when it
// was found and its sport kind's name. Its start and end are the record's times plus the offset.
// The on-now, future and past views read the clock each time they are asked. A plain value.
struct GuideHit
{
    MediaItem channel;
    GProg prog; // after result hiding
    std::chrono::minutes offset{0};
    std::optional<QString> sport;
    const Clock *clock = nullptr; // the clock the views read; none: the system's

    QDateTime start() const;
    QDateTime end() const;
    // The same instants in milliseconds since 1970.
    qint64 startMs() const;
    qint64 endMs() const;
    bool isNow() const;
    // On at that instant (milliseconds since 1970): for a list of hits read at one instant.
    bool isNowAt(qint64 nowMs) const;
    bool isFuture() const;
    bool isPast() const;
    // The programme reads as a live event.
    bool isLive() const;
    // Title, description and the shown times; no catch-up.
    EpgProgramme programme() const;
};

// The full programme guide of the active live source from six hours back to thirty hours
// ahead: one flat list of compact records with two parallel classification arrays, and the
// channel map from the guide's channel references to the catalogue's channels.
//
// A load tries the source's cache file, then its XMLTV document, then the short guides of its
// first 150 channels; a load never overlaps another. Download, parsing, classification and the
// cache's coding run on background workers; their results are taken only while the index still
// holds the source (and the programme list) they were started for. The guide correction
// (offset) is added to every time handed out, never stored.
//
// UI thread only. The index keeps the source it loads for alive until the next load for
// another source or a clear.
class GuideIndex final : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kWindowBackSecs = 21'600;    // 6 hours
    static constexpr qint64 kWindowAheadSecs = 108'000;  // 30 hours
    static constexpr qint64 kFreshSecs = 21'600;         // a load younger than this is kept
    static constexpr int kFallbackChannels = 150;
    static constexpr int kFallbackLoops = 6;

    using Limits = GuideIndexLimits;

    // The texts of GuideIndex::error (English; the screen translates them).
    static QString noGuideText();    // "Your provider didn't send any guide information."
    static QString loadFailedText(); // "Couldn't load the full guide."

    // allowBadHomeCertificates answers the home-network certificate setting; it is read at the
    // start of every download (none: never). The clock must outlive the index.
    explicit GuideIndex(std::function<bool()> allowBadHomeCertificates = {}, const Clock &clock = Clock::system(),
                        Limits limits = {}, QObject *parent = nullptr);
    ~GuideIndex() override;

    // Loads the guide of `source` for its visible live channels (catalogue order) when needed:
    // not while another load runs, not for the same source within six hours of a load that gave
    // programmes unless forced (the channel map is refreshed then). Never fails: see error().
    QCoro::Task<void> ensure(std::shared_ptr<CatalogProvider> source, QList<MediaItem> channels, bool force = false);
    // Completes once the first load has ended; at once unless a load runs and nothing has been
    // loaded yet.
    QCoro::Task<void> settled();
    // The programmes of one channel by start, with the correction added; none when the index
    // holds nothing or nothing for that channel.
    std::optional<QList<EpgProgramme>> listingsFor(const MediaItem &channel);
    // Empties the index (programmes, classification, channel map, source) and notifies. A load
    // still running finds no source when it ends and drops its result.
    void clear();

    const GProgList &progs() const { return m_progs; }
    const QList<quint8> &sportKinds() const { return m_sportKinds; }
    const QList<qint16> &pickScores() const { return m_pickScores; }
    // The ascending indexes of the programmes with a sport kind.
    const QList<qsizetype> &sportIdx() const { return m_sportIdx; }
    // Raised by every adopted classification and by clear(): answers computed from the arrays
    // are stale once it moves.
    quint64 classificationRevision() const { return m_revision; }
    const QHash<QString, MediaItem> &channels() const { return m_map.channels(); }
    quint64 channelSignature() const { return m_map.signature(); }
    // Every channel reference to its channel's display name.
    GuideNames names() const { return m_map.names(); }
    const std::optional<QDateTime> &loadedAt() const { return m_loadedAt; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    CatalogProvider *provider() const { return m_provider.get(); }

    // ---- Queries ----
    static constexpr int kMaxPicks = 16;
    static constexpr int kMaxSearchHits = 60;
    static constexpr qint64 kPicksReuseMs = 300'000;
    static constexpr qint64 kSportReuseMs = 60'000;
    static constexpr qint64 kSportAheadSecs = 50'400; // 14 hours
    static constexpr qsizetype kWalkStride = 4'000;   // programmes between two yields of a walk
    static constexpr qsizetype kSportStride = 1'500;  // sport rows between two yields

    // The top picks of tonight: the cached list (at most 16) at once; a recomputation starts in
    // the background when the inputs changed or the list is over five minutes old, and changed()
    // follows once its list is in place.
    QList<GuideHit> topPicks(const QRegularExpression &bigMatch, const QString &regionSport,
                             const TextSet &categories, const TextSet &channels, const TextSet &favourites,
                             const QStringList &ownWords, const QStringList &interests, const TextSet &recent,
                             const QString &source);
    // The sport of the next fourteen hours: the cached list at once (empty before the first);
    // recomputed in the background when the guide changed or the list is over a minute old.
    QList<GuideHit> sport();
    // Whether a sport list is held (computed since the last classification or clear).
    bool sportComputed() const { return m_sportHits.has_value(); }
    // At most 60 programmes whose titles hold every word of two letters or more of the query.
    QCoro::Task<QList<GuideHit>> searchAsync(QString query);
    // A top-picks or a sport computation is under way.
    bool picksBusy() const { return m_picksBusy; }
    bool sportBusy() const { return m_sportBusy; }

    // The sport kind's name of the programme at `pos`, or none (also past the classification).
    std::optional<QString> sportAt(qsizetype pos) const;
    // The position in `interests` of the first interest the programme at `pos` on `channel`
    // meets (its sport kind by name, else a genre word's pattern), or -1.
    int interestIndex(qsizetype pos, const MediaItem &channel, const QStringList &interests) const;

    std::chrono::minutes offset() const { return m_offset; }
    // Applies at once to every time handed out; nothing is reloaded.
    void setOffset(std::chrono::minutes offset);

    // The user agent the source's guide is downloaded with.
    static QString userAgentFor(const CatalogProvider &source);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> load(std::shared_ptr<CatalogProvider> source, QList<MediaItem> channels, bool force, bool same);
    // Takes a new programme list and its classification (when none, or of another length, it is
    // computed on a worker, waited for).
    QCoro::Task<void> takeList(GProgList list, std::optional<GuideClassification> classes);
    QCoro::Task<void> classify();
    void adopt(GuideClassification classes);
    // Takes what a worker computed for a list, when that list is still the current one.
    void adoptAnalysis(const GProgList &list, GuideAnalysis analysis);
    void writeCache(const QString &name, GProgList list);
    bool isCurrent(const CatalogProvider *source) const { return source && m_provider.get() == source; }
    // A load runs and nothing has been loaded yet: settled() waits.
    bool unsettled() const { return m_loading && !m_loadedAt; }
    void wakeSettled();
    qint64 shiftSecs() const { return qint64(m_offset.count()) * 60; }
    // Every new programme list goes through here: its id tells it from every list before it.
    void replaceProgs(GProgList list);
    // The current time less the correction, in whole seconds.
    qint64 guideNow() const;
    GuideHit hitOf(const MediaItem &channel, const GProg &prog, std::optional<QString> sport) const;
    // A walk started on list `list` with classification `revision` must end.
    bool walkStale(quint64 list, quint64 revision) const { return m_listId != list || m_revision != revision; }
    // The lower-cased titles of the current list, made on a worker the first time they are
    // asked for; none when the list was replaced meanwhile.
    QCoro::Task<std::shared_ptr<const GuideTitles>> currentTitles();
    QCoro::Task<void> runPicks(GuidePicksAsk ask);
    QCoro::Task<std::optional<QList<GuideHit>>> computePicks(GuidePicksAsk ask);
    QCoro::Task<void> runSport();
    QCoro::Task<std::optional<QList<GuideHit>>> computeSport();

    std::function<bool()> m_allowBadHomeCertificates;
    const Clock &m_clock;
    Limits m_limits;

    GProgList m_progs;
    quint64 m_listId = 0; // raised with every replacement of m_progs
    QList<quint8> m_sportKinds;
    QList<qint16> m_pickScores;
    QList<qsizetype> m_sportIdx;
    quint64 m_revision = 0;
    GuideChannelMap m_map;
    std::shared_ptr<const GuideBuckets> m_buckets; // built from m_progs, or from an older list
    GuideLocalTimes m_localTimes; // the handed-out times under the current correction
    std::shared_ptr<const GuideTitles> m_titles;
    quint64 m_titlesList = 0; // the list id m_titles was made for
    std::optional<QDateTime> m_loadedAt;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::chrono::minutes m_offset{0};
    std::shared_ptr<CatalogProvider> m_provider;
    std::vector<std::shared_ptr<QTimer>> m_settleWaiters;

    // The query caches.
    QList<GuideHit> m_picks;
    QString m_picksKey;
    qint64 m_picksAt = 0;
    bool m_picksBusy = false;
    std::optional<QList<GuideHit>> m_sportHits;
    qint64 m_sportComputedAt = 0;
    quint64 m_sportProgs = 0; // the list id that answer was computed from
    bool m_sportBusy = false;
};
