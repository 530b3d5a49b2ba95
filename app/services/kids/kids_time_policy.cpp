/*
 * Answers whether Kids mode may run and how long it has left from one KidsTimeInputs snapshot.
 * Reading the clock once keeps both answers consistent, and a running bonus overrides the daily
 * limit and bedtime in each.
 */
#include "services/kids/kids_time_policy.h"

#include "services/settings/kids_time_records.h"

#include <algorithm>

namespace {

bool bonusRunning(const KidsTimeInputs &in)
{
    return in.bonusUntil && in.now < *in.bonusUntil;
}

// Whole seconds until `end` (truncated), as minutes rounded up; 0 when it has passed.
int minutesUntil(const QDateTime &now, const QDateTime &end)
{
    const qint64 seconds = std::max<qint64>(0, now.secsTo(end));
    // Adding 59 rounds up: 60 seconds give 1 minute, 61 give 2.
    return int((seconds + 59) / 60);
}

int minuteOfDay(const QDateTime &now)
{
    const QTime t = now.time();
    return t.hour() * 60 + t.minute();
}

} // namespace

KidsTimeInputs KidsTimeInputs::read(const KidsTimeRecords &records, const QDateTime &now)
{
    return KidsTimeInputs{records.kidsBedtimeDeadline(), records.kidsBedtimeMinute(), records.kidsBonusUntil(),
                          records.kidsDailyMinutes(), now, records.kidsSecondsToday(now)};
}

namespace KidsTimePolicy {

bool allowed(const KidsTimeInputs &in)
{
    if (bonusRunning(in))
        return true;
    // Widened before multiplying, so a large stored limit cannot overflow int.
    if (in.dailyMinutes > 0 && qint64(in.secondsToday) >= qint64(in.dailyMinutes) * 60)
        return false;
    if (in.bedtimeMinute >= 0) {
        if (in.bedtimeDeadline)
            return in.now < *in.bedtimeDeadline;
        return minuteOfDay(in.now) < in.bedtimeMinute;
    }
    return true;
}

std::optional<int> minutesLeft(const KidsTimeInputs &in)
{
    if (bonusRunning(in))
        return minutesUntil(in.now, *in.bonusUntil);
    std::optional<int> daily;
    if (in.dailyMinutes > 0) {
        const qint64 rest = qint64(in.dailyMinutes) * 60 - in.secondsToday;
        // With a limit of 30 minutes, 1799 seconds used leave 1 and 1800 leave 0, the same point
        // at which allowed() stops.
        daily = rest <= 0 ? 0 : int((rest + 59) / 60);
    }
    if (in.bedtimeMinute < 0)
        return daily;
    const int bedtime = in.bedtimeDeadline ? minutesUntil(in.now, *in.bedtimeDeadline)
                                           : std::max(0, in.bedtimeMinute - minuteOfDay(in.now));
    // Whichever ends first counts.
    return daily ? std::min(*daily, bedtime) : bedtime;
}

double progress(int dailyMinutes, int minutesLeft)
{
    const double whole = dailyMinutes > 0 ? dailyMinutes : 120;
    // Of 60 minutes, 15 left give 0.75; a bonus of 90 would give -0.5 and is clamped to 0.
    return std::clamp(1.0 - minutesLeft / whole, 0.0, 1.0);
}

} // namespace KidsTimePolicy
