#pragma once

#include <QAnimationDriver>

#include <chrono>
#include <memory>

class QAbstractAnimation;

// The clock of Qt's animations moved by hand. While one exists, the kit's animations and its
// holds (KitDelay), which run on that clock, move only through advance(): a test sees them at
// exact times, however busy the machine is. UI thread only; one at a time.
//
// While no animation runs, Qt stops the driver and its animation time follows the wall clock;
// the next animation to start would then take in up to 50 ms of real time on its first step.
// An endless animation of the clock's own keeps the driver running, so no real time leaks in,
// and a first tick at the start spends the real time Qt counted before the clock was installed.
class ManualAnimationClock final : public QAnimationDriver
{
public:
    ManualAnimationClock();
    ~ManualAnimationClock() override;
    ManualAnimationClock(const ManualAnimationClock &) = delete;
    ManualAnimationClock &operator=(const ManualAnimationClock &) = delete;

    // Moves the clock on a millisecond at a time, running what is queued in between (started
    // animations, what a finished hold set off).
    void advance(std::chrono::milliseconds by);

    qint64 elapsed() const override { return m_now - m_startedAt; }

protected:
    void start() override;

private:
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
    std::unique_ptr<QAbstractAnimation> m_keepRunning;
};
