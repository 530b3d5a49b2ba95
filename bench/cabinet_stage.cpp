// Shows the cabinet stage over 50,000 titles offscreen at 1920×1080 (scale 1) and 3840×2160
// (scale 2), in the flip style and in the hologram with each projector kind and with no scene:
// 9 s of turn frames and a launch with the animations stood still on the manual clock and moved
// by hand, then 300 held-arrow steps. Prints a line for each case, then one JSON line.
//
//   luro-bench-cabinet-stage [--only CASE] [--no-covers]
//
// CASE: flip, holo-pad, holo-bar, holo-cube or holo-none; --no-covers: titles without pictures.
//
// A turn or launch frame: one step of the animation and the repaint it asks for. static_repaints:
// pictures of the stage room, the backdrop, the room layer and the box light made again during
// the steps (0 when they hold). stage_cache_mb_2160: those layers, the scene picture and the box
// faces at 4K. rss_growth_mb: resident memory added over the last 200 steps (the first 100 fill
// the process's caches).
#include "support/manual_animation_clock.h"

#include "bench_loop.h"
#include "bench_memory.h"

#include "platform/motion_preference.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_stage.h"
#include "ui/screens/cabinet/cabinet_stage_parts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kWarmSteps = 100;

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

double mean(const std::vector<double> &v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double worst(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double p99(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(v.size() * 0.99))];
}

struct Case
{
    const char *name;
    bool holo;
    std::optional<CabinetScene::Projector> projector; // none: no scene
};

struct Figures
{
    double holoMean = 0, holoWorst = 0, launchWorst = 0, stepP99 = 0, cacheMb = 0, growthMb = 0;
    int staticRepaints = 0;
};

QList<MediaItem> titles(bool covers)
{
    QList<MediaItem> out;
    out.reserve(50000);
    const char *rooms[] = {"walnut", "modern", "cyber", "carbon", "space"};
    for (int n = 1; n <= 50000; ++n)
        out << MediaItem({.id = QString::number(n), .kind = n % 3 ? MediaKind::movie : MediaKind::series,
                          .name = QStringLiteral("Title %1 (2001)").arg(n),
                          .icon = covers ? std::optional<QString>(QStringLiteral("asset:cabinet/room-%1.webp").arg(QLatin1String(rooms[n % 5])))
                                         : std::nullopt,
                          .rating = 7.1});
    return out;
}

Figures run(const Case &c, QSize size, double scale, const QList<MediaItem> &items)
{
    UiScale ui;
    ui.pretend(FormFactor::tv, scale, size);
    ui.setTimeScale(0);
    QTemporaryDir folder;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    AppState state(std::move(parts));
    AppScope scope(state);
    scope.resize(size);
    if (c.projector) {
        CabinetScene scene;
        scene.key = scene.name = QStringLiteral("bench");
        scene.image = QStringLiteral("assets/cabinet/room-space.webp");
        scene.accent = 0xFFFF8A3D;
        scene.projector = *c.projector;
        scene.ownPad = false;
        scene.plinth = *c.projector == CabinetScene::Projector::pad;
        CabinetScenes::setReady({scene});
    } else {
        CabinetScenes::setReady({});
    }
    CabinetFocusNode node;
    CabinetStage::Inputs in;
    in.style = c.holo ? QStringLiteral("holo") : QStringLiteral("flip");
    in.items = items;
    in.index = 1000;
    in.skin = &CabinetSkin::byId(QStringLiteral("walnut")).stage(c.holo ? 0xFFFF8A3D : kCabinetFlipAccent);
    in.note = QStringLiteral("Nothing here yet");
    QPointer<CabinetStage> stage;
    int opened = 0;
    in.onOpen = [&](const MediaItem &) { ++opened; };
    in.onUp = [] {};
    in.onIndex = [&](int position) {
        in.index = position;
        if (stage)
            stage->setInputs(in);
    };
    stage = new CabinetStage(in, node, &scope);
    stage->setGeometry(QRect(QPoint(), size));
    scope.show();
    QApplication::setActiveWindow(&scope);
    stage->setFocus();
    QElapsedTimer wait;
    wait.start();
    auto loaded = [&] {
        if (!c.holo)
            return true;
        return stage->box()->hasFrontPicture() && (!c.projector || !stage->backdrop()->picture().isNull());
    };
    while (!loaded() && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    BenchLoop::drainReadyEvents();

    Figures f;
    if (c.holo && stage->turn()) {
        std::vector<double> turn;
        for (int t = 0; t <= 9000; t += 16) {
            QElapsedTimer timer;
            timer.start();
            stage->turn()->setCurrentTime(t);
            BenchLoop::drainReadyEvents();
            turn.push_back(ms(timer));
        }
        f.holoMean = mean(turn);
        f.holoWorst = worst(turn);
        std::vector<double> launch;
        stage->open();
        for (int t = 0; t <= 600 && stage->launch(); t += 16) {
            QElapsedTimer timer;
            timer.start();
            stage->launch()->setCurrentTime(std::min(t, 599));
            BenchLoop::drainReadyEvents();
            launch.push_back(ms(timer));
        }
        if (stage->launch())
            stage->launch()->setCurrentTime(600);
        BenchLoop::drainReadyEvents();
        f.launchWorst = worst(launch);
    }

    const int before = stage->staticRenders();
    double rssBefore = BenchMemory::residentMb();
    std::vector<double> steps, builds;
    for (int i = 0; i < 300; ++i) {
        // The first steps fill the process's caches of pictures and glyphs once; what is added
        // after them would grow without end.
        if (i == kWarmSteps)
            rssBefore = BenchMemory::residentMb();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(stage, &press);
        builds.push_back(ms(timer));
        BenchLoop::drainReadyEvents();
        // What the program's event loop does after the turn: the covers let go are deleted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        steps.push_back(ms(timer));
    }
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    f.growthMb = BenchMemory::residentMb() - rssBefore;
    f.staticRepaints = stage->staticRenders() - before;
    f.stepP99 = p99(steps);
    std::sort(steps.begin(), steps.end());
    std::sort(builds.begin(), builds.end());
    std::fprintf(stderr, "%s %dx%d: step median %.2f ms (the rebuild %.2f ms)\n", c.name, size.width(), size.height(),
                 steps[steps.size() / 2], builds[builds.size() / 2]);
    f.cacheMb = stage->cacheBytes() / (1024.0 * 1024.0);
    std::printf("%-10s %dx%d: turn mean %.2f ms worst %.2f ms, launch worst %.2f ms, step p99 %.2f ms, static %d, cache %.1f MB, growth %.1f MB, opened %d\n",
                c.name, size.width(), size.height(), f.holoMean, f.holoWorst, f.launchWorst, f.stepP99, f.staticRepaints,
                f.cacheMb, f.growthMb, opened);
    std::fflush(stdout);
    delete stage.data();
    QApplication::processEvents();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MotionPreference motion(MotionPreference::Source::none);
    ThemeState theme;
    ManualAnimationClock clock;
    const QList<MediaItem> items = titles(!app.arguments().contains(QStringLiteral("--no-covers")));
    const Case cases[] = {
        {"flip", false, std::nullopt},
        {"holo-pad", true, CabinetScene::Projector::pad},
        {"holo-bar", true, CabinetScene::Projector::bar},
        {"holo-cube", true, CabinetScene::Projector::cube},
        {"holo-none", true, std::nullopt},
    };
    const QStringList args = app.arguments();
    const qsizetype only = args.indexOf(QStringLiteral("--only"));
    const QString picked = only >= 0 ? args.value(only + 1) : QString();
    Figures all;
    double mean1080 = 0, worst1080 = 0, mean2160 = 0, worst2160 = 0;
    for (const Case &c : cases) {
        if (!picked.isEmpty() && picked != QLatin1String(c.name))
            continue;
        for (const bool big : {false, true}) {
            const Figures f = run(c, big ? QSize(3840, 2160) : QSize(1920, 1080), big ? 2 : 1, items);
            (big ? mean2160 : mean1080) = std::max(big ? mean2160 : mean1080, f.holoMean);
            (big ? worst2160 : worst1080) = std::max(big ? worst2160 : worst1080, f.holoWorst);
            if (big) {
                all.launchWorst = std::max(all.launchWorst, f.launchWorst);
                all.cacheMb = std::max(all.cacheMb, f.cacheMb);
            }
            all.stepP99 = std::max(all.stepP99, f.stepP99);
            all.staticRepaints += f.staticRepaints;
            all.growthMb = std::max(all.growthMb, f.growthMb);
        }
    }
    std::printf("{\"holo_frame_mean_ms_1080\": %.2f, \"holo_frame_worst_ms_1080\": %.2f, \"holo_frame_mean_ms_2160\": %.2f, "
                "\"holo_frame_worst_ms_2160\": %.2f, \"launch_frame_worst_ms_2160\": %.2f, \"step_p99_ms\": %.2f, "
                "\"static_repaints\": %d, \"stage_cache_mb_2160\": %.1f, \"rss_growth_mb\": %.1f}\n",
                mean1080, worst1080, mean2160, worst2160, all.launchWorst, all.stepP99, all.staticRepaints, all.cacheMb,
                all.growthMb);
    return 0;
}
