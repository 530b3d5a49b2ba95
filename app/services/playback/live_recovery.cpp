/*
 * Watches a live stream and reopens it when its position stops moving. The timer made by start()
 * runs tick(), which feeds the position into m_health and, on a stall, waits out a growing delay
 * before launching runRestart() as a detached coroutine. While that runs, m_restarting keeps later
 * ticks from judging the stream. m_generation ties a restart to the watch that launched it, so
 * after stop() or a timeout a late finish changes nothing.
 */
#include "services/playback/live_recovery.h"

#include "platform/detach.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

class SteadyStopwatch final : public Stopwatch
{
public:
    void restart() override { m_timer.start(); }
    void stop() override { m_timer.invalidate(); }
    std::chrono::microseconds elapsed() const override
    {
        // An invalidated QElapsedTimer has no defined elapsed time, so a stopped watch reads zero.
        if (!m_timer.isValid())
            return std::chrono::microseconds{0};
        return std::chrono::microseconds(m_timer.nsecsElapsed() / 1000);
    }

private:
    QElapsedTimer m_timer;
};

} // namespace

std::unique_ptr<Stopwatch> makeSteadyStopwatch()
{
    return std::make_unique<SteadyStopwatch>();
}

LiveRecovery::LiveRecovery(Callbacks callbacks, QObject *parent)
    : LiveRecovery(std::move(callbacks), makeSteadyStopwatch(), kPeriod, parent)
{
}

LiveRecovery::LiveRecovery(Callbacks callbacks, std::unique_ptr<Stopwatch> stopwatch,
                           std::chrono::milliseconds period, QObject *parent)
    : QObject(parent), m_callbacks(std::move(callbacks)), m_stopwatch(std::move(stopwatch)), m_period(period)
{
}

LiveRecovery::~LiveRecovery() = default;

std::chrono::microseconds LiveRecovery::now() const
{
    return m_stopwatch->elapsed();
}

void LiveRecovery::start()
{
    // Retires the old timer and raises m_generation, so a restart left over from the previous
    // watch cannot alter the new one.
    stop();
    m_stopwatch->restart();
    m_health.begin(now());
    m_restarts = 0;
    m_timer = new QTimer(this);
    m_timer->setInterval(m_period);
    connect(m_timer, &QTimer::timeout, this, &LiveRecovery::tick);
    m_timer->start();
}

void LiveRecovery::stop()
{
    ++m_generation;
    if (m_timer) {
        m_timer->stop();
        // stop() can run inside this timer's own timeout, through tick(), so the timer must
        // outlive the current call.
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    m_stopwatch->stop();
    m_dueAt.reset();
    m_restarting = false;
}

void LiveRecovery::tick()
{
    if (!m_timer)
        return;
    const auto t = now();
    if (!m_callbacks.isActive || !m_callbacks.isActive()) {
        // Idle time must not count as silence, so the stall clock moves along while the player is
        // inactive.
        m_health.resume(t);
        m_dueAt.reset();
        return;
    }
    if (m_restarting) {
        // A restart that hangs counts as failed once its time is up, so the give-up still comes.
        if (!m_restartStartedAt || t - *m_restartStartedAt < kRestartLimit)
            return;
        // Disowns the hung coroutine: if it still finishes, its generation no longer matches.
        ++m_generation;
        m_restarting = false;
        m_restartStartedAt.reset();
        m_health.begin(t);
        return;
    }
    // Only a steady run clears the count, so a stream that moves briefly between stalls still uses
    // up its restarts.
    if (m_health.progress(m_callbacks.position ? m_callbacks.position() : std::chrono::microseconds{0}, t))
        m_restarts = 0;
    if (!m_health.stalled(t, false)) {
        m_dueAt.reset();
        return;
    }
    if (m_restarts >= kMaxRestarts) {
        // Stopping first means the callback finds the watch ended and can call start() without it
        // being undone here.
        stop();
        if (m_callbacks.onGiveUp)
            m_callbacks.onGiveUp();
        return;
    }
    // Set once per stall, so later ticks do not push it back. With two restarts done,
    // retryDelay(3) puts it 2 s after t.
    if (!m_dueAt)
        m_dueAt = t + std::chrono::duration_cast<std::chrono::microseconds>(PlaybackHealth::retryDelay(m_restarts + 1));
    if (t >= *m_dueAt) {
        m_dueAt.reset();
        ++m_restarts;
        m_restarting = true;
        m_restartStartedAt = t;
        detach(runRestart(m_generation), QStringLiteral("Live stream restart"));
    }
}

QCoro::Task<void> LiveRecovery::runRestart(int generation)
{
    const CancelToken alive = m_life.token();
    try {
        if (m_callbacks.restart) {
            QCoro::Task<void> restart = m_callbacks.restart();
            co_await std::move(restart);
        }
    } catch (...) {
        // A failed restart counts as finished: the stream gets a fresh first-advance window.
    }
    // The object may be gone after the wait, so the local token is asked before any member is
    // read.
    if (alive.cancelled() || m_generation != generation)
        co_return;
    m_restarting = false;
    m_restartStartedAt.reset();
    m_health.begin(now());
}
