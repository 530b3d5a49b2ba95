#pragma once

#include <QDateTime>

#include <optional>

class KidsTimeRecords;

// What the Kids time rules are worked out from: the stored bedtime, bonus and daily limit, the
// current local time and the seconds counted today at that time.
struct KidsTimeInputs
{
    std::optional<QDateTime> bedtimeDeadline;
    int bedtimeMinute = -1; // minute of the day; negative: no bedtime
    std::optional<QDateTime> bonusUntil;
    int dailyMinutes = 0; // 0 or less: no daily limit
    QDateTime now;
    int secondsToday = 0;

    // The stored records read at `now`.
    static KidsTimeInputs read(const KidsTimeRecords &records, const QDateTime &now);
};

// The Kids time rules as pure functions: whether Kids mode may be used now, the whole minutes
// left and how far the day's time has run.
namespace KidsTimePolicy {

// Rules in order: a running bonus allows; a spent daily limit stops; a reached bedtime stops
// (without a deadline, from the bedtime minute until midnight); otherwise allowed.
bool allowed(const KidsTimeInputs &in);
// The minutes left, rounded up; none when no limit, bedtime or bonus applies.
std::optional<int> minutesLeft(const KidsTimeInputs &in);
// 1 - minutesLeft / D clamped to 0..1, D the daily minutes or 120 without a daily limit.
double progress(int dailyMinutes, int minutesLeft);

} // namespace KidsTimePolicy
