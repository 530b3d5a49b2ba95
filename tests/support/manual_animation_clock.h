#pragma once

#include <QAnimationDriver>

#include <chrono>

// The clock of Qt's animations moved by hand. While one exists, the kit's animations and its
// holds (KitDelay), which run on that clock, move only through advance(): a test sees them at
// exact times, however busy the machine is. UI thread only; one at a time.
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
};
