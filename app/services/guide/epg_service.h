#pragma once

#include "models/media.h"
#include "platform/clock.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CatalogProvider;
class GuideIndex;

// What is known of one channel's catch-up day.
enum class ArchiveGuideStatus {
    idle,        // nothing known (also after the day was forgotten)
    loading,     // waiting or in flight
    loaded,      // the source delivered the day
    unavailable, // the source has no archive guide for it, or the request failed
};

// The published programme list of one channel: none while nothing is known. Lives as long as the
// service, so listeners stay attached across clears. UI thread only.
class ListingNotifier final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const std::optional<QList<EpgProgramme>> &value() const { return m_value; }
    // Notifies unless the value stays none.
    void setValue(std::optional<QList<EpgProgramme>> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<QList<EpgProgramme>> m_value;
};

// The per-channel programme lists behind one notifier each: filled from the full-guide index
// when it knows the channel, else from the source's short guide through a queue with at most
// five requests in flight (the newest first); catch-up days of a channel are loaded on request,
// at most two at a time, and merged in. Every published list is shifted once by the guide
// correction, passed through result hiding and made one clean timeline.
//
// UI thread only. Answers that arrive after a clear or a change of source are dropped (by the
// generation and the source's identity); the service keeps the source alive while a request to
// it runs.
class EpgService final : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxLoads = 5;
    static constexpr int kMaxDayLoads = 2;
    static constexpr int kMaxWaiting = 60;
    static constexpr int kMaxDays = 128;
    static constexpr std::chrono::minutes kFresh{120};
    // A failed load counts as this old, so the first watch 5 minutes later tries again.
    static constexpr std::chrono::minutes kFailedAge{115};
    static constexpr std::chrono::minutes kDayFresh{30};
    static constexpr std::chrono::minutes kDayRetry{5};

    // A channel's programmes from the full-guide index (already corrected), or none.
    using IndexLookup = std::function<std::optional<QList<EpgProgramme>>(const MediaItem &)>;
    // Waits for a first full-guide load.
    using AwaitGuide = std::function<QCoro::Task<void>()>;

    // The clock must outlive the service.
    explicit EpgService(const Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~EpgService() override;

    CatalogProvider *provider() const { return m_provider.get(); }
    // Another source than the current one clears the service; the same one does nothing.
    void setProvider(std::shared_ptr<CatalogProvider> source);
    std::chrono::minutes offset() const { return m_offset; }
    // Applies to lists loaded from now on; the owner clears the service when it changes.
    void setOffset(std::chrono::minutes offset) { m_offset = offset; }
    void setIndexLookup(IndexLookup lookup) { m_indexLookup = std::move(lookup); }
    void setAwaitGuide(AwaitGuide wait) { m_awaitGuide = std::move(wait); }
    quint64 generation() const { return m_generation; }
    // Sets both hooks to the full-guide index: a channel with catch-up always uses the source's
    // own guide (it carries the catch-up marks), any other the index's listings; while the index
    // has loaded nothing, a channel load starts a first load (startLoad, not waited for) and
    // waits for it at most `wait`.
    void followIndex(GuideIndex &index, std::function<void()> startLoad,
                     std::chrono::milliseconds wait = std::chrono::seconds(15));

    // The channel's notifier at once; unless its list is fresh (loaded in the last 2 hours),
    // filling it starts behind it.
    ListingNotifier *watch(const MediaItem &channel);
    // The channel's current list; none when never watched or nothing is known.
    std::optional<QList<EpgProgramme>> peek(const MediaItem &channel) const;
    // The earliest programme of the list that is on at `at` (default now).
    std::optional<EpgProgramme> nowOn(const MediaItem &channel, std::optional<QDateTime> at = std::nullopt) const;
    // The first programme of the list that starts at or after the programme's end.
    std::optional<EpgProgramme> nextAfter(const MediaItem &channel, const EpgProgramme &programme) const;
    // watch(), and for a catch-up channel the listing of that local day queued.
    ListingNotifier *watchArchive(const MediaItem &channel, QDate day);
    ArchiveGuideStatus archiveStatus(const MediaItem &channel, QDate day) const;
    // Drops everything loaded or waiting; every notifier reads none again.
    void clear();

    // The item key, ":" and the date as year-month-day without leading zeros ("live:7:2024-3-5").
    static QString dayKey(const MediaItem &channel, QDate day);

private:
    struct DayRequest
    {
        MediaItem channel;
        QDate day;
    };

    ListingNotifier *notifierFor(const QString &key);
    void request(const MediaItem &channel);
    void pump();
    QCoro::Task<void> load(MediaItem channel, quint64 generation);
    void pumpArchive();
    QCoro::Task<void> loadArchive(DayRequest day, quint64 generation);
    void forgetDay(const QString &key);
    void publish(const MediaItem &channel);
    QList<EpgProgramme> adjust(const QList<EpgProgramme> &programmes) const;
    bool stillFor(quint64 generation, const CatalogProvider *source) const
    {
        return generation == m_generation && source == m_provider.get();
    }

    const Clock &m_clock;
    std::shared_ptr<CatalogProvider> m_provider;
    std::chrono::minutes m_offset{0};
    IndexLookup m_indexLookup;
    AwaitGuide m_awaitGuide;
    quint64 m_generation = 0;

    QHash<QString, ListingNotifier *> m_notifiers; // children of the service
    QHash<QString, QDateTime> m_loadedAt;
    QSet<QString> m_pending;
    QList<MediaItem> m_queue; // oldest first
    int m_running = 0;
    QHash<QString, QList<EpgProgramme>> m_listings;

    QHash<QString, QPair<QString, QList<EpgProgramme>>> m_dayListings; // day key -> (item key, day)
    QHash<QString, ArchiveGuideStatus> m_dayStates;
    QStringList m_dayOrder;                   // day keys in the order their loads finished
    QHash<QString, QDateTime> m_dayFreshUntil; // day key -> no new load before this
    QList<DayRequest> m_dayQueue;             // oldest first
    int m_dayRunning = 0;
};

// The list sorted by start without programmes that end at or before they start, and without any
// that starts more than 60 s before the previous kept one ends (repeated copies go so too).
QList<EpgProgramme> oneTimeline(QList<EpgProgramme> programmes);
