#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The player page's sleep time: when playback is to stop, or none while the timer is off. A
// value with no clock of its own; the page hands in the time. UI thread only.
class SleepTimer
{
public:
    // until becomes now plus the minutes when they are above 0, else none; the new until.
    std::optional<QDateTime> set(int minutes, const QDateTime &now);
    void cancel() { m_until.reset(); }
    const std::optional<QDateTime> &until() const { return m_until; }
    bool running() const { return m_until.has_value(); }
    // The time has come: set and now is not before it.
    bool due(const QDateTime &now) const;
    // None when off; else the time until the end, never below zero.
    std::optional<std::chrono::milliseconds> left(const QDateTime &now) const;

    // The fade of the last minute: the time left over one minute, clamped to 0..1.
    static double volume(std::chrono::milliseconds left);
    // "<1 min", "15 min", "2 h", "1 h 30 min" (whole minutes rounded up); not translated.
    static QString words(std::chrono::milliseconds left);

private:
    std::optional<QDateTime> m_until;
};
