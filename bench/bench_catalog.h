#pragma once

// What the channel-list benchmarks share: a fake live catalogue source that serves the groups
// and channels it is given, and the median and percentile of timings. Header only.
#include "support/live_test_source.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include "bench_loop.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QEvent>
#include <QObject>
#include <QElapsedTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <ctime>
#include <functional>

namespace BenchCatalog {

// A live source of fixed groups and channels whose links point at a closed loopback port.
class Source final : public LiveTestSource
{
public:
    Source() : LiveTestSource(QStringLiteral("bench")) {}
};

using BenchLoop::drainReadyEvents;

// Counts the paint events of the widgets it is installed on.
class PaintCount final : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The CPU time of the calling thread in milliseconds: on a loaded machine a move's own cost,
// apart from the time it waited for a core.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The milliseconds a piece of work takes.
inline double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The middle value (0 for none); any list of doubles.
template<typename List>
double median(List times)
{
    std::sort(times.begin(), times.end());
    return times.empty() ? 0 : times[times.size() / 2];
}

// The value below which the share p of the times lie (0 for none).
template<typename List>
double percentile(List times, double p)
{
    std::sort(times.begin(), times.end());
    if (times.empty())
        return 0;
    const auto last = qsizetype(times.size()) - 1;
    return times[std::min<qsizetype>(last, qsizetype(p * double(times.size())))];
}

// The value of "--runs N" among the arguments (at least 1), else the default.
inline int runsArgument(int argc, char **argv, int fallback)
{
    int runs = fallback;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--runs")
            runs = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    return runs;
}

// The screen the view benchmarks draw on, made after the application: a 1920x1080 desktop at
// scale 1 with animations at once (a move is timed to its final look), the theme as it starts.
struct FullHdScreen
{
    UiScale ui;
    ThemeState theme;

    FullHdScreen()
    {
        ui.pretend(FormFactor::desktop, 1, QSizeF(1920, 1080));
        ui.setTimeScale(0);
    }
};

} // namespace BenchCatalog
