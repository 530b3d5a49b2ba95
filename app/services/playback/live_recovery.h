#pragma once

#include "platform/cancel_token.h"
#include "services/playback/playback_health.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// A monotonic stopwatch with microsecond resolution. The recovery restarts its own one on
// every start; tests hand in one they move by hand. UI thread only.
class Stopwatch
{
public:
    virtual ~Stopwatch() = default;
    virtual void restart() = 0;
    virtual void stop() = 0;
    virtual std::chrono::microseconds elapsed() const = 0;
};

// The steady clock of the process.
std::unique_ptr<Stopwatch> makeSteadyStopwatch();

// The self-running stall watchdog of the small live players (previews, guide previews,
// multiview tiles): polls every 500 ms, restarts a stalled stream after 0.5, 1 and 2 s and
// gives up after the third restart. Reaches its player only through the four callbacks.
// UI thread only.
class LiveRecovery final : public QObject
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<bool()> isActive;
        std::function<std::chrono::microseconds()> position;
        // Should call a coroutine that takes what it needs by value: a capturing lambda that is
        // itself the coroutine would leave its captures behind while it waits.
        std::function<QCoro::Task<void>()> restart;
        std::function<void()> onGiveUp;
    };

    static constexpr int kMaxRestarts = 3;
    static constexpr std::chrono::milliseconds kPeriod{500};
    // The longest wait of a restart: the longest stall window (20 s) and a margin. A restart
    // still running after it counts as failed.
    static constexpr std::chrono::microseconds kRestartLimit{std::chrono::seconds(25)};

    explicit LiveRecovery(Callbacks callbacks, QObject *parent = nullptr);
    // Tests pass a stopwatch they move by hand and a timer period of their choice.
    LiveRecovery(Callbacks callbacks, std::unique_ptr<Stopwatch> stopwatch, std::chrono::milliseconds period,
                 QObject *parent = nullptr);
    ~LiveRecovery() override;

    // Begins watching; again restarts the watch from scratch.
    void start();
    // Ends watching; a restart still running changes nothing when it finishes.
    void stop();

    // One pass of the watch (the timer runs it every period).
    void tick();

    bool watching() const { return m_timer != nullptr; }
    bool restarting() const { return m_restarting; }
    int restarts() const { return m_restarts; }
    const PlaybackHealth &health() const { return m_health; }

private:
    std::chrono::microseconds now() const;
    QCoro::Task<void> runRestart(int generation);

    Callbacks m_callbacks;
    std::unique_ptr<Stopwatch> m_stopwatch;
    std::chrono::milliseconds m_period;
    PlaybackHealth m_health;
    QTimer *m_timer = nullptr;
    std::optional<std::chrono::microseconds> m_dueAt;
    std::optional<std::chrono::microseconds> m_restartStartedAt;
    int m_restarts = 0;
    int m_generation = 0;
    bool m_restarting = false;
    CancelSource m_life; // guards the restart in flight
};
