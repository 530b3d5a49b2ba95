#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <functional>
#include <optional>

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

// The program's main: a fresh data folder and home, the offscreen platform unless another is
// asked for, and run started on the loop (it quits the application when done).
inline int runOffscreen(int argc, char **argv, const std::function<QCoro::Task<void>()> &run)
{
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", data.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task, &run] { task.emplace(run()); });
    return QApplication::exec();
}

} // namespace BenchLoop
