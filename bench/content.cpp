// luro-bench-content
//
// The content library over 200,000 channels, 50,000 films and 10,000 series with names in Latin,
// accented Latin, Cyrillic, Greek and Arabic, in 2,000 categories of which 40 are locked. Prints
// one JSON line:
//   search_p50_ms, search_p99_ms:  200 pages of the parent's search ("remote-content-search"):
//                                  empty queries, one to six letters, a category, over the
//                                  three kinds, each awaited to its reply;
//   available_p50_ms, available_p99_ms: 200 searches over what the device may show
//                                  (searchAvailable), outside Kids mode;
//   kids_available_p50_ms:         the same 200 in Kids mode (2,000 channels and 100 groups of
//                                  films and series allowed).
// The first request of each kind makes the lower-cased names and counts, which are kept for the
// catalogue; its time is in the figures.
#include "support/live_test_source.h"

#include "platform/secure/memory_secure_store.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/content_library.h"
#include "state/sources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The ids and group numbers used in run() rely on these sizes: the highest kid channel is 193,903,
// the highest locked group 1,170 and the highest category asked for 199.
constexpr int kChannels = 200'000;
constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
// fill() picks the entry with int(kind), so the order here has to follow the values of MediaKind.
constexpr int kCategoriesPerKind[] = {600, 200, 1'200}; // movie, series, live: 2,000 in all

const QStringList &syllables()
{
    // Built once and handed out by reference, because nameOf() asks for it 260,000 times.
    static const QStringList all{
        QStringLiteral("news"),  QStringLiteral("sport"), QStringLiteral("kino"),   QStringLiteral("film"),
        QStringLiteral("café"),  QStringLiteral("música"), QStringLiteral("новости"), QStringLiteral("спорт"),
        QStringLiteral("ταινία"), QStringLiteral("αθλητικά"), QStringLiteral("أخبار"), QStringLiteral("رياضة"),
        QStringLiteral("kids"),  QStringLiteral("world"), QStringLiteral("hd"),     QStringLiteral("plus"),
    };
    return all;
}

// Joins two words and the number. The second word changes only every seventh n, so the pairs vary,
// and the number keeps names apart within a kind. With 16 words, n = 100 gives word 4, then word
// 100 / 7 = 14, then the number: "café hd 100".
QString nameOf(int n)
{
    const QStringList &words = syllables();
    return words.at(n % words.size()) + QLatin1Char(' ') + words.at((n / 7) % words.size()) + QLatin1Char(' ') +
           QString::number(n);
}

// Ids start at 0 for each kind, so the same id stands for a channel, a film and a series; only the
// kind tells them apart. Items are dealt round the groups in turn: 10,000 series over 200 groups
// make 50 in each, and 200,000 channels over 1,200 make 166 or 167.
void fill(AppState &state, MediaKind kind, int count, const QString &prefix)
{
    const int categories = kCategoriesPerKind[int(kind)];
    QList<Category> groups;
    for (int c = 0; c < categories; ++c)
        groups << Category{prefix + QString::number(c), QStringLiteral("Group %1").arg(c), kind};
    QList<MediaItem> items;
    items.reserve(count);
    for (int n = 0; n < count; ++n)
        items << MediaItem({.id = QString::number(n), .kind = kind, .name = nameOf(n),
                            .categoryId = prefix + QString::number(n % categories)});
    state.catalogues().applyCatalog(kind, groups, items);
}

// Sends the requests one after another, each awaited before the next starts, and returns the times
// in milliseconds sorted ascending, as at() needs them. The library and the requests are held by
// reference and must outlive the task; make is taken by value, so a lambda written in the call
// lives on in the coroutine.
template<typename Make>
QCoro::Task<std::vector<double>> timeAll(ContentLibrary &library, const std::vector<QJsonObject> &requests, Make make)
{
    std::vector<double> times;
    for (const QJsonObject &request : requests) {
        QElapsedTimer t;
        t.start();
        // The clock already runs here, so work done before the task first suspends is counted too.
        auto asking = make(library, request);
        const LinkReply reply = co_await std::move(asking);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        // A refused request keeps its time in the figures; the reason goes to stderr so that
        // stdout holds only the JSON line.
        if (!reply.ok)
            std::fprintf(stderr, "refused: %s\n", qPrintable(reply.why));
    }
    std::sort(times.begin(), times.end());
    co_return times;
}

// Takes the element at size × share without interpolating, held to the last one; 0 when empty. For
// 200 times, 0.5 reads index 100 and 0.99 index 198, the second slowest.
double at(const std::vector<double> &sorted, double share)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * share))];
}

QCoro::Task<void> run()
{
    // Declared before the state, so the folder is removed only after the state that keeps its
    // preferences there is gone.
    QTemporaryDir folder;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);
    auto profiles = state.openProfileStores();
    co_await std::move(profiles);
    auto pin = state.settings().grownUpsPin().setPin(QStringLiteral("1234"));
    co_await std::move(pin);
    auto source = std::make_shared<LiveTestSource>(QStringLiteral("bench"));
    auto activating = state.sources().activate(source, false);
    co_await std::move(activating);
    state.sources().setVodSource(source);

    QElapsedTimer load;
    load.start();
    fill(state, MediaKind::live, kChannels, QStringLiteral("l"));
    fill(state, MediaKind::movie, kFilms, QStringLiteral("m"));
    fill(state, MediaKind::series, kSeries, QStringLiteral("s"));
    std::fprintf(stderr, "catalogues applied in %.0f ms\n", double(load.nsecsElapsed()) / 1e6);
    TextSet locked;
    // Every thirtieth live group, l0 to l1170, all within the 1,200 that fill() made; together
    // they hold about 6,700 channels.
    for (int c = 0; c < 40; ++c)
        locked.insert(QStringLiteral("l%1").arg(c * 30));
    auto locking = state.settings().browse().setLockedGroups(locked);
    co_await std::move(locking);

    // Read only now, after the profile stores are opened and the source is activated. Either id is
    // left empty if there is none.
    const std::optional<Profile> profile = state.currentProfile();
    const QString profileId = profile ? profile->id() : QString();
    const QString accountId = state.sources().activeAccountId().value_or(QString());
    auto viewer = [&](QJsonObject request) {
        request.insert(QStringLiteral("profile"), profileId);
        request.insert(QStringLiteral("account"), accountId);
        return request;
    };

    // A fixed seed, so each run asks the same queries in the same order.
    QRandomGenerator random(61);
    const QString letters = QStringLiteral("newsportkinofilmcafé новостиταινίαأخبار0123456789");
    const char *kinds[] = {"live", "movie", "series"};
    std::vector<QJsonObject> pages;
    for (int n = 0; n < 200; ++n) {
        QJsonObject request{{QStringLiteral("do"), QStringLiteral("remote-content-search")},
                            {QStringLiteral("kind"), QLatin1String(kinds[n % 3])}};
        const int length = n % 8; // 0: empty; 7: a category
        if (length == 7) {
            // The first letter of the kind is the prefix given to fill(): n = 7 asks for "m7", n =
            // 15 for "l15".
            request.insert(QStringLiteral("category"), QStringLiteral("%1%2").arg(QChar(kinds[n % 3][0])).arg(n % 200));
        } else if (length > 0) {
            // The bound is exclusive, so the slice always has its full length. It may straddle two
            // words or scripts, and such a query may match nothing.
            const qsizetype from = random.bounded(letters.size() - length);
            request.insert(QStringLiteral("query"), letters.mid(from, length));
        }
        // Offsets run from 0 to 160 and can pass the end of a small group: n = 23 asks for s23,
        // which holds 50 series, from offset 120.
        request.insert(QStringLiteral("offset"), (n % 5) * 40);
        pages.push_back(viewer(request));
    }
    std::vector<QJsonObject> available;
    for (int n = 0; n < 200; ++n) {
        const int length = 1 + n % 6;
        const qsizetype from = random.bounded(letters.size() - length);
        QString query = letters.mid(from, length).trimmed();
        // A slice of just the space between the scripts is empty once trimmed; a word takes its
        // place, so no query here is empty.
        if (query.isEmpty())
            query = QStringLiteral("news");
        if (n % 10 == 0)
            query = QStringLiteral("play ") + query;
        available.push_back(viewer({{QStringLiteral("do"), QStringLiteral("remote-library-search")}, {QStringLiteral("query"), query}}));
    }

    ContentLibrary library(state);
    auto searching = timeAll(library, pages, [](ContentLibrary &l, const QJsonObject &r) {
        return l.handle(QStringLiteral("bench-phone"), r);
    });
    const std::vector<double> search = co_await std::move(searching);
    auto finding = timeAll(library, available, [](ContentLibrary &l, const QJsonObject &r) { return l.searchAvailable(r); });
    const std::vector<double> plain = co_await std::move(finding);

    TextSet kidChannels;
    // Steps of 97 share no factor with the 1,200 live groups, so the allowed channels are spread
    // over all of them. The kind stands in the key because ids repeat between kinds.
    for (int n = 0; n < 2'000; ++n)
        kidChannels.insert(QStringLiteral("live:%1").arg(n * 97));
    TextSet kidGroups;
    for (int c = 0; c < 50; ++c) {
        kidGroups.insert(QStringLiteral("movie:m%1").arg(c));
        kidGroups.insert(QStringLiteral("series:s%1").arg(c));
    }
    auto channels = state.settings().kids().setKidChannels(kidChannels);
    co_await std::move(channels);
    auto groups = state.settings().kids().setKidVodGroups(kidGroups);
    co_await std::move(groups);
    // Switched on last, with both allowed lists in place, and after the plain searches, which have
    // to run outside Kids mode. The same requests are then sent again, so the two medians compare
    // like with like.
    auto entering = state.settings().kids().setKidsMode(true);
    co_await std::move(entering);
    auto kidsFinding = timeAll(library, available, [](ContentLibrary &l, const QJsonObject &r) { return l.searchAvailable(r); });
    const std::vector<double> kids = co_await std::move(kidsFinding);

    std::printf("{\"search_p50_ms\":%.2f,\"search_p99_ms\":%.2f,\"available_p50_ms\":%.2f,\"available_p99_ms\":%.2f,"
                "\"kids_available_p50_ms\":%.2f}\n",
                at(search, 0.5), at(search, 0.99), at(plain, 0.5), at(plain, 0.99), at(kids, 0.5));
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    // Set before the application is made, which reads the platform name as it is constructed. A
    // platform chosen by the caller is kept.
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", data.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Holds the task outside the lambda until main ends. The timer starts run() from within the
    // event loop, so its quit() finds a loop to end.
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task] { task.emplace(run()); });
    return QApplication::exec();
}
