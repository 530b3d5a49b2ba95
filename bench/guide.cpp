// Loads an XMLTV guide through the full-guide index as the player does and prints one JSON line:
//
//   luro-bench-guide [--now EPOCH] [--digest] FILE
//
// FILE (.xml, or gzip data known by its magic number) is served as-is on a loopback server; the
// catalogue is one live channel per <channel> element of the document (its id as the guide id,
// its first display name as the name). The index, on a clock standing at --now (default
// 1700222400, the middle of bench/make_guide.py's default guide), then:
//   1. downloads, parses and classifies the guide (download_s, until the load has ended),
//   2. loads it again on a new index from the cache file just written (cache_read_s, cache_mb),
//   3. answers now-and-next for every channel as a channel list does at first sight: its
//      listings, the programme on now and the one after it (now_next_all_ms),
//   4. gives the listings of 200 channels picked at random (listings_p99_ms, one call each).
// peak_mb is the process's peak resident memory. The longest stall of the event loop during the
// two loads goes to stderr (it should stay under 16 ms).
//
// --digest adds to stderr, computed after the figures, the SHA-256 (as luro-bench-xmltv's) of
// what the cache read gave back, every record with its kind and score, and the same of the
// download's records that the cache read keeps: equal when the cache gave back what was parsed;
// then one of every channel's listings (channel, title, description, start and end with their
// offsets from UTC).

#include "guide_digest.h"
#include "guide_load.h"

#include "models/media.h"
#include "platform/clock.h"
#include "services/guide/guide_index.h"
#include "services/guide/guide_index_cache.h"
#include "services/storage/kv_backend_io.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

using namespace GuideBench;

// The instant and its offset from UTC.
QString localTime(const QDateTime &t)
{
    return QString::number(t.toMSecsSinceEpoch()) + u'/' + QString::number(t.offsetFromUtc());
}

} // namespace

int main(int argc, char **argv)
{
    // Every store file goes to a folder of this run.
    QTemporaryDir data;
    if (!data.isValid())
        fail("cannot make a temporary folder");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    QCoreApplication app(argc, argv);

    const Arguments arguments = argumentsOf(app.arguments().mid(1), 1'700'222'400);
    const qint64 now = arguments.now;
    const QString &file = arguments.file;
    const bool digest = arguments.digest;

    const QList<MediaItem> channels = channelsOf(file);
    if (channels.isEmpty())
        fail("the guide names no channels");
    FileServer server(file);
    auto source = std::make_shared<GuideOnlySource>(QStringLiteral("http://127.0.0.1:%1/guide.xml").arg(server.port()));
    ManualClock clock(QDateTime::fromSecsSinceEpoch(now));
    StallMeter stalls;

    // 1. The download.
    GuideIndex downloaded({}, clock);
    QElapsedTimer timer;
    stalls.start();
    timer.start();
    runUntilDone(downloaded.ensure(source, channels));
    const double downloadSeconds = timer.nsecsElapsed() / 1e9;
    stalls.stop();
    if (downloaded.progs().isEmpty())
        fail(qPrintable(QStringLiteral("no programmes in the window: ") + downloaded.error().value_or(QString())));
    const QString cachePath = storeFilePath(GuideCache::cacheName(source->cacheId()));
    while (!QFileInfo::exists(cachePath))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    // 2. The cache, on a new index as at the next start.
    GuideIndex cached({}, clock);
    stalls.start();
    timer.restart();
    runUntilDone(cached.ensure(source, channels));
    const double cacheSeconds = timer.nsecsElapsed() / 1e9;
    stalls.stop();
    // Reading the cache drops the rows that end exactly at the window start, which the download
    // keeps; every other row comes back.
    const qint64 windowStart = now - 6 * 3600;
    const auto stillOn = std::count_if(downloaded.progs().cbegin(), downloaded.progs().cend(),
                                       [windowStart](const GProg &prog) { return prog.stop > windowStart; });
    if (cached.progs().size() != stillOn)
        fail(qPrintable(QStringLiteral("the cache gave another guide: %1 programmes against %2")
                            .arg(cached.progs().size())
                            .arg(stillOn)));

    // 3. Now and next for every channel.
    const QDateTime at = clock.now();
    int found = 0;
    timer.restart();
    for (const MediaItem &channel : channels) {
        const std::optional<QList<EpgProgramme>> listed = cached.listingsFor(channel);
        if (!listed)
            continue;
        const auto on = std::find_if(listed->cbegin(), listed->cend(), [&at](const EpgProgramme &p) { return p.isOnAt(at); });
        if (on == listed->cend())
            continue;
        const auto next = std::find_if(on + 1, listed->cend(), [&on](const EpgProgramme &p) { return p.start >= on->end; });
        found += next != listed->cend() ? 2 : 1;
    }
    const double nowNextMs = timer.nsecsElapsed() / 1e6;

    // 4. The listings of 200 random channels.
    QRandomGenerator random(20231114);
    QList<double> times;
    qsizetype listedProgrammes = 0;
    for (int i = 0; i < 200; ++i) {
        const MediaItem &channel = channels.at(random.bounded(int(channels.size())));
        timer.restart();
        const std::optional<QList<EpgProgramme>> listed = cached.listingsFor(channel);
        times.append(timer.nsecsElapsed() / 1e6);
        listedProgrammes += listed ? listed->size() : 0;
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "channels %lld, now-and-next answers %d, listed %lld, longest event-loop stall %.1f ms\n",
                 qint64(channels.size()), found, qint64(listedProgrammes), stalls.worstMs());
    QJsonObject out{
        {QStringLiteral("programmes"), qint64(downloaded.progs().size())},
        {QStringLiteral("download_s"), downloadSeconds},
        {QStringLiteral("cache_read_s"), cacheSeconds},
        {QStringLiteral("cache_mb"), QFileInfo(cachePath).size() / 1048576.0},
        {QStringLiteral("now_next_all_ms"), nowNextMs},
        {QStringLiteral("listings_p99_ms"), percentile(times, 0.99)},
        {QStringLiteral("peak_mb"), usage.ru_maxrss / 1024.0},
    };
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    if (digest) {
        GProgList kept;
        GuideClassification keptClasses;
        for (qsizetype i = 0; i < downloaded.progs().size(); ++i) {
            if (downloaded.progs().at(i).stop <= windowStart)
                continue;
            kept.append(downloaded.progs().at(i));
            keptClasses.sportKinds.append(downloaded.sportKinds().at(i));
            keptClasses.pickScores.append(downloaded.pickScores().at(i));
        }
        QCryptographicHash listings(QCryptographicHash::Sha256);
        for (const MediaItem &channel : channels) {
            for (const EpgProgramme &p : cached.listingsFor(channel).value_or(QList<EpgProgramme>())) {
                const QString row = channel.id() + u'\x1f' + p.title + u'\x1f' + (p.description ? u'+' + *p.description : u"-"_qs)
                    + u'\x1f' + localTime(p.start) + u'\x1f' + localTime(p.end) + u'\n';
                listings.addData(row.toUtf8());
            }
        }
        std::fprintf(stderr, "digest cache %s download %s listings %s\n",
                     guideDigest(cached.progs(), {cached.sportKinds(), cached.pickScores()}).constData(),
                     guideDigest(kept, keptClasses).constData(), listings.result().toHex().constData());
    }
    return 0;
}
