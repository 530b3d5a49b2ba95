// luro-bench-search: a catalogue of 150,000 channels, 40,000 films and 10,000 series with names
// in several scripts is applied to the state object, its three search indexes are built, and
// 200 typed queries of one to six characters are searched over all three kinds. Prints one JSON
// line {"items", "apply_ms", "index_ms", "query_p50_ms", "query_p99_ms"}. With --digest, a SHA-256
// of every query's result keys, in order, goes to stderr.
//
// Uses a temporary home folder; the state's delayed work (index after 12 s, guide after 8 s) is
// held back so that only what is measured runs.

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state/title_search.h"
#include "services/sources/title_cleaner.h"

#include <QCoreApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <coroutine>
#include <cstdio>
#include <vector>

namespace {

// Timers that never end on their own: the state's delayed work stays parked until the end.
class HeldTimers final : public Timers
{
public:
    ~HeldTimers() override
    {
        // Emptied before resuming, since a coroutine that sleeps again pushes onto m_waiting while
        // this loop runs. Such a second wait stays parked and is not resumed again, so work that
        // repeats itself cannot keep the destructor going.
        for (const std::coroutine_handle<> handle : std::exchange(m_waiting, {}))
            handle.resume();
    }
    QCoro::Task<void> sleep(std::chrono::milliseconds) override
    {
        // Never ready, so the coroutine always suspends and leaves its handle in the list.
        struct Park
        {
            HeldTimers &timers;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { timers.m_waiting.push_back(handle); }
            void await_resume() const noexcept {}
        };
        co_await Park{*this};
    }

private:
    std::vector<std::coroutine_handle<>> m_waiting;
};

// Lets the plain code of main wait for a coroutine by turning the event loop until it ends. The
// task has to end normally: `done` is set only after the await, so one that throws would leave the
// loop turning.
template<typename T>
T runToEnd(QCoro::Task<T> task)
{
    bool done = false;
    // An optional, so that T needs no default constructor; it is filled before `done` is set.
    std::optional<T> value;
    // The lambda captures nothing. A coroutine's parameters are kept in its frame, but captures
    // stay in the lambda object. The two references point at locals of this function, which
    // returns only after the wrapper has finished with them.
    auto wrap = [](QCoro::Task<T> inner, bool &finished, std::optional<T> &out) -> QCoro::Task<void> {
        out.emplace(co_await std::move(inner));
        finished = true;
    };
    // A task that is already complete runs the wrapper to its end within this call, and the loop
    // below is then skipped.
    auto runner = wrap(std::move(task), done, value);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return std::move(*value);
}

// The same for tasks without a value. It needs its own overload because std::optional<void> does
// not exist; for a Task<void> the compiler prefers this one to the template.
void runToEnd(QCoro::Task<void> task)
{
    bool done = false;
    auto wrap = [](QCoro::Task<void> inner, bool &finished) -> QCoro::Task<void> {
        co_await std::move(inner);
        finished = true;
    };
    auto runner = wrap(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Names as sources write them, in Latin, accented Latin, Cyrillic, Greek and Arabic.
const QStringList kPrefixes{QStringLiteral("UK: "), QStringLiteral("FR | "), QStringLiteral("[DE] "),
                            QStringLiteral("AR: "), QStringLiteral("RU - "), QStringLiteral("")};
// typedQueries cuts its queries from these same words, so every query is the start of a word that
// names can contain.
const QStringList kWords{
    QStringLiteral("News"),     QStringLiteral("Sport"),   QStringLiteral("Cinéma"),  QStringLiteral("Télé"),
    QStringLiteral("Québec"),   QStringLiteral("Łódź"),    QStringLiteral("Straße"),  QStringLiteral("Первый"),
    QStringLiteral("канал"),    QStringLiteral("Россия"),  QStringLiteral("Κανάλι"),  QStringLiteral("Ελλάδα"),
    QStringLiteral("الجزيرة"), QStringLiteral("قناة"),   QStringLiteral("Music"),   QStringLiteral("Kids"),
    QStringLiteral("Documentary"), QStringLiteral("Family"), QStringLiteral("Action"), QStringLiteral("Comedy"),
    QStringLiteral("Drama"),    QStringLiteral("Nature"),  QStringLiteral("History"), QStringLiteral("Science")};
const QStringList kTails{QStringLiteral(" HD"), QStringLiteral(" FHD"), QStringLiteral(" 4K"), QStringLiteral(""),
                         QStringLiteral(" (2019)"), QStringLiteral(" S01")};

// Draws a prefix, one to three words and a tail, with the last three digits of n before the tail:
// n = 1234 can give "UK: News Kids 234 HD". The number of draws varies, so all later names depend
// on the calls before.
QString nameFor(QRandomGenerator &random, int n)
{
    QString name = kPrefixes.at(random.bounded(int(kPrefixes.size())));
    const int words = 1 + random.bounded(3);
    for (int w = 0; w < words; ++w) {
        if (w)
            name += u' ';
        name += kWords.at(random.bounded(int(kWords.size())));
    }
    name += u' ' + QString::number(n % 1000) + kTails.at(random.bounded(int(kTails.size())));
    return name;
}

// Ids count from 1 and groups from 0. With 400 groups, items 0, 400 and 800 all land in group "0".
// `groups` must be above zero and match the number given to makeCategories for the same kind, or
// items would name groups that do not exist.
QList<MediaItem> makeItems(QRandomGenerator &random, MediaKind kind, int count, int groups)
{
    QList<MediaItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items << MediaItem({.id = QString::number(i + 1),
                            .kind = kind,
                            .name = nameFor(random, i),
                            .categoryId = QString::number(i % groups),
                            .icon = QStringLiteral("http://logos.example.com/%1.png").arg(i)});
    return items;
}

QList<Category> makeCategories(MediaKind kind, int groups)
{
    QList<Category> categories;
    for (int g = 0; g < groups; ++g)
        categories << Category{QString::number(g), QStringLiteral("Group %1").arg(g), kind};
    return categories;
}

// What a user types: the first one to six characters of a word of some name.
QStringList typedQueries(QRandomGenerator &random, int count)
{
    QStringList queries;
    while (queries.size() < count) {
        const QString word = kWords.at(random.bounded(int(kWords.size())));
        // The count is tested here as well, so a word is broken off in the middle when the list is
        // full and exactly `count` queries come back.
        for (int length = 1; length <= std::min<int>(6, int(word.size())) && queries.size() < count; ++length)
            queries << word.left(length).toLower();
    }
    return queries;
}

// CPU time of the whole process (every thread) so far.
double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Takes the nearest value in sorted order, without interpolation. For 200 values and p = 0.99,
// 0.99 * 199 + 0.5 is 197.51, so index 197 is used, the third largest. The list must hold at least
// one value. It is taken by value, so sorting leaves the caller's order alone.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    // Set before the application object and the state exist, so that every folder looked up later
    // lies in the temporary one.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    QCoreApplication app(argc, argv);

    // Timers and clock are passed to the state as plain pointers, so they are declared outside the
    // block that holds it and outlive it.
    HeldTimers timers;
    ManualClock clock;
    // One generator with a fixed seed feeds the three lists and then the queries. Changing a count
    // or the order of these four lines changes everything drawn after it, and with it the digest.
    QRandomGenerator random(20261216);
    const QList<MediaItem> live = makeItems(random, MediaKind::live, 150'000, 400);
    const QList<MediaItem> films = makeItems(random, MediaKind::movie, 40'000, 60);
    const QList<MediaItem> series = makeItems(random, MediaKind::series, 10'000, 30);
    const QStringList queries = typedQueries(random, 200);

    // An optional look at two text steps, cleaning a title and folding it, each over the same
    // first 20,000 channel names.
    if (qEnvironmentVariableIsSet("LURO_BENCH_SPLIT")) {
        QElapsedTimer t;
        t.start();
        qsizetype n = 0;
        for (int i = 0; i < 20000; ++i)
            n += cleanTitle(live.at(i).name()).title.size();
        // Dividing by 20000e3 takes the mean over the names and turns nanoseconds into
        // microseconds at once: 200,000,000 ns in all is 10 µs per name.
        const double clean = double(t.nsecsElapsed()) / 20000e3;
        t.restart();
        for (int i = 0; i < 20000; ++i)
            n += TitleForms::fold(live.at(i).name()).size();
        const double fold = double(t.nsecsElapsed()) / 20000e3;
        // The summed lengths are printed so that the results are used; otherwise the compiler
        // could drop the calls being timed.
        std::fprintf(stderr, "per name: clean %.2f us, fold %.2f us (%lld)\n", clean, fold, qlonglong(n));
    }

    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = home.path() + QStringLiteral("/preferences.json");
    parts.clock = &clock;
    parts.timers = &timers;
    {
        AppState state(std::move(parts));
        runToEnd(state.settings().init());

        QElapsedTimer elapsed;
        elapsed.start();
        // The items were made beforehand, so the time covers applying them and making the few
        // hundred categories passed along. One timer runs over all three kinds.
        state.catalogues().applyCatalog(MediaKind::live, makeCategories(MediaKind::live, 400), live);
        state.catalogues().applyCatalog(MediaKind::movie, makeCategories(MediaKind::movie, 60), films);
        state.catalogues().applyCatalog(MediaKind::series, makeCategories(MediaKind::series, 30), series);
        const double applyMs = double(elapsed.nsecsElapsed()) / 1e6;

        const QList<MediaKind> kinds{MediaKind::live, MediaKind::movie, MediaKind::series};
        // Processor time is taken beside the elapsed time because the indexes are built on worker
        // threads: four threads busy for 100 ms show as 100 ms elapsed but 400 ms of CPU.
        const double cpuBefore = cpuMs();
        elapsed.restart();
        // Only starts the work. The loop below turns until hasIndex() holds for all three kinds,
        // so index_ms runs to the last of them.
        state.search().prepare(kinds);
        // Sleeps until the next event: a wait that spins would take the processor from the workers.
        while (!std::all_of(kinds.begin(), kinds.end(), [&](MediaKind kind) { return state.search().hasIndex(kind); }))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double indexMs = double(elapsed.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "index build: %.0f ms of CPU on all threads\n", cpuMs() - cpuBefore);
        // The duplicate channel map follows the indexes on the workers: the queries are timed
        // without it.
        while (!state.playables().duplicatesReady())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);

        std::vector<double> queryMs;
        qsizetype found = 0;
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const QString &query : queries) {
            elapsed.restart();
            // The time covers the whole way from the call to the list being back here, including
            // the turns of the event loop that runToEnd makes while it waits.
            const QList<MediaItem> results = runToEnd(state.search().find(query, kinds));
            queryMs.push_back(double(elapsed.nsecsElapsed()) / 1e6);
            found += results.size();
            // Hashed after the time is taken, so the digest never adds to a figure. The line
            // breaks keep neighbours apart: without them the keys "ab", "c" and "a", "bc" would
            // hash alike. Equal digests from two runs mean the same results in the same order.
            digest.addData(query.toUtf8() + '\n');
            for (const MediaItem &item : results)
                digest.addData(item.key().toUtf8() + '\n');
        }
        if (app.arguments().contains(QStringLiteral("--digest")))
            std::fprintf(stderr, "digest %s\n", digest.result().toHex().constData());
        std::fprintf(stderr, "%lld results over %lld queries; slowest query %.2f ms\n", qlonglong(found),
                     qlonglong(queries.size()), *std::max_element(queryMs.begin(), queryMs.end()));

        // "items" is the sum over the three kinds, 200,000 with the counts above.
        const QJsonObject figures{{QStringLiteral("items"), live.size() + films.size() + series.size()},
                                  {QStringLiteral("apply_ms"), applyMs},
                                  {QStringLiteral("index_ms"), indexMs},
                                  {QStringLiteral("query_p50_ms"), percentile(queryMs, 0.5)},
                                  {QStringLiteral("query_p99_ms"), percentile(queryMs, 0.99)}};
        std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
        // Pushes the line out before the block ends and the state is torn down.
        std::fflush(stdout);
    }
    return 0;
}
