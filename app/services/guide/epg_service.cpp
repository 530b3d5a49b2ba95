/*
 * Fills the notifiers along two paths that end in publish(): watch() reads the index at once or
 * goes over request(), pump() and load(), while watchArchive() adds single catch-up days over
 * pumpArchive() and loadArchive(). A loader stores its part, then publish() rebuilds the channel's
 * list from the stored parts. Both pumps are called again when a load ends, which keeps their
 * queues moving. Loads run as detached coroutines and compare the generation they started with
 * before they store an answer.
 */
#include "services/guide/epg_service.h"

#include "services/guide/guide_index.h"
#include "services/guide/no_spoilers.h"
#include "services/guide/time_limit.h"
#include "services/sources/catalog_provider.h"

#include <QPointer>

#include <algorithm>

namespace {

// The overlap tolerated between a programme and the one before it.
constexpr qint64 kOverlapMs = 60'000;

qint64 ms(std::chrono::minutes minutes)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(minutes).count();
}

// Starts the index's first load when it has none and waits for it, at most `wait`.
QCoro::Task<void> awaitFirstLoad(QPointer<GuideIndex> guide, std::function<void()> startLoad,
                                 std::chrono::milliseconds wait)
{
    if (!guide || guide->loadedAt())
        co_return;
    if (startLoad)
        startLoad();
    // startLoad runs outside code during which the index may go away, so the weak pointer is read
    // again before settled() is called on it.
    if (!guide)
        co_return;
    QCoro::Task<bool> settling = withinTime(guide->settled(), wait);
    co_await std::move(settling);
}

} // namespace

void ListingNotifier::setValue(std::optional<QList<EpgProgramme>> value)
{
    // Only none over none is silent. A list equal to the current one is still announced, because
    // the contents are not compared.
    if (!value && !m_value)
        return;
    m_value = std::move(value);
    emit changed();
}

QList<EpgProgramme> oneTimeline(QList<EpgProgramme> programmes)
{
    std::sort(programmes.begin(), programmes.end(),
              [](const EpgProgramme &a, const EpgProgramme &b) { return a.start < b.start; });
    QList<EpgProgramme> out;
    out.reserve(programmes.size());
    qint64 lastEnd = 0;
    for (EpgProgramme &programme : programmes) {
        const qint64 start = programme.start.toMSecsSinceEpoch();
        const qint64 end = programme.end.toMSecsSinceEpoch();
        if (end <= start)
            continue;
        // With the last kept programme ending at 20:00:00, a start at 19:59:00 or later stays and
        // one at 19:58:59 is dropped. A dropped programme leaves lastEnd as it was.
        if (!out.isEmpty() && start < lastEnd - kOverlapMs)
            continue;
        lastEnd = end;
        out.append(std::move(programme));
    }
    return out;
}

EpgService::EpgService(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
}

EpgService::~EpgService() = default;

QString EpgService::dayKey(const MediaItem &channel, QDate day)
{
    return channel.key() + u':' + QString::number(day.year()) + u'-' + QString::number(day.month()) + u'-'
        + QString::number(day.day());
}

void EpgService::setProvider(std::shared_ptr<CatalogProvider> source)
{
    if (source.get() == m_provider.get())
        return;
    m_provider = std::move(source);
    clear();
}

void EpgService::followIndex(GuideIndex &index, std::function<void()> startLoad, std::chrono::milliseconds wait)
{
    QPointer<GuideIndex> guide(&index);
    m_indexLookup = [guide](const MediaItem &channel) -> std::optional<QList<EpgProgramme>> {
        if (!guide || channel.hasCatchup())
            return std::nullopt;
        return guide->listingsFor(channel);
    };
    m_awaitGuide = [guide, startLoad = std::move(startLoad), wait] { return awaitFirstLoad(guide, startLoad, wait); };
}

ListingNotifier *EpgService::notifierFor(const QString &key)
{
    ListingNotifier *&notifier = m_notifiers[key];
    if (!notifier)
        notifier = new ListingNotifier(this);
    return notifier;
}

ListingNotifier *EpgService::watch(const MediaItem &channel)
{
    const QString key = channel.key();
    // Must be read before notifierFor(), which adds the key. Only a channel's first watch reads
    // the index in place, so a list found there is published before watch() returns; a later
    // refresh goes through the queue.
    const bool known = m_notifiers.contains(key);
    ListingNotifier *notifier = notifierFor(key);
    const QDateTime now = m_clock.now();
    if (const auto it = m_loadedAt.constFind(key); it != m_loadedAt.cend() && it->msecsTo(now) <= ms(kFresh))
        return notifier;
    if (!known && m_indexLookup) {
        if (std::optional<QList<EpgProgramme>> fromIndex = m_indexLookup(channel)) {
            m_loadedAt.insert(key, now);
            m_listings.insert(key, std::move(*fromIndex));
            publish(channel);
            return notifier;
        }
    }
    request(channel);
    return notifier;
}

std::optional<QList<EpgProgramme>> EpgService::peek(const MediaItem &channel) const
{
    const ListingNotifier *notifier = m_notifiers.value(channel.key());
    if (!notifier)
        return std::nullopt;
    return notifier->value();
}

std::optional<EpgProgramme> EpgService::nowOn(const MediaItem &channel, std::optional<QDateTime> at) const
{
    const ListingNotifier *notifier = m_notifiers.value(channel.key());
    if (!notifier || !notifier->value())
        return std::nullopt;
    const QDateTime when = at ? *at : m_clock.now();
    for (const EpgProgramme &programme : *notifier->value()) {
        if (programme.start <= when && programme.end > when)
            return programme;
    }
    return std::nullopt;
}

std::optional<EpgProgramme> EpgService::nextAfter(const MediaItem &channel, const EpgProgramme &programme) const
{
    const ListingNotifier *notifier = m_notifiers.value(channel.key());
    if (!notifier || !notifier->value())
        return std::nullopt;
    for (const EpgProgramme &next : *notifier->value()) {
        if (next.start >= programme.end)
            return next;
    }
    return std::nullopt;
}

void EpgService::request(const MediaItem &channel)
{
    if (!m_provider)
        return;
    const QString key = channel.key();
    // m_pending holds the waiting and the running channels, so a repeated watch adds no second
    // load.
    if (m_pending.contains(key))
        return;
    m_pending.insert(key);
    m_queue.append(channel);
    // The oldest waiting channel goes, never the one just added. Its key leaves m_pending too;
    // otherwise a later watch of it would be taken for a load under way and ignored.
    while (m_queue.size() > kMaxWaiting)
        m_pending.remove(m_queue.takeFirst().key());
    pump();
}

void EpgService::pump()
{
    while (m_running < kMaxLoads && !m_queue.isEmpty()) {
        // Counted before the call, since a QCoro task starts at once and may finish, and call
        // pump() again, before load() returns. Dropping the returned task does not stop the
        // coroutine.
        ++m_running;
        [[maybe_unused]] QCoro::Task<void> loading = load(m_queue.takeLast(), m_generation);
    }
}

// Asks the index, then waits for a first guide load and asks it again, and turns to the source
// only when both lookups gave none. The parameters are copies because the caller's channel may be
// gone by the time the coroutine resumes.
QCoro::Task<void> EpgService::load(MediaItem channel, quint64 generation)
{
    QPointer<EpgService> self(this);
    const std::shared_ptr<CatalogProvider> source = m_provider;
    const QString key = channel.key();
    if (source) {
        std::optional<QList<EpgProgramme>> fromIndex = m_indexLookup ? m_indexLookup(channel) : std::nullopt;
        if (!fromIndex && m_awaitGuide) {
            try {
                QCoro::Task<void> waiting = m_awaitGuide();
                co_await std::move(waiting);
            } catch (...) {
                // A first guide load that failed only means the source is asked.
            }
            if (!self)
                co_return;
            fromIndex = m_indexLookup ? m_indexLookup(channel) : std::nullopt;
        }
        if (fromIndex) {
            if (stillFor(generation, source.get())) {
                // Index listings arrive already corrected, so they are stored without adjust();
                // shifting them here would apply the offset twice.
                m_loadedAt.insert(key, m_clock.now());
                m_listings.insert(key, std::move(*fromIndex));
                publish(channel);
            }
        } else {
            std::optional<QList<EpgProgramme>> answer;
            try {
                QCoro::Task<QList<EpgProgramme>> asking = source->epg(channel);
                answer = co_await std::move(asking);
            } catch (...) {
                answer.reset();
            }
            if (!self)
                co_return;
            if (stillFor(generation, source.get())) {
                if (answer) {
                    m_loadedAt.insert(key, m_clock.now());
                    m_listings.insert(key, adjust(*answer));
                    publish(channel);
                } else {
                    m_loadedAt.insert(key, m_clock.now().addMSecs(-ms(kFailedAge)));
                    ListingNotifier *notifier = notifierFor(key);
                    // A list that is already published survives the failure. Only a channel with
                    // none gets an empty list, so its listeners see that the load has ended.
                    if (!notifier->value())
                        notifier->setValue(QList<EpgProgramme>());
                }
            }
        }
    }
    // clear() has already set the counter to 0. If three older loads still counted down, it would
    // stand at -3 and pump() could run eight loads instead of five. Their keys may also belong to
    // new requests by now.
    if (generation != m_generation)
        co_return;
    --m_running;
    m_pending.remove(key);
    pump();
}

ListingNotifier *EpgService::watchArchive(const MediaItem &channel, QDate day)
{
    ListingNotifier *notifier = watch(channel);
    if (!channel.hasCatchup() || !m_provider)
        return notifier;
    const QString key = dayKey(channel, day);
    if (m_dayStates.value(key, ArchiveGuideStatus::idle) == ArchiveGuideStatus::loading)
        return notifier;
    if (const auto it = m_dayFreshUntil.constFind(key); it != m_dayFreshUntil.cend() && *it > m_clock.now())
        return notifier;
    m_dayStates.insert(key, ArchiveGuideStatus::loading);
    m_dayQueue.append({channel, day});
    while (m_dayQueue.size() > kMaxWaiting) {
        const DayRequest dropped = m_dayQueue.takeFirst();
        // Without its state a dropped day reads as idle and can be queued again; left at loading,
        // watchArchive() would turn it away until the next clear.
        m_dayStates.remove(dayKey(dropped.channel, dropped.day));
    }
    pumpArchive();
    return notifier;
}

ArchiveGuideStatus EpgService::archiveStatus(const MediaItem &channel, QDate day) const
{
    return m_dayStates.value(dayKey(channel, day), ArchiveGuideStatus::idle);
}

void EpgService::pumpArchive()
{
    while (m_dayRunning < kMaxDayLoads && !m_dayQueue.isEmpty()) {
        ++m_dayRunning;
        [[maybe_unused]] QCoro::Task<void> loading = loadArchive(m_dayQueue.takeLast(), m_generation);
    }
}

QCoro::Task<void> EpgService::loadArchive(DayRequest day, quint64 generation)
{
    QPointer<EpgService> self(this);
    const std::shared_ptr<CatalogProvider> source = m_provider;
    bool available = false;
    QList<EpgProgramme> programmes;
    if (source) {
        try {
            QCoro::Task<ArchiveGuideRows> asking = source->archiveEpg(day.channel, QDateTime(day.day, QTime(0, 0)));
            const ArchiveGuideRows rows = co_await std::move(asking);
            available = rows.available();
            if (available)
                programmes = rows.rows();
        } catch (...) {
            available = false;
        }
        if (!self)
            co_return;
    }
    if (source && stillFor(generation, source.get())) {
        const QString key = dayKey(day.channel, day.day);
        m_dayStates.insert(key, available ? ArchiveGuideStatus::loaded : ArchiveGuideStatus::unavailable);
        m_dayOrder.removeOne(key);
        m_dayOrder.append(key);
        m_dayFreshUntil.insert(key, m_clock.now().addMSecs(ms(available ? kDayFresh : kDayRetry)));
        // An unavailable answer replaces nothing: a listing this day got from an earlier load
        // stays and is still merged by publish().
        if (available)
            m_dayListings.insert(key, {day.channel.key(), adjust(programmes)});
        while (m_dayOrder.size() > kMaxDays)
            forgetDay(m_dayOrder.first());
        publish(day.channel);
    }
    // As in load(), a clear has reset the counter, so a load from before it must not count down.
    if (generation != m_generation)
        co_return;
    --m_dayRunning;
    pumpArchive();
}

void EpgService::forgetDay(const QString &key)
{
    m_dayOrder.removeOne(key);
    m_dayFreshUntil.remove(key);
    m_dayStates.remove(key);
    m_dayListings.remove(key);
}

QList<EpgProgramme> EpgService::adjust(const QList<EpgProgramme> &programmes) const
{
    // An offset of 60 minutes moves 20:00-21:00 to 21:00-22:00. The shifted list is what gets
    // stored, so a later setOffset() does not reach it until it is loaded anew.
    if (m_offset.count() == 0)
        return programmes;
    const qint64 shift = ms(m_offset);
    QList<EpgProgramme> out;
    out.reserve(programmes.size());
    for (EpgProgramme programme : programmes) {
        programme.start = programme.start.addMSecs(shift);
        programme.end = programme.end.addMSecs(shift);
        out.append(std::move(programme));
    }
    return out;
}

// Builds the list anew from the stored parts, so callers must store first and publish after. A
// channel with nothing stored gets an empty list, not none.
void EpgService::publish(const MediaItem &channel)
{
    const QString key = channel.key();
    QList<EpgProgramme> all;
    for (const QString &day : std::as_const(m_dayOrder)) {
        const auto it = m_dayListings.constFind(day);
        if (it != m_dayListings.cend() && it->first == key)
            all += it->second;
    }
    if (const auto it = m_listings.constFind(key); it != m_listings.cend())
        all += *it;
    notifierFor(key)->setValue(oneTimeline(NoSpoilers::list(all, channel.name())));
}

void EpgService::clear()
{
    // Raised first, so a load under way now carries an old number and its answer is dropped. That
    // is why the counters can go to 0 at once and new loads need not wait for old ones.
    ++m_generation;
    m_running = 0;
    m_dayRunning = 0;
    m_pending.clear();
    m_queue.clear();
    m_loadedAt.clear();
    m_listings.clear();
    m_dayListings.clear();
    m_dayStates.clear();
    m_dayOrder.clear();
    m_dayFreshUntil.clear();
    m_dayQueue.clear();
    for (ListingNotifier *notifier : std::as_const(m_notifiers))
        notifier->setValue(std::nullopt);
}
