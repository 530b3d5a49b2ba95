/*
 * Keeps the time limits of Kids mode as plain preferences and works out from them what holds at a
 * given moment. Usage is a pair of keys, a day and its seconds, and the seconds count only while
 * the day matches. Bonus and bedtime are stored as end times in local time, written by isoLocal
 * and read back by parseIsoLocal. Records that have run out are ignored or replaced when next
 * used, with no clean-up at midnight.
 */
#include "services/settings/kids_time_records.h"

#include "platform/clock.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {

const QString kKidsDailyMinutes = QStringLiteral("kidsDailyMinutes");
const QString kKidsUsageDay = QStringLiteral("kidsUsageDay");
const QString kKidsUsageSeconds = QStringLiteral("kidsUsageSeconds");
const QString kKidsBonusUntil = QStringLiteral("kidsBonusUntil");
const QString kKidsBedtimeMinute = QStringLiteral("kidsBedtimeMinute");
const QString kKidsBedtimeDeadline = QStringLiteral("kidsBedtimeDeadline");
const QString kKidsGoneVideos = QStringLiteral("kidsGoneVideos");

constexpr qint64 kGoneVideoWindowMs = 604'800'000; // 7 days

} // namespace

// Takes the date as the time carries it, without converting, so callers pass a local time if they
// want the local day.
QString KidsTimeRecords::localDay(const QDateTime &time)
{
    const QDate day = time.date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QString KidsTimeRecords::isoLocal(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// Text without a zone is read as local time; text with an offset or "Z" is converted to it.
std::optional<QDateTime> KidsTimeRecords::parseIsoLocal(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

// Clamped before the cast, so a huge stored number ends at the int limit instead of wrapping
// round.
int KidsTimeRecords::kidsDailyMinutes() const
{
    return int(std::clamp<qint64>(intOr(kKidsDailyMinutes, 0), INT_MIN, INT_MAX));
}

QCoro::Task<bool> KidsTimeRecords::setKidsDailyMinutes(int minutes)
{
    return put(kKidsDailyMinutes, qint64(std::clamp(minutes, 0, 1440)));
}

int KidsTimeRecords::kidsSecondsToday(const QDateTime &now) const
{
    // A count from another day reads as 0 but stays stored until addKidsUsage replaces it.
    if (textOr(kKidsUsageDay, QString()) != localDay(now))
        return 0;
    return int(std::clamp<qint64>(intOr(kKidsUsageSeconds, 0), INT_MIN, INT_MAX));
}

QCoro::Task<bool> KidsTimeRecords::addKidsUsage(QDateTime now)
{
    const QString today = localDay(now);
    // Must be read before the day is written: afterwards the stored day equals today, and
    // yesterday's 3000 seconds would go on as 3060 instead of starting at 60.
    const qint64 start = textOr(kKidsUsageDay, QString()) == today ? intOr(kKidsUsageSeconds, 0) : 0;
    auto day = put(kKidsUsageDay, today);
    const bool dayStored = co_await std::move(day);
    auto seconds = put(kKidsUsageSeconds, start + 60);
    const bool secondsStored = co_await std::move(seconds);
    co_return dayStored && secondsStored;
}

std::optional<QDateTime> KidsTimeRecords::kidsBonusUntil() const
{
    const std::optional<QString> stored = text(kKidsBonusUntil);
    return stored ? parseIsoLocal(*stored) : std::nullopt;
}

QCoro::Task<bool> KidsTimeRecords::giveKidsBonus(int minutes)
{
    const int clamped = std::clamp(minutes, 1, 120);
    const QDateTime now = m_clock.now().toLocalTime();
    QDateTime base = now;
    // A bonus still running is extended, an expired one is ignored. At 18:10 with a bonus until
    // 18:30, 15 more minutes give 18:45, not 18:25.
    if (const std::optional<QDateTime> running = kidsBonusUntil(); running && *running > now)
        base = *running;
    return put(kKidsBonusUntil, isoLocal(base.addSecs(qint64(clamped) * 60)));
}

int KidsTimeRecords::kidsBedtimeMinute() const
{
    return int(std::clamp<qint64>(intOr(kKidsBedtimeMinute, -1), INT_MIN, INT_MAX));
}

std::optional<QDateTime> KidsTimeRecords::kidsBedtimeDeadline() const
{
    const std::optional<QString> stored = text(kKidsBedtimeDeadline);
    return stored ? parseIsoLocal(*stored) : std::nullopt;
}

QCoro::Task<bool> KidsTimeRecords::setKidsBedtimeMinute(int minute)
{
    // Every negative value becomes -1, the value kidsBedtimeMinute also gives when nothing is
    // stored.
    const int clamped = std::clamp(minute, -1, 1439);
    if (clamped < 0) {
        auto off = put(kKidsBedtimeMinute, qint64(-1));
        const bool stored = co_await std::move(off);
        auto removed = drop(kKidsBedtimeDeadline);
        const bool gone = co_await std::move(removed);
        co_return stored && gone;
    }
    const QDateTime now = m_clock.now().toLocalTime();
    const QTime at(clamped / 60, clamped % 60);
    QDateTime deadline(now.date(), at);
    // A time already past today means tomorrow: 1290 is 21:30, and set at 22:00 it falls on the
    // next day. Adding a calendar day keeps 21:30 even when the clocks change.
    if (deadline < now)
        deadline = QDateTime(now.date().addDays(1), at);
    auto fixed = put(kKidsBedtimeDeadline, isoLocal(deadline));
    const bool deadlineStored = co_await std::move(fixed);
    auto bedtime = put(kKidsBedtimeMinute, qint64(clamped));
    const bool minuteStored = co_await std::move(bedtime);
    co_return deadlineStored && minuteStored;
}

QSet<QString> KidsTimeRecords::kidsGoneVideos() const
{
    QSet<QString> gone;
    const qint64 now = m_clock.nowMs();
    const QStringList entries = list(kKidsGoneVideos).value_or(QStringList());
    for (const QString &entry : entries) {
        // An entry is the video id, a bar and the marking time in milliseconds; entries without a
        // bar or a valid number are skipped.
        const qsizetype bar = entry.indexOf(u'|');
        if (bar < 0)
            continue;
        bool ok = false;
        const qint64 marked = entry.mid(bar + 1).toLongLong(&ok);
        if (!ok)
            continue;
        const qint64 age = now - marked;
        // A mark from the future, as after the clock was set back, does not count, nor does one
        // exactly 7 days old.
        if (age >= 0 && age < kGoneVideoWindowMs)
            gone.insert(entry.left(bar));
    }
    return gone;
}
