// luro-bench-search-page [--now EPOCH] FILE
//
// The full Search page offscreen at 1920x1080 over a large account: 200,000 channels, 50,000
// films and 10,000 series with names in several scripts, and the full guide FILE (made by
// bench/make_guide.py --channels 10000 --days 2, about 350,000 programmes in the window, served on
// a loopback server and loaded as the player loads it, on a clock at --now, default 1699992000).
// 50 queries are typed key by key into the field; after each query's last key the page's
// 450 ms wait is let run out at once. Prints one JSON line:
//   key_to_repaint_ms:    one key into the field and the repaint it causes (99th percentile),
//   catalogue_results_ms: the end of the wait to the catalogue results painted (99th percentile),
//   programme_hits_ms:    the end of the wait to the programme hits painted (99th percentile),
//   longest_stall_ms:     the longest the event loop went without a turn while typing and searching,
//   cells_built:          the most tiles and rows the sections built for one query,
//   history_open_ms:      the watch history of 200 entries made, pushed and painted.
#include "bench_catalog.h"
#include "guide_load.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/timers.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogue_search.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/search/search_screen.h"
#include "ui/screens/search/watch_history_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <coroutine>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Every group gets the same share of the channels, since makeSource deals them out by n % kGroups:
// 200,000 over 5,000 groups makes 40 in each.
constexpr int kChannels = 200'000;
constexpr int kGroups = 5'000;
constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
// One query in five is a guide title and the rest are starts of catalogue words, so 50 gives 10
// titles and 40 words.
constexpr int kQueries = 50;

using BenchCatalog::percentile;

// The system's timers, except that the page's search wait is parked until released, so that
// what follows the wait is timed from its end.
class BenchTimers final : public Timers
{
public:
    // Resumes waits still parked when the run ends, so that their coroutines go on past the sleep
    // instead of staying suspended for good.
    ~BenchTimers() override { release(); }
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        // The wait is told apart by its length alone: any sleep of exactly kDebounce is parked,
        // whoever asks for it, and every other length goes to the real timers. If the page slept
        // for another time than kDebounce, release() would have nothing to resume.
        if (duration != SearchScreen::kDebounce) {
            auto waiting = Timers::system().sleep(duration);
            co_await std::move(waiting);
            co_return;
        }
        // A minimal awaitable: it is never ready, so the coroutine always suspends, and its handle
        // goes into m_parked instead of to a timer. Nothing but release() resumes it.
        struct Park
        {
            BenchTimers &timers;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { timers.m_parked.push_back(handle); }
            void await_resume() const noexcept {}
        };
        co_await Park{*this};
    }
    // Resumes all parked waits on the caller's stack, so the code after each sleep runs, up to its
    // next suspension, before this returns.
    void release()
    {
        // The list is emptied before the first handle is resumed. A resumed coroutine may sleep
        // again and push onto m_parked, which would upset a loop running over that same vector.
        // Such a new wait stays parked until the next release.
        for (const std::coroutine_handle<> handle : std::exchange(m_parked, {}))
            handle.resume();
    }

private:
    // Handles of the coroutines suspended in sleep(), oldest first. Several can stand here at once
    // if more than one key started a wait.
    std::vector<std::coroutine_handle<>> m_parked;
};

// The names and the queries draw on this one list, so a typed word is always the start of a word
// that names are built from.
const QStringList kWords{QStringLiteral("News"),   QStringLiteral("Sport"),   QStringLiteral("Cinéma"),
                         QStringLiteral("Québec"), QStringLiteral("Straße"),  QStringLiteral("Первый"),
                         QStringLiteral("канал"),  QStringLiteral("Κανάλι"),  QStringLiteral("الجزيرة"),
                         QStringLiteral("Music"),  QStringLiteral("Kids"),    QStringLiteral("Documentary"),
                         QStringLiteral("Family"), QStringLiteral("Action"),  QStringLiteral("Comedy"),
                         QStringLiteral("Drama"),  QStringLiteral("Nature"),  QStringLiteral("History")};

// Joins the prefix, one to three random words and the last three digits of n: n = 12345 can give
// "UK: News Kids 345". Each call takes a varying number of draws from the shared generator, so
// adding, dropping or reordering calls changes every later name.
QString nameFor(QRandomGenerator &random, const QString &prefix, int n)
{
    QString name = prefix;
    const int words = 1 + random.bounded(3);
    for (int w = 0; w < words; ++w)
        name += (w ? QStringLiteral(" ") : QString()) + kWords.at(random.bounded(int(kWords.size())));
    return name + u' ' + QString::number(n % 1000);
}

// The live channels, the films and series, and the guide's address.
class PageSource final : public LiveTestSource
{
public:
    explicit PageSource(QString guide) : LiveTestSource(QStringLiteral("bench-search-page")), m_guide(std::move(guide)) {}
    QList<Category> vodGroups;
    QList<MediaItem> films;
    QList<MediaItem> series;

    std::optional<QString> xmltvUrl() const override { return m_guide; }
    QCoro::Task<QList<Category>> categories(MediaKind kind) override
    {
        // Films and series share one list of groups; both kinds number their categoryId from 0 to
        // 99 to fit it.
        co_return kind == MediaKind::live ? groups : vodGroups;
    }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override
    {
        // Any kind other than live or movie is answered with the series.
        co_return kind == MediaKind::live ? channels : kind == MediaKind::movie ? films : series;
    }

private:
    QString m_guide;
};

// Builds the whole account in memory. The ids start at 0 for each kind, so channel "5", film "5"
// and series "5" all exist and only the kind tells them apart.
std::shared_ptr<PageSource> makeSource(const QString &guide, const QList<MediaItem> &guideChannels)
{
    // A fixed seed makes the same catalogue on every run, so figures from different runs are
    // comparable.
    QRandomGenerator random(20261217);
    auto source = std::make_shared<PageSource>(guide);
    for (int g = 0; g < kGroups; ++g)
        source->groups.append(Category{QString::number(g), QStringLiteral("Group %1").arg(g), MediaKind::live});
    source->channels.reserve(kChannels);
    for (int n = 0; n < kChannels; ++n) {
        MediaItem::Fields f{.id = QString::number(n),
                            .kind = MediaKind::live,
                            .name = nameFor(random, QStringLiteral("UK: "), n),
                            .categoryId = QString::number(n % kGroups)};
        // The first channels take the guide's own channel ids, which ties its programmes to live
        // channels. With a guide of 10,000 channels, numbers 0 to 9,999 are tied and the other
        // 190,000 have no guide id.
        if (n < guideChannels.size())
            f.epgChannelId = guideChannels[n].epgChannelId();
        source->channels.append(MediaItem(std::move(f)));
    }
    for (int g = 0; g < 100; ++g)
        source->vodGroups.append(Category{QString::number(g), QStringLiteral("Films %1").arg(g), MediaKind::movie});
    // 50,000 films over 100 groups makes 500 in each; the series below come to 100 in each. The
    // year is added after the number, as in "Drama 17 (2019)".
    for (int n = 0; n < kFilms; ++n)
        source->films.append(MediaItem({.id = QString::number(n), .kind = MediaKind::movie,
                                        .name = nameFor(random, QString(), n) + QStringLiteral(" (2019)"),
                                        .categoryId = QString::number(n % 100)}));
    for (int n = 0; n < kSeries; ++n)
        source->series.append(MediaItem({.id = QString::number(n), .kind = MediaKind::series,
                                         .name = nameFor(random, QString(), n), .categoryId = QString::number(n % 100)}));
    return source;
}

// What a user types: two to six characters of a word, or two words of the guide's titles.
QStringList queries()
{
    // This generator is separate from the catalogue's, so a change to the names leaves the random
    // draws for the queries as they are.
    QRandomGenerator random(7);
    const QStringList titles{QStringLiteral("match"), QStringLiteral("news at"), QStringLiteral("film"),
                             QStringLiteral("live"), QStringLiteral("world")};
    QStringList out;
    while (out.size() < kQueries) {
        // Places 4, 9, 14 and so on up to 49 take a guide title, which spreads the programme
        // searches evenly over the run.
        if (out.size() % 5 == 4) {
            out << titles.at(random.bounded(int(titles.size())));
            continue;
        }
        const QString word = kWords.at(random.bounded(int(kWords.size()))).toLower();
        // The length runs from 2 to the whole word: "news" has 4 letters, so bounded(3) adds 0 to
        // 2 and gives "ne", "new" or "news". The max keeps the bound at 1 or more, as bounded()
        // needs a range that is not empty.
        out << word.left(2 + random.bounded(std::max<int>(1, int(word.size()) - 1)));
    }
    return out;
}

double msSince(const QElapsedTimer &t)
{
    // Nanoseconds keep the fraction that elapsed() would cut off: 1,250,000 ns is 1.25 ms.
    return double(t.nsecsElapsed()) / 1e6;
}

// Events go first, so that pending layout and state changes are in the widgets before they are
// drawn. repaint() then draws at once, where update() would only queue the drawing and let it fall
// outside the measured time.
void paint(QWidget &window)
{
    QApplication::processEvents();
    window.repaint();
}

// Sets up state, source and window, then measures typing, answers and history in turn. The
// parameters are taken by value because the coroutine can suspend, and a reference could outlive
// what the caller passed.
QCoro::Task<void> run(QString home, QString file, qint64 now)
{
    // Stays 1 until the figures are printed, so any exception on the way ends the program with a
    // failure.
    int exitCode = 1;
    try {
        const QList<MediaItem> guideChannels = GuideBench::channelsOf(file);
        GuideBench::FileServer server(file);
        // The clock stands at `now` for the whole run, which keeps the guide's window the same
        // however long the run takes. It and the timers are handed to AppState as plain pointers,
        // so both are declared before it and are destroyed after it.
        ManualClock clock(QDateTime::fromSecsSinceEpoch(now));
        BenchTimers timers;
        AppStateParts parts;
        parts.secure = std::make_shared<MemorySecureStore>();
        parts.preferencesPath = home + QStringLiteral("/preferences.json");
        parts.clock = &clock;
        parts.timers = &timers;
        AppState state(std::move(parts));
        auto init = state.settings().init();
        co_await std::move(init);
        auto library = state.library().init();
        co_await std::move(library);
        // The server picks the port, so the address can be put together only once it stands.
        auto source = makeSource(QStringLiteral("http://127.0.0.1:%1/guide.xml").arg(server.port()), guideChannels);
        auto activating = state.sources().activate(source, false);
        co_await std::move(activating);
        // The same object serves films and series, since PageSource::items answers for each kind.
        state.sources().setVodSource(source);
        // All three catalogues are loaded, one after another, before the page exists, so none of
        // the figures includes loading.
        for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            auto loading = state.catalogues().ensureLoaded(kind);
            co_await std::move(loading);
        }
        auto guide = state.guideAccess().ensureGuide();
        co_await std::move(guide);
        const qsizetype programmes = state.guide().progs().size();
        // Happens for instance when --now lies outside the days the file covers. The programme
        // search would then be timed over nothing, so the run fails here instead.
        if (programmes == 0)
            throw std::runtime_error("no programmes in the guide's window");
        std::fprintf(stderr, "%lld programmes in the window\n", qint64(programmes));

        AppScope scope(state);
        scope.resize(1920, 1080);
        auto *nav = new Navigator(&scope);
        scope.layout()->addWidget(nav);
        // An empty page at the bottom of the stack gives popToFirst() something to return to at
        // the end.
        nav->setRoot(new QWidget);
        scope.show();
        QApplication::processEvents();

        auto *page = new SearchScreen(false);
        QCoro::Task<QVariant> shown = nav->push(page);
        paint(scope);
        // The page prepares the indexes when it opens; the typing starts once they stand.
        const QList<MediaKind> kinds{MediaKind::live, MediaKind::movie, MediaKind::series};
        while (!std::all_of(kinds.begin(), kinds.end(), [&](MediaKind kind) { return state.search().hasIndex(kind); }))
            QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        paint(scope);
        // The keys go straight to the line edit inside the page's field. The editor must be a
        // QLineEdit: for any other type the cast gives null, and everything below types through
        // this pointer.
        auto *line = qobject_cast<QLineEdit *>(page->field()->editor());
        line->setFocus(Qt::OtherFocusReason);

        std::vector<double> keys, results, hits;
        int cells = 0;
        // Runs over the typing and searching only. It is stopped before the history part, so
        // opening that page does not count as a stall.
        GuideBench::StallMeter stalls;
        stalls.start();
        for (const QString &query : queries()) {
            // The field is emptied and painted before any timer starts, so the cost of dropping
            // the last query's results is in neither the key nor the result times.
            page->clear();
            paint(scope);
            for (const QChar c : query) {
                QElapsedTimer t;
                t.start();
                // The key code is 0 and only the text is set. QLineEdit inserts the text of the
                // event, so Cyrillic, Greek and Arabic letters are typed without a key code for
                // each.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(line, &press);
                paint(scope);
                // sendEvent() has run the field's handlers and paint() has drawn before this reads
                // the time. There is one figure per key, not per query: "news" adds four.
                keys.push_back(msSince(t));
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(line, &release);
                // A turn of the loop between keys, as a remote's keys come.
                QApplication::processEvents();
            }
            // Both counters are read before the wait is released. An answer is then seen as a
            // change from these values, and even one that arrived inside release() is not missed.
            const int catalogue = page->catalogueAnswers();
            const int programmesShown = page->guideAnswers();
            QElapsedTimer t;
            t.start();
            // The clock starts just before this call, because the page's work after the wait
            // begins inside it.
            timers.release();
            // There is no time limit: the loop ends only when the counter moves. The page must
            // therefore count an answer for a query that finds nothing too, and so must the guide
            // search in the loop below.
            while (page->catalogueAnswers() == catalogue)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            paint(scope);
            results.push_back(msSince(t));
            while (page->guideAnswers() == programmesShown)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            paint(scope);
            // The timer is not restarted after the catalogue results, so both figures count from
            // the end of the wait: results painted at 12 ms and programmes at 30 ms are stored as
            // 12 and 30, not 12 and 18.
            hits.push_back(msSince(t));
            cells = std::max(cells, page->cellsBuilt());
        }
        stalls.stop();

        // The history page over 200 entries.
        for (int i = 0; i < 251; ++i) {
            // Each entry has its own key, so no two name the same channel. The clock stands still,
            // so i * 1000 is what sets the times one second apart: entry 3 lies 3,000 ms after
            // entry 0.
            WatchHistoryEntry entry;
            entry.key = QStringLiteral("live:%1").arg(i);
            entry.title = QStringLiteral("Channel %1").arg(i);
            entry.subtitle = QStringLiteral("Programme %1").arg(i);
            entry.updatedMs = clock.now().toMSecsSinceEpoch() + i * 1000;
            state.viewers().markPlayed(entry);
        }
        // Started before the page is constructed, so making, pushing, filling and painting it all
        // count.
        QElapsedTimer t;
        t.start();
        auto *history = new WatchHistoryScreen;
        QCoro::Task<QVariant> historyShown = nav->push(history);
        // The page's entries may arrive after the push, so the event loop turns until there are
        // some. With an empty history this would not end, which is why the entries are written
        // first.
        while (history->entryCount() == 0)
            QApplication::processEvents();
        paint(scope);
        const double historyMs = msSince(t);
        // Side figures go to stderr, so that stdout holds just the one JSON line for a script to
        // read.
        std::fprintf(stderr, "history: %d entries, %d rows built\n", history->entryCount(), history->rowsBuilt());

        std::printf("{\"key_to_repaint_ms\":%.2f,\"catalogue_results_ms\":%.2f,\"programme_hits_ms\":%.2f,"
                    "\"longest_stall_ms\":%.2f,\"cells_built\":%d,\"history_open_ms\":%.2f}\n",
                    percentile(keys, 0.99), percentile(results, 0.99), percentile(hits, 0.99), stalls.worstMs(),
                    cells, historyMs);
        std::fprintf(stderr, "medians: key %.2f, results %.2f, hits %.2f ms\n", BenchCatalog::median(keys),
                     BenchCatalog::median(results), BenchCatalog::median(hits));
        // Takes the pushed pages off while the navigator, scope and state they work with still
        // exist. The turn of the loop after it runs what the pop has posted.
        nav->popToFirst();
        QApplication::processEvents();
        exitCode = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "luro-bench-search-page: %s\n", e.what());
    }
    // Stands after the try block, so it is reached on success and failure alike, and the locals
    // above are already destroyed. Without it exec() in main would not return.
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform chosen by the caller is kept, so the page can also be watched on a real display.
    // It has to be set before QApplication is constructed, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Points the home and data folders into the temporary one before anything looks them up, so
    // the run neither reads nor changes the user's own files.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    BenchCatalog::FullHdScreen screen;
    qint64 now = 1'699'992'000;
    QString file;
    // The last argument that is not an option is taken as the file. The test i + 1 < argc keeps
    // the read of the value within argv, and a value that is not a number becomes 0.
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--now" && i + 1 < argc)
            now = QByteArray(argv[++i]).toLongLong();
        else
            file = QString::fromLocal8Bit(arg);
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: luro-bench-search-page [--now EPOCH] FILE\n");
        return 2;
    }
    // The task is made inside the callback but must outlast it, so it is stored here. Starting
    // from a timer makes run() begin once exec() is running; an exit() called before that would
    // have no effect.
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&] { task.emplace(run(home.path(), file, now)); });
    return QApplication::exec();
}
