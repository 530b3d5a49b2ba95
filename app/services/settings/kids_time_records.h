#pragma once

#include "services/settings/preference_access.h"

#include <QDateTime>
#include <QSet>

#include <optional>

class Clock;

// The Kids-time records in the preferences: the daily allowance, today's usage, the bonus, the
// bedtime with its fixed deadline and the videos marked gone. Part of the settings store.
// UI thread only.
class KidsTimeRecords final : public PreferenceGroup
{
public:
    KidsTimeRecords(PreferenceAccess &prefs, const Clock &clock) : PreferenceGroup(prefs), m_clock(clock) {}

    int kidsDailyMinutes() const;
    // Clamped to 0..1440.
    QCoro::Task<bool> setKidsDailyMinutes(int minutes);
    // Seconds of Kids mode counted on now's local day.
    int kidsSecondsToday(const QDateTime &now) const;
    // Counts 60 more seconds on now's local day; a new day starts from nothing.
    QCoro::Task<bool> addKidsUsage(QDateTime now);
    std::optional<QDateTime> kidsBonusUntil() const;
    // Minutes clamped to 1..120, added to a running bonus or to now.
    QCoro::Task<bool> giveKidsBonus(int minutes);
    int kidsBedtimeMinute() const;
    std::optional<QDateTime> kidsBedtimeDeadline() const;
    // Clamped to -1..1439; below 0 turns bedtime off.
    QCoro::Task<bool> setKidsBedtimeMinute(int minute);
    // Video ids marked gone within the last 7 days.
    QSet<QString> kidsGoneVideos() const;

    // "yyyy-MM-dd" of the time's own calendar date.
    static QString localDay(const QDateTime &time);
    // The stored form of a local date and time: ISO 8601 with milliseconds, no zone.
    static QString isoLocal(const QDateTime &time);
    // Reads isoLocal's form (and any ISO 8601 date-time) as local time; nothing when it does not parse.
    static std::optional<QDateTime> parseIsoLocal(const QString &text);

private:
    const Clock &m_clock;
};
