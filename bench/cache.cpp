// Writes and reads one catalogue cache of 200,000 live channels through CatalogCache, as the
// program does after a fetch and at the next start, in a temporary data folder, and prints
// {"items","write_s","read_s","bytes","peak_mb"}. peak_mb is the larger peak resident memory
// (VmHWM) of the two phases: the write with the catalogue held, and the read with none held, as
// at a start (the catalogue freed and handed back to the system, the peak counted afresh).

#include "services/storage/catalog_cache.h"
#include "services/storage/kv_backend_io.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int kItems = 200'000;
constexpr int kCategories = 400;
const QString kCacheId = QStringLiteral("xtream|http://bench.invalid:8080|viewer");

QList<Category> makeCategories()
{
    QList<Category> categories;
    categories.reserve(kCategories);
    for (int c = 0; c < kCategories; ++c)
        categories.append(Category{QString::number(c), QStringLiteral("UK | Group %1").arg(c), MediaKind::live});
    return categories;
}

QList<MediaItem> makeItems()
{
    QList<MediaItem> items;
    items.reserve(kItems);
    for (int n = 0; n < kItems; ++n) {
        const QString id = QString::number(100000 + n);
        items.append(MediaItem({
            .id = id,
            .kind = MediaKind::live,
            .name = QStringLiteral("UK: Channel %1 HD").arg(n),
            .categoryId = QString::number(n % kCategories),
            .icon = QStringLiteral("http://bench.invalid:8080/images/%1.png").arg(id),
            .added = 1'700'000'000 + n,
            .url = QStringLiteral("http://bench.invalid:8080/live/viewer/secret/%1.ts").arg(id),
            .epgChannelId = QStringLiteral("channel%1.uk").arg(n),
            .hasCatchup = n % 3 == 0,
            .catchupDays = n % 3 == 0 ? 7 : 0,
        }));
    }
    return items;
}

// The processor time of the whole process so far (all its threads), in seconds.
double processCpuSeconds()
{
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) != 0)
        return 0;
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// The peak resident memory of the process since the start or the last resetPeak, in MB; 0 where
// the system does not tell.
double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Frees what the allocator keeps of released memory and starts the peak again from the current
// resident memory.
void resetPeak()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

QCoro::Task<void> run()
{
    int exitCode = 1;
    try {
        // The program keeps its catalogue while the cache is written: hand over copies.
        QList<Category> categories = makeCategories();
        QList<MediaItem> items = makeItems();

        QElapsedTimer timer;
        timer.start();
        co_await CatalogCache::write(kCacheId, MediaKind::live, categories, items);
        const double writeSeconds = timer.nsecsElapsed() / 1e9;
        const qint64 bytes = QFileInfo(storeFilePath(CatalogCache::cacheName(kCacheId, MediaKind::live))).size();
        const double writePeak = peakMegabytes();
        // At a start the cache is read before any catalogue is held.
        categories = {};
        items = {};
        resetPeak();

        timer.restart();
        const double cpuBefore = processCpuSeconds();
        const std::optional<CachedCatalog> read = co_await CatalogCache::read(kCacheId, MediaKind::live);
        const double readSeconds = timer.nsecsElapsed() / 1e9;
        // On a busy machine the wall time also counts waiting for a core.
        std::fprintf(stderr, "read: processor time %.3f s\n", processCpuSeconds() - cpuBefore);
        const double peak = std::max(writePeak, peakMegabytes());

        if (read && read->items.size() == kItems && read->categories.size() == kCategories) {
            std::printf("{\"items\":%d,\"write_s\":%.3f,\"read_s\":%.3f,\"bytes\":%lld,\"peak_mb\":%.1f}\n", kItems,
                        writeSeconds, readSeconds, static_cast<long long>(bytes), peak);
            exitCode = 0;
        } else {
            std::fprintf(stderr, "the cache did not read back whole\n");
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    // The store folder lies in the data folder; keep the bench's files out of the user's.
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task] { task.emplace(run()); });
    return QCoreApplication::exec();
}
