// Times the lists the screens read from a large catalogue in memory: 200,000 films sorted A to Z
// and by rating (also once 1,000 of them have metadata ratings), the live groups and the Kids
// channels of 150,000 channels read during a screen rebuild, and the first backup lookup once the
// catalogue is applied. Prints
// {"sort_az_ms","sort_rating_ms","groups_ms","kids_list_ms","failover_ms","sort_rated_ms"}; the
// build of the title keys and the duplicate map on their workers goes to stderr, and so do
// digests of the id order of every film sort (of the large catalogue, and of a small one full of
// ties, equal ids and metadata ratings, whole, by category and in Kids mode) so that a change can
// show its orders unchanged.

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/playables.h"

#include "services/metadata/metadata_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int kFilms = 200'000;
constexpr int kChannels = 150'000;
constexpr int kGroups = 1'500;
constexpr int kKidsChannels = 2'000;

const char *const kPrefixes[] = {"EN - ", "UK: ", "", "4K | ", "[MULTI] "};
const char *const kWords[] = {"Night", "Harbour", "Zero", "Abyss", "The", "Last", "Train", "Summer", "Quiet", "River"};

QList<MediaItem> makeFilms()
{
    QList<MediaItem> films;
    films.reserve(kFilms);
    for (int n = 0; n < kFilms; ++n) {
        const QString name = QString::fromLatin1(kPrefixes[n % 5]) + QString::fromLatin1(kWords[(n * 7) % 10]) + QLatin1Char(' ')
                             + QString::fromLatin1(kWords[(n / 10) % 10]) + QStringLiteral(" %1 (%2)").arg(n).arg(1950 + n % 75);
        films.append(MediaItem({.id = QString::number(n),
                                .kind = MediaKind::movie,
                                .name = name,
                                .categoryId = QString::number(n % 300),
                                .added = 1'600'000'000 + (n * 7919) % 100'000'000,
                                .rating = double((n * 31) % 100) / 10.0}));
    }
    return films;
}

QList<Category> makeGroups()
{
    QList<Category> groups;
    for (int g = 0; g < kGroups; ++g)
        groups.append(Category{QString::number(g), QStringLiteral("%1 | Group %2").arg(g % 3 ? "UK" : "DE").arg(g), MediaKind::live});
    return groups;
}

QList<MediaItem> makeChannels()
{
    const char *const marks[] = {" HD", " FHD", " 4K", "", " SD"};
    QList<MediaItem> channels;
    channels.reserve(kChannels);
    for (int n = 0; n < kChannels; ++n) {
        // Every base name has five copies of different quality.
        channels.append(MediaItem({.id = QString::number(n),
                                   .kind = MediaKind::live,
                                   .name = QStringLiteral("UK: Channel %1").arg(n / 5) + QString::fromLatin1(marks[n % 5]),
                                   .categoryId = QString::number(n % kGroups),
                                   .epgChannelId = QStringLiteral("channel%1.uk").arg(n / 5)}));
    }
    return channels;
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The median of several runs of the work.
double medianMs(const std::function<void()> &work, int runs = 9)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i)
        times << msOf(work);
    std::sort(times.begin(), times.end());
    return times[runs / 2];
}

QCoro::Task<void> waitUntil(std::function<bool()> ready)
{
    while (!ready()) {
        auto pause = Timers::system().sleep(std::chrono::milliseconds(5));
        co_await std::move(pause);
    }
}

// Films made to tie: few distinct clean titles, years and ratings, some ids twice with other
// names and ratings, some years as blank or unreadable text.
QList<MediaItem> makeTiedFilms()
{
    constexpr int kTied = 20'000;
    QList<MediaItem> films;
    films.reserve(kTied);
    for (int n = 0; n < kTied; ++n) {
        const int id = n % 97 == 0 ? n / 2 : n;
        const QString name = QString::fromLatin1(kPrefixes[n % 5]) + QString::fromLatin1(kWords[(n * 3) % 10])
                             + (n % 4 ? QStringLiteral(" (%1)").arg(1990 + n % 7) : QString());
        std::optional<QString> year;
        if (n % 6 == 0)
            year = QString::number(2000 + n % 3);
        else if (n % 6 == 1)
            year = QStringLiteral("  ");
        else if (n % 6 == 2)
            year = QStringLiteral("soon");
        films.append(MediaItem({.id = QString::number(id),
                                .kind = MediaKind::movie,
                                .name = name,
                                .categoryId = QString::number(n % 9),
                                .added = 1'600'000'000 + (n % 13) * 1000,
                                .rating = n % 5 ? std::optional<double>(double(n % 4)) : std::nullopt,
                                .year = year}));
    }
    return films;
}

constexpr VodSort kSorts[] = {VodSort::newest, VodSort::added, VodSort::az, VodSort::rating};

// A digest of the ids in the order given.
QByteArray orderDigest(const QList<MediaItem> &items)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const MediaItem &item : items) {
        hash.addData(item.id().toUtf8());
        hash.addData(QByteArrayView("\n"));
    }
    return hash.result().toHex().left(16);
}

// Prints the digest of every film sort of the whole list and of two categories.
QCoro::Task<void> printOrders(AppState &state, const char *label)
{
    for (const VodSort sort : kSorts) {
        co_await state.settings().browse().setVodSort(sort);
        const QList<MediaItem> all = state.catalogues().sortedVod(MediaKind::movie);
        const QList<MediaItem> some = state.catalogues().sortedVod(MediaKind::movie, QStringLiteral("7"));
        const QList<MediaItem> other = state.catalogues().sortedVod(MediaKind::movie, QStringLiteral("2"));
        std::fprintf(stderr, "order %s %s: %s (%lld) category 7: %s (%lld) category 2: %s (%lld)\n", label,
                     qPrintable(vodSortName(sort)), orderDigest(all).constData(), qint64(all.size()),
                     orderDigest(some).constData(), qint64(some.size()), orderDigest(other).constData(),
                     qint64(other.size()));
    }
}

// The digests of the film orders, then the same of the tied films (before their keys are ready,
// once they are, with metadata ratings and in Kids mode). Runs after the timings.
QCoro::Task<void> printAllOrders(AppState &state)
{
    co_await state.settings().kids().setKidsMode(false);
    co_await printOrders(state, "films");
    co_await state.settings().browse().setVodSort(VodSort::newest);
    const QList<MediaItem> tied = makeTiedFilms();
    state.catalogues().applyCatalog(MediaKind::movie, {}, tied);
    std::fprintf(stderr, "order tied newest at once: %s\n",
                 orderDigest(state.catalogues().sortedVod(MediaKind::movie)).constData());
    co_await waitUntil([&] { return state.catalogues().sortKeysReady(MediaKind::movie); });
    co_await printOrders(state, "tied");
    state.catalogues().applyCatalog(MediaKind::movie, {}, tied);
    for (int n = 0; n < tied.size(); n += 11)
        state.metadata().save(tied[n], TmdbInfo{.id = n, .title = tied[n].name(), .rating = double(n % 3) + 0.5});
    co_await waitUntil([&] { return state.catalogues().sortKeysReady(MediaKind::movie); });
    co_await printOrders(state, "tied rated");
    TextSet kidsGroups;
    for (const char *group : {"movie:2", "movie:4", "movie:7"})
        kidsGroups.insert(QString::fromLatin1(group));
    co_await state.settings().kids().setKidVodGroups(std::move(kidsGroups));
    co_await state.settings().kids().setKidsMode(true);
    co_await printOrders(state, "tied kids");
}

QCoro::Task<void> run(QString home)
{
    int exitCode = 1;
    try {
        AppStateParts parts;
        parts.secure = std::make_shared<MemorySecureStore>();
        parts.preferencesPath = home + QStringLiteral("/preferences.json");
        AppState state(std::move(parts));
        co_await state.settings().init();

        QElapsedTimer timer;
        timer.start();
        const QList<MediaItem> films = makeFilms();
        state.catalogues().applyCatalog(MediaKind::movie, {}, films);
        co_await waitUntil([&] { return state.catalogues().sortKeysReady(MediaKind::movie); });
        std::fprintf(stderr, "film keys on a worker: %.1f ms\n", timer.nsecsElapsed() / 1e6);

        co_await state.settings().browse().setVodSort(VodSort::az);
        QList<MediaItem> byTitle;
        const double az = msOf([&] { byTitle = state.catalogues().sortedVod(MediaKind::movie); });
        co_await state.settings().browse().setVodSort(VodSort::rating);
        QList<MediaItem> byRating;
        const double rating = msOf([&] { byRating = state.catalogues().sortedVod(MediaKind::movie); });
        // The same catalogue again, with metadata ratings for some of its films.
        state.catalogues().applyCatalog(MediaKind::movie, {}, films);
        for (qsizetype n = 0; n < films.size(); n += 200)
            state.metadata().save(films[n], TmdbInfo{.id = n, .title = films[n].name(), .rating = double(n % 97) / 10.0});
        co_await waitUntil([&] { return state.catalogues().sortKeysReady(MediaKind::movie); });
        QList<MediaItem> byRated;
        const double rated = msOf([&] { byRated = state.catalogues().sortedVod(MediaKind::movie); });
        std::fprintf(stderr, "order timed az: %s rating: %s rated: %s\n", orderDigest(byTitle).constData(),
                     orderDigest(byRating).constData(), orderDigest(byRated).constData());

        co_await state.settings().looks().setRegion(QStringLiteral("GB"));
        TextSet kids;
        for (int n = 0; n < kKidsChannels; ++n)
            kids.insert(QStringLiteral("live:") + QString::number(n * 70));
        co_await state.settings().kids().setKidChannels(kids);
        timer.restart();
        state.catalogues().applyCatalog(MediaKind::live, makeGroups(), makeChannels());
        const MediaItem dropped = state.catalogues().itemsOf(MediaKind::live).at(1000);
        co_await waitUntil([&] { return state.playables().duplicatesReady(); });
        std::fprintf(stderr, "duplicate map on a worker: %.1f ms\n", timer.nsecsElapsed() / 1e6);
        QList<MediaItem> backups;
        const double failover = msOf([&] { backups = state.playables().backupsFor(dropped); });

        std::fprintf(stderr, "first group list: %.1f ms\n", msOf([&] { state.liveLists().liveGroups(); }));
        const double groups = medianMs([&] { state.liveLists().liveGroups(); });
        co_await state.settings().kids().setKidsMode(true);
        std::fprintf(stderr, "first Kids list: %.1f ms\n", msOf([&] { state.liveLists().liveChannels(); }));
        qsizetype kidsCount = 0;
        const double kidsList = medianMs([&] { kidsCount = state.liveLists().liveChannels().size(); });

        co_await printAllOrders(state);

        if (backups.size() == 4 && kidsCount == kKidsChannels) {
            std::printf("{\"sort_az_ms\":%.1f,\"sort_rating_ms\":%.1f,\"groups_ms\":%.2f,\"kids_list_ms\":%.2f,\"failover_ms\":%.2f,"
                        "\"sort_rated_ms\":%.1f}\n",
                        az, rating, groups, kidsList, failover, rated);
            exitCode = 0;
        } else {
            std::fprintf(stderr, "unexpected lists: %lld backups, %lld Kids channels\n", qint64(backups.size()),
                         qint64(kidsCount));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task, &home] { task.emplace(run(home.path())); });
    return QCoreApplication::exec();
}
