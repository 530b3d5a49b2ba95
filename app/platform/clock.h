#pragma once

#include <QDateTime>
#include <chrono>

// Source of the current time. Components take a Clock so tests can move time by hand.
// Any thread.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    // The process clock: the system's local time.
    static const Clock &system();
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that only moves forward, whatever the wall clock does: for measuring how long
// something has run. The origin is arbitrary. Any thread.
class MonotonicClock
{
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::microseconds now() const = 0;

    // The system's steady clock.
    static const MonotonicClock &system();
};

// A clock that only moves when told to. Tests and benchmarks use it.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000))
        : m_now(std::move(start)) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime t) { m_now = std::move(t); }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now;
};

// A monotonic clock that only moves when told to.
class ManualMonotonicClock final : public MonotonicClock
{
public:
    std::chrono::microseconds now() const override { return m_now; }
    void advance(std::chrono::microseconds by) { m_now += by; }

private:
    std::chrono::microseconds m_now{0};
};
