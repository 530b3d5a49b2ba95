// Writes and reads one catalogue cache of 200,000 live channels through CatalogCache, as the
// program does after a fetch and at the next start, in a temporary data folder, and prints
// {"items","write_s","read_s","bytes"}.

#include "services/storage/catalog_cache.h"
#include "services/storage/kv_backend_io.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <exception>
#include <optional>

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

QCoro::Task<void> run()
{
    int exitCode = 1;
    try {
        // The program keeps its catalogue while the cache is written: hand over copies.
        const QList<Category> categories = makeCategories();
        const QList<MediaItem> items = makeItems();

        QElapsedTimer timer;
        timer.start();
        co_await CatalogCache::write(kCacheId, MediaKind::live, categories, items);
        const double writeSeconds = timer.nsecsElapsed() / 1e9;
        const qint64 bytes = QFileInfo(storeFilePath(CatalogCache::cacheName(kCacheId, MediaKind::live))).size();

        timer.restart();
        const std::optional<CachedCatalog> read = co_await CatalogCache::read(kCacheId, MediaKind::live);
        const double readSeconds = timer.nsecsElapsed() / 1e9;

        if (read && read->items.size() == kItems && read->categories.size() == kCategories) {
            std::printf("{\"items\":%d,\"write_s\":%.3f,\"read_s\":%.3f,\"bytes\":%lld}\n", kItems, writeSeconds,
                        readSeconds, static_cast<long long>(bytes));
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
