// luro-bench-home [--now EPOCH] [--runs N] [--layout grid|hero|classic|split|pathway|basic] [--picker] FILE
//
// The home screen offscreen at 1920x1080 in the layout of --layout (default the tiles) over a
// large account: 200,000 channels in 5,000 groups, 50,000 films, 10,000 series and the full
// guide FILE (made by bench/make_guide.py, served on a loopback server and loaded as the player
// loads it, on a clock at --now, default 1700222400), with four "group:" shortcuts among the
// twelve. Prints one JSON line, each figure the median of N runs (default 3):
//   open_ms:         the screen made and shown until its first paint,
//   notify_p99_ms:   the rebuild and repaint after a change of the state (99th percentile of 50),
//   key_move_p99_ms: one arrow key between the tiles and the repaint (99th percentile of 200),
//   fit_passes:      the measurements that changed the fit until it settled,
//   row_move_p99_ms: one Right key along the longest home row and the repaint (99th percentile
//                    of 100),
//   cards_made:      the cards of every home row that exist after those moves,
//   featured_ms:     drawing a featured title from 50,000 films, the slower of a catalogue with
//                    covers and one without.
// The library holds 500 favourite channels, 20 recent ones and 50 catch-up entries; the picks
// and sport hits are the guide's. The layout value is printed with them. For "pathway" and
// "basic" the library also holds a My List of 500 films and the state 300 reminders, and the
// basic layout's personal cards show My List, the reminders and "Up next".
// With --picker, the shortcut picker is opened over the same catalogue and favourites, and the
// line adds
//   picker_open_ms:     the picker made and shown until its first paint,
//   picker_move_p99_ms: one Down key through its rows and the repaint (99th percentile of 400),
//   picker_rows_made:   the row widgets the picker made in all.
#include "bench_catalog.h"
#include "guide_load.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/reminders.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "services/storage/library_store.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/home/dashboard_screen.h"
#include "ui/screens/home/featured.h"
#include "ui/screens/home/shortcut_picker.h"
#include "ui/screens/root/program_shell_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kChannels = 200'000;
constexpr int kGroups = 5'000;
constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;

using BenchCatalog::msOf;
using BenchCatalog::percentile;

// The live channels, the films and series, and the guide's address.
class HomeSource final : public LiveTestSource
{
public:
    explicit HomeSource(QString guide) : LiveTestSource(QStringLiteral("bench-home")), m_guide(std::move(guide)) {}
    QList<Category> vodGroups;
    QList<MediaItem> films;
    QList<MediaItem> series;

    std::optional<QString> xmltvUrl() const override { return m_guide; }
    QCoro::Task<QList<Category>> categories(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? groups : vodGroups;
    }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? channels : kind == MediaKind::movie ? films : series;
    }

private:
    QString m_guide;
};

std::shared_ptr<HomeSource> makeSource(const QString &guide, const QList<MediaItem> &guideChannels)
{
    auto source = std::make_shared<HomeSource>(guide);
    for (int g = 0; g < kGroups; ++g)
        source->groups.append(Category{QString::number(g), QStringLiteral("UK| Group %1").arg(g), MediaKind::live});
    source->channels.reserve(kChannels);
    for (int n = 0; n < kChannels; ++n) {
        MediaItem::Fields f{.id = QString::number(n),
                            .kind = MediaKind::live,
                            .name = QStringLiteral("UK: Channel %1 HD").arg(n),
                            .categoryId = QString::number(n % kGroups),
                            .hasCatchup = n % 7 == 0};
        if (n < guideChannels.size())
            f.epgChannelId = guideChannels[n].epgChannelId();
        source->channels.append(MediaItem(std::move(f)));
    }
    for (int g = 0; g < 100; ++g)
        source->vodGroups.append(Category{QString::number(g), QStringLiteral("Films %1").arg(g), MediaKind::movie});
    for (int n = 0; n < kFilms; ++n)
        source->films.append(MediaItem({.id = QString::number(n), .kind = MediaKind::movie,
                                        .name = QStringLiteral("Film %1 (2019)").arg(n), .categoryId = QString::number(n % 100)}));
    for (int n = 0; n < kSeries; ++n)
        source->series.append(MediaItem({.id = QString::number(n), .kind = MediaKind::series,
                                         .name = QStringLiteral("Series %1").arg(n), .categoryId = QString::number(n % 100)}));
    return source;
}

struct Figures
{
    double openMs = 0;
    double notifyP99 = 0;
    double keyP99 = 0;
    int fitPasses = 0;
    double rowMoveP99 = 0;
    int cardsMade = 0;
};

// The viewer's library of the home's rows: 500 favourites, 20 recent channels, 50 catch-up
// entries watched part-way.
void seedLibrary(AppState &state)
{
    LibraryStore &library = state.library();
    for (int n = 0; n < 500; ++n)
        library.toggleFavouriteChannel(QStringLiteral("live:%1").arg(n * 7));
    for (int n = 0; n < 20; ++n)
        library.markChannelWatched(QStringLiteral("live:%1").arg(n * 13));
    const qint64 now = state.clock().nowMs();
    for (int n = 0; n < 50; ++n) {
        ResumeEntry entry;
        entry.key = QStringLiteral("cu:live:%1:%2").arg(n).arg(now - 3'600'000LL * (n + 1));
        entry.itemKey = entry.key;
        entry.title = QStringLiteral("Catch-up programme %1").arg(n);
        entry.subtitle = QStringLiteral("UK: Channel %1 HD · Thu 20:00").arg(n);
        entry.positionMs = 600'000;
        entry.durationMs = 3'600'000;
        entry.updatedMs = now - n * 1000;
        entry.url = QStringLiteral("http://127.0.0.1:9/timeshift/u/p/60/2023-11-17:20-00/%1.ts").arg(n);
        library.saveProgress(entry);
    }
}

// My List of 500 films and 300 reminders of coming programmes, for the pathway and basic
// layouts.
void seedPersonal(AppState &state)
{
    LibraryStore &library = state.library();
    for (int n = 0; n < 500; ++n)
        library.toggleMyList(QStringLiteral("movie:%1").arg(n * 97));
    const QList<MediaItem> channels = state.liveLists().liveChannels();
    const QDateTime now = state.clock().now();
    for (int n = 0; n < 300; ++n) {
        EpgProgramme programme;
        programme.title = QStringLiteral("Reminded programme %1").arg(n);
        programme.start = now.addSecs(3600 + n * 60);
        programme.end = programme.start.addSecs(1800);
        state.reminders().toggleReminder(channels.at(n % channels.size()), programme);
    }
}

// Right along the longest row of the home, from its first card.
void rowMoves(DashboardScreen *home, Figures &out)
{
    const QList<MediaRow *> rows = home->findChildren<MediaRow *>();
    MediaRow *longest = nullptr;
    for (MediaRow *row : rows)
        if (!longest || row->count() > longest->count())
            longest = row;
    if (!longest || !longest->cardAt(0))
        return;
    QWidget *first = longest->cardAt(0);
    if (auto *tile = first->findChild<FocusTile *>())
        tile->setFocus(Qt::OtherFocusReason);
    else
        first->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    std::vector<double> moves;
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        moves.push_back(double(t.nsecsElapsed()) / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    out.rowMoveP99 = percentile(moves, 0.99);
    for (MediaRow *row : rows)
        out.cardsMade += int(row->builtCards().size());
}

// The slower of drawing a featured film from the films as loaded (no covers) and from the same
// films with covers, each from a fresh draw.
double featuredMs(AppState &state)
{
    const QList<MediaItem> bare = state.catalogues().itemsOf(MediaKind::movie);
    QList<MediaItem> covered;
    covered.reserve(bare.size());
    for (const MediaItem &m : bare)
        covered << MediaItem({.id = m.id(), .kind = m.kind(), .name = m.name(), .categoryId = m.categoryId(),
                              .icon = QStringLiteral("http://127.0.0.1:9/c/%1.jpg").arg(m.id()), .added = m.added()});
    double worst = 0;
    for (const QList<MediaItem> *films : std::initializer_list<const QList<MediaItem> *>{&bare, &covered}) {
        state.catalogues().applyCatalog(MediaKind::movie, state.catalogues().parentCategories(MediaKind::movie), *films);
        FeaturedTitles featured;
        worst = std::max(worst, msOf([&] { featured.featuredFor(state, MediaKind::movie); }));
    }
    state.catalogues().applyCatalog(MediaKind::movie, state.catalogues().parentCategories(MediaKind::movie), bare);
    return worst;
}

// One run: a new screen over the loaded state.
Figures runOnce(AppState &state, AppScope &scope, QWidget *root, ProgramShellServices &services)
{
    Figures out;
    DashboardScreen *home = nullptr;
    out.openMs = msOf([&] {
        home = new DashboardScreen(services, DashboardCallbacks{}, root);
        root->layout()->addWidget(home);
        home->show();
        QApplication::processEvents();
        scope.repaint();
    });
    for (int i = 0, passes = -1; i < 20 && passes != home->fitPasses(); ++i) {
        passes = home->fitPasses();
        for (int k = 0; k < 5; ++k)
            QApplication::processEvents();
    }
    out.fitPasses = home->fitPasses();

    std::vector<double> notifies;
    for (int i = 0; i < 50; ++i)
        notifies.push_back(msOf([&] {
            state.notifyListeners();
            QApplication::processEvents();
            scope.repaint();
        }));
    out.notifyP99 = percentile(notifies, 0.99);

    // A snake through the 6 × 2 tiles.
    std::vector<int> keys;
    for (int c = 0, h = 1, r = 0; keys.size() < 200;) {
        if (c + h >= 0 && c + h < 6) {
            keys.push_back(h > 0 ? Qt::Key_Right : Qt::Key_Left);
            c += h;
        } else {
            keys.push_back(r == 0 ? Qt::Key_Down : Qt::Key_Up);
            r = 1 - r;
            h = -h;
        }
    }
    std::vector<double> moves;
    for (int key : keys) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        moves.push_back(double(t.nsecsElapsed()) / 1e6);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    out.keyP99 = percentile(moves, 0.99);
    rowMoves(home, out);
    delete home;
    QApplication::processEvents();
    return out;
}

struct PickerFigures
{
    double openMs = 0;
    double moveP99 = 0;
    int rowsMade = 0;
};

// One run of the picker: opened over the state, 400 Down keys through its rows, closed.
PickerFigures runPicker(AppState &state, AppScope &scope, QWidget *root)
{
    PickerFigures out;
    std::optional<QCoro::Task<std::optional<QString>>> asking;
    ShortcutPicker *picker = nullptr;
    out.openMs = msOf([&] {
        asking.emplace(ShortcutPicker::ask(root, state));
        QApplication::processEvents();
        picker = scope.findChild<ShortcutPicker *>();
        scope.repaint();
    });
    if (!picker)
        throw std::runtime_error("the picker did not open");
    std::vector<double> moves;
    for (int i = 0; i < 400; ++i) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents();
        scope.repaint();
        moves.push_back(double(t.nsecsElapsed()) / 1e6);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    out.moveP99 = percentile(moves, 0.99);
    out.rowsMade = picker->list()->tileCount();
    picker->close(std::nullopt);
    for (int k = 0; k < 5; ++k)
        QApplication::processEvents();
    return out;
}

QCoro::Task<void> run(QString home, QString file, qint64 now, int runs, QString layoutValue, bool picker)
{
    int exitCode = 1;
    try {
        const QList<MediaItem> guideChannels = GuideBench::channelsOf(file);
        GuideBench::FileServer server(file);
        ManualClock clock(QDateTime::fromSecsSinceEpoch(now));
        AppStateParts parts;
        parts.secure = std::make_shared<MemorySecureStore>();
        parts.preferencesPath = home + QStringLiteral("/preferences.json");
        parts.clock = &clock;
        AppState state(std::move(parts));
        auto init = state.settings().init();
        co_await std::move(init);
        auto source = makeSource(QStringLiteral("http://127.0.0.1:%1/guide.xml").arg(server.port()), guideChannels);
        auto activating = state.sources().activate(source, false);
        co_await std::move(activating);
        for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            auto loading = state.catalogues().ensureLoaded(kind);
            co_await std::move(loading);
        }
        auto guide = state.guideAccess().ensureGuide();
        co_await std::move(guide);
        const qsizetype programmes = state.guide().progs().size();
        if (programmes == 0)
            throw std::runtime_error("no programmes in the guide's window");
        auto layout = state.settings().browse().setDashboardLayout(layoutValue);
        co_await std::move(layout);
        const QStringList slotValues{QStringLiteral("live"),     QStringLiteral("guide"),      QStringLiteral("group:10"),
                                     QStringLiteral("sport"),    QStringLiteral("group:777"),  QStringLiteral("fav"),
                                     QStringLiteral("movies"),   QStringLiteral("group:2500"), QStringLiteral("catchup"),
                                     QStringLiteral("group:4999"), QStringLiteral("search"),   QStringLiteral("settings")};
        auto storing = state.settings().browse().setDashSlots(slotValues);
        co_await std::move(storing);
        std::fprintf(stderr, "%lld programmes in the window\n", qint64(programmes));
        seedLibrary(state);
        if (layoutValue == QLatin1String("pathway") || layoutValue == QLatin1String("basic")) {
            seedPersonal(state);
            auto cards = state.settings().browse().setCascadeHomeCards(
                {QStringLiteral("my_list"), QStringLiteral("reminders"), QStringLiteral("up_next")});
            co_await std::move(cards);
        }

        ProgramShellServices services;
        AppScope scope(state);
        scope.resize(1920, 1080);
        auto *nav = new Navigator(&scope);
        scope.layout()->addWidget(nav);
        auto *root = new QWidget;
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        nav->setRoot(root);
        scope.show();
        QApplication::processEvents();

        std::vector<double> open, notify, key, rowMove, cards, featured;
        std::vector<double> passes;
        for (int i = 0; i < runs; ++i) {
            const Figures f = runOnce(state, scope, root, services);
            open.push_back(f.openMs);
            notify.push_back(f.notifyP99);
            key.push_back(f.keyP99);
            passes.push_back(f.fitPasses);
            rowMove.push_back(f.rowMoveP99);
            cards.push_back(f.cardsMade);
            featured.push_back(featuredMs(state));
            std::fprintf(stderr, "run %d: open %.1f ms, notify p99 %.2f ms, key p99 %.2f ms, %d fit passes\n", i + 1,
                         f.openMs, f.notifyP99, f.keyP99, f.fitPasses);
        }
        std::fprintf(stderr, "%lld picks, %lld sport hits\n", qint64(state.guideAccess().topPicks().size()),
                     qint64(state.guide().sport().size()));
        std::printf("{\"layout\":\"%s\",\"open_ms\":%.1f,\"notify_p99_ms\":%.2f,\"key_move_p99_ms\":%.2f,\"fit_passes\":%d,"
                    "\"row_move_p99_ms\":%.2f,\"cards_made\":%d,\"featured_ms\":%.2f",
                    qPrintable(layoutValue), BenchCatalog::median(open), BenchCatalog::median(notify),
                    BenchCatalog::median(key), int(BenchCatalog::median(passes)), BenchCatalog::median(rowMove),
                    int(BenchCatalog::median(cards)), BenchCatalog::median(featured));
        if (picker) {
            std::vector<double> pickerOpen, pickerMove, pickerRows;
            for (int i = 0; i < runs; ++i) {
                const PickerFigures f = runPicker(state, scope, root);
                pickerOpen.push_back(f.openMs);
                pickerMove.push_back(f.moveP99);
                pickerRows.push_back(f.rowsMade);
                std::fprintf(stderr, "picker run %d: open %.1f ms, move p99 %.2f ms, %d rows made\n", i + 1, f.openMs,
                             f.moveP99, f.rowsMade);
            }
            std::printf(",\"picker_open_ms\":%.1f,\"picker_move_p99_ms\":%.2f,\"picker_rows_made\":%d",
                        BenchCatalog::median(pickerOpen), BenchCatalog::median(pickerMove),
                        int(BenchCatalog::median(pickerRows)));
        }
        std::printf("}\n");
        exitCode = 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "luro-bench-home: %s\n", e.what());
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    BenchCatalog::FullHdScreen screen;
    qint64 now = 1'700'222'400;
    QString file;
    QString layout = QStringLiteral("grid");
    bool picker = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--now" && i + 1 < argc)
            now = QByteArray(argv[++i]).toLongLong();
        else if (arg == "--runs" && i + 1 < argc)
            ++i;
        else if (arg == "--layout" && i + 1 < argc)
            layout = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--picker")
            picker = true;
        else
            file = QString::fromLocal8Bit(arg);
    }
    if (file.isEmpty()) {
        std::fprintf(stderr, "usage: luro-bench-home [--now EPOCH] [--runs N] [--layout grid|hero|classic|split|pathway|basic] [--picker] FILE\n");
        return 2;
    }
    const int runs = BenchCatalog::runsArgument(argc, argv, 3);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&] { task.emplace(run(home.path(), file, now, runs, layout, picker)); });
    return QApplication::exec();
}
