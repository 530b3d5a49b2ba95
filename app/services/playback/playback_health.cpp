/*
 * Judges a stream by the time since its position last changed. progress() moves that time forward
 * and tracks a steady run, stalled() compares it with an allowance, and begin() must come first
 * for each new opening.
 */
#include "services/playback/playback_health.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
constexpr PlaybackHealth::Duration kMaxGap = 3s;
constexpr PlaybackHealth::Duration kSteadyRun = 15s;
constexpr PlaybackHealth::Duration kFirstAdvanceSilence = 15s;
constexpr PlaybackHealth::Duration kSilence = 6s;
constexpr PlaybackHealth::Duration kBufferingSilence = 20s;
} // namespace

void PlaybackHealth::begin(Duration now)
{
    m_lastProgressAt = now;
    m_steadySince.reset();
    m_lastPosition = Duration{0};
    m_progressed = false;
}

bool PlaybackHealth::progress(Duration position, Duration now)
{
    if (position <= Duration{0} || position == m_lastPosition)
        return false;
    // Must compare with the previous report before it is overwritten below; reports 4 s apart
    // start a new steady run.
    if (now - m_lastProgressAt > kMaxGap)
        m_steadySince.reset();
    if (!m_steadySince)
        m_steadySince = now;
    m_lastProgressAt = now;
    m_lastPosition = position;
    m_progressed = true;
    return now - *m_steadySince >= kSteadyRun;
}

bool PlaybackHealth::stalled(Duration now, bool paused, bool buffering) const
{
    if (paused)
        return false;
    // Until the first advance buffering makes no difference: 15 s are allowed. Afterwards it is 6
    // s, or 20 s while buffering.
    const Duration allowed = !m_progressed ? kFirstAdvanceSilence : (buffering ? kBufferingSilence : kSilence);
    return now - m_lastProgressAt >= allowed;
}

void PlaybackHealth::resume(Duration now)
{
    m_lastProgressAt = now;
    m_steadySince.reset();
}

std::chrono::milliseconds PlaybackHealth::retryDelay(int n)
{
    // Keeps the shift within 0..4: n = 3 gives 500 << 2 = 2000 ms, and n = 0 gives 500 ms.
    const int k = std::clamp(n - 1, 0, 4);
    return std::chrono::milliseconds(500 << k);
}
