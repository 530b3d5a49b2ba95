// Times the live cascade view offscreen at 1920x1080 over 100,000 channels in two groups of
// 50,000, each figure the median of N runs (default 5):
//   open_ms:              the view made on a group of 50,000 channels, started and drawn (the
//                         state's lists of the groups made before, as the Live TV page has
//                         them; their cost on stderr),
//   restore_row_80000_ms: a new view returning to the channel played last at row 80,000 of
//                         "All channels", focused and drawn,
//   key_move_p99_ms:      one Down or Up key in the channel column, painted (99th percentile of
//                         400): the key press, the focus move and the repaint of what changed,
//                         with the work it queued for the next turns (the connector's measure),
//                         animations at once,
//   nodes:                focus widgets made by the view after all of it (bounded by the screen).
// Prints {"open_ms","restore_row_80000_ms","key_move_p99_ms","nodes"}.

#include "bench_catalog.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "state/absent_services.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/root/program_shell_services.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QTemporaryDir>
#include <QThreadPool>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <vector>

namespace {

constexpr int kGroupSize = 50'000;
constexpr int kRestoreRow = 80'000;

using BenchCatalog::drainReadyEvents;
using BenchCatalog::PaintCount;
using BenchCatalog::median;
using BenchCatalog::msOf;
using BenchCatalog::percentile;

// The player opens and closes at once.
class InstantPlayer final : public ProgramShellServices
{
public:
    QCoro::Task<void> openPlayer(QWidget *, LivePlaylist) override { co_return; }
};

void settleEvents()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}



template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

struct Figures
{
    double open = 0, restore = 0, key = 0;
    int nodes = 0;
};

Figures runOnce()
{
    QTemporaryDir home;
    ManualClock clock(QDateTime(QDate(2026, 6, 15), QTime(20, 15)));
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = home.filePath(QStringLiteral("preferences.json"));
    parts.clock = &clock;
    parts.crashReporter = std::make_unique<AbsentCrashReporter>();
    parts.metadata = std::make_unique<AbsentMetadata>();
    AppState state(std::move(parts));
    wait(state.settings().init());
    // Without a live source the previews stay empty: the figures are the view's.
    QList<Category> groups{Category{QStringLiteral("g0"), QStringLiteral("Group one"), MediaKind::live},
                           Category{QStringLiteral("g1"), QStringLiteral("Group two"), MediaKind::live}};
    QList<MediaItem> channels;
    channels.reserve(2 * kGroupSize);
    for (int n = 0; n < 2 * kGroupSize; ++n)
        channels << MediaItem({.id = QString::number(n), .kind = MediaKind::live,
                               .name = QStringLiteral("Channel %1 HD").arg(n),
                               .categoryId = n < kGroupSize ? QStringLiteral("g0") : QStringLiteral("g1")});
    state.catalogues().applyCatalog(MediaKind::live, groups, channels);
    // The state's own indexing of a new catalogue runs on the workers: done before the figures.
    backgroundPool().waitForDone();
    settleEvents();
    // The state's lists of the groups, made once per catalogue, as the Live TV page has them
    // when it shows a view; their cost goes to stderr.
    const double lists = msOf([&] {
        state.liveLists().liveGroupList(LiveGroupOrder::cascade);
        state.liveLists().liveGroupChannels(QStringLiteral("g0"));
    });
    std::fprintf(stderr, "state group lists %.1f ms\n", lists);

    InstantPlayer services;
    AppScope scope(state);
    scope.resize(1920, 1080);
    scope.show();
    settleEvents();
    Figures f;
    LiveCascadeView::forgetRemembered();

    LiveCascadeView *view = nullptr;
    // Made, laid out, started and drawn once on the window (its first paint, not a second
    // rendering of it).
    const auto shown = [&](std::optional<QString> group) {
        view = new LiveCascadeView(services, std::move(group), {}, &scope);
        PaintCount count;
        view->installEventFilter(&count);
        scope.layout()->addWidget(view);
        QElapsedTimer guard;
        guard.start();
        do
            drainReadyEvents();
        while (count.paints == 0 && guard.elapsed() < 5'000);
        view->removeEventFilter(&count);
    };
    f.open = msOf([&] { shown(QStringLiteral("g0")); });

    std::fprintf(stderr, "open %.1f ms\n", f.open);
    // Play row 80,000 of "All channels" (its start fails without a source; the choice stays).
    wait(view->setGroup(0));
    wait(view->watch(kRestoreRow));
    settleEvents();
    delete view;
    f.restore = msOf([&] { shown(std::nullopt); });
    std::fprintf(stderr, "restore %.1f ms\n", f.restore);
    if (view->focusedChannel() != kRestoreRow)
        std::fprintf(stderr, "restore landed on row %d\n", view->focusedChannel());

    std::vector<double> keys;
    for (int i = 0; i < 400; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        QKeyEvent press(QEvent::KeyPress, i % 50 < 40 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        keys.push_back(msOf([&] {
            QCoreApplication::sendEvent(focus, &press);
            drainReadyEvents();
        }));
    }
    f.key = percentile(keys, 0.99);
    f.nodes = view->focusNodes();
    delete view;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = BenchCatalog::runsArgument(argc, argv, 5);
    const BenchCatalog::FullHdScreen screen;
    std::vector<double> open, restore, key;
    int nodes = 0;
    for (int r = 0; r < runs; ++r) {
        const Figures f = runOnce();
        open.push_back(f.open);
        restore.push_back(f.restore);
        key.push_back(f.key);
        nodes = std::max(nodes, f.nodes);
    }
    std::printf("{\"open_ms\":%.1f,\"restore_row_80000_ms\":%.1f,\"key_move_p99_ms\":%.2f,\"nodes\":%d}\n",
                median(open), median(restore), median(key), nodes);
    return 0;
}
