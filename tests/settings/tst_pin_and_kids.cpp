/*
 * Checks the rules for the grown-ups' PIN and for the children's viewing time, both reached
 * through a SettingsStore that a SettingsFixture builds over temporary storage. The tests call the
 * store, move the fixture's manual clock and then compare what the store answers with what lies in
 * the preferences. The count of wrong PINs and the end of the lock-out are stored there, while the
 * PIN itself is in the secure store. Because the clock stands still between steps, limits can be
 * checked to the millisecond.
 */
#include "settings_fixture.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/settings/settings_errors.h"

#include <QTimeZone>
#include <QCoro/QCoroTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Waits for one check of a typed PIN. An error becomes a warning and a default result, so a test
// that is about the error itself must await checkPin() directly.
PinCheckResult check(SettingsStore &store, const QString &typed)
{
    Awaited<PinCheckResult> done = awaitTask(store.grownUpsPin().checkPin(typed));
    if (!done.ok()) {
        qWarning() << "check failed:" << done.errorMessage();
        return {};
    }
    return *done.value;
}

// The time left until the stored end of the lock-out: nothing if there is no end, negative if it
// has passed. pinLockedUntil() can shorten and store an end that is too far away, so calling this
// can change the preferences.
std::optional<qint64> lockMsLeft(SettingsStore &store, const Clock &clock)
{
    const std::optional<QDateTime> until = store.grownUpsPin().pinLockedUntil();
    if (!until)
        return std::nullopt;
    return until->toMSecsSinceEpoch() - clock.nowMs();
}

// Without a time zone argument QDateTime takes the values as local time, so the moment meant
// depends on the zone set when this is called.
QDateTime local(int y, int m, int d, int h, int min, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

class TestGrownUpsPin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each round types a wrong PIN, checks the lock-out, tries the right PIN one millisecond
    // before the end and then steps to the end. The next round therefore starts at the first
    // moment when a check counts again.
    void lockOutDoublesUpToTenMinutes()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("1234"))));
        // Lock-out after the n-th wrong PIN in a row, in seconds; 0: none.
        const QList<int> expected{0, 0, 0, 0, 30, 60, 120, 240, 480, 600, 600};
        // The list is read at n - 1. From the fifth failure the time is 30 s doubled each round:
        // the ninth gives 480 s, and the tenth would give 960 s but is cut to 600 s.
        for (int n = 1; n <= expected.size(); ++n) {
            const PinCheckResult r = check(store, "0000");
            QCOMPARE(r.outcome, PinCheckResult::Outcome::wrong);
            QCOMPARE(r.fails, qint64(n));
            QCOMPARE(store.grownUpsPin().pinFails(), qint64(n));
            const int seconds = expected.at(n - 1);
            if (seconds == 0) {
                // No lock-out means that the key is absent too, not stored as zero or as a past
                // time.
                QVERIFY2(!store.grownUpsPin().pinLockedUntil() && !f.prefs()->containsKey("pinLockedUntil"), qPrintable(QString::number(n)));
                continue;
            }
            QCOMPARE(lockMsLeft(store, f.clock()), std::optional<qint64>(seconds * 1000));
            QCOMPARE(r.lockedUntil, store.grownUpsPin().pinLockedUntil());
            // While locked, even the right PIN is refused without touching the records.
            f.clock().advance(std::chrono::milliseconds(seconds * 1000 - 1));
            // With 1 ms left the answer is still locked, and the count stays at n: a refused try
            // does not lengthen the next lock-out.
            const PinCheckResult refused = check(store, "1234");
            QCOMPARE(refused.outcome, PinCheckResult::Outcome::locked);
            QCOMPARE(store.grownUpsPin().pinFails(), qint64(n));
            // Reaches the exact end, which no longer counts as locked; otherwise the next round
            // would get locked instead of wrong.
            f.clock().advance(1ms);
        }
        // After eleven failures one right PIN sets the count back to 0 and removes the end of the
        // lock-out.
        const PinCheckResult right = check(store, "1234");
        QCOMPARE(right.outcome, PinCheckResult::Outcome::right);
        QVERIFY(right.allowed());
        QCOMPARE(store.grownUpsPin().pinFails(), qint64(0));
        QVERIFY(!f.prefs()->containsKey("pinLockedUntil"));
    }

    void noPinLetsThroughAndTouchesNothing()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Leaves an old record of seven failures whose end passed five seconds ago, so that a
        // change by the check would show.
        QVERIFY(stored(store.grownUpsPin().setPinLock(7, f.clock().now().addSecs(-5))));
        const QStringList before = f.prefs()->keys();
        const PinCheckResult r = check(store, "9999");
        QCOMPARE(r.outcome, PinCheckResult::Outcome::noPin);
        // Without a PIN any text is let through, but the outcome stays distinct from a right PIN,
        // and the count is not reset.
        QVERIFY(r.allowed());
        QCOMPARE(store.grownUpsPin().pinFails(), qint64(7));
        QCOMPARE(f.prefs()->keys(), before);
        // Storing the empty text removes the PIN.
        QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("1111"))));
        QVERIFY(completes(store.grownUpsPin().setPin(QString())));
        // The entry is gone from the secure store, not kept with an empty value, so later checks
        // find no PIN.
        QVERIFY(!f.secure().entries().contains("pin"));
    }

    // Three failures before the restart and two after it make five, which is where the first
    // lock-out starts. If the count were kept in memory, a restart would give five new tries.
    void countIsSharedAcrossPromptsAndRestarts()
    {
        SettingsFixture f;
        QVERIFY(completes(f.start().grownUpsPin().setPin(QStringLiteral("4321"))));
        for (int i = 0; i < 3; ++i)
            check(f.store(), "1");
        // restart() destroys the old store, so from here on only the new reference may be used.
        SettingsStore &again = f.restart();
        QCOMPARE(again.grownUpsPin().pinFails(), qint64(3));
        check(again, "2");
        QVERIFY(!again.grownUpsPin().pinLockedUntil());
        QCOMPARE(check(again, "3").outcome, PinCheckResult::Outcome::wrong);
        QCOMPARE(lockMsLeft(again, f.clock()), std::optional<qint64>(30'000));
        // The lock-out holds for the right PIN as well.
        QCOMPARE(check(again, "4321").outcome, PinCheckResult::Outcome::locked);
    }

    // If a failed read were taken as no PIN, the check would let any text through. It has to end
    // in an error instead.
    void unreadablePinIsAFailureNotNoPin()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("1234"))));
        // Switched on after the PIN is stored, so that there is a PIN which cannot be read.
        f.secure().setFailReads(true);
        const Awaited<PinCheckResult> done = awaitTask(store.grownUpsPin().checkPin("0000"));
        QVERIFY(done.finished && done.error);
        QCOMPARE(done.errorMessage(), secureStorageUnavailableMessage());
        // A check that could not compare anything does not count as a wrong PIN.
        QCOMPARE(store.grownUpsPin().pinFails(), qint64(0));
    }

    void farLockOutEndCountsAsTheLongest()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("1234"))));
        // Locked for 30 s, then the clock is set back by a month.
        QVERIFY(stored(store.grownUpsPin().setPinLock(5, f.clock().now().addSecs(30))));
        // 30 days are 2,592,000,000 ms, more than a 32-bit int can hold, hence the LL.
        f.clock().advance(-std::chrono::milliseconds(30LL * 24 * 3600 * 1000));
        // The stored end is now a month and 30 s away and is cut to the longest lock-out, counted
        // from the present time.
        QCOMPARE(lockMsLeft(store, f.clock()), std::optional<qint64>(GrownUpsPin::kLongestLockMs));
        // The shortened end is written back. If it were only worked out on reading, each read
        // would count from the new present and the lock-out would not run down.
        QCOMPARE(f.prefs()->getInt("pinLockedUntil"), std::optional<qint64>(f.clock().nowMs() + GrownUpsPin::kLongestLockMs));
        f.clock().advance(300s);
        // Half of the 600 s have passed and 300 s are left, so the end stood still between the two
        // reads.
        QCOMPARE(lockMsLeft(store, f.clock()), std::optional<qint64>(300'000));
        QCOMPARE(check(store, "1234").outcome, PinCheckResult::Outcome::locked);
        f.clock().advance(300s);
        QCOMPARE(check(store, "1234").outcome, PinCheckResult::Outcome::right);

        // An edited end far in the future is treated the same way.
        QVERIFY(stored(f.prefs()->setInt("pinLockedUntil", f.clock().nowMs() + 90LL * 24 * 3600 * 1000)));
        QCOMPARE(lockMsLeft(store, f.clock()), std::optional<qint64>(GrownUpsPin::kLongestLockMs));
        // A past end is left as it is.
        QVERIFY(stored(f.prefs()->setInt("pinLockedUntil", f.clock().nowMs() - 5000)));
        // The value stays 5 s in the past instead of being moved or removed by the read.
        QCOMPARE(lockMsLeft(store, f.clock()), std::optional<qint64>(-5000));
    }

    void serialisedChecksRunOneAfterAnother()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(completes(store.grownUpsPin().setPin(QStringLiteral("1234"))));
        // Starts at three failures without a lock-out, so the two checks bring the count to four
        // and five. If both read the count before either wrote, both would report four.
        QVERIFY(stored(store.grownUpsPin().setPinLock(3, std::nullopt)));

        // Two unlock requests arrive together; each reads the count only after the other wrote.
        auto wrong = [&store]() { return store.grownUpsPin().checkPin(QStringLiteral("0000")); };
        // Both checks are handed over before either is awaited; awaiting the first one here would
        // take away the overlap that is being tested.
        auto first = store.grownUpsPin().serialisePinCheck(wrong);
        auto second = store.grownUpsPin().serialisePinCheck(wrong);
        const Awaited<PinCheckResult> a = awaitTask(std::move(first));
        const Awaited<PinCheckResult> b = awaitTask(std::move(second));
        QVERIFY(a.ok() && b.ok());
        QCOMPARE(a.value->fails, qint64(4));
        QCOMPARE(b.value->fails, qint64(5));
        QCOMPARE(store.grownUpsPin().pinFails(), qint64(5));
        // The second check is the fifth failure, so the lock-out has to start although the two
        // requests came together.
        QVERIFY(store.grownUpsPin().pinLockedUntil());
    }

    void failedCheckDoesNotStopTheChain()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Declared before the lambdas and the tasks because they write to it by reference.
        QStringList log;
        auto failing = [&log]() -> QCoro::Task<int> {
            log << "a start";
            // Gives control back to the event loop in the middle of the first check. A later check
            // that did not wait would log its start between the two entries.
            co_await QCoro::sleepFor(10ms);
            log << "a end";
            throw SettingsArgumentError(QStringLiteral("check failed"));
        };
        auto later = [&log]() -> QCoro::Task<int> {
            log << "b start";
            co_return 7;
        };
        // Returns nothing, unlike the other two, so checks with different result types share one
        // queue.
        auto plain = [&log]() -> QCoro::Task<void> {
            log << "c";
            co_return;
        };
        auto a = store.grownUpsPin().serialisePinCheck(failing);
        auto b = store.grownUpsPin().serialisePinCheck(later);
        auto c = store.grownUpsPin().serialisePinCheck(plain);
        // The first check runs up to its pause as soon as it is handed over, while the other two
        // have not begun.
        QCOMPARE(log, QStringList({"a start"}));
        const Awaited<int> first = awaitTask(std::move(a));
        const Awaited<int> second = awaitTask(std::move(b));
        QVERIFY(awaitTask(std::move(c)).ok());
        // The error reaches the caller of the first check and nobody else; the second still
        // delivers its 7.
        QCOMPARE(first.errorMessage(), QStringLiteral("check failed"));
        QCOMPARE(second.value, std::optional<int>(7));
        QCOMPARE(log, QStringList({"a start", "a end", "b start", "c"}));
    }
};

LURO_TEST(TestGrownUpsPin)

class TestKidsTime : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, so local() and the store work in the same zone whatever the machine
    // uses. cleanup() drops the guard again after each test.
    void init() { m_zone = std::make_unique<TestEnv::TimeZoneGuard>("America/New_York"); }
    void cleanup() { m_zone.reset(); }

    void usageRollsOverAtLocalMidnight()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        const QDateTime before = local(2025, 3, 4, 23, 59, 30);
        // One call counts a minute, so two calls give 120 s. The day is that of the time passed
        // in, 23:59:30 on the 4th.
        QVERIFY(stored(store.kidsTime().addKidsUsage(before)));
        QVERIFY(stored(store.kidsTime().addKidsUsage(before)));
        QCOMPARE(store.kidsTime().kidsSecondsToday(before), 120);
        QCOMPARE(f.prefs()->getString("kidsUsageDay"), std::optional<QString>("2025-03-04"));
        // 04:59 UTC on the 5th is still the 4th here.
        QCOMPARE(KidsTimeRecords::localDay(QDateTime(QDate(2025, 3, 5), QTime(4, 59), QTimeZone::utc()).toLocalTime()),
                 QStringLiteral("2025-03-04"));

        // 23:59:30 plus 60 s is 00:00:30 on the 5th.
        const QDateTime after = before.addSecs(60);
        // The new day reads as 0 before anything is written for it, because the stored day is
        // still the 4th.
        QCOMPARE(store.kidsTime().kidsSecondsToday(after), 0);
        QVERIFY(stored(store.kidsTime().addKidsUsage(after)));
        QCOMPARE(f.prefs()->getString("kidsUsageDay"), std::optional<QString>("2025-03-05"));
        // The first minute of the new day replaces the old sum: 60, not 180.
        QCOMPARE(f.prefs()->getInt("kidsUsageSeconds"), std::optional<qint64>(60));
        QCOMPARE(store.kidsTime().kidsSecondsToday(after), 60);
        // One day is kept at a time, so asking for the 4th now gives 0.
        QCOMPARE(store.kidsTime().kidsSecondsToday(before), 0);
    }

    void bonusIsClampedAndLengthensARunningOne()
    {
        SettingsFixture f;
        f.clock().set(local(2025, 6, 1, 18, 0));
        SettingsStore &store = f.start();
        QCOMPARE(store.kidsTime().kidsBonusUntil(), std::nullopt);
        // 0 is raised to the shortest bonus of one minute: 18:00 becomes 18:01.
        QVERIFY(stored(store.kidsTime().giveKidsBonus(0)));
        QCOMPARE(store.kidsTime().kidsBonusUntil(), std::optional<QDateTime>(local(2025, 6, 1, 18, 1)));
        // Stored as local time with milliseconds and without a zone offset.
        QCOMPARE(f.prefs()->getString("kidsBonusUntil"), std::optional<QString>("2025-06-01T18:01:00.000"));
        // 200 is cut to 120 minutes and added to the running end: 18:01 becomes 20:01. Counted
        // from the present it would be 20:00.
        QVERIFY(stored(store.kidsTime().giveKidsBonus(200)));
        QCOMPARE(store.kidsTime().kidsBonusUntil(), std::optional<QDateTime>(local(2025, 6, 1, 20, 1)));
        // Past bonuses do not count as a base.
        f.clock().set(local(2025, 6, 1, 21, 0));
        // The old end of 20:01 has passed at 21:00, so the 15 minutes start from the present.
        QVERIFY(stored(store.kidsTime().giveKidsBonus(15)));
        QCOMPARE(store.kidsTime().kidsBonusUntil(), std::optional<QDateTime>(local(2025, 6, 1, 21, 15)));

        // Text that is no date, or has a month 13, reads as no bonus instead of failing.
        for (const char *bad : {"tomorrow", "", "2025-13-01T00:00:00.000"}) {
            QVERIFY(stored(f.prefs()->setString("kidsBonusUntil", bad)));
            QVERIFY2(!store.kidsTime().kidsBonusUntil(), bad);
        }
        // Six digits after the seconds are accepted too, although the store itself writes three.
        QVERIFY(stored(f.prefs()->setString("kidsBonusUntil", "2025-06-01T21:15:00.000123")));
        QCOMPARE(store.kidsTime().kidsBonusUntil()->time().minute(), 15);
    }

    void bedtimeDeadlineIsFixedWhenSet()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        f.clock().set(local(2025, 6, 1, 20, 0));
        // The bedtime is given in minutes after midnight: 21 * 60 is 1260. At 20:00 that time is
        // still to come, so the deadline is today.
        QVERIFY(stored(store.kidsTime().setKidsBedtimeMinute(21 * 60)));
        QCOMPARE(store.kidsTime().kidsBedtimeMinute(), 21 * 60);
        QCOMPARE(store.kidsTime().kidsBedtimeDeadline(), std::optional<QDateTime>(local(2025, 6, 1, 21, 0)));
        QCOMPARE(f.prefs()->getString("kidsBedtimeDeadline"), std::optional<QString>("2025-06-01T21:00:00.000"));

        f.clock().set(local(2025, 6, 1, 22, 0));
        // The same setting at 22:00 lies behind the clock for today, so the deadline moves to the
        // 2nd.
        QVERIFY(stored(store.kidsTime().setKidsBedtimeMinute(21 * 60)));
        QCOMPARE(store.kidsTime().kidsBedtimeDeadline(), std::optional<QDateTime>(local(2025, 6, 2, 21, 0)));

        // 1439 is 23:59, the last minute of a day.
        QVERIFY(stored(store.kidsTime().setKidsBedtimeMinute(1500)));
        QCOMPARE(store.kidsTime().kidsBedtimeMinute(), 1439);
        // Any negative value tried here stands for no bedtime: it is read as -1, and the stored
        // deadline goes with it.
        QVERIFY(stored(store.kidsTime().setKidsBedtimeMinute(-5)));
        QCOMPARE(store.kidsTime().kidsBedtimeMinute(), -1);
        QVERIFY(!f.prefs()->containsKey("kidsBedtimeDeadline"));
        QCOMPARE(store.kidsTime().kidsBedtimeDeadline(), std::nullopt);
    }

    void dailyLimitIsClamped()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QCOMPARE(store.kidsTime().kidsDailyMinutes(), 0);
        // A day has 24 * 60 = 1440 minutes, the upper limit; 0 is both the lower limit and the
        // value when nothing is stored.
        QVERIFY(stored(store.kidsTime().setKidsDailyMinutes(2000)));
        QCOMPARE(store.kidsTime().kidsDailyMinutes(), 1440);
        QVERIFY(stored(store.kidsTime().setKidsDailyMinutes(-3)));
        QCOMPARE(store.kidsTime().kidsDailyMinutes(), 0);
    }

    void goneVideosWithinSevenDays()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        const qint64 now = f.clock().nowMs();
        const qint64 day = 24LL * 3600 * 1000;
        // Entries have the form name, bar, time in milliseconds. One that is an hour short of
        // seven days old is kept, one of exactly seven days is dropped. Times in the future, a
        // missing bar, a time that is no number and a second bar drop the entry as well, without
        // spoiling the rest of the list.
        QVERIFY(stored(f.prefs()->setStringList(
            "kidsGoneVideos",
            {QStringLiteral("recent|%1").arg(now - 7 * day + 3600 * 1000), QStringLiteral("old|%1").arg(now - 7 * day),
             QStringLiteral("nobar"), QStringLiteral("future|%1").arg(now + 1000), QStringLiteral("garbled|soon"),
             QStringLiteral("now|%1").arg(now), QStringLiteral("a|b|%1").arg(now)})));
        QCOMPARE(store.kidsTime().kidsGoneVideos(), (QSet<QString>{"recent", "now"}));
    }

private:
    std::unique_ptr<TestEnv::TimeZoneGuard> m_zone;
};

LURO_TEST(TestKidsTime)
#include "tst_pin_and_kids.moc"
