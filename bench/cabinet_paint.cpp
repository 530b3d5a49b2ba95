// Paints the cabinet's furniture offscreen for each skin at 1920×1080 (scale 1) and 3840×2160
// (scale 2): the room, two bays of two shelf rows, the centre unit with drawers, two lamps, the
// glass wall and 24 cases with covers; then moves the focus 200 times between the cases and
// turns the disc for six seconds of frames. Prints a line for each skin and size, then one JSON
// line with the worst skin's figures.
//
//   luro-bench-cabinet-paint
//
// compose_cold: building the views and their first whole paint (the layers drawn from nothing);
// a focus frame: the focus move and the repaint it asks for, with the theme's animations at
// once; furniture_repaints: layer paints during the focus moves (0 when the layers hold);
// a disc frame: one step of the spin and its repaint; layer_cache_mb: what the layers keep.
#include "cabinet/cabinet_wall_rig.h"

#include "bench_loop.h"

#include "platform/motion_preference.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

double p99(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(v.size() * 0.99))];
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

struct Figures
{
    double cold = 0;
    double focusP99 = 0;
    int furnitureRepaints = 0;
    double discP99 = 0;
    double layerMb = 0;
};

Figures run(const CabinetSkin &skin, QSize size, double scale)
{
    UiScale ui;
    ui.pretend(FormFactor::tv, scale, size);
    ui.setTimeScale(0);
    Figures f;

    QElapsedTimer cold;
    cold.start();
    CabinetWallRig rig = CabinetWallRig::build(skin, size, 6, [](int i) -> std::optional<QString> {
        return QStringLiteral("asset:cabinet/room-%1.webp").arg(CabinetSkin::all().at(i % 5)->id);
    }, QStringLiteral("asset:cabinet/room-space.webp"));
    std::unique_ptr<QWidget> window(rig.window);
    window->show();
    window->repaint();
    f.cold = msSince(cold);

    // Covers and the wall picture in place before the moves.
    QElapsedTimer wait;
    wait.start();
    auto loaded = [&] {
        for (CabinetCase *c : rig.cases)
            if (!c->cover()->hasPicture())
                return false;
        return rig.disc->hasCover() && (!skin.isCyber() || rig.centre->hasWallPicture());
    };
    while (!loaded() && wait.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::setActiveWindow(window.get());
    rig.cases.first()->setFocus();
    BenchLoop::drainReadyEvents();

    const int before = rig.furnitureRenders();
    std::vector<double> frames;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        rig.cases.at((i + 1) % rig.cases.size())->setFocus();
        BenchLoop::drainReadyEvents();
        frames.push_back(msSince(t));
    }
    f.focusP99 = p99(frames);
    std::fprintf(stderr, "%s %dx%d: focus median %.2f ms\n", qPrintable(skin.id), size.width(), size.height(), median(frames));
    f.furnitureRepaints = rig.furnitureRenders() - before;

    std::vector<double> disc;
    if (QVariantAnimation *spin = rig.disc->spin()) {
        for (int ms = 0; ms < 6000; ms += 16) {
            QElapsedTimer t;
            t.start();
            spin->setCurrentTime(ms);
            BenchLoop::drainReadyEvents();
            disc.push_back(msSince(t));
        }
    }
    f.discP99 = p99(disc);
    std::fprintf(stderr, "%s %dx%d: disc median %.2f ms\n", qPrintable(skin.id), size.width(), size.height(), median(disc));
    f.layerMb = rig.layerBytes() / (1024.0 * 1024.0);
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    MotionPreference motion(MotionPreference::Source::none);
    ThemeState theme;
    Figures worst1080, worst2160;
    for (const CabinetSkin *skin : CabinetSkin::all()) {
        const Figures a = run(*skin, QSize(1920, 1080), 1);
        const Figures b = run(*skin, QSize(3840, 2160), 2);
        std::printf("%-7s 1080: cold %.1f ms, focus p99 %.2f ms, repaints %d, disc p99 %.2f ms, layers %.1f MB\n",
                    qPrintable(skin->id), a.cold, a.focusP99, a.furnitureRepaints, a.discP99, a.layerMb);
        std::printf("%-7s 2160: cold %.1f ms, focus p99 %.2f ms, repaints %d, disc p99 %.2f ms, layers %.1f MB\n",
                    qPrintable(skin->id), b.cold, b.focusP99, b.furnitureRepaints, b.discP99, b.layerMb);
        worst1080.cold = std::max(worst1080.cold, a.cold);
        worst1080.focusP99 = std::max(worst1080.focusP99, a.focusP99);
        worst2160.cold = std::max(worst2160.cold, b.cold);
        worst2160.focusP99 = std::max(worst2160.focusP99, b.focusP99);
        worst2160.furnitureRepaints += a.furnitureRepaints + b.furnitureRepaints;
        worst2160.discP99 = std::max(worst2160.discP99, b.discP99);
        worst2160.layerMb = std::max(worst2160.layerMb, b.layerMb);
    }
    std::printf("{\"compose_cold_ms_1080\": %.1f, \"compose_cold_ms_2160\": %.1f, \"focus_frame_p99_ms_1080\": %.2f, "
                "\"focus_frame_p99_ms_2160\": %.2f, \"furniture_repaints\": %d, \"disc_frame_p99_ms_2160\": %.2f, "
                "\"layer_cache_mb_2160\": %.1f}\n",
                worst1080.cold, worst2160.cold, worst1080.focusP99, worst2160.focusP99, worst2160.furnitureRepaints,
                worst2160.discP99, worst2160.layerMb);
    return 0;
}
