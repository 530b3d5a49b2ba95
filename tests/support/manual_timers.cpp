/*
 * Parks coroutines in a list of waits and resumes them as the test moves the clock. sleep() notes
 * the duration and suspends its caller through Awaiter; advance() takes the waits out by due time
 * and runs the event loop after each.
 */
#include "support/manual_timers.h"

#include "platform/async_wait.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>

struct ManualTimers::Awaiter
{
    ManualTimers &timers;
    qint64 dueMs;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        timers.m_waits.push_back(Wait{dueMs, timers.m_order++, handle});
    }
    void await_resume() const noexcept {}
};

ManualTimers::~ManualTimers()
{
    // Taken out first, since a resumed coroutine may call sleep() again and change m_waits during
    // the loop.
    std::vector<Wait> waits = std::exchange(m_waits, {});
    for (const Wait &wait : waits)
        wait.handle.resume();
}

QCoro::Task<void> ManualTimers::sleep(std::chrono::milliseconds duration)
{
    asked << duration;
    co_await Awaiter{*this, m_clock.nowMs() + std::max<qint64>(0, duration.count())};
}

void ManualTimers::settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
    QTest::qWait(5);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ManualTimers::advance(std::chrono::milliseconds by)
{
    const qint64 end = m_clock.nowMs() + by.count();
    settle();
    for (;;) {
        // Searched afresh each round: in advance(100 ms), a wait ending at 30 may start one of 50,
        // due at 80 and ended in the same call.
        auto next = std::min_element(m_waits.begin(), m_waits.end(), [](const Wait &a, const Wait &b) {
            return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
        });
        if (next == m_waits.end() || next->dueMs > end)
            break;
        // Copied because erase() invalidates next.
        const Wait wait = *next;
        m_waits.erase(next);
        if (wait.dueMs > m_clock.nowMs())
            m_clock.set(QDateTime::fromMSecsSinceEpoch(wait.dueMs));
        AsyncWaitDetail::resumeLater(wait.handle);
        settle();
    }
    m_clock.set(QDateTime::fromMSecsSinceEpoch(end));
    settle();
}
