#pragma once

#include "platform/cancel_token.h"

#include <QCoro/QCoroTask>

#include <chrono>

// The program's own waits: a retry after a pause, a delayed refresh, the automatic backup. Behind
// one interface so that tests run them on a clock they move by hand. A waiting coroutine keeps
// what it needs itself: the owner that started the wait may be gone when it ends (see
// CancelToken). UI thread only.
class Timers
{
public:
    virtual ~Timers() = default;

    // Completes once the duration has passed (on the next turn of the event loop for zero).
    virtual QCoro::Task<void> sleep(std::chrono::milliseconds duration) = 0;
    // The same wait, which may also end early once cancel is cancelled (the event loop's timers
    // end it on the next turn), so that a wait made needless lets go of what it holds. The
    // caller tells the two apart by the token.
    virtual QCoro::Task<void> sleepUnless(std::chrono::milliseconds duration, CancelToken cancel);

    // The event loop's timers.
    static Timers &system();
};
