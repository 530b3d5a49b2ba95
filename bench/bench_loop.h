#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <functional>

// Waiting on the event loop in the benchmarks that drive screens. UI thread only.
namespace BenchLoop {

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

inline QCoro::Task<void> pause(int msecs)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(msecs);
    co_await timer;
}

// Runs the loop until the condition holds or the deadline passes.
inline QCoro::Task<bool> until(std::function<bool()> done, int timeoutMs = 10'000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            co_return false;
        QCoreApplication::processEvents();
        auto wait = pause(0);
        co_await std::move(wait);
    }
    co_return true;
}

} // namespace BenchLoop
