/*
 * Gives the process one shared instance of each system clock, built on first use by a
 * function-local static, whose initialisation is thread-safe.
 */
#include "platform/clock.h"

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}

namespace {

class SteadyClock final : public MonotonicClock
{
public:
    std::chrono::microseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace

const MonotonicClock &MonotonicClock::system()
{
    static const SteadyClock clock;
    return clock;
}
