/*
 * Loads a source's guide, keeps it as one flat programme list and answers per-channel listings
 * from it. ensure() either refreshes the channel map of a fresh guide or runs load(), which tries
 * the cache, then the XMLTV download, then the short guides of single channels. Heavy work runs on
 * workers over shared copies of the list, and a result is adopted only if the index still holds
 * that same list. After each wait the coroutines check that the index still exists, and load()
 * also that its source is still current. Listeners follow progress through changed(), which also
 * wakes the callers waiting in settled().
 */
#include "services/guide/guide_index.h"

#include "platform/background.h"
#include "services/guide/guide_index_cache.h"
#include "services/guide/guide_titles.h"
#include "services/guide/time_limit.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/xtream_provider.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

// The per-channel index of one programme list: every channel reference to the indexes of its
// programmes, ordered by start. It holds a copy of the list it indexes, so the list's data
// cannot be freed and reused while the index is compared against the current one.
struct GuideBuckets
{
    GProgList list;
    QHash<QString, QList<qsizetype>> byChannel;

    static std::shared_ptr<const GuideBuckets> build(const GProgList &list)
    {
        auto buckets = std::make_shared<GuideBuckets>();
        buckets->list = list;
        // A guide lists a channel's programmes one after another, mostly by start already.
        QList<qsizetype> *indexes = nullptr;
        // Remembers the channel of the current run, so the hash is searched once per run and not
        // once per programme. Both pointers are renewed together: an insertion may move the hash's
        // values, so the old `indexes` is not used after one.
        const QString *channel = nullptr;
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!channel || *channel != list.at(i).channel) {
                channel = &list.at(i).channel;
                indexes = &buckets->byChannel[*channel];
            }
            indexes->append(i);
        }
        // The comparison reads starts through positions in the list. The sort is stable, so
        // programmes of one channel with equal starts keep the order of the list.
        const auto byStart = [&list](qsizetype a, qsizetype b) { return list.at(a).start < list.at(b).start; };
        for (QList<qsizetype> &indexes : buckets->byChannel) {
            if (!std::is_sorted(indexes.cbegin(), indexes.cend(), byStart))
                std::stable_sort(indexes.begin(), indexes.end(), byStart);
        }
        return buckets;
    }

    // Compares the identity of the data, not its content, so the test costs the same for any
    // length. An equal list with data of its own does not match and leads to a new build.
    bool indexes(const GProgList &other) const { return list.constData() == other.constData() && list.size() == other.size(); }
};

// Fills the table ahead of time so that listingsFor() mostly finds its times ready. With stops and
// starts meeting at 2000, the time is requested once, as the stop, and the following start is
// skipped.
GuideLocalTimes GuideLocalTimes::of(const GProgList &list, qint64 shift)
{
    GuideLocalTimes out;
    std::optional<qint64> previousStop;
    for (const GProg &prog : list) {
        // A programme mostly starts when the one before it stops.
        if (prog.start != previousStop)
            out.at(prog.start + shift);
        out.at(prog.stop + shift);
        previousStop = prog.stop;
    }
    return out;
}

// Makes each local time once and keeps it under its already shifted second. The reference points
// into the hash and may not outlive the next insertion, so callers copy the value at once.
const QDateTime &GuideLocalTimes::at(qint64 secs)
{
    auto it = m_times.constFind(secs);
    if (it == m_times.cend())
        it = m_times.insert(secs, QDateTime::fromSecsSinceEpoch(secs));
    return *it;
}

// What a worker computed for one programme list.
struct GuideAnalysis
{
    // None when the caller already had a classification; adoptAnalysis() then leaves the present
    // one alone.
    std::optional<GuideClassification> classes;
    std::shared_ptr<const GuideBuckets> buckets;
    std::shared_ptr<const GuideTitles> titles;
    GuideLocalTimes times;
    qint64 timesShift = 0; // the correction, in seconds, the times were made for
};

namespace {

// A guide read back from the cache, classified and indexed on the worker.
struct CacheRead
{
    GProgList progs;
    qint64 atMs = 0;
    GuideAnalysis analysis;
};

// Indexes the list and makes its local times; classifies it too unless `classify` is false.
GuideAnalysis analysed(const GProgList &list, const GuideNames &names, bool classify, qint64 shift)
{
    GuideAnalysis out;
    if (classify)
        out.classes = classifyGuide(list, names);
    out.buckets = GuideBuckets::build(list);
    out.titles = GuideTitles::build(list);
    out.times = GuideLocalTimes::of(list, shift);
    out.timesShift = shift;
    return out;
}

QCoro::Task<GuideAnalysis> analyse(GProgList list, GuideNames names, bool classify, qint64 shift)
{
    // The copy in the job shares its data with the caller's list. It keeps that data alive while
    // the worker reads it, and lets the result be matched to the list by its data pointer
    // afterwards.
    auto job = [list = std::move(list), names = std::move(names), classify, shift] {
        return analysed(list, names, classify, shift);
    };
    QCoro::Task<GuideAnalysis> running = runInBackground(std::move(job));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<CacheRead>> readCache(QString name, qint64 windowStart, GuideNames names, qint64 shift)
{
    QCoro::Task<std::optional<QByteArray>> reading = GuideCache::readBytes(std::move(name));
    std::optional<QByteArray> text = co_await std::move(reading);
    if (!text)
        co_return std::nullopt;
    auto job = [text = std::move(*text), windowStart, names = std::move(names), shift]() -> std::optional<CacheRead> {
        std::optional<CachedGuide> cached = GuideCache::decode(text, windowStart);
        if (!cached)
            return std::nullopt;
        CacheRead out;
        out.progs = std::move(cached->progs);
        out.atMs = cached->atMs;
        // The analysis is made on the list where it will stay: moving the result later hands over
        // the same data, so the buckets still match it once it is in the index.
        out.analysis = analysed(out.progs, names, true, shift);
        return out;
    };
    try {
        QCoro::Task<std::optional<CacheRead>> decoding = runInBackground(std::move(job));
        co_return co_await std::move(decoding);
    } catch (...) {
        // A cache that fails to decode counts as no cache, and load() goes on to the download.
        co_return std::nullopt;
    }
}

// The channel map refreshed for `channels` on a worker, or none when the list's signature is the
// map's: a list of 200,000 channels takes a second to map. It starts a turn of the event loop
// later, once what the caller's turn left to paint has been painted.
QCoro::Task<std::optional<GuideChannelMap>> refreshedMap(GuideChannelMap map, QList<MediaItem> channels)
{
    QCoro::Task<void> turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(turn);
    // The worker changes its own copy of the map, so the index can go on using the old one until
    // the new one is handed back. The lambda is mutable because refresh() alters that copy.
    auto job = [map = std::move(map), channels = std::move(channels)]() mutable -> std::optional<GuideChannelMap> {
        if (!map.refresh(channels))
            return std::nullopt;
        return std::move(map);
    };
    QCoro::Task<std::optional<GuideChannelMap>> mapping = runInBackground(std::move(job));
    co_return co_await std::move(mapping);
}

// Started and not waited for; every failure leaves the previous file.
QCoro::Task<void> encodeAndWrite(QString name, GProgList list, qint64 atMs)
{
    try {
        auto job = [list = std::move(list), atMs] { return GuideCache::encode(list, atMs); };
        QCoro::Task<QByteArray> encoding = runInBackground(std::move(job));
        QByteArray text = co_await std::move(encoding);
        QCoro::Task<void> writing = GuideCache::writeText(std::move(name), std::move(text));
        co_await std::move(writing);
    } catch (...) {
    }
}

// Holds the source while its request runs, also past the time limit.
QCoro::Task<QList<EpgProgramme>> askShortGuide(std::shared_ptr<CatalogProvider> source, MediaItem channel)
{
    QCoro::Task<QList<EpgProgramme>> asking = source->epg(std::move(channel));
    co_return co_await std::move(asking);
}

// The cursor and the rows shared by the fallback's loops.
struct Fallback
{
    QList<MediaItem> channels;
    qsizetype next = 0;
    GProgList rows;
};

QCoro::Task<void> fallbackLoop(std::shared_ptr<CatalogProvider> source, std::shared_ptr<Fallback> work,
                               qint64 windowStart, qint64 windowEnd, std::chrono::milliseconds limit)
{
    while (work->next < work->channels.size()) {
        // The cursor moves on before the wait below, so another loop that runs meanwhile takes the
        // next channel and none is asked twice.
        const MediaItem channel = work->channels.at(work->next++);
        QCoro::Task<std::optional<QList<EpgProgramme>>> asking = withinTime(askShortGuide(source, channel), limit);
        const std::optional<QList<EpgProgramme>> rows = co_await std::move(asking);
        // A channel without an answer is passed over; the loop goes on with the next one.
        if (!rows)
            continue;
        const QString reference = GuideChannelMap::keyReference(channel);
        for (const EpgProgramme &row : *rows) {
            const qint64 start = row.start.toSecsSinceEpoch();
            const qint64 stop = row.end.toSecsSinceEpoch();
            // Keeps whatever touches the window, its ends included. For a window from 1000 to
            // 5000, a programme from 900 to 1000 stays and one from 900 to 999 is dropped.
            if (stop < windowStart || start > windowEnd)
                continue;
            // Filed under the channel's key reference, which listingsFor() looks up when the guide
            // id finds nothing.
            work->rows.append(GProg{reference, row.title, row.description, start, stop, {}});
        }
    }
}

// The short guides of the first channels, several asked at a time; rows in the order they came.
QCoro::Task<GProgList> perChannel(std::shared_ptr<CatalogProvider> source, QList<MediaItem> channels,
                                  qint64 windowStart, qint64 windowEnd, std::chrono::milliseconds limit)
{
    // Shared with every loop, so the cursor and rows live as long as any loop still uses them.
    auto work = std::make_shared<Fallback>();
    work->channels = channels.mid(0, GuideIndex::kFallbackChannels);
    std::vector<QCoro::Task<void>> loops;
    // A QCoro task starts running when it is made, so all loops are already asking before the
    // first is awaited. Awaiting them in turn only waits for the last to finish.
    for (int i = 0; i < GuideIndex::kFallbackLoops; ++i)
        loops.push_back(fallbackLoop(source, work, windowStart, windowEnd, limit));
    for (QCoro::Task<void> &loop : loops)
        co_await std::move(loop);
    co_return std::move(work->rows);
}

} // namespace

QDateTime GuideHit::start() const
{
    // The stored time is uncorrected; the offset is in minutes, so an offset of 60 moves the start
    // 3600 seconds later.
    return QDateTime::fromSecsSinceEpoch(prog.start + offset.count() * 60);
}

QDateTime GuideHit::end() const
{
    return QDateTime::fromSecsSinceEpoch(prog.stop + offset.count() * 60);
}

QString GuideIndex::noGuideText()
{
    return QStringLiteral("Your provider didn't send any guide information.");
}

QString GuideIndex::loadFailedText()
{
    return QStringLiteral("Couldn't load the full guide.");
}

GuideIndex::GuideIndex(std::function<bool()> allowBadHomeCertificates, const Clock &clock, Limits limits,
                       QObject *parent)
    : QObject(parent), m_allowBadHomeCertificates(std::move(allowBadHomeCertificates)), m_clock(clock),
      m_limits(limits)
{
    // Each change may be the one that settles the index, so the waiters are checked on every
    // signal.
    connect(this, &GuideIndex::changed, this, &GuideIndex::wakeSettled);
}

// Lets the callers in settled() finish. The timers fire in a later turn of the event loop, when
// their QPointer to the index is already null, so they leave without touching it.
GuideIndex::~GuideIndex()
{
    for (const std::shared_ptr<QTimer> &wake : std::exchange(m_settleWaiters, {}))
        wake->start(0);
}

QString GuideIndex::userAgentFor(const CatalogProvider &source)
{
    if (const auto *xtream = dynamic_cast<const XtreamProvider *>(&source))
        return xtream->userAgent();
    return XtreamProvider::defaultUserAgent();
}

QCoro::Task<void> GuideIndex::ensure(std::shared_ptr<CatalogProvider> source, QList<MediaItem> channels, bool force)
{
    // A call during a load returns at once and its channels are not taken up; settled() is the way
    // to wait.
    if (m_loading)
        co_return;
    const bool same = isCurrent(source.get());
    // An index left empty by its last load is never fresh: the next call tries the source again.
    if (!force && same && m_loadedAt && !m_progs.isEmpty() && m_loadedAt->secsTo(m_clock.now()) < kFreshSecs) {
        // The index may be destroyed during a wait. Members may be touched after one only when
        // this pointer is still set.
        QPointer<GuideIndex> self(this);
        const CatalogProvider *const mappedFor = source.get();
        QCoro::Task<std::optional<GuideChannelMap>> mapping = refreshedMap(m_map, std::move(channels));
        std::optional<GuideChannelMap> map = co_await std::move(mapping);
        // No map means the channels are unchanged, so the classification still holds and no signal
        // is needed.
        if (!self || !map || !isCurrent(mappedFor))
            co_return;
        m_map = std::move(*map);
        // The names that classification uses come from the map, so a new map calls for a new
        // classification of the same programmes.
        QCoro::Task<void> classifying = classify();
        co_await std::move(classifying);
        if (self)
            emit changed();
        co_return;
    }
    // Tested only after the fresh case, and before any state changes: a call without channels or
    // source leaves the held guide as it was.
    if (channels.isEmpty() || !source)
        co_return;
    m_loading = true;
    m_error.reset();
    // The guide of another source must not show while the new one loads. For the same source the
    // old programmes stay readable until fresh ones replace them.
    if (!same) {
        replaceProgs({});
        m_sportKinds.clear();
        m_pickScores.clear();
        m_sportIdx.clear();
        m_loadedAt.reset();
    }
    m_provider = source;
    emit changed();
    QPointer<GuideIndex> self(this);
    QCoro::Task<void> loading = load(std::move(source), std::move(channels), force, same);
    co_await std::move(loading);
    if (!self)
        co_return;
    // load() catches its own failures, so the flag is cleared after a failed or abandoned load
    // too.
    m_loading = false;
    emit changed();
}

// Works in a fixed order: the map first, because the cache, the download and the classification
// need its names or ids; then the cache, the download and the per-channel fallback. It reports
// through members, not through an exception, and stops silently once the source is no longer
// current.
QCoro::Task<void> GuideIndex::load(std::shared_ptr<CatalogProvider> source, QList<MediaItem> channels, bool force,
                                   bool same)
{
    QPointer<GuideIndex> self(this);
    const CatalogProvider *const loadingFor = source.get();
    try {
        QCoro::Task<std::optional<GuideChannelMap>> mapping = refreshedMap(m_map, channels);
        std::optional<GuideChannelMap> map = co_await std::move(mapping);
        if (!self || !isCurrent(loadingFor))
            co_return;
        if (map)
            m_map = std::move(*map);
        const qint64 now = m_clock.now().toSecsSinceEpoch();
        const qint64 windowStart = now - kWindowBackSecs;
        const qint64 windowEnd = now + kWindowAheadSecs;
        const QString cacheName = GuideCache::cacheName(source->cacheId());
        const GuideNames names = m_map.names();

        // Only a change of source reads the cache. A reload of the same source asks the provider
        // again, and a forced one must not be answered with stored data.
        if (!force && !same) {
            QCoro::Task<std::optional<CacheRead>> reading = readCache(cacheName, windowStart, names, shiftSecs());
            std::optional<CacheRead> cached = co_await std::move(reading);
            if (!self || !isCurrent(loadingFor))
                co_return;
            // A cache without programmes counts as none, so that it never stands in for a download.
            if (cached && !cached->progs.isEmpty()) {
                replaceProgs(std::move(cached->progs));
                // The age counts from when the cached guide was stored, not from now, so reading
                // the cache does not make it fresh again.
                m_loadedAt = QDateTime::fromMSecsSinceEpoch(cached->atMs);
                adoptAnalysis(m_progs, std::move(cached->analysis));
                emit changed();
                // An older cache is shown already, but the load goes on and replaces it if the
                // source delivers.
                if (m_loadedAt->secsTo(m_clock.now()) < kFreshSecs)
                    co_return;
            }
        }

        GProgList fresh;
        std::optional<GuideClassification> classes;
        const std::optional<QString> url = source->xmltvUrl();
        if (url && !url->isEmpty()) {
            try {
                // The callback may be empty, which counts as not allowed; it is asked anew for
                // each download.
                const bool allowHome = m_allowBadHomeCertificates && m_allowBadHomeCertificates();
                QCoro::Task<XmltvGuide> downloading = downloadXmltv(*url, userAgentFor(*source), m_map.guideIds(),
                                                                    windowStart, windowEnd, names, allowHome,
                                                                    m_limits.download);
                XmltvGuide guide = co_await std::move(downloading);
                fresh = std::move(guide.progs);
                classes = GuideClassification{std::move(guide.sportKinds), std::move(guide.pickScores)};
            } catch (...) {
                // Every download failure leads to the per-channel fallback.
            }
            if (!self || !isCurrent(loadingFor))
                co_return;
        }
        if (fresh.isEmpty()) {
            // Any classification at hand belongs to the empty download, not to the rows that
            // follow; takeList() will have them classified.
            classes.reset();
            QCoro::Task<GProgList> asking = perChannel(source, channels, windowStart, windowEnd, m_limits.channelGuide);
            fresh = co_await std::move(asking);
            if (!self || !isCurrent(loadingFor))
                co_return;
        }

        // An empty result never replaces what the index holds, and never reaches the cache: an
        // outage of the provider must not stand for its guide.
        if (!fresh.isEmpty() || m_progs.isEmpty()) {
            m_loadedAt = m_clock.now();
            QCoro::Task<void> taking = takeList(fresh, std::move(classes));
            co_await std::move(taking);
            if (!self || !isCurrent(loadingFor))
                co_return;
            if (!fresh.isEmpty())
                writeCache(cacheName, fresh);
        }
        // An error is set only when there is nothing to show; old programmes that outlast a failed
        // reload raise none.
        if (m_progs.isEmpty())
            m_error = noGuideText();
    } catch (...) {
        if (self)
            m_error = loadFailedText();
    }
}

// Puts the list in place first, so it can be read while the worker indexes it, and returns once
// the analysis is in. Classes that came with the download are used at once; otherwise the worker
// makes them.
QCoro::Task<void> GuideIndex::takeList(GProgList list, std::optional<GuideClassification> classes)
{
    replaceProgs(list);
    // The classes are matched to programmes by position, so both lists must have one entry per
    // programme.
    const bool classified = classes && classes->sportKinds.size() == list.size()
        && classes->pickScores.size() == list.size();
    if (classified) {
        adopt(std::move(*classes));
    } else {
        // Positions and scores of the previous list would point at the wrong programmes of this
        // one.
        m_sportKinds.clear();
        m_pickScores.clear();
        m_sportIdx.clear();
    }
    QPointer<GuideIndex> self(this);
    QCoro::Task<GuideAnalysis> analysing = analyse(list, m_map.names(), !classified, shiftSecs());
    GuideAnalysis analysis = co_await std::move(analysing);
    if (self)
        adoptAnalysis(list, std::move(analysis));
}

QCoro::Task<void> GuideIndex::classify()
{
    // This copy holds the data during the wait. Its address therefore cannot be reused by a new
    // list, and the comparison below reliably shows whether the list was replaced.
    const GProgList list = m_progs;
    QPointer<GuideIndex> self(this);
    auto job = [list, names = m_map.names()] { return classifyGuide(list, names); };
    QCoro::Task<GuideClassification> classifying = runInBackground(std::move(job));
    GuideClassification classes = co_await std::move(classifying);
    if (self && m_progs.constData() == list.constData() && m_progs.size() == list.size())
        adopt(std::move(classes));
}

// Replaces the classes and whatever was derived from them. The new revision marks the change, and
// the key of the picks and the sport hits are dropped so that they do not outlive the classes they
// came from.
void GuideIndex::adopt(GuideClassification classes)
{
    m_sportKinds = std::move(classes.sportKinds);
    m_pickScores = std::move(classes.pickScores);
    m_sportIdx.clear();
    // Collects the positions with a non-zero kind, in list order: kinds 0, 2, 0, 1 give positions
    // 1 and 3.
    for (qsizetype i = 0; i < m_sportKinds.size(); ++i) {
        if (m_sportKinds.at(i) != 0)
            m_sportIdx.append(i);
    }
    ++m_revision;
    m_picksKey.clear();
    m_sportHits.reset();
}

void GuideIndex::replaceProgs(GProgList list)
{
    m_progs = std::move(list);
    // A new number for each list, by which adoptAnalysis() notes the list its titles belong to.
    ++m_listId;
}

void GuideIndex::adoptAnalysis(const GProgList &list, GuideAnalysis analysis)
{
    // A list that was replaced while the worker ran makes the whole result void, since its
    // positions refer to the old one.
    if (m_progs.constData() != list.constData() || m_progs.size() != list.size())
        return;
    if (analysis.classes)
        adopt(std::move(*analysis.classes));
    if (analysis.buckets)
        m_buckets = std::move(analysis.buckets);
    if (analysis.titles) {
        m_titles = std::move(analysis.titles);
        m_titlesList = m_listId;
    }
    // The correction may have changed while the worker ran. Times made for another one are left
    // out, and listingsFor() then makes those it needs.
    if (analysis.timesShift == shiftSecs())
        m_localTimes = std::move(analysis.times);
}

void GuideIndex::writeCache(const QString &name, GProgList list)
{
    // Dropping a QCoro task does not stop it. The coroutine owns its name and list and does not
    // use the index, so it may finish after the index is gone.
    [[maybe_unused]] QCoro::Task<void> writing = encodeAndWrite(name, std::move(list), m_clock.nowMs());
}

QCoro::Task<void> GuideIndex::settled()
{
    if (!unsettled())
        co_return;
    // Woken by wakeSettled() (or the destructor); the long interval only keeps the timer armed.
    auto wake = std::make_shared<QTimer>();
    wake->setSingleShot(true);
    // Held here and by the coroutine, so the timer outlives its removal from the list of waiters.
    m_settleWaiters.push_back(wake);
    QPointer<GuideIndex> self(this);
    do {
        wake->start(std::chrono::hours(24));
        co_await wake.get();
    } while (self && unsettled());
}

void GuideIndex::wakeSettled()
{
    if (unsettled())
        return;
    // Restarting with zero replaces the long interval. The waiters resume in a later turn of the
    // event loop, not inside the signal that woke them.
    for (const std::shared_ptr<QTimer> &wake : std::exchange(m_settleWaiters, {}))
        wake->start(0);
}

void GuideIndex::setOffset(std::chrono::minutes offset)
{
    // The times made for the old correction would only pile up.
    if (offset != m_offset)
        m_localTimes = {};
    m_offset = offset;
}

std::optional<QList<EpgProgramme>> GuideIndex::listingsFor(const MediaItem &channel)
{
    if (!m_loadedAt || m_progs.isEmpty())
        return std::nullopt;
    // Normally the worker's buckets are in place. Before they arrive, or after the list was
    // replaced, they are built here on the caller's thread.
    if (!m_buckets || !m_buckets->indexes(m_progs))
        m_buckets = GuideBuckets::build(m_progs);
    const QHash<QString, QList<qsizetype>> &byChannel = m_buckets->byChannel;
    auto it = byChannel.cend();
    if (const std::optional<QString> id = GuideChannelMap::guideReference(channel))
        it = byChannel.constFind(*id);
    // A channel without a guide id, or with one the guide does not list, may still have rows from
    // the per-channel fallback.
    if (it == byChannel.cend())
        it = byChannel.constFind(GuideChannelMap::keyReference(channel));
    if (it == byChannel.cend())
        return std::nullopt;
    const qint64 shift = shiftSecs();
    QList<EpgProgramme> out(it->size());
    std::optional<qint64> previousStop;
    // The list is sized in advance and filled through one pointer, which spares a growth and
    // sharing check per programme.
    EpgProgramme *programme = out.data();
    for (const qsizetype i : *it) {
        const GProg &prog = m_progs.at(i);
        programme->title = prog.title;
        programme->description = prog.desc;
        // Mostly the stop of the programme before.
        programme->start = prog.start == previousStop ? programme[-1].end : m_localTimes.at(prog.start + shift);
        programme->end = m_localTimes.at(prog.stop + shift);
        previousStop = prog.stop;
        ++programme;
    }
    return out;
}

void GuideIndex::clear()
{
    replaceProgs({});
    m_sportKinds.clear();
    m_pickScores.clear();
    m_sportIdx.clear();
    // Raised here because adopt() is not called, so users of the old revision still notice that
    // the guide is gone.
    ++m_revision;
    m_map.clear();
    m_buckets.reset();
    m_titles.reset();
    m_picks.clear();
    m_picksKey.clear();
    m_sportHits.reset();
    m_localTimes = {};
    m_loadedAt.reset();
    m_provider.reset();
    // Sent last, when all of the above is emptied, so that listeners do not read a half-cleared
    // index.
    emit changed();
}
