// luro-bench-grid [--runs N]
//
// The guide grid offscreen at 1920x1080 over 2,000 channels with 7 days of listings each, made
// as bench/make_guide.py makes its default guide (the same durations and title words, a fixed
// seed), handed to the guide service as the full-guide index hands them over. Prints one JSON
// line, each figure the median of N runs (default 5):
//   open_ms:             the guide made, shown and drawn once with its listings,
//   shift_30min_ms:      one 30-minute move of the window, drawn (median of 40 moves),
//   key_move_p99_ms:     one arrow key on the grid, drawn (99th percentile of 400 keys),
//   scroll_2000_rows_ms: every row brought on screen, page by page, each page drawn.
// "Drawn" is the window's repaint of what changed (its update request, as the event loop draws
// it), with animations at once; only the opening grabs the grid.
#include "bench_catalog.h"
#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/catalog_provider.h"
#include "state/absent_services.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/guide_grid/guide_grid_view.h"
#include "ui/screens/guide_grid/live_guide.h"
#include "ui/screens/live/shared/preview_engine.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kChannels = 2000;
constexpr int kDays = 7;
const QDateTime kStart = QDateTime::fromSecsSinceEpoch(1'699'920'000); // 2023-11-14 00:00 UTC
const int kDurations[] = {30, 30, 30, 45, 60, 60, 60, 60, 90, 120};
const char *kWords[] = {"Secret", "Garden", "Night",  "Island", "Kitchen", "Murder", "House",
                        "River",  "Empire", "Wild",   "Planet", "Street",  "Doctor", "Hunters",
                        "Road",   "Summer", "Winter", "Family", "Coast",   "Lost"};

using BenchSource = BenchCatalog::Source;

// A preview that never plays: the figures are the grid's.
class NoEngines final : public PreviewEngineFactory
{
public:
    std::unique_ptr<PreviewEngine> make() override { return nullptr; }
};

QHash<QString, QList<EpgProgramme>> makeListings(int channels)
{
    QHash<QString, QList<EpgProgramme>> all;
    QRandomGenerator rng(42);
    const QDateTime end = kStart.addDays(kDays);
    for (int c = 1; c <= channels; ++c) {
        QList<EpgProgramme> list;
        QDateTime t = kStart;
        while (t < end) {
            const int minutes = kDurations[rng.bounded(10)];
            EpgProgramme p;
            p.title = QString::fromLatin1(kWords[rng.bounded(20)]) + u' ' + QString::fromLatin1(kWords[rng.bounded(20)]);
            p.start = t;
            p.end = t.addSecs(minutes * 60);
            list << p;
            t = p.end;
        }
        all.insert(QStringLiteral("live:") + QString::number(c), list);
    }
    return all;
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

using BenchCatalog::median;
using BenchCatalog::percentile;

template<typename T>
T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

struct Figures
{
    double open = 0, shift = 0, key = 0, scroll = 0;
};

Figures run(const QHash<QString, QList<EpgProgramme>> &listings)
{
    QTemporaryDir home;
    ManualClock clock(kStart.addDays(3).addSecs(20 * 3600 + 17 * 60));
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
    for (int c = 1; c <= kChannels; ++c) {
        source->channels << MediaItem({.id = QString::number(c), .kind = MediaKind::live,
                                       .name = QStringLiteral("Channel %1").arg(c), .categoryId = QStringLiteral("all")});
    }
    wait(state.sources().activate(source, false));
    wait(state.catalogues().ensureLoaded(MediaKind::live));
    state.epg().setIndexLookup([&listings](const MediaItem &c) -> std::optional<QList<EpgProgramme>> {
        return listings.value(c.key());
    });
    state.epg().setAwaitGuide({});

    NoEngines engines;
    GuideGridServices services;
    services.engines = &engines;
    Figures f;

    QElapsedTimer timer;
    timer.start();
    QWidget window;
    window.resize(1920, 1080);
    auto *guide = new LiveGuide(state, services, {}, false, &window);
    guide->setGeometry(window.rect());
    window.show();
    settle();
    guide->grid()->grab();
    f.open = ms(timer);

    GuideGridView *grid = guide->grid();
    grid->setFocus();
    grid->focusCell(0, GuideWindow::progId(QStringLiteral("live:1"), guide->windowStart()));
    std::vector<double> shifts;
    for (int i = 0; i < 40; ++i) {
        timer.restart();
        guide->shiftWindow(i < 20 ? +1 : -1, grid->focusedId());
        QCoreApplication::processEvents();
        shifts.push_back(ms(timer));
    }
    f.shift = median(shifts);

    std::vector<double> keys, keyCpu;
    const int pattern[] = {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Down};
    for (int i = 0; i < 400; ++i) {
        QKeyEvent press(QEvent::KeyPress, pattern[i % 6], Qt::NoModifier);
        timer.restart();
        const double cpu = BenchCatalog::threadCpuMs();
        QCoreApplication::sendEvent(grid, &press);
        QCoreApplication::processEvents(); // the repaint of what changed
        keys.push_back(ms(timer));
        keyCpu.push_back(BenchCatalog::threadCpuMs() - cpu);
    }
    std::fprintf(stderr, "grid key move median %.2f ms (CPU median %.2f ms, p99 %.2f ms)\n", median(keys),
                 median(keyCpu), percentile(keyCpu, 0.99));
    f.key = percentile(keys, 0.99);

    timer.restart();
    const double scrollCpu = BenchCatalog::threadCpuMs();
    grid->setScrollY(0);
    const int page = std::max(1, grid->height() - grid->rulerHeight());
    for (int y = 0; y <= kChannels * grid->rowHeight(); y += page) {
        grid->setScrollY(y);
        QCoreApplication::processEvents();
    }
    f.scroll = ms(timer);
    std::fprintf(stderr, "grid scroll CPU %.1f ms\n", BenchCatalog::threadCpuMs() - scrollCpu);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = BenchCatalog::runsArgument(argc, argv, 5);
    const BenchCatalog::FullHdScreen screen;
    const QHash<QString, QList<EpgProgramme>> listings = makeListings(kChannels);
    std::vector<double> open, shift, key, scroll;
    for (int r = 0; r < runs; ++r) {
        const Figures f = run(listings);
        open.push_back(f.open);
        shift.push_back(f.shift);
        key.push_back(f.key);
        scroll.push_back(f.scroll);
    }
    std::printf("{\"open_ms\":%.1f,\"shift_30min_ms\":%.2f,\"key_move_p99_ms\":%.2f,\"scroll_2000_rows_ms\":%.1f}\n",
                median(open), median(shift), median(key), median(scroll));
    return 0;
}
