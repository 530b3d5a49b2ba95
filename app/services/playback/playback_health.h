#pragma once

#include <chrono>
#include <optional>

// Judges one opening of a stream from the positions its engine reports: whether it advances,
// whether it has advanced steadily long enough, whether it is stalled, and how long to wait
// before a retry. Times come from the owner's monotonic stopwatch. UI thread only.
class PlaybackHealth
{
public:
    using Duration = std::chrono::microseconds;

    // A new opening starts at now.
    void begin(Duration now);
    // Records a position report; true once the stream has advanced without a gap of over 3 s
    // for at least 15 s.
    bool progress(Duration position, Duration now);
    // Whether the stream counts as stalled at now.
    [[nodiscard]] bool stalled(Duration now, bool paused, bool buffering = false) const;
    // The stall clock restarts at now; the last position and the progressed flag stay.
    void resume(Duration now);
    // The wait before retry number n: 0.5, 1, 2, 4 and 8 s, every later retry 8 s.
    static std::chrono::milliseconds retryDelay(int n);

    Duration lastProgressAt() const { return m_lastProgressAt; }
    std::optional<Duration> steadySince() const { return m_steadySince; }
    Duration lastPosition() const { return m_lastPosition; }
    bool progressed() const { return m_progressed; }

private:
    Duration m_lastProgressAt{0};
    std::optional<Duration> m_steadySince;
    Duration m_lastPosition{0};
    bool m_progressed = false;
};
