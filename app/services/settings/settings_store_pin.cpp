// The grown-ups PIN with its shared lock-out records, and the Kids time records.
#include "services/settings/settings_store.h"

#include "platform/clock.h"
#include "platform/secure/secure_store.h"
#include "services/settings/settings_errors.h"

#include <algorithm>

namespace {

// Checks a typed PIN against the one in the secure store, and keeps wrong-try counts, lock-outs
// and children's viewing limits as preferences. A check runs in a fixed order: read the PIN, test
// the lock-out, compare, then record the new count and lock-out end. The PIN itself can throw
// SecureStoreError, while the preference writers report failure as false. Time comes from m_clock,
// or from the caller for the usage counter, and the bonus and bedtime ends are kept as local
// date-time text.
const QString kPin = QStringLiteral("pin");
const QString kPinFails = QStringLiteral("pinFails");
const QString kPinLockedUntil = QStringLiteral("pinLockedUntil");
const QString kKidsDailyMinutes = QStringLiteral("kidsDailyMinutes");
const QString kKidsUsageDay = QStringLiteral("kidsUsageDay");
const QString kKidsUsageSeconds = QStringLiteral("kidsUsageSeconds");
const QString kKidsBonusUntil = QStringLiteral("kidsBonusUntil");
const QString kKidsBedtimeMinute = QStringLiteral("kidsBedtimeMinute");
const QString kKidsBedtimeDeadline = QStringLiteral("kidsBedtimeDeadline");
const QString kKidsGoneVideos = QStringLiteral("kidsGoneVideos");

constexpr qint64 kGoneVideoWindowMs = 604'800'000; // 7 days

// The lock-out a wrong PIN earns when failuresBefore wrong ones precede it; none for the first four.
std::optional<qint64> lockOutMs(qint64 failuresBefore)
{
    // The argument counts the wrong tries before the present one, so the fifth wrong PIN in a row
    // (failuresBefore 4) is the first to lock.
    if (failuresBefore < 4)
        return std::nullopt;
    // The wait doubles with each further wrong PIN: 4 gives 30 s, 5 gives 60 s, 6 gives 120 s, and
    // from 9 on it stays at 30 s * 32 = 960 s, unless kLongestPinLockMs is lower. Capping the
    // exponent also keeps the shift valid for huge counts.
    const qint64 doublings = std::min<qint64>(failuresBefore - 4, 5);
    return std::min<qint64>(30'000 * (qint64(1) << doublings), SettingsStore::kLongestPinLockMs);
}

} // namespace

// ---- PIN -------------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> SettingsStore::pin()
{
    auto reading = readEntry(kPin);
    const SecureRead read = co_await std::move(reading);
    // A failed read must throw: returned as nothing, it would look to checkPin as if no PIN had
    // been set.
    if (read.failed())
        throw SecureStoreError();
    if (!read.found() || read.value.isEmpty())
        co_return std::nullopt;
    co_return read.value;
}

QCoro::Task<void> SettingsStore::setPin(std::optional<QString> pin)
{
    // An empty PIN is removed, not stored, which matches pin() treating an empty text as no PIN.
    if (!pin || pin->isEmpty()) {
        auto removing = removeEntry(kPin);
        co_await std::move(removing);
        co_return;
    }
    auto writing = writeEntry(kPin, std::move(*pin));
    co_await std::move(writing);
}

qint64 SettingsStore::pinFails() const
{
    return intOr(kPinFails, 0);
}

std::optional<QDateTime> SettingsStore::pinLockedUntil() const
{
    // Without a preference store there is no lock-out to report.
    if (!m_prefs)
        return std::nullopt;
    const std::optional<qint64> stored = m_prefs->getInt(kPinLockedUntil);
    if (!stored)
        return std::nullopt;
    qint64 end = *stored;
    const qint64 now = m_clock.nowMs();
    if (end > now && end - now > kLongestPinLockMs) {
        // No wrong PIN ever earns more: the clock went back or the value was edited. Storing the
        // shortened end makes it run out like any other lock-out.
        end = now + kLongestPinLockMs;
        auto shortened = m_prefs->setInt(kPinLockedUntil, end);
        Q_UNUSED(shortened);
    }
    // The end may already be past, since an expired lock-out is not cleared here; callers compare
    // it with the current time, as checkPin does.
    return QDateTime::fromMSecsSinceEpoch(end);
}

QCoro::Task<bool> SettingsStore::setPinLock(qint64 fails, std::optional<QDateTime> lockedUntil)
{
    // Both values are attempted even if the first write fails, and the result is true only when
    // both succeed.
    auto failures = put(kPinFails, fails);
    const bool counted = co_await std::move(failures);
    bool ended = false;
    if (lockedUntil) {
        auto end = put(kPinLockedUntil, lockedUntil->toMSecsSinceEpoch());
        ended = co_await std::move(end);
    } else {
        auto end = drop(kPinLockedUntil);
        ended = co_await std::move(end);
    }
    co_return counted && ended;
}

QCoro::Task<PinCheckResult> SettingsStore::checkPin(QString typed)
{
    auto reading = pin();
    const std::optional<QString> stored = co_await std::move(reading);
    PinCheckResult result;
    // Without a PIN nothing is compared or recorded, and the old failure count is passed on
    // unchanged.
    if (!stored) {
        result.outcome = PinCheckResult::Outcome::noPin;
        result.fails = pinFails();
        co_return result;
    }
    const QDateTime now = m_clock.now();
    // This comes before the comparison, so even the right PIN is turned down during a lock-out,
    // and tries made meanwhile neither raise the count nor lengthen the wait.
    if (const std::optional<QDateTime> until = pinLockedUntil(); until && *until > now) {
        result.outcome = PinCheckResult::Outcome::locked;
        result.fails = pinFails();
        result.lockedUntil = until;
        co_return result;
    }
    if (typed == *stored) {
        auto reset = setPinLock(0, std::nullopt);
        co_await std::move(reset);
        result.outcome = PinCheckResult::Outcome::right;
        co_return result;
    }
    // A negative or absurd stored count must not wrap around.
    const qint64 before = std::clamp<qint64>(pinFails(), 0, qint64(1) << 40);
    result.outcome = PinCheckResult::Outcome::wrong;
    result.fails = before + 1;
    // The lock-out depends on the count before this try, while the stored count includes it: with
    // 4 stored, fails becomes 5 and the lock ends 30 s after now.
    if (const std::optional<qint64> lockMs = lockOutMs(before))
        result.lockedUntil = now.addMSecs(*lockMs);
    auto recording = setPinLock(result.fails, result.lockedUntil);
    co_await std::move(recording);
    co_return result;
}

// ---- Kids time records -----------------------------------------------------------------------

QString SettingsStore::localDay(const QDateTime &time)
{
    // The date is read in whatever zone the given time carries, without conversion, so callers
    // must pass local time for the day to change at local midnight.
    const QDate day = time.date();
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QString SettingsStore::isoLocal(const QDateTime &time)
{
    // No zone offset is written; parseIsoLocal therefore reads the text back as local time.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

std::optional<QDateTime> SettingsStore::parseIsoLocal(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toLocalTime();
}

int SettingsStore::kidsDailyMinutes() const
{
    return int(std::clamp<qint64>(intOr(kKidsDailyMinutes, 0), INT_MIN, INT_MAX));
}

QCoro::Task<bool> SettingsStore::setKidsDailyMinutes(int minutes)
{
    return put(kKidsDailyMinutes, qint64(std::clamp(minutes, 0, 1440)));
}

int SettingsStore::kidsSecondsToday(const QDateTime &now) const
{
    // A record from another day counts as zero, so no reset is needed at midnight.
    if (textOr(kKidsUsageDay, QString()) != localDay(now))
        return 0;
    return int(std::clamp<qint64>(intOr(kKidsUsageSeconds, 0), INT_MIN, INT_MAX));
}

QCoro::Task<bool> SettingsStore::addKidsUsage(QDateTime now)
{
    const QString today = localDay(now);
    // The start value must be read before the new day is stored. Afterwards the days would match
    // and yesterday's seconds would carry over. Each call adds one minute: 120 becomes 180 on the
    // same day, but 60 on a new one.
    const qint64 start = textOr(kKidsUsageDay, QString()) == today ? intOr(kKidsUsageSeconds, 0) : 0;
    auto day = put(kKidsUsageDay, today);
    const bool dayStored = co_await std::move(day);
    auto seconds = put(kKidsUsageSeconds, start + 60);
    const bool secondsStored = co_await std::move(seconds);
    co_return dayStored && secondsStored;
}

std::optional<QDateTime> SettingsStore::kidsBonusUntil() const
{
    const std::optional<QString> stored = text(kKidsBonusUntil);
    return stored ? parseIsoLocal(*stored) : std::nullopt;
}

QCoro::Task<bool> SettingsStore::giveKidsBonus(int minutes)
{
    const int clamped = std::clamp(minutes, 1, 120);
    const QDateTime now = m_clock.now().toLocalTime();
    QDateTime base = now;
    // A bonus still running is extended, not replaced: at 18:10, with one lasting until 18:30, 15
    // more minutes give 18:45.
    if (const std::optional<QDateTime> running = kidsBonusUntil(); running && *running > now)
        base = *running;
    return put(kKidsBonusUntil, isoLocal(base.addSecs(qint64(clamped) * 60)));
}

int SettingsStore::kidsBedtimeMinute() const
{
    return int(std::clamp<qint64>(intOr(kKidsBedtimeMinute, -1), INT_MIN, INT_MAX));
}

std::optional<QDateTime> SettingsStore::kidsBedtimeDeadline() const
{
    const std::optional<QString> stored = text(kKidsBedtimeDeadline);
    return stored ? parseIsoLocal(*stored) : std::nullopt;
}

QCoro::Task<bool> SettingsStore::setKidsBedtimeMinute(int minute)
{
    const int clamped = std::clamp(minute, -1, 1439);
    if (clamped < 0) {
        // Here the minute is written first, but when switching on the deadline goes first.
        // Stopping between the two writes of a first switch-on or a switch-off thus leaves a
        // deadline without a bedtime, not the reverse.
        auto off = put(kKidsBedtimeMinute, qint64(-1));
        const bool stored = co_await std::move(off);
        auto removed = drop(kKidsBedtimeDeadline);
        const bool gone = co_await std::move(removed);
        co_return stored && gone;
    }
    const QDateTime now = m_clock.now().toLocalTime();
    const QTime at(clamped / 60, clamped % 60);
    QDateTime deadline(now.date(), at);
    // A time already past today means tomorrow: minute 1290 is 21:30, so setting it at 22:00 fixes
    // the deadline at 21:30 the next day.
    if (deadline < now)
        deadline = QDateTime(now.date().addDays(1), at);
    auto fixed = put(kKidsBedtimeDeadline, isoLocal(deadline));
    const bool deadlineStored = co_await std::move(fixed);
    auto bedtime = put(kKidsBedtimeMinute, qint64(clamped));
    const bool minuteStored = co_await std::move(bedtime);
    co_return deadlineStored && minuteStored;
}

QSet<QString> SettingsStore::kidsGoneVideos() const
{
    QSet<QString> gone;
    const qint64 now = m_clock.nowMs();
    const QStringList entries = list(kKidsGoneVideos).value_or(QStringList());
    for (const QString &entry : entries) {
        // Entries have the form name, bar, milliseconds. The first bar splits them, so a name
        // cannot contain one; entries without a bar or a valid number are skipped.
        const qsizetype bar = entry.indexOf(u'|');
        if (bar < 0)
            continue;
        bool ok = false;
        const qint64 marked = entry.mid(bar + 1).toLongLong(&ok);
        if (!ok)
            continue;
        const qint64 age = now - marked;
        // Marks from the future are ignored, and one exactly seven days old has expired. Old
        // entries are only filtered out here, not deleted.
        if (age >= 0 && age < kGoneVideoWindowMs)
            gone.insert(entry.left(bar));
    }
    return gone;
}
