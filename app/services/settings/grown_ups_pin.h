#pragma once

#include "services/async_lane.h"
#include "services/settings/preference_access.h"

#include <QDateTime>

#include <optional>
#include <type_traits>

class Clock;
class SecureEntries;

// What one grown-ups PIN check found.
struct PinCheckResult
{
    enum class Outcome {
        noPin,  // no PIN is set: let the user through; no record was touched
        locked, // a lock-out runs: refused without looking at the PIN
        right,  // the failures were reset
        wrong,  // counted; lockedUntil is set when this wrong entry locks
    };
    Outcome outcome = Outcome::noPin;
    qint64 fails = 0;                     // wrong entries in a row after the check
    std::optional<QDateTime> lockedUntil; // local time; while locked, the lock-out's end

    bool allowed() const { return outcome == Outcome::noPin || outcome == Outcome::right; }
};

// The grown-ups PIN in the secure store with its shared lock-out record in the preferences
// ("pinFails", "pinLockedUntil"). Part of the settings store. UI thread only.
class GrownUpsPin final : public PreferenceGroup
{
public:
    // The longest lock-out a wrong PIN earns.
    static constexpr qint64 kLongestLockMs = 600'000;
    // The lock-out a wrong PIN earns after failuresBefore wrong ones in a row: none for the first
    // four, then 30 s doubling up to 600 s.
    static std::optional<qint64> lockOutMs(qint64 failuresBefore);

    GrownUpsPin(PreferenceAccess &prefs, SecureEntries &entries, const Clock &clock)
        : PreferenceGroup(prefs), m_entries(entries), m_clock(clock)
    {
    }

    // Throws SecureStoreError when the read fails.
    QCoro::Task<std::optional<QString>> pin();
    // A non-empty text is stored; the empty text or nothing removes the PIN.
    QCoro::Task<void> setPin(std::optional<QString> pin);
    qint64 pinFails() const;
    // The lock-out's end in local time. An end further away than the longest lock-out (a clock
    // set back, an edited file) counts as the longest lock-out from now and is stored so.
    std::optional<QDateTime> pinLockedUntil() const;
    // Writes "pinFails", then the end in whole milliseconds (or removes it when there is none).
    QCoro::Task<bool> setPinLock(qint64 fails, std::optional<QDateTime> lockedUntil);
    // The shared lock-out rule applied to one typed PIN: no PIN lets through; a running
    // lock-out refuses; a right PIN resets the count; a wrong one counts and from the fifth in
    // a row locks for 30 s doubling up to 600 s. Throws SecureStoreError when the PIN cannot be
    // read. Run it through serialisePinCheck where checks may overlap.
    QCoro::Task<PinCheckResult> checkPin(QString typed);
    // The same rule with the PIN to match given (none or empty: no PIN is set), for a check
    // against a PIN read earlier or another than the stored one.
    QCoro::Task<PinCheckResult> checkPinAgainst(std::optional<QString> expected, QString typed);

    // Runs check() once every earlier check given here has finished (successfully or not) and
    // gives its result or failure.
    template<typename Check>
    auto serialisePinCheck(Check check) -> std::invoke_result_t<Check &>;

private:
    SecureEntries &m_entries;
    const Clock &m_clock;
    AsyncLane m_pinChecks;
};

template<typename Check>
auto GrownUpsPin::serialisePinCheck(Check check) -> std::invoke_result_t<Check &>
{
    using Result = typename std::invoke_result_t<Check &>::value_type;
    const AsyncLane lane = m_pinChecks;
    AsyncLane::Turn turn = co_await lane.enter();
    auto running = check();
    if constexpr (std::is_void_v<Result>)
        co_await std::move(running);
    else
        co_return co_await std::move(running);
}
