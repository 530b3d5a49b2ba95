// luro-bench-views [--runs N]
//
// The simple view (On now cards) and the list view of the Live TV page offscreen at 1920x1080
// over one group of 50,000 channels, each channel with a programme on now from the full-guide
// lookup. Prints one JSON line, each figure the median of N runs (default 5):
//   simple_open_ms:         the simple view made on the group, shown and drawn once,
//   list_open_ms:           the same for the list view,
//   guide_requests_on_open: the channels whose guide the simple view asked for on opening (the
//                           list view's count goes to stderr),
//   key_move_p99_ms:        one arrow key on the simple view's grid, drawn (99th percentile of
//                           400 keys): the key press, the focus move and the repaint of what
//                           changed, with animations at once (the window draws its update
//                           request; nothing grabs the whole view).
#include "bench_catalog.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/catalog_provider.h"
#include "state/absent_services.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/live/list/live_list_view.h"
#include "ui/screens/live/shared/channel_area.h"
#include "ui/screens/live/simple/live_simple_view.h"
#include "ui/screens/root/program_shell_services.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLayout>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using BenchSource = BenchCatalog::Source;
using BenchCatalog::median;
using BenchCatalog::percentile;

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

constexpr int kChannels = 50'000;
const QDateTime kNow = QDateTime::fromSecsSinceEpoch(1'700'000'000);

template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Figures
{
    double simpleOpen = 0, listOpen = 0, key = 0;
    int simpleRequests = 0, listRequests = 0;
};

Figures run()
{
    QTemporaryDir home;
    ManualClock clock(kNow);
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = home.filePath(QStringLiteral("preferences.json"));
    parts.clock = &clock;
    parts.crashReporter = std::make_unique<AbsentCrashReporter>();
    parts.metadata = std::make_unique<AbsentMetadata>();
    AppState state(std::move(parts));
    wait(state.settings().init());
    auto source = std::make_shared<BenchSource>();
    source->groups = {Category{QStringLiteral("all"), QStringLiteral("All"), MediaKind::live}};
    source->channels.reserve(kChannels);
    for (int c = 1; c <= kChannels; ++c) {
        source->channels << MediaItem({.id = QString::number(c), .kind = MediaKind::live,
                                       .name = QStringLiteral("Channel %1").arg(c), .categoryId = QStringLiteral("all")});
    }
    wait(state.sources().activate(source, false));
    wait(state.catalogues().ensureLoaded(MediaKind::live));
    QSet<QString> asked;
    state.epg().setAwaitGuide({});
    state.epg().setIndexLookup([&asked](const MediaItem &c) -> std::optional<QList<EpgProgramme>> {
        asked.insert(c.key());
        EpgProgramme on;
        on.title = QStringLiteral("Programme of ") + c.name();
        on.start = kNow.addSecs(-900);
        on.end = kNow.addSecs(2700);
        EpgProgramme next = on;
        next.title = QStringLiteral("Later on ") + c.name();
        next.start = on.end;
        next.end = on.end.addSecs(3600);
        return QList<EpgProgramme>{on, next};
    });

    // The page shows its view once the catalogue is in; the state's group lists are made by then.
    state.liveLists().liveGroupList(LiveGroupOrder::simple);
    state.liveLists().liveGroupList(LiveGroupOrder::list);
    state.liveLists().liveGroupChannels(QStringLiteral("all"));
    state.liveLists().liveGroupChannels(QStringLiteral("*"));

    Figures f;
    ProgramShellServices services;
    AppScope scope(state);
    scope.resize(1920, 1080);
    scope.show();
    settle();

    QElapsedTimer timer;
    timer.start();
    auto *simple = new LiveSimpleView(services, SimpleLook::cards, {}, QStringLiteral("all"), true, {}, &scope);
    scope.layout()->addWidget(simple);
    simple->show();
    settle();
    simple->grab();
    f.simpleOpen = ms(timer);
    settle();
    f.simpleRequests = int(asked.size());

    SimpleChannelArea *grid = simple->channelArea();
    grid->tileAt(0)->setFocus();
    std::vector<double> keys, keyCpu;
    const int pattern[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Down};
    for (int i = 0; i < 400; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            break;
        QKeyEvent press(QEvent::KeyPress, pattern[i % 6], Qt::NoModifier);
        timer.restart();
        const double cpu = BenchCatalog::threadCpuMs();
        QCoreApplication::sendEvent(focused, &press);
        QCoreApplication::processEvents(); // the repaint of what changed
        keys.push_back(ms(timer));
        keyCpu.push_back(BenchCatalog::threadCpuMs() - cpu);
        QKeyEvent release(QEvent::KeyRelease, pattern[i % 6], Qt::NoModifier);
        if (QWidget *now = QApplication::focusWidget())
            QCoreApplication::sendEvent(now, &release);
    }
    f.key = percentile(keys, 0.99);
    std::vector<double> grabs;
    for (int i = 0; i < 40; ++i) {
        timer.restart();
        simple->grab();
        grabs.push_back(ms(timer));
    }
    std::fprintf(stderr, "simple view drawn alone: median %.2f ms\n", median(grabs));
    std::fprintf(stderr, "simple view key move median %.2f ms (CPU median %.2f ms, p99 %.2f ms)\n", median(keys),
                 median(keyCpu), percentile(keyCpu, 0.99));
    delete simple;
    settle();
    state.epg().clear(); // the list view's rows ask afresh

    asked.clear();
    timer.restart();
    auto *list = new LiveListView::View(services, std::nullopt, {}, &scope);
    scope.layout()->addWidget(list);
    list->show();
    settle();
    list->grab();
    f.listOpen = ms(timer);
    settle();
    f.listRequests = int(asked.size());
    delete list;
    settle();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = BenchCatalog::runsArgument(argc, argv, 5);
    const BenchCatalog::FullHdScreen screen;
    std::vector<double> simpleOpen, listOpen, key, simpleRequests, listRequests;
    for (int r = 0; r < runs; ++r) {
        const Figures f = run();
        simpleOpen.push_back(f.simpleOpen);
        listOpen.push_back(f.listOpen);
        key.push_back(f.key);
        simpleRequests.push_back(f.simpleRequests);
        listRequests.push_back(f.listRequests);
    }
    std::fprintf(stderr, "list view guide requests on open: %.0f\n", median(listRequests));
    std::printf("{\"simple_open_ms\":%.1f,\"list_open_ms\":%.1f,\"guide_requests_on_open\":%.0f,\"key_move_p99_ms\":%.2f}\n",
                median(simpleOpen), median(listOpen), median(simpleRequests), median(key));
    return 0;
}
