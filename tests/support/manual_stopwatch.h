#pragma once

#include "services/playback/live_recovery.h"

#include <chrono>

// A stopwatch that reads a time the test moves by hand; restart() sets it back to zero.
class ManualStopwatch final : public Stopwatch
{
public:
    explicit ManualStopwatch(std::chrono::microseconds *now) : m_now(now) {}
    void restart() override { *m_now = std::chrono::microseconds{0}; }
    void stop() override {}
    std::chrono::microseconds elapsed() const override { return *m_now; }

private:
    std::chrono::microseconds *m_now;
};
