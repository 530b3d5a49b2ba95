#include "platform/timers.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QSet>
#include <QTimer>

namespace {

// The event loop's timers. Waits still running when the application goes end then: their
// coroutines see their owners gone and finish, instead of staying suspended past the end.
class SystemTimers final : public Timers
{
public:
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(duration);
        pending().insert(&timer);
        watchTheEnd();
        co_await timer;
        pending().remove(&timer);
    }

    QCoro::Task<void> sleepUnless(std::chrono::milliseconds duration, CancelToken cancel) override
    {
        if (cancel.cancelled())
            co_return;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(duration);
        const CancelToken::Subscription early = cancel.onCancel([&timer] { timer.start(0); });
        pending().insert(&timer);
        watchTheEnd();
        co_await timer;
        pending().remove(&timer);
    }

private:
    static QSet<QTimer *> &pending()
    {
        static QSet<QTimer *> timers;
        return timers;
    }

    static void watchTheEnd()
    {
        static bool watching = false;
        if (watching || !QCoreApplication::instance())
            return;
        watching = true;
        qAddPostRoutine([] {
            // Each wait that ends takes itself out of the set; waits it starts end here too.
            while (!pending().isEmpty()) {
                QTimer *timer = *pending().cbegin();
                pending().remove(timer);
                timer->stop();
                QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
            }
            watching = false;
        });
    }
};

} // namespace

QCoro::Task<void> Timers::sleepUnless(std::chrono::milliseconds duration, CancelToken cancel)
{
    if (cancel.cancelled())
        co_return;
    auto sleeping = sleep(duration);
    co_await std::move(sleeping);
}

Timers &Timers::system()
{
    static SystemTimers timers;
    return timers;
}
