#include "platform/timers.h"

#include <QCoro/QCoroTimer>

namespace {

class SystemTimers final : public Timers
{
public:
    QCoro::Task<void> sleep(std::chrono::milliseconds duration) override
    {
        auto wait = QCoro::sleepFor(duration);
        co_await std::move(wait);
    }
};

} // namespace

Timers &Timers::system()
{
    static SystemTimers timers;
    return timers;
}
