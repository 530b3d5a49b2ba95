/*
 * Checks a typed PIN against one kept in the secure entries and slows down repeated wrong guesses.
 * The failure count and lock-out end live in the preferences, so a check reads the PIN first, then
 * the lock-out, and compares the texts only when no lock-out runs. Each right or wrong answer
 * rewrites that record before the result is returned. Checks read the count and later write it, so
 * overlapping ones should go through serialisePinCheck.
 */
#include "services/settings/grown_ups_pin.h"

#include "platform/clock.h"
#include "services/settings/secure_entries.h"
#include "services/settings/settings_errors.h"

#include <algorithm>

namespace {

const QString kPin = QStringLiteral("pin");
const QString kPinFails = QStringLiteral("pinFails");
const QString kPinLockedUntil = QStringLiteral("pinLockedUntil");

} // namespace

// Takes the count before the current wrong entry: 4 gives 30,000 ms, 6 gives 30,000 * 4 = 120,000
// ms, and 9 gives 960,000 ms, cut to 600,000. Capping the doublings at 5 also keeps the shift
// small for huge counts.
std::optional<qint64> GrownUpsPin::lockOutMs(qint64 failuresBefore)
{
    if (failuresBefore < 4)
        return std::nullopt;
    const qint64 doublings = std::min<qint64>(failuresBefore - 4, 5);
    return std::min<qint64>(30'000 * (qint64(1) << doublings), GrownUpsPin::kLongestLockMs);
}

QCoro::Task<std::optional<QString>> GrownUpsPin::pin()
{
    auto reading = m_entries.read(kPin);
    const SecureRead read = co_await std::move(reading);
    if (read.failed())
        throw SecureStoreError();
    // An empty stored text counts as no PIN, while a failed read throws above, so an unreadable
    // store is not mistaken for an unset PIN.
    if (!read.found() || read.value.isEmpty())
        co_return std::nullopt;
    co_return read.value;
}

QCoro::Task<void> GrownUpsPin::setPin(std::optional<QString> pin)
{
    if (!pin || pin->isEmpty()) {
        auto removing = m_entries.remove(kPin);
        co_await std::move(removing);
        co_return;
    }
    auto writing = m_entries.write(kPin, std::move(*pin));
    co_await std::move(writing);
}

qint64 GrownUpsPin::pinFails() const
{
    return intOr(kPinFails, 0);
}

std::optional<QDateTime> GrownUpsPin::pinLockedUntil() const
{
    const std::optional<qint64> stored = m_prefs.optionalInt(kPinLockedUntil);
    if (!stored)
        return std::nullopt;
    qint64 end = *stored;
    const qint64 now = m_clock.nowMs();
    if (end > now && end - now > kLongestLockMs) {
        // No wrong PIN ever earns more: the clock went back or the value was edited. Storing the
        // shortened end makes it run out like any other lock-out.
        end = now + kLongestLockMs;
        auto shortened = m_prefs.put(kPinLockedUntil, end);
        Q_UNUSED(shortened);
    }
    return QDateTime::fromMSecsSinceEpoch(end);
}

QCoro::Task<bool> GrownUpsPin::setPinLock(qint64 fails, std::optional<QDateTime> lockedUntil)
{
    auto failures = put(kPinFails, fails);
    const bool counted = co_await std::move(failures);
    bool ended = false;
    if (lockedUntil) {
        auto end = put(kPinLockedUntil, lockedUntil->toMSecsSinceEpoch());
        ended = co_await std::move(end);
    } else {
        // Removes any earlier end, so a reset count is not left beside an old lock-out.
        auto end = drop(kPinLockedUntil);
        ended = co_await std::move(end);
    }
    co_return counted && ended;
}

QCoro::Task<PinCheckResult> GrownUpsPin::checkPin(QString typed)
{
    auto reading = pin();
    std::optional<QString> stored = co_await std::move(reading);
    auto checking = checkPinAgainst(std::move(stored), std::move(typed));
    co_return co_await std::move(checking);
}

QCoro::Task<PinCheckResult> GrownUpsPin::checkPinAgainst(std::optional<QString> stored, QString typed)
{
    PinCheckResult result;
    if (!stored || stored->isEmpty()) {
        result.outcome = PinCheckResult::Outcome::noPin;
        result.fails = pinFails();
        co_return result;
    }
    const QDateTime now = m_clock.now();
    // The lock-out is over once its end equals now; the count survives it, so the next wrong entry
    // earns a longer one.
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
    // With four failures stored, this entry becomes the fifth and lockOutMs(4) locks for 30 s.
    result.fails = before + 1;
    if (const std::optional<qint64> lockMs = lockOutMs(before))
        result.lockedUntil = now.addMSecs(*lockMs);
    auto recording = setPinLock(result.fails, result.lockedUntil);
    co_await std::move(recording);
    co_return result;
}
