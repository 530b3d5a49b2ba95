/*
 * Drives the parents' time dialog and the way into Kids mode through their real widgets, then
 * compares the stored settings, the callbacks and the messages with what each case expects. The
 * flows are tasks that end only when their dialogs are answered, so a test starts one without
 * awaiting it, finds each dialog with waitFor(), answers it and then waits for the task to finish.
 * Both larger tests are tables: a _data function gives the rows, and one body skips the steps
 * whose column is empty. Each test builds a world and rig of its own, so no settings carry over.
 */
#include "kids_rig.h"

#include "support/test_registry.h"

#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/kids_time_records.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/time_picker_dialog.h"
#include "ui/screens/kids/kids_mode_entry.h"
#include "ui/screens/kids/kids_parent_time_dialog.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Searches the whole scope for a dialog of this type and gives null if there is none. Dismissed
// dialogs can still be in the widget tree, so they are passed over; an empty name matches any
// dialog of the type.
template<typename Dialog>
Dialog *shown(KidsRig &rig, const QString &name = {})
{
    for (Dialog *d : rig.scope->findChildren<Dialog *>()) {
        if (!d->isDismissed() && (name.isEmpty() || d->objectName() == name))
            return d;
    }
    return nullptr;
}

// Polls for up to ten seconds, settles, then searches again. The second search matters: a dialog
// that went away while settling comes back as null, not as a stale pointer.
template<typename Dialog>
Dialog *waitFor(KidsRig &rig, const QString &name = {})
{
    (void)QTest::qWaitFor([&] { return shown<Dialog>(rig, name) != nullptr; }, 10000);
    rig.settle();
    return shown<Dialog>(rig, name);
}

// Reads the text beside a row through the label named after it, so "kids-parent-daily" looks up
// "kids-parent-daily-value". A missing label gives an empty string, which fails the comparison in
// the caller.
QString valueOf(KidsParentTimeDialog *dialog, const QString &key)
{
    auto *label = dialog->findChild<QLabel *>(key + QStringLiteral("-value"));
    return label ? label->text() : QString();
}

} // namespace

class KidsParentDialogTest final : public QObject
{
    Q_OBJECT

    struct Opened
    {
        // Finishes when the dialog closes, so it tells a dialog that is still up from one that has
        // ended.
        std::shared_ptr<Awaited<void>> closed;
        KidsParentTimeDialog *dialog = nullptr;
    };

    // Starts the dialog without waiting for its task, which would not end before someone answers
    // it. The callback keeps the pointer to the counter, so the caller's counter must outlive the
    // dialog. The dialog in the result is null if it never showed.
    static Opened openDialog(KidsRig &rig, QWidget *page, int *changes)
    {
        KidsParentTimeDialog::Actions actions;
        actions.changed = [changes] { ++*changes; };
        Opened opened;
        opened.closed = startTask(KidsParentTimeDialog::open(page, KidsSkin::all().first(), rig.settings(), actions));
        opened.dialog = waitFor<KidsParentTimeDialog>(rig);
        return opened;
    }

private Q_SLOTS:
    void rowsWriteTheirSetters_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("choice"); // the chooser's key, or none
        QTest::addColumn<QString>("time");   // the time picked, or none
        QTest::addColumn<QString>("expect"); // "bonus N", "daily N" or "bedtime N"
        QTest::newRow("15 more minutes") << "kids-bonus-15" << "" << "" << "bonus 15";
        QTest::newRow("1 more hour") << "kids-bonus-60" << "" << "" << "bonus 60";
        // For the daily limit 0 means Off, while bedtime uses -1 for that.
        QTest::newRow("daily Off") << "kids-parent-daily" << "0" << "" << "daily 0";
        QTest::newRow("daily 240") << "kids-parent-daily" << "240" << "" << "daily 240";
        // Bedtime is kept as minutes after midnight: 07:05 is 7 * 60 + 5 = 425.
        QTest::newRow("bedtime 07:05") << "kids-parent-bedtime" << "choose" << "07:05" << "bedtime 425";
        QTest::newRow("bedtime Off") << "kids-parent-bedtime" << "off" << "" << "bedtime -1";
    }
    // Clicks one row, answers the chooser and time picker if the row has them, then checks the
    // stored value and opens the dialog again to see it shown.
    void rowsWriteTheirSetters()
    {
        QFETCH(QString, row);
        QFETCH(QString, choice);
        QFETCH(QString, time);
        QFETCH(QString, expect);
        KidsWorld world;
        KidsRig rig(world);
        QWidget *page = rig.openPlain();
        KidsTimeRecords &records = rig.settings().kidsTime();
        // The starting values, 45 minutes and 1200 (20 * 60, so 20:00), differ from what any row
        // expects, so a row that stores nothing can't pass.
        QVERIFY(rig.write(records.setKidsDailyMinutes(45)));
        QVERIFY(rig.write(records.setKidsBedtimeMinute(1200)));
        int changes = 0;
        Opened opened = openDialog(rig, page, &changes);
        QVERIFY(opened.dialog);
        QCOMPARE(valueOf(opened.dialog, QStringLiteral("kids-parent-daily")), QStringLiteral("45 minutes"));
        QCOMPARE(valueOf(opened.dialog, QStringLiteral("kids-parent-bedtime")), QStringLiteral("20:00"));
        opened.dialog->row(row)->click();
        rig.settle();
        if (!choice.isEmpty()) {
            ChoiceDialog *chooser = waitFor<ChoiceDialog>(rig);
            QVERIFY(chooser);
            // Nested buttons count too, so adding or removing one in the daily chooser changes
            // this number.
            if (row == u"kids-parent-daily")
                QCOMPARE(chooser->findChildren<QPushButton *>(Qt::FindChildrenRecursively).size(), 7);
            chooser->row(choice)->click();
            rig.settle();
        }
        if (!time.isEmpty()) {
            TimePickerDialog *picker = waitFor<TimePickerDialog>(rig);
            QVERIFY(picker);
            QCOMPARE(picker->chosen(), QTime(20, 0)); // starts at the stored bedtime
            const QTime picked = QTime::fromString(time, QStringLiteral("HH:mm"));
            picker->hours()->setValue(picked.hour());
            picker->minutes()->setValue(picked.minute());
            // Return in the minutes field confirms the picker with the hour and minute just set.
            QTest::keyClick(picker->minutes(), Qt::Key_Return);
            rig.settle();
        }
        // Making a choice closes the parent dialog by itself, and the callback must have run
        // exactly once for it.
        QTRY_VERIFY(opened.closed->finished);
        QCOMPARE(changes, 1);
        const QStringList parts = expect.split(u' ');
        const int n = parts.at(1).toInt();
        // A bonus is stored as the moment it ends. The clock starts at 10:00 and the test never
        // ticks it, so 15 more minutes must give exactly 10:15.
        if (parts.at(0) == u"bonus")
            QCOMPARE(records.kidsBonusUntil(), std::optional(world.clock.now().addSecs(n * 60)));
        else if (parts.at(0) == u"daily")
            QCOMPARE(records.kidsDailyMinutes(), n);
        else
            QCOMPARE(records.kidsBedtimeMinute(), n);
        // The next opening shows the stored values.
        Opened again = openDialog(rig, page, &changes);
        if (expect == u"daily 0")
            QCOMPARE(valueOf(again.dialog, QStringLiteral("kids-parent-daily")), QStringLiteral("Off"));
        if (expect == u"bedtime 425")
            QCOMPARE(valueOf(again.dialog, QStringLiteral("kids-parent-bedtime")), QStringLiteral("07:05"));
        if (expect == u"bedtime -1")
            QCOMPARE(valueOf(again.dialog, QStringLiteral("kids-parent-bedtime")), QStringLiteral("Off"));
        // Nothing is chosen the second time, so the dialog has to be closed here for its task to
        // end before the rig goes.
        again.dialog->close();
        QTRY_VERIFY(again.closed->finished);
    }

    void dismissalsChangeNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("pickTime");
        QTest::newRow("daily chooser dismissed") << "kids-parent-daily" << false;
        QTest::newRow("bedtime chooser dismissed") << "kids-parent-bedtime" << false;
        QTest::newRow("time picker cancelled") << "kids-parent-bedtime" << true;
    }
    // Backs out of a chooser or the time picker and checks that only that dialog goes, then
    // cancels the parent dialog as well.
    void dismissalsChangeNothing()
    {
        QFETCH(QString, row);
        QFETCH(bool, pickTime);
        KidsWorld world;
        KidsRig rig(world);
        QWidget *page = rig.openPlain();
        int changes = 0;
        Opened opened = openDialog(rig, page, &changes);
        QCOMPARE(valueOf(opened.dialog, QStringLiteral("kids-parent-daily")), QStringLiteral("Off"));
        QCOMPARE(valueOf(opened.dialog, QStringLiteral("kids-parent-bedtime")), QStringLiteral("Off"));
        opened.dialog->row(row)->click();
        ChoiceDialog *chooser = waitFor<ChoiceDialog>(rig);
        QVERIFY(chooser);
        if (pickTime) {
            chooser->row(QStringLiteral("choose"))->click();
            TimePickerDialog *picker = waitFor<TimePickerDialog>(rig);
            QVERIFY(picker);
            // No bedtime is stored here, so 20:00 is the picker's own starting time, not a stored
            // one as in the test above.
            QCOMPARE(picker->chosen(), QTime(20, 0));
            QTest::keyClick(picker->hours(), Qt::Key_Escape);
        } else {
            // The key goes to whatever holds the focus, so this also depends on the open chooser
            // having taken it from the dialog below.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        rig.settle();
        // The parent dialog must outlast the dismissed one: its task is still running and it is
        // still shown.
        QVERIFY(!opened.closed->finished);
        QVERIFY(shown<KidsParentTimeDialog>(rig));
        QCOMPARE(changes, 0);
        QCOMPARE(rig.settings().kidsTime().kidsDailyMinutes(), 0);
        QCOMPARE(rig.settings().kidsTime().kidsBedtimeMinute(), -1);
        // Cancel closes it with nothing stored.
        opened.dialog->findChild<QPushButton *>(QStringLiteral("kids-parent-cancel"))->click();
        QTRY_VERIFY(opened.closed->finished);
        QCOMPARE(changes, 0);
        QVERIFY(!rig.settings().kidsTime().kidsBonusUntil());
    }

    // A second bonus extends the first one's end instead of counting from the present. From 10:00
    // the first runs to 10:15; at 10:05 the second moves that to 10:30, where counting from the
    // present would give 10:20.
    void bonusesInARowAddUp()
    {
        KidsWorld world;
        KidsRig rig(world);
        QWidget *page = rig.openPlain();
        int changes = 0;
        const QDateTime start = world.clock.now();
        // Each round opens the dialog afresh, since choosing a bonus closes it.
        for (int i = 0; i < 2; ++i) {
            Opened opened = openDialog(rig, page, &changes);
            opened.dialog->row(QStringLiteral("kids-bonus-15"))->click();
            QTRY_VERIFY(opened.closed->finished);
            rig.tick(5min);
        }
        QCOMPARE(rig.settings().kidsTime().kidsBonusUntil(), std::optional(start.addSecs(30 * 60)));
        QCOMPARE(changes, 2);
    }
};

// ---- Kids mode entry ---------------------------------------------------------------------------

class KidsEntryTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryTable_data()
    {
        QTest::addColumn<QString>("storedPin");
        QTest::addColumn<bool>("offeredBefore");
        QTest::addColumn<QString>("offer");     // "": no offer expected; "no", "yes", "back"
        QTest::addColumn<QStringList>("typed"); // the PIN dialogs' answers; "<cancel>": cancelled
        // A PIN set by other means while the second PIN dialog is up; empty for none.
        QTest::addColumn<QString>("storedMeanwhile");
        QTest::addColumn<bool>("kidsOn");
        QTest::addColumn<bool>("offeredAfter");
        QTest::addColumn<QString>("pinAfter");
        QTest::addColumn<QString>("message");

        const QString digits = QStringLiteral("The PIN must be 4–8 digits.");
        QTest::newRow("PIN stored: no offer") << "1234" << false << "" << QStringList() << "" << true << false << "1234" << "";
        // No PIN is stored here either, yet an offer already answered isn't made again.
        QTest::newRow("offer answered before") << "" << true << "" << QStringList() << "" << true << true << "" << "";
        QTest::newRow("Not now") << "" << false << "no" << QStringList() << "" << true << true << "" << "";
        // The one row that leaves Kids mode off. The offer is marked as made before it shows, so
        // ending with false means that dismissing it takes the mark back.
        QTest::newRow("offer dismissed") << "" << false << "back" << QStringList() << "" << false << false << "" << "";
        // A badly formed PIN is refused after the first entry, so these rows type only once. Kids
        // mode still starts, without a PIN.
        QTest::newRow("three digits") << "" << false << "yes" << QStringList{"123"} << "" << true << true << "" << digits;
        QTest::newRow("nine digits") << "" << false << "yes" << QStringList{"123456789"} << "" << true << true << "" << digits;
        QTest::newRow("a letter") << "" << false << "yes" << QStringList{"12a4"} << "" << true << true << "" << digits;
        // Four digits by Unicode's reckoning but not 0 to 9, so a check that takes any Unicode
        // digit would let them through.
        QTest::newRow("other digits") << "" << false << "yes" << QStringList{"١٢٣٤"} << "" << true << true << "" << digits;
        // Spaces are trimmed before the two entries are compared, and the PIN is stored without
        // them.
        QTest::newRow("spaces around") << "" << false << "yes" << QStringList{" 2468 ", "2468"} << "" << true << true << "2468" << "";
        QTest::newRow("eight digits") << "" << false << "yes" << QStringList{"12345678", "12345678"} << "" << true << true
                                      << "12345678" << "";
        // Both entries are well formed but unequal, so nothing is stored and the message differs
        // from the one about digits.
        QTest::newRow("second differs") << "" << false << "yes" << QStringList{"2468", "1357"} << "" << true << true << ""
                                        << "Wrong PIN";
        QTest::newRow("first cancelled") << "" << false << "yes" << QStringList{"<cancel>"} << "" << true << true << "" << "";
        QTest::newRow("second cancelled") << "" << false << "yes" << QStringList{"2468", "<cancel>"} << "" << true << true << ""
                                          << "";
        // Both entries agree on 2468, but 9999 got there first and must not be overwritten. No
        // message tells of it.
        QTest::newRow("stored meanwhile") << "" << false << "yes" << QStringList{"2468", "2468"} << "9999" << true << true
                                          << "9999" << "";
    }
    // Prepares the stored state, starts the entry, answers the offer and each PIN dialog in turn,
    // then checks the mode, the mark, the PIN and the message together.
    void entryTable()
    {
        QFETCH(QString, storedPin);
        QFETCH(bool, offeredBefore);
        QFETCH(QString, offer);
        QFETCH(QStringList, typed);
        QFETCH(QString, storedMeanwhile);
        QFETCH(bool, kidsOn);
        QFETCH(bool, offeredAfter);
        QFETCH(QString, pinAfter);
        QFETCH(QString, message);

        KidsWorld world;
        KidsRig rig(world);
        QWidget *page = rig.openPlain();
        if (!storedPin.isEmpty())
            rig.setPin(storedPin);
        if (offeredBefore)
            QVERIFY(rig.write(rig.settings().kids().setKidsPinOffered(true)));
        auto entering = startTask(KidsModeEntry::startKidsMode(page));
        if (!offer.isEmpty()) {
            OverlayDialog *asked = waitFor<OverlayDialog>(rig, QStringLiteral("kids-pin-offer"));
            QVERIFY(asked);
            // Stored before the offer shows.
            QVERIFY(rig.settings().kids().kidsPinOffered());
            QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-pin-set"));
            // Going back is a real Escape key press on the focused button; the other answers are
            // handed to the dialog as its result.
            if (offer == u"back")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                asked->close(offer);
        }
        for (int i = 0; i < typed.size(); ++i) {
            RemoteParentPinDialog *pad = waitFor<RemoteParentPinDialog>(rig);
            QVERIFY(pad);
            // Index 1 is the second entry, so the first has already been accepted when the other
            // PIN is stored.
            if (i == 1 && !storedMeanwhile.isEmpty())
                rig.setPin(storedMeanwhile);
            if (typed.at(i) == u"<cancel>")
                pad->close(std::nullopt);
            else
                pad->close(typed.at(i));
            // Lets the flow act on this answer before the next round looks for a PIN dialog.
            rig.settle();
        }
        QTRY_VERIFY(entering->finished);
        QVERIFY(entering->ok());
        QCOMPARE(rig.state->kidsMode(), kidsOn);
        QCOMPARE(rig.settings().kids().kidsPinOffered(), offeredAfter);
        auto reading = awaitTask(rig.settings().grownUpsPin().pin());
        // Having no PIN reads as an empty string, to match the table's column.
        QCOMPARE(reading.value->value_or(QString()), pinAfter);
        SnackBar *bar = SnackBar::current(page);
        // A missing or hidden bar counts as no message.
        QCOMPARE(bar && bar->isVisible() ? bar->text() : QString(), message);
        // A PIN dialog still up here would mean the flow asked more often than the row has
        // answers.
        QVERIFY(!shown<RemoteParentPinDialog>(rig));
    }

    // Calls the PIN choice on its own, with the second skin in the list, and checks the PIN it
    // returns after two equal entries.
    void chooseFirstPinInTheKidsLook()
    {
        KidsWorld world;
        KidsRig rig(world);
        QWidget *page = rig.openPlain();
        auto choosing = startTask(KidsModeEntry::chooseFirstPin(page, KidsSkin::all().at(1)));
        for (const QString &entry : {QStringLiteral("4321"), QStringLiteral("4321")}) {
            RemoteParentPinDialog *pad = waitFor<RemoteParentPinDialog>(rig);
            QVERIFY(pad);
            pad->close(entry);
        }
        QTRY_VERIFY(choosing->finished);
        QCOMPARE(*choosing->value, std::optional(QStringLiteral("4321")));
    }
};

// Both Q_OBJECT classes are defined in a source file, so the moc output has to be included after
// them.
LURO_TEST(KidsParentDialogTest)
LURO_TEST(KidsEntryTest)
#include "tst_kids_dialogs.moc"
