// luro-bench-metadata
//
// The metadata service over a store of 60,000 records (50,000 films, 10,000 series) and the
// loopback movie-database fake. Prints one JSON line:
//   records:           records in the store at start,
//   load_ms:           init() until the store is loaded,
//   load_ui_block_ms:  the longest the UI loop was kept from its events meanwhile,
//   peek_cold_ms:      peek() of every item once (records read from the store),
//   peek_warm_ms:      the same again (records held by the items' notifiers),
//   rating_sort_ms:    the films sorted by rating (Catalogues::sortedVod), the first time,
//   write_ui_block_ms: the longest UI block while the store with 500 more records writes back,
//   max_in_flight:     most lookups running at once while 600 items are watched on the fake,
//   max_waiting:       most requests waiting meanwhile,
//   peak_mb:           the peak resident memory of this process: the program's state, the
//                      service with the store, its notifiers and records, and the bench's own
//                      item lists. The store file is written beforehand by a child process
//                      (the same program with --fill-store), whose memory is not counted.
#include "source_load.h"
#include "support/fake_tmdb_server.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/metadata/tmdb_client.h"
#include "services/metadata/tmdb_metadata_service.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <cstdio>
#include <optional>

namespace {

using BenchSource::LoopWatch;
using BenchSource::peakMb;

constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
constexpr int kSaved = 500;
constexpr int kWatched = 600;
constexpr const char *kFillStore = "--fill-store";

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

MediaItem item(MediaKind kind, int i)
{
    const QString prefix = kind == MediaKind::movie ? QStringLiteral("f") : QStringLiteral("s");
    return MediaItem({.id = prefix + QString::number(i), .kind = kind,
                      .name = QStringLiteral("Title number %1 (%2)").arg(i).arg(1950 + i % 75),
                      .rating = double(i % 100) / 10.0});
}

TmdbInfo record(MediaKind kind, int i)
{
    return TmdbInfo{
        .id = 100'000 + i,
        .kind = kind,
        .title = QStringLiteral("Title number %1").arg(i),
        .overview = QStringLiteral("A story about the number %1, told over two hours with a twist at the end.").arg(i),
        .posterPath = QStringLiteral("/p%1.jpg").arg(i),
        .backdropPath = QStringLiteral("/b%1.jpg").arg(i),
        .year = QString::number(1950 + i % 75),
        .rating = double((i * 37) % 100) / 10.0,
        .genres = {QStringLiteral("Drama"), QStringLiteral("Thriller")},
        .releaseDate = QStringLiteral("%1-05-17").arg(1950 + i % 75),
    };
}

QCoro::Task<void> fillStore()
{
    KvStore store(QString::fromLatin1(TmdbMetadataService::kStoreName));
    auto load = store.load();
    co_await std::move(load);
    for (int i = 0; i < kFilms; ++i)
        store.put(item(MediaKind::movie, i).key(), record(MediaKind::movie, i).toJson());
    for (int i = 0; i < kSeries; ++i)
        store.put(item(MediaKind::series, i).key(), record(MediaKind::series, i).toJson());
    auto flush = store.flush();
    co_await std::move(flush);
}

// The store file written by a child process, so that the figures count the service only.
bool fillStoreApart()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kFillStore)});
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

QCoro::Task<void> run()
{
    if (!fillStoreApart()) {
        std::fprintf(stderr, "the store could not be written\n");
        QCoreApplication::exit(1);
        co_return;
    }

    FakeTmdbServer server;
    const ManualClock clock(QDateTime::currentDateTime());
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.clock = &clock;
    auto owned = std::make_unique<TmdbMetadataService>(clock);
    TmdbMetadataService &service = *owned;
    parts.metadata = std::move(owned);
    AppState state(std::move(parts));
    auto settings = state.settings().init();
    co_await std::move(settings);

    TmdbClientOptions options;
    options.apiBase = server.apiBase();
    options.imageBase = server.imageBase();
    const auto client = std::make_shared<TmdbClient>(QStringLiteral("0123456789abcdef0123456789abcdef"), options);

    QElapsedTimer t;
    std::optional<LoopWatch> watch;
    watch.emplace();
    t.start();
    auto init = service.init(client);
    co_await std::move(init);
    const double loadMs = ms(t);
    const double loadBlockMs = watch->longestMs();
    const qsizetype records = service.store().keys().size();

    QList<MediaItem> films;
    films.reserve(kFilms);
    for (int i = 0; i < kFilms; ++i)
        films << item(MediaKind::movie, i);
    QList<MediaItem> all = films;
    for (int i = 0; i < kSeries; ++i)
        all << item(MediaKind::series, i);
    int known = 0;
    t.start();
    for (const MediaItem &each : std::as_const(all))
        known += service.peek(each) ? 1 : 0;
    const double peekColdMs = ms(t);
    t.start();
    for (const MediaItem &each : std::as_const(all))
        known += service.peek(each) ? 1 : 0;
    const double peekWarmMs = ms(t);
    if (known != 2 * (kFilms + kSeries))
        std::fprintf(stderr, "peek found %d of %d\n", known, 2 * (kFilms + kSeries));

    auto sortBy = state.settings().browse().setVodSort(VodSort::rating);
    co_await std::move(sortBy);
    state.catalogues().applyCatalog(MediaKind::movie, {}, films);
    t.start();
    const QList<MediaItem> sorted = state.catalogues().sortedVod(MediaKind::movie);
    const double sortMs = ms(t);
    if (sorted.size() != kFilms)
        std::fprintf(stderr, "sorted %lld films\n", static_cast<long long>(sorted.size()));

    for (int i = 0; i < kSaved; ++i)
        service.save(item(MediaKind::movie, kFilms + i), record(MediaKind::movie, kFilms + i));
    watch.emplace();
    auto write = service.store().flush();
    co_await std::move(write);
    const double writeBlockMs = watch->longestMs();

    int maxActive = 0;
    qsizetype maxWaiting = 0;
    const auto sample = [&] {
        maxActive = std::max(maxActive, service.active());
        maxWaiting = std::max(maxWaiting, service.waiting());
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);
    sampler.start(1);
    for (int i = 0; i < kWatched; ++i) {
        service.watch(MediaItem({.id = QStringLiteral("w%1").arg(i), .kind = MediaKind::movie,
                                 .name = i % 2 ? QStringLiteral("Solaris") : QStringLiteral("Unknown %1").arg(i)}));
        sample();
    }
    while (service.active() > 0 || service.waiting() > 0) {
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(5);
        co_await pause;
    }
    sampler.stop();

    std::printf("{\"records\":%lld,\"load_ms\":%.1f,\"load_ui_block_ms\":%.1f,\"peek_cold_ms\":%.1f,"
                "\"peek_warm_ms\":%.1f,\"rating_sort_ms\":%.1f,\"write_ui_block_ms\":%.1f,\"max_in_flight\":%d,"
                "\"max_waiting\":%lld,\"peak_mb\":%.1f}\n",
                static_cast<long long>(records), loadMs, loadBlockMs, peekColdMs, peekWarmMs, sortMs, writeBlockMs,
                maxActive, static_cast<long long>(maxWaiting), peakMb());
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    // The child of fillStoreApart(): the data folder is the parent's.
    if (argc > 1 && qstrcmp(argv[1], kFillStore) == 0) {
        QCoreApplication app(argc, argv);
        std::optional<QCoro::Task<void>> task;
        QTimer::singleShot(0, &app, [&task] {
            task.emplace([]() -> QCoro::Task<void> {
                auto fill = fillStore();
                co_await std::move(fill);
                QCoreApplication::quit();
            }());
        });
        return QCoreApplication::exec();
    }
    // The store folder lies in the data folder; keep the bench's files out of the user's.
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", data.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task] { task.emplace(run()); });
    return QApplication::exec();
}
