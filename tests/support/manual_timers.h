#pragma once

#include "platform/clock.h"
#include "platform/timers.h"

#include <QList>

#include <chrono>
#include <coroutine>
#include <vector>

// Timers on a ManualClock: a wait ends only when the test moves the clock past its end with
// advance(), which also moves the clock. Every wait asked for is noted in `asked`, so a test
// can check the pauses without sitting through them. Waits still pending when the timers go
// are ended then (their coroutines find their owners gone). UI thread only.
class ManualTimers final : public Timers
{
public:
    explicit ManualTimers(ManualClock &clock) : m_clock(clock) {}
    ~ManualTimers() override;

    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override;

    // Moves the clock by `by` in steps, ending each wait when its time comes (in time order),
    // and lets the event loop run after each so that what a wait starts can ask for more.
    void advance(std::chrono::milliseconds by);
    // Runs the event loop until nothing more is queued (a short real wait).
    static void settle();

    qsizetype pending() const { return qsizetype(m_waits.size()); }
    QList<std::chrono::milliseconds> asked;

private:
    struct Wait
    {
        qint64 dueMs;
        quint64 order;
        std::coroutine_handle<> handle;
    };
    struct Awaiter;

    ManualClock &m_clock;
    std::vector<Wait> m_waits;
    quint64 m_order = 0;
};
