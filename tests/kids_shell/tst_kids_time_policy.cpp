/*
 * Checks the screen-time rules as plain functions of their inputs, with the current time passed in
 * as one of them. A row fills KidsTimeInputs by position: bedtime deadline, bedtime as minute of
 * the day or -1, end of the bonus, daily minutes or 0, current time, and seconds used. The same
 * row then goes through allowed() and minutesLeft(), which must agree with it.
 */
#include "support/test_registry.h"

#include "services/kids/kids_time_policy.h"

#include <QTest>

namespace {

const QDate kToday(2026, 12, 18);

QDateTime at(int hour, int minute, int second = 0, int days = 0)
{
    return QDateTime(kToday.addDays(days), QTime(hour, minute, second));
}

// Stands in for an empty result in the int column; the rows with a limit expect 0 or more.
constexpr int kNone = -99;

} // namespace

// Lets the table columns carry the struct, since QtTest stores them by meta-type.
Q_DECLARE_METATYPE(KidsTimeInputs)

class KidsTimePolicyTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<KidsTimeInputs>("in");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("left"); // kNone: no limit applies

        const auto row = [](const char *name, KidsTimeInputs in, bool allowed, int left) {
            QTest::newRow(name) << in << allowed << left;
        };
        row("nothing set", {std::nullopt, -1, std::nullopt, 0, at(10, 0), 5000}, true, kNone);
        row("daily 30, 1740 s used", {std::nullopt, -1, std::nullopt, 30, at(10, 0), 1740}, true, 1);
        row("daily 30, 1800 s used", {std::nullopt, -1, std::nullopt, 30, at(10, 0), 1800}, false, 0);
        // 1800 - 1 = 1799 s is 29.98 minutes, and a begun minute counts as whole.
        row("daily 30, 1 s used rounds up", {std::nullopt, -1, std::nullopt, 30, at(10, 0), 1}, true, 30);
        row("bedtime 20:00 at 19:58:30", {at(20, 0), 1200, std::nullopt, 0, at(19, 58, 30), 0}, true, 2);
        row("bedtime 20:00 at 20:00", {at(20, 0), 1200, std::nullopt, 0, at(20, 0), 0}, false, 0);
        // The deadline keeps bedtime in force past midnight; the minute alone is compared with the
        // clock of that day, so at 00:00 below 1200 minutes are left.
        row("bedtime passed, 00:30 next day", {at(20, 0), 1200, std::nullopt, 0, at(0, 30, 0, 1), 0}, false, 0);
        // From 21:15 to 20:00 the next day is 22 h 45 min, or 1365 minutes.
        row("bedtime set at 21:15: tomorrow", {at(20, 0, 0, 1), 1200, std::nullopt, 0, at(21, 15), 0}, true, 1365);
        row("bedtime minute, no deadline, 20:30", {std::nullopt, 1200, std::nullopt, 0, at(20, 30), 0}, false, 0);
        row("bedtime minute, no deadline, 00:00", {std::nullopt, 1200, std::nullopt, 0, at(0, 0, 0, 1), 0}, true, 1200);
        row("bedtime minute, no deadline, 19:45", {std::nullopt, 1200, std::nullopt, 0, at(19, 45), 0}, true, 15);
        // 3600 - 3000 = 600 s leaves 10 daily minutes against 30 until bedtime; the smaller
        // counts.
        row("both: daily remainder smaller", {at(10, 30), 630, std::nullopt, 60, at(10, 0), 3000}, true, 10);
        row("both: bedtime smaller", {at(10, 5), 605, std::nullopt, 60, at(10, 0), 600}, true, 5);
        row("both: bedtime reached first", {at(10, 0), 600, std::nullopt, 60, at(10, 0), 600}, false, 0);
        row("bonus after the limit", {std::nullopt, -1, at(10, 15), 30, at(10, 0), 1800}, true, 15);
        row("bonus rounds up", {std::nullopt, -1, at(10, 14, 30), 30, at(10, 0), 1800}, true, 15);
        row("bonus over bedtime", {at(9, 0), 540, at(10, 15), 0, at(10, 0), 0}, true, 15);
        row("bonus ended: limit again", {std::nullopt, -1, at(10, 0), 30, at(10, 0), 1800}, false, 0);
        row("clock back before bedtime", {at(20, 0), 1200, std::nullopt, 0, at(18, 0), 0}, true, 120);
        row("clock back before bonus end", {std::nullopt, -1, at(10, 15), 30, at(9, 0), 1800}, true, 75);
        // A count of another day reads 0 (kidsSecondsToday), so an earlier day starts afresh.
        row("clock back a day", {std::nullopt, -1, std::nullopt, 30, at(10, 0, 0, -1), 0}, true, 30);
    }
    void rules()
    {
        QFETCH(KidsTimeInputs, in);
        QFETCH(bool, allowed);
        QFETCH(int, left);
        QCOMPARE(KidsTimePolicy::allowed(in), allowed);
        const std::optional<int> minutes = KidsTimePolicy::minutesLeft(in);
        QCOMPARE(minutes.value_or(kNone), left);
    }

    void progress()
    {
        // The results fit 1 - left / span, not below 0, where the span is the first argument, or
        // 120 when that is zero or less: 60 of 120 gives 0.5.
        QCOMPARE(KidsTimePolicy::progress(0, 180), 0.0);
        QCOMPARE(KidsTimePolicy::progress(0, 60), 0.5);
        QCOMPARE(KidsTimePolicy::progress(30, 15), 0.5);
        QCOMPARE(KidsTimePolicy::progress(30, 0), 1.0);
        QCOMPARE(KidsTimePolicy::progress(30, 45), 0.0);
        QCOMPARE(KidsTimePolicy::progress(-5, 120), 0.0);
    }
};

LURO_TEST(KidsTimePolicyTest)
#include "tst_kids_time_policy.moc"
