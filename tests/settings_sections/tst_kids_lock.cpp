/*
 * Drives the PIN, bedtime, daily limit and Kids-page flows of the settings screen and checks both
 * the stored settings and the rows that show them. Apart from the plain PIN check, each test
 * builds its own SettingsRig, seeds the settings it needs and only then opens the page through
 * openWithPin(). Most flows are started as tasks straight from KidsLockSections; the test closes
 * the overlays they raise with a chosen result and waits for the task to finish before it reads
 * anything back. The order matters: a flow waits on its open dialog, so an unanswered question
 * shows up as a task that never finishes.
 */
#include "section_dialogs.h"
#include "settings_rig.h"

#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/time_picker_dialog.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/kids_lock_sections.h"
#include "ui/screens/settings/settings_rows.h"

#include "ui/kit/theme/n3.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The inner optional is the PIN, the outer one the task's result. value_or() flattens the two, so
// a read that gave no value looks the same as no PIN stored.
std::optional<QString> storedPin(SettingsRig &rig)
{
    return awaitTask(rig.state->settings().grownUpsPin().pin()).value.value_or(std::nullopt);
}

// A rig whose stored PIN (when given) is read by the page as it opens.
void openWithPin(SettingsRig &rig, const QString &pin)
{
    // An empty string leaves the store untouched, which is how the tests ask for "no PIN". Other
    // settings a test needs must be written before this helper is called, since it also opens the
    // page.
    if (!pin.isEmpty())
        awaitTask(rig.state->settings().grownUpsPin().setPin(pin));
    rig.open();
    // The page may learn of the PIN a little after it opens, so this polls. Row titles depend on
    // it, and a lookup made too early could find the wrong set. A failed wait leaves only this
    // helper, not the test that called it.
    QTRY_COMPARE(rig.screen->pinSet(), !pin.isEmpty());
}

// Answers the PIN question once it shows: right or wrong; false when none came.
bool answerPin(SettingsRig &rig, bool right)
{
    // A hand-written wait, because QTRY_VERIFY normally leaves with a bare return and this
    // function has to hand back a bool.
    PinDialog *pin = nullptr;
    // At most 500 rounds of 10 ms, so about five seconds. The assignment inside the condition ends
    // the loop as soon as the dialog is found.
    for (int i = 0; i < 500 && !(pin = shownOverlay<PinDialog>(rig)); ++i)
        QTest::qWait(10);
    if (!pin)
        return false;
    // The dialog is closed with the verdict itself and no digits are typed, so callers need not
    // know the stored PIN.
    pin->close(right);
    rig.settle();
    return true;
}

} // namespace

// The sections "Kids mode" and "Parental lock": the PIN flows, bedtime, the daily limit and the
// Kids pages behind the PIN.
class KidsLockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rule these rows pin down is 4 to 8 digits, counted after trimming: "  4321 " leaves four
    // digits and passes, while the space within "12 34" survives trimming and fails.
    void pinValidity_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("four") << QStringLiteral("1234") << true;
        QTest::newRow("eight") << QStringLiteral("12345678") << true;
        QTest::newRow("spaces around") << QStringLiteral("  4321 ") << true;
        QTest::newRow("three") << QStringLiteral("123") << false;
        QTest::newRow("nine") << QStringLiteral("123456789") << false;
        QTest::newRow("a letter") << QStringLiteral("12a4") << false;
        QTest::newRow("space inside") << QStringLiteral("12 34") << false;
        // Arabic-Indic digits count as digits in Unicode, so a check built on QChar::isDigit()
        // would let them through. Only 0 to 9 may pass.
        QTest::newRow("other digits") << QStringLiteral("١٢٣٤") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void pinValidity()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QCOMPARE(KidsLockSections::validPin(typed), valid);
    }

    // An empty "before" or "after" means no PIN stored, an empty "message" no snack text. "typed"
    // holds one answer for each dialog the flow should raise, so its length is also the expected
    // number of questions: a badly formed first entry ends the flow after one.
    void setPin_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("pinPasses");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("message");
        const QString digits = QStringLiteral("The PIN must be 4–8 digits.");
        // Trimming comes before the comparison: " 2468 " and "2468" count as the same entry, and
        // the stored PIN has no spaces.
        QTest::newRow("first, trimmed") << QString() << true << QStringList{QStringLiteral(" 2468 "), QStringLiteral("2468")}
                                        << QStringLiteral("2468") << QString();
        QTest::newRow("three digits") << QString() << true << QStringList{QStringLiteral("123")} << QString() << digits;
        QTest::newRow("nine digits") << QString() << true << QStringList{QStringLiteral("123456789")} << QString() << digits;
        QTest::newRow("a letter") << QString() << true << QStringList{QStringLiteral("12a4")} << QString() << digits;
        // The same digits in another order, so a comparison of length or digit set alone would not
        // catch it.
        QTest::newRow("mismatch") << QString() << true << QStringList{QStringLiteral("1234"), QStringLiteral("1243")}
                                  << QString() << QStringLiteral("Wrong PIN");
        // "<cancel>" is a marker of this test, turned into an empty answer below. Backing out
        // stores nothing and, unlike a mismatch, shows no message.
        QTest::newRow("second cancelled") << QString() << true << QStringList{QStringLiteral("1234"), QStringLiteral("<cancel>")}
                                          << QString() << QString();
        QTest::newRow("change") << QStringLiteral("1111") << true << QStringList{QStringLiteral("2222"), QStringLiteral("2222")}
                                << QStringLiteral("2222") << QString();
        QTest::newRow("change, bad new one") << QStringLiteral("1111") << true << QStringList{QStringLiteral("22")}
                                             << QStringLiteral("1111") << digits;
        // The old PIN is refused, so the flow ends before any new one is asked for: the list is
        // empty and the loop over it does not run.
        QTest::newRow("change, wrong PIN") << QStringLiteral("1111") << false << QStringList{} << QStringLiteral("1111")
                                           << QString();
    }
    // The masked field asks twice and stores only what was typed the same both times.
    void setPin()
    {
        QFETCH(QString, before);
        QFETCH(bool, pinPasses);
        QFETCH(QStringList, typed);
        QFETCH(QString, after);
        QFETCH(QString, message);
        SettingsRig rig;
        openWithPin(rig, before);
        // The title tells whether the page took in the stored PIN. The row is only looked up here;
        // the flow is started directly on the next line.
        SettingsListRow *row = rig.row(before.isEmpty() ? QStringLiteral("Set a PIN") : QStringLiteral("Change PIN"));
        QVERIFY(row);
        auto flow = startTask(KidsLockSections::setPin(rig.screen));
        rig.settle();
        // Only a change has an old PIN to ask for. A first PIN goes straight to the text dialogs.
        if (!before.isEmpty())
            QVERIFY(answerPin(rig, pinPasses));
        QStringList titles;
        for (const QString &text : std::as_const(typed)) {
            SettingsTextDialog *dialog = nullptr;
            // Looked up afresh on each round, as every question is a dialog of its own. The
            // settle() after closing keeps the next round from finding the one just answered.
            QTRY_VERIFY((dialog = shownOverlay<SettingsTextDialog>(rig)));
            titles << dialog->findChild<QLabel *>()->text();
            QVERIFY(dialog->field()->isObscured());
            dialog->close(text == u"<cancel>" ? std::nullopt : std::optional<QString>(text));
            rig.settle();
        }
        QTRY_VERIFY(flow->finished);
        // No question may be left over. This is what shows that "123" is turned down at once and
        // not asked for a second time.
        QVERIFY(!shownOverlay<SettingsTextDialog>(rig));
        // Two answers mean the flow reached its repeat question, which is told from the first by
        // this title.
        if (typed.size() == 2)
            QCOMPARE(titles.last(), QStringLiteral("Enter PIN"));
        QCOMPARE(storedPin(rig).value_or(QString()), after);
        QCOMPARE(rig.screen->pinSet(), !after.isEmpty());
        QCOMPARE(snackText(rig), message);
        // The section follows the PIN.
        const QStringList lockRows = after.isEmpty() ? QStringList{QStringLiteral("Set a PIN")}
                                                     : QStringList{QStringLiteral("Change PIN"),
                                                                   QStringLiteral("Remove PIN and unlock everything")};
        QCOMPARE(sectionRowTitles(rig, QStringLiteral("Grown-ups PIN")), lockRows);
    }

    // On a TV the PIN pad asks, titled as the row, with "Save PIN".
    void setPinOnTv()
    {
        // With the TV form factor the same setPin() flow raises RemoteParentPinDialog where the
        // other rigs get SettingsTextDialog.
        SettingsRig rig(QSizeF(1920, 1080), FormFactor::tv);
        openWithPin(rig, QString());
        auto flow = startTask(KidsLockSections::setPin(rig.screen));
        // Both questions use the same dialog class, so the title is what proves that the second
        // pad is a new question and not the first one still showing.
        for (const QString &title : {QStringLiteral("Set a PIN"), QStringLiteral("Enter PIN")}) {
            RemoteParentPinDialog *pad = nullptr;
            QTRY_VERIFY((pad = shownOverlay<RemoteParentPinDialog>(rig)));
            QVERIFY(pad->pad());
            QCOMPARE(pad->findChild<QLabel *>(QStringLiteral("parent-pin-title"))->text(), title);
            // close() takes the digits as the pad's answer. Both rounds give the same five, so the
            // pair matches and is stored.
            pad->close(QStringLiteral("97531"));
            rig.settle();
        }
        QTRY_VERIFY(flow->finished);
        QCOMPARE(storedPin(rig).value_or(QString()), QStringLiteral("97531"));
    }

    // "unlockFails" makes the write that clears the household lock fail. It is the one case in
    // which the PIN must survive.
    void removePin_data()
    {
        QTest::addColumn<bool>("household");
        QTest::addColumn<bool>("unlockFails");
        QTest::addColumn<bool>("removed");
        QTest::newRow("no household lock") << false << false << true;
        QTest::newRow("household lock cleared first") << true << false << true;
        QTest::newRow("household unlock fails") << true << true << false;
    }
    // Removing the PIN also ends every group lock; a household lock that will not clear keeps it.
    void removePin()
    {
        QFETCH(bool, household);
        QFETCH(bool, unlockFails);
        QFETCH(bool, removed);
        SettingsRig rig;
        // Two groups, which the "2 group(s) locked" part of the row's subtitle counts further
        // down.
        awaitTask(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("7"), QStringLiteral("9")}));
        // Written by its raw key, and read back after the flow through
        // setup().savedAccountsLocked().
        if (household)
            awaitTask(rig.state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true));
        openWithPin(rig, QStringLiteral("1234"));
        QCOMPARE(rig.row(QStringLiteral("Change PIN"))->subtitle(),
                 QStringLiteral("Needed to leave Kids mode and open locked groups · 2 group(s) locked"));
        const QString file = rig.preferences.filePath(QStringLiteral("preferences.json"));
        // Done only after the seeding and opening above, so that the household lock is already
        // stored when writing stops working.
        if (unlockFails) {
            // The file's place taken by a folder: no write can replace it.
            QFile::remove(file);
            QVERIFY(QDir().mkpath(file));
        }
        auto flow = startTask(KidsLockSections::removePin(rig.screen));
        QVERIFY(answerPin(rig, true));
        QTRY_VERIFY(flow->finished);
        // In the failing case "removed" is false, so the PIN is still there, household && !removed
        // gives true for the account lock, and both groups stay locked. The household lock
        // therefore has to be cleared before anything else is given up; otherwise a failure would
        // leave the settings half unlocked.
        QCOMPARE(storedPin(rig).has_value(), !removed);
        QCOMPARE(rig.state->settings().setup().savedAccountsLocked(), household && !removed);
        QCOMPARE(rig.state->settings().browse().lockedGroups().isEmpty(), removed);
        QCOMPARE(rig.screen->pinSet(), !removed);
        QCOMPARE(sectionRowTitles(rig, QStringLiteral("Grown-ups PIN")).first(),
                 removed ? QStringLiteral("Set a PIN") : QStringLiteral("Change PIN"));
        // Neither outcome puts up a message, the failed one included.
        QVERIFY(snackText(rig).isEmpty());
        if (unlockFails)
            QDir(file).removeRecursively();
    }

    // Bedtimes are minutes after midnight, with -1 for off: 21:30 is 21 * 60 + 30 = 1290 and 19:00
    // is 1140. In "pick", "-1" and "-2" are the chooser's own keys for off and for choosing a
    // time, while "cancel-picker" and the empty string are markers read by the test. An invalid
    // QTime() says that no time picker should come.
    void bedtime_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QTime>("pickerStart");
        QTest::addColumn<int>("after");
        // With no bedtime stored the picker has nothing to start from and opens at 20:00;
        // otherwise it opens at the stored time.
        QTest::newRow("off, choose 21:30") << -1 << QStringLiteral("-2") << QTime(20, 0) << 1290;
        QTest::newRow("19:00, choose again") << 1140 << QStringLiteral("-2") << QTime(19, 0) << 1290;
        QTest::newRow("19:00, off") << 1140 << QStringLiteral("-1") << QTime() << -1;
        QTest::newRow("19:00, picker cancelled") << 1140 << QStringLiteral("cancel-picker") << QTime(19, 0) << 1140;
        QTest::newRow("chooser dismissed") << 1140 << QString() << QTime() << 1140;
    }
    void bedtime()
    {
        QFETCH(int, stored);
        QFETCH(QString, pick);
        QFETCH(QTime, pickerStart);
        QFETCH(int, after);
        SettingsRig rig;
        // Fixed at noon, so 19:00 and 21:30 both lie ahead on the same day and the result does not
        // hang on when the test runs.
        rig.clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
        // For -1 nothing is written, so these cases also check that an untouched store reads as
        // off.
        if (stored >= 0)
            awaitTask(rig.state->settings().kidsTime().setKidsBedtimeMinute(stored));
        openWithPin(rig, QString());
        QCOMPARE(rig.row(QStringLiteral("Bedtime"))->value(), KidsLockSections::bedtimeText(stored));
        auto flow = startTask(KidsLockSections::chooseBedtime(rig.screen));
        ChoiceDialog *chooser = nullptr;
        QTRY_VERIFY((chooser = shownOverlay<ChoiceDialog>(rig)));
        // The chooser marks the present state: off when nothing is stored, the choose-a-time entry
        // when a bedtime is.
        QVERIFY(chooser->row(stored < 0 ? QStringLiteral("-1") : QStringLiteral("-2"))->property("selected").toBool());
        // "cancel-picker" has to go through the chooser first, so it is sent as "-2" like a real
        // choice. Only the empty string dismisses the chooser itself.
        chooser->close(pick.isEmpty() ? std::nullopt : std::optional<QString>(pick == u"-1" ? pick : QStringLiteral("-2")));
        rig.settle();
        // Cases without a start time skip the picker. Should one come up all the same, the flow
        // would hang on it and the wait below would fail.
        if (pickerStart.isValid()) {
            TimePickerDialog *picker = nullptr;
            QTRY_VERIFY((picker = shownOverlay<TimePickerDialog>(rig)));
            QCOMPARE(picker->chosen(), pickerStart);
            // Cancelling here leaves the stored 1140 alone; it does not switch the bedtime off.
            picker->close(pick == u"cancel-picker" ? std::nullopt : std::optional<QTime>(QTime(21, 30)));
        }
        QTRY_VERIFY(flow->finished);
        QCOMPARE(rig.state->settings().kidsTime().kidsBedtimeMinute(), after);
        // A deadline exists exactly when a bedtime is set, so switching to off has to clear it
        // too.
        QCOMPARE(rig.state->settings().kidsTime().kidsBedtimeDeadline().has_value(), after >= 0);
        QCOMPARE(rig.row(QStringLiteral("Bedtime"))->value(), KidsLockSections::bedtimeText(after));
    }

    // A bedtime earlier than now counts from tomorrow.
    void bedtimeEarlierToday()
    {
        SettingsRig rig;
        // At 22:00 the chosen 20:00 has already passed today. The expected deadline is 20:00 on 3
        // March, 22 hours ahead, and not a moment two hours ago.
        rig.clock.set(QDateTime(QDate(2026, 3, 2), QTime(22, 0)));
        openWithPin(rig, QString());
        auto flow = startTask(KidsLockSections::chooseBedtime(rig.screen));
        QTRY_VERIFY(shownOverlay<ChoiceDialog>(rig));
        shownOverlay<ChoiceDialog>(rig)->close(QStringLiteral("-2"));
        QTRY_VERIFY(shownOverlay<TimePickerDialog>(rig));
        shownOverlay<TimePickerDialog>(rig)->close(QTime(20, 0));
        QTRY_VERIFY(flow->finished);
        QCOMPARE(rig.state->settings().kidsTime().kidsBedtimeDeadline().value_or(QDateTime()),
                 QDateTime(QDate(2026, 3, 3), QTime(20, 0)));
    }

    // The time picker moves with the arrows and closes with OK.
    void timePickerKeys()
    {
        SettingsRig rig;
        openWithPin(rig, QString());
        // Starts at 23:58 so that a few key presses take both fields past their upper end.
        auto asking = startTask(TimePickerDialog::ask(rig.screen, QStringLiteral("Bedtime"), QTime(23, 58)));
        TimePickerDialog *picker = nullptr;
        QTRY_VERIFY((picker = shownOverlay<TimePickerDialog>(rig)));
        // The keys below go to whichever widget has the focus, so the hours field must have it
        // before the first one is sent.
        QTRY_VERIFY(picker->hours()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QVERIFY(picker->minutes()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // Up took the hours from 23 round to 0, and two more took the minutes from 58 over 59 to
        // 0. The minutes wrap without carrying: a carry would have made it 01:00.
        QCOMPARE(picker->chosen(), QTime(0, 0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // Wrapping downwards does not borrow either: the minutes go from 0 to 59 and the hour
        // stays 0.
        QCOMPARE(picker->chosen(), QTime(0, 59));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        // OK on a field takes the time shown.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(asking->finished);
        QCOMPARE(asking->value.value_or(std::nullopt), std::optional<QTime>(QTime(0, 0)));
    }

    // The stored limit is 180 minutes and each case tries to write 240, so "after" tells whether
    // the write went through. Without a PIN no question comes and "pinPasses" is not used.
    void dailyLimit_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("pinPasses");
        QTest::addColumn<int>("after");
        QTest::newRow("no PIN") << QString() << true << 240;
        QTest::newRow("right PIN") << QStringLiteral("1234") << true << 240;
        QTest::newRow("wrong PIN") << QStringLiteral("1234") << false << 180;
    }
    // A limit set in the grown-ups dialog reads as itself; a new one needs the PIN.
    void dailyLimit()
    {
        QFETCH(QString, pin);
        QFETCH(bool, pinPasses);
        QFETCH(int, after);
        SettingsRig rig;
        awaitTask(rig.state->settings().kidsTime().setKidsDailyMinutes(180));
        openWithPin(rig, pin);
        QCOMPARE(rig.row(QStringLiteral("Daily time limit"))->value(), QStringLiteral("3 hours"));
        // Starts at the write itself with the value already picked, so no chooser has to be
        // answered, only the PIN question if there is one.
        auto flow = startTask(KidsLockSections::writeDailyLimit(rig.screen, 240));
        if (!pin.isEmpty())
            QVERIFY(answerPin(rig, pinPasses));
        QTRY_VERIFY(flow->finished);
        QCOMPARE(rig.state->settings().kidsTime().kidsDailyMinutes(), after);
        rig.settle();
        // The row must agree with the store in the refused case as well, where it goes on reading
        // "3 hours".
        QCOMPARE(rig.row(QStringLiteral("Daily time limit"))->value(), after == 240 ? QStringLiteral("4 hours")
                                                                                     : QStringLiteral("3 hours"));
    }

    // "page" is the object name of the page that should open; empty means that the settings screen
    // must stay on top.
    void kidsPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("pinPasses");
        QTest::newRow("channels, no PIN") << QStringLiteral("Choose kids' channels") << QStringLiteral("KidChannelPicker") << QString() << true;
        QTest::newRow("channels, right PIN") << QStringLiteral("Choose kids' channels") << QStringLiteral("KidChannelPicker")
                                             << QStringLiteral("1234") << true;
        QTest::newRow("channels, wrong PIN") << QStringLiteral("Choose kids' channels") << QString() << QStringLiteral("1234") << false;
        QTest::newRow("home, right PIN") << QStringLiteral("Kids home: tiles and Top picks") << QStringLiteral("KidsHomeSettings")
                                         << QStringLiteral("1234") << true;
        QTest::newRow("home, wrong PIN") << QStringLiteral("Kids home: tiles and Top picks") << QString()
                                         << QStringLiteral("1234") << false;
    }
    // The Kids pages list every channel, locked groups' too: with a PIN they ask for it first.
    void kidsPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, page);
        QFETCH(QString, pin);
        QFETCH(bool, pinPasses);
        SettingsRig rig;
        openWithPin(rig, pin);
        // No film-and-series source: no row for their groups.
        QVERIFY(!rig.row(QStringLiteral("Choose films & series for kids")));
        QCOMPARE(rig.row(QStringLiteral("Choose kids' channels"))->subtitle(),
                 QStringLiteral("Pick which channels children can see"));
        // Goes through the row's own activation, so the link from the row to its PIN question and
        // page is tested too.
        rig.row(row)->activate();
        rig.settle();
        if (!pin.isEmpty())
            QVERIFY(answerPin(rig, pinPasses));
        // The second settle() gives a page opened by mistake time to arrive. Without it the check
        // could pass merely by looking too early.
        if (page.isEmpty()) {
            rig.settle();
            QCOMPARE(rig.nav->top(), rig.screen.data());
            return;
        }
        QTRY_COMPARE(rig.nav->top()->objectName(), page);
        awaitTask(rig.state->settings().kids().setKidChannels(TextSet{QStringLiteral("live:1"), QStringLiteral("live:2")}));
        // Counted after the write and before the pop, so a rebuild that the write has already
        // caused does not count. The wait below needs a further one, made on the way back; it
        // brings the new count of two channels into the subtitle.
        const int builds = rig.screen->builds();
        rig.nav->pop();
        QTRY_VERIFY(rig.screen->builds() > builds);
        QCOMPARE(rig.row(QStringLiteral("Choose kids' channels"))->subtitle(), QStringLiteral("2 channel(s) allowed"));
    }

    // The look is stored; outside Kids mode the colours stay as they are.
    void lookOutsideKidsMode()
    {
        SettingsRig rig;
        openWithPin(rig, QString());
        // Noted before the choice and compared last, once both the setting and the row have
        // changed, so that a recolouring would have had time to show.
        const QString palette = N3::palette().name;
        QCOMPARE(rig.row(QStringLiteral("Look"))->value(), QStringLiteral("Space Pals"));
        rig.row(QStringLiteral("Look"))->activate();
        QTRY_VERIFY(shownOverlay<ChoiceDialog>(rig));
        shownOverlay<ChoiceDialog>(rig)->close(QStringLiteral("kids_dinosaur"));
        QTRY_COMPARE(rig.state->settings().kids().kidsTheme(), QStringLiteral("kids_dinosaur"));
        QTRY_COMPARE(rig.row(QStringLiteral("Look"))->value(), QStringLiteral("Dinosaur Pals"));
        QCOMPARE(N3::palette().name, palette);
    }

    // Without a PIN nothing asks for one, and only "Set a PIN" shows.
    void noPinAsksNothing()
    {
        SettingsRig rig;
        openWithPin(rig, QString());
        QCOMPARE(sectionRowTitles(rig, QStringLiteral("Grown-ups PIN")), QStringList{QStringLiteral("Set a PIN")});
        QCOMPARE(rig.row(QStringLiteral("Start Kids mode"))->subtitle(),
                 QStringLiteral("Tip: set a PIN (Parental lock, below) or a child can switch back"));
        QVERIFY(rig.screen->findChild<QWidget *>(QStringLiteral("parent-alerts-tile")));
        // Nobody answers anything here, so the task can only finish if no PIN question stands in
        // its way.
        auto flow = startTask(KidsLockSections::writeDailyLimit(rig.screen, 30));
        QTRY_VERIFY(flow->finished);
        QVERIFY(!shownOverlay<PinDialog>(rig));
        QCOMPARE(rig.state->settings().kidsTime().kidsDailyMinutes(), 30);
    }
};
// The .moc include below has to stay: the Q_OBJECT class is defined in a .cpp file, and its
// meta-object code comes in through that include.
LURO_TEST(KidsLockTest)

#include "tst_kids_lock.moc"
