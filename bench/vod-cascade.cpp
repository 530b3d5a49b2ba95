// Times the Zodovad view of films and series offscreen at 1920x1080 over 50,000 films in 300
// categories, in each of its four looks (the figures are the slowest look's):
//   open_ms:          the view made over the loaded catalogue and drawn once (its first paint),
//   jump_40000_ms:    title 40,000 of All made current and focused, its row drawn,
//   key_move_p99_ms:  one Down or Up key among the titles (99th percentile of 400), with the
//                     work it queued for the next turns, animations at once,
//   nodes:            focus widgets the view made after all of it (bounded by the screen),
//   full_requests:    full-details requests after running through 20 titles and resting,
//   episode_requests: the same for series (one series run in the standard look).
// Prints {"open_ms","jump_40000_ms","key_move_p99_ms","nodes","full_requests","episode_requests"}.

#include "bench_catalog.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "state/absent_services.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/vod_cascade_view.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QTemporaryDir>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <vector>

namespace {

constexpr int kTitles = 50'000;
constexpr int kCategories = 300;
constexpr int kJump = 40'000;

using BenchCatalog::drainReadyEvents;
using BenchCatalog::PaintCount;
using BenchCatalog::msOf;
using BenchCatalog::percentile;

// Metadata without lookups that counts the full-details requests.
class CountingMetadata final : public AbsentMetadata
{
public:
    int fulls = 0;
    QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item) override
    {
        ++fulls;
        co_return valueOf(peek(item));
    }
};

// A film-and-series source that answers every series with two episodes and counts the asks.
class CountingSource final : public LiveTestSource
{
public:
    CountingSource() : LiveTestSource(QStringLiteral("bench-vod")) {}
    int episodeAsks = 0;
    QCoro::Task<QList<Episode>> episodes(MediaItem) override
    {
        ++episodeAsks;
        co_return QList<Episode>{Episode{QStringLiteral("1"), 1, 1}, Episode{QStringLiteral("2"), 1, 2}};
    }
};


void runFor(int msecs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msecs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}


struct Figures
{
    double open = 0, jump = 0, key = 0;
    int nodes = 0, fulls = 0, episodes = 0;
};

QList<MediaItem> benchTitles(MediaKind kind)
{
    QList<MediaItem> items;
    items.reserve(kTitles);
    const QString prefix = kind == MediaKind::series ? QStringLiteral("s") : QStringLiteral("m");
    for (int n = 0; n < kTitles; ++n)
        items << MediaItem({.id = prefix + QString::number(n), .kind = kind,
                            .name = QStringLiteral("Title %1 (%2)").arg(n, 5, 10, QLatin1Char('0')).arg(1990 + n % 30),
                            .categoryId = QStringLiteral("c%1").arg(n % kCategories),
                            .added = 1'700'000'000 + n, .rating = double(n % 100) / 10});
    return items;
}

Figures runLook(AppScope &scope, CountingMetadata &metadata, CountingSource &source, MediaKind kind,
                const QString &look)
{
    Figures f;
    VodCascadeView *view = nullptr;
    f.open = msOf([&] {
        view = new VodCascadeView(kind, look, {}, &scope);
        PaintCount count;
        view->installEventFilter(&count);
        scope.layout()->addWidget(view);
        QElapsedTimer guard;
        guard.start();
        do
            drainReadyEvents();
        while (count.paints == 0 && guard.elapsed() < 5'000);
        view->removeEventFilter(&count);
    });
    runFor(50);
    view->focusTitle();
    drainReadyEvents();
    f.jump = msOf([&] {
        view->show(kJump);
        view->focusTitle();
        drainReadyEvents();
    });
    VirtualList *list = view->shelfShown() ? view->shelfList() : view->titleList();
    if (!list->tileAt(kJump) || !list->tileAt(kJump)->hasFocus())
        std::fprintf(stderr, "%s: the jump did not focus title %d\n", qPrintable(look), kJump);
    const Qt::Key forward = view->shelfShown() ? Qt::Key_Right : Qt::Key_Down;
    const Qt::Key backward = view->shelfShown() ? Qt::Key_Left : Qt::Key_Up;
    std::vector<double> keys;
    for (int i = 0; i < 400; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        QKeyEvent press(QEvent::KeyPress, i % 50 < 40 ? forward : backward, Qt::NoModifier);
        keys.push_back(msOf([&] {
            QCoreApplication::sendEvent(focus, &press);
            drainReadyEvents();
        }));
    }
    f.key = percentile(keys, 0.99);
    runFor(400);
    const int fullsBefore = metadata.fulls;
    const int episodesBefore = source.episodeAsks;
    for (int i = 0; i < 20; ++i) {
        if (QWidget *focus = QApplication::focusWidget()) {
            QKeyEvent press(QEvent::KeyPress, forward, Qt::NoModifier);
            QCoreApplication::sendEvent(focus, &press);
        }
        drainReadyEvents();
    }
    runFor(600);
    f.fulls = metadata.fulls - fullsBefore;
    f.episodes = source.episodeAsks - episodesBefore;
    f.nodes = view->focusNodes();
    std::fprintf(stderr, "%s %s: open %.1f ms, jump %.1f ms, key p99 %.2f ms, nodes %d, full %d, episodes %d\n",
                 kind == MediaKind::series ? "series" : "films", qPrintable(look), f.open, f.jump, f.key, f.nodes, f.fulls,
                 f.episodes);
    delete view;
    drainReadyEvents();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BenchCatalog::FullHdScreen screen;
    QTemporaryDir home;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = home.filePath(QStringLiteral("preferences.json"));
    parts.crashReporter = std::make_unique<AbsentCrashReporter>();
    auto metadata = std::make_unique<CountingMetadata>();
    CountingMetadata &counting = *metadata;
    parts.metadata = std::move(metadata);
    AppState state(std::move(parts));
    wait(state.settings().init());
    auto source = std::make_shared<CountingSource>();
    state.sources().setVodSource(source);
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series}) {
        QList<Category> categories;
        for (int c = 0; c < kCategories; ++c)
            categories << Category{QStringLiteral("c%1").arg(c), QStringLiteral("Category %1").arg(c), kind};
        state.catalogues().applyCatalog(kind, categories, benchTitles(kind));
    }
    // The catalogue is loaded once its background work (title forms, then sort keys) is done.
    do {
        backgroundPool().waitForDone();
        drainReadyEvents();
    } while (backgroundPool().activeThreadCount() > 0);

    AppScope scope(state);
    scope.resize(1920, 1080);
    scope.show();
    drainReadyEvents();
    Figures worst;
    for (const QString &look : {QStringLiteral("standard"), QStringLiteral("cards"), QStringLiteral("max"), QStringLiteral("shelf")}) {
        const Figures f = runLook(scope, counting, *source, MediaKind::movie, look);
        worst.open = std::max(worst.open, f.open);
        worst.jump = std::max(worst.jump, f.jump);
        worst.key = std::max(worst.key, f.key);
        worst.nodes = std::max(worst.nodes, f.nodes);
        worst.fulls = std::max(worst.fulls, f.fulls);
    }
    const Figures series = runLook(scope, counting, *source, MediaKind::series, QStringLiteral("standard"));
    worst.fulls = std::max(worst.fulls, series.fulls);
    std::printf("{\"open_ms\":%.1f,\"jump_40000_ms\":%.1f,\"key_move_p99_ms\":%.2f,\"nodes\":%d,\"full_requests\":%d,"
                "\"episode_requests\":%d}\n",
                worst.open, worst.jump, worst.key, worst.nodes, worst.fulls, series.episodes);
    return 0;
}
