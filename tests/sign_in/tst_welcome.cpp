#include "welcome_rig.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "models/media.h"
#include "services/backup/backup_platform_io.h"
#include "services/backup/profile_backup.h"
#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/profiles/backup_password_dialog.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/welcome_restore.h"
#include "ui/screens/sign_in/welcome_view.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>

namespace {

// Long enough at 16 characters to pass the dialog's minimum of 12, so it is the backup that
// refuses it and not the length check.
const QString kWrongPassword = QStringLiteral("not the password");
// Differs from the device's PIN, so the list of requested PINs tells whether the backup's own PIN
// or the household's was asked for.
const QString kBackupPin = QStringLiteral("4321");
const QString kDevicePin = QStringLiteral("9999");
const QString kBadPassword = QStringLiteral("The password is incorrect or the backup is damaged.");

// Null when the page has no welcome view, as on a page opened to add a source.
WelcomeView *welcomeOf(LoginScreen *page)
{
    return page->findChild<WelcomeView *>();
}

// Null both without a welcome view and while no card is shown. The card appears some time after
// the page opens, so tests wait for this to become non-null.
BackupCard *cardOf(LoginScreen *page)
{
    WelcomeView *view = welcomeOf(page);
    return view ? view->card() : nullptr;
}

// An empty string stands for "no message", even if the hidden label still holds text. The page
// must have a welcome view; that is not checked here.
QString welcomeMessage(LoginScreen *page)
{
    QLabel *label = welcomeOf(page)->message;
    return label->isVisible() ? label->text() : QString();
}

// The dialog object can still be among the children after it has been dismissed, so a dismissed
// one is treated as no dialog.
BackupPasswordDialog *passwordDialog(SignInRig &rig)
{
    BackupPasswordDialog *dialog = rig.nav->findChild<BackupPasswordDialog *>();
    return dialog && !dialog->isDismissed() ? dialog : nullptr;
}

// Focuses the button and presses OK on it.
void pressOn(QWidget *button)
{
    button->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Return);
}

// A restore ends either with a restart or with the page idle again and a message set. Being idle
// is not enough by itself, because the page is idle before the restore begins as well.
bool restoreEnded(LoginScreen *page, CountedRestart &restart)
{
    return restart.count > 0 || (!page->busy() && page->message());
}

} // namespace

// The welcome view over the real profile backup: the search at start and the card, "Start free",
// finding and picking a backup, its password and its own PIN, and the restore.
class WelcomeFlows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so a backup or
    // setting left by one row is not found by the next.
    void init() { TestEnv::freshHome(); }

    // The card's texts, with and without the household lock.
    void cardTexts_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("open household") << false;
        QTest::newRow("household lock") << true;
    }
    void cardTexts()
    {
        QFETCH(bool, locked);
        WelcomeRig w;
        // Order matters: the backup is written while the household is still open, the lock
        // follows, and the page opens last so that its search sees both.
        w.household(std::nullopt);
        w.writeAutomatic();
        if (locked)
            w.lockHousehold(kDevicePin);
        LoginScreen *page = w.rig.openPage();
        QVERIFY(SignInRig::waitFor([page] { return cardOf(page) != nullptr; }));
        BackupCard *card = cardOf(page);
        // The card's load button takes the focus; "Load master profile" of the view is not offered.
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("backup-card-load")); }));
        QVERIFY(!welcomeOf(page)->loadMaster->isVisible());
        // Built from the rig's clock and not the system's, in local time, so the expected date
        // matches the backup's however the test machine is set.
        const QString saved = prettyDate(w.rig.clock.now().toLocalTime().date().toString(Qt::ISODate)).value();
        const QString text = card->findChild<QLabel *>(QStringLiteral("backup-card-text"))->text();
        auto *profiles = card->findChild<QLabel *>(QStringLiteral("backup-card-profiles"));
        // Under the lock the card keeps back who the backup belongs to: the login name is left out
        // of the text, and the label with the profiles does not exist at all.
        if (locked) {
            QCOMPARE(text, QStringLiteral("Your master profile is saved on this device (%1): your login and every profile "
                                          "with its favourites, lists and settings.")
                               .arg(saved));
            QVERIFY(!profiles);
        } else {
            QCOMPARE(text, QStringLiteral("Your master profile is saved on this device (%1): your login (%2) and every "
                                          "profile with its favourites, lists and settings.")
                               .arg(saved, w.panel.username()));
            QVERIFY(profiles);
            QVERIFY2(profiles->text().startsWith(QStringLiteral("Profiles: ")), qPrintable(profiles->text()));
            // The comma shows that at least two profiles are listed; one of them must be Sam.
            QVERIFY2(profiles->text().contains(QStringLiteral(", ")) && profiles->text().contains(QStringLiteral("Sam")),
                     qPrintable(profiles->text()));
        }
        // The text functions are called directly for two cases that the page above does not reach:
        // a backup that needs a password, and one that holds no profiles, for which the text is
        // empty.
        QCOMPARE(BackupCard::cardText(FoundBackup::locked({QByteArray("LUROMP2")}), false),
                 QStringLiteral("A password-protected profile backup is ready to unlock."));
        QCOMPARE(BackupCard::profilesText(FoundBackup::unlocked(QJsonObject()), false), QString());
    }

    // Each way of loading a backup from the welcome view, to its end: restarted, refused, or stopped.
    void loadFlows_data()
    {
        QTest::addColumn<QString>("automatic"); // "": none on the device; "plain"; "pin" (with the PIN inside)
        QTest::addColumn<QString>("picked");    // what the chooser gives: "", "copy", "copy-pin", "not-a-backup"
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("action");    // "load", "choose", "fresh-then-load", "find"
        QTest::addColumn<QString>("password");  // typed into the password question; empty: none asked
        // Stands for the outcome of a PIN question, whichever PIN is asked for; no digits are
        // typed.
        QTest::addColumn<bool>("pinRight");
        QTest::addColumn<bool>("failWrites");
        QTest::addColumn<int>("restarts");
        // The PINs expected to be asked for, in order. An empty list means that no PIN question
        // may come up.
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("chooserAsked");

        const QStringList none;
        QTest::newRow("card: load") << "plain" << "" << false << "load" << "" << true << false << 1 << none << "" << "" << 0;
        QTest::newRow("card under the lock: the household PIN first")
            << "plain" << "" << true << "load" << "" << true << false << 1 << QStringList{kDevicePin} << "" << "" << 0;
        // A wrong PIN ends the flow quietly: it is asked for once, nothing restarts, and the view
        // shows no message.
        QTest::newRow("card under the lock: wrong household PIN")
            << "plain" << "" << true << "load" << "" << false << false << 0 << QStringList{kDevicePin} << "" << "" << 0;
        QTest::newRow("card: the backup's own PIN")
            << "pin" << "" << false << "load" << "" << true << false << 1 << QStringList{kBackupPin} << "" << "" << 0;
        QTest::newRow("card: the backup's PIN wrong")
            << "pin" << "" << false << "load" << "" << false << false << 0 << QStringList{kBackupPin} << "" << "" << 0;
        QTest::newRow("start fresh, then Load master profile finds it again")
            << "plain" << "" << false << "fresh-then-load" << "" << true << false << 1 << none << "" << "" << 0;
        QTest::newRow("find, then pick a password copy")
            << "" << "copy" << false << "find" << kCopyPassword << true << false << 1 << none << "" << "" << 1;
        QTest::newRow("choose a different backup")
            << "plain" << "copy" << false << "choose" << kCopyPassword << true << false << 1 << none << "" << "" << 1;
        // A wrong password is reported as a passing notice, while the view's own message stays
        // empty.
        QTest::newRow("password wrong")
            << "" << "copy" << false << "find" << kWrongPassword << true << false << 0 << none << "" << kBadPassword << 1;
        // The two locks come one after the other: the password opens the copy, and only then can
        // the PIN inside it be asked for.
        QTest::newRow("password copy with a PIN: wrong PIN")
            << "" << "copy-pin" << false << "find" << kCopyPassword << false << false << 0 << QStringList{kBackupPin}
            << "" << "" << 1;
        QTest::newRow("chooser cancelled") << "" << "" << false << "find" << "" << true << false << 0 << none << "" << "" << 1;
        // No password is given because the file must be turned down before the question would
        // appear.
        QTest::newRow("picked file is no backup")
            << "" << "not-a-backup" << false << "find" << "" << true << false << 0 << none
            << ProfileBackup::cannotOpenMessage() << "" << 1;
        // Everything is answered correctly here; it is the writing that fails, so the flow must
        // end with a message instead of a restart.
        QTest::newRow("restore refused")
            << "plain" << "" << false << "load" << "" << true << true << 0 << none
            << "The backup couldn't be restored. Nothing on this device was changed." << "" << 0;
    }
    void loadFlows()
    {
        QFETCH(QString, automatic);
        QFETCH(QString, picked);
        QFETCH(bool, locked);
        QFETCH(QString, action);
        QFETCH(QString, password);
        QFETCH(bool, pinRight);
        QFETCH(bool, failWrites);
        QFETCH(int, restarts);
        QFETCH(QStringList, pins);
        QFETCH(QString, message);
        QFETCH(QString, snack);
        QFETCH(int, chooserAsked);

        WelcomeRig w;
        // Kept from the time when the PIN is set, to be written later as the copy that carries a
        // PIN.
        const QJsonObject withPin = w.household(kBackupPin);
        w.dropAutomatic(); // the sign-in wrote one
        // The "pin" backup has to be written now, while the PIN is still in the settings. The next
        // steps remove the PIN and collect again, and only then is the "plain" backup written.
        // Swapping the two would put the PIN into the wrong one.
        if (automatic == QLatin1String("pin"))
            w.writeAutomatic();
        awaitTask(w.rig.state->settings().grownUpsPin().setPin(std::nullopt));
        const QJsonObject plain = awaitTask(w.rig.state->backup().collect()).value.value_or(QJsonObject());
        if (automatic == QLatin1String("plain"))
            w.writeAutomatic();
        if (picked == QLatin1String("copy"))
            w.chooser.answer = WelcomeRig::writeCopy(plain, kCopyPassword, QStringLiteral("copy.luro"));
        else if (picked == QLatin1String("copy-pin"))
            w.chooser.answer = WelcomeRig::writeCopy(withPin, kCopyPassword, QStringLiteral("copy-pin.luro"));
        else if (picked == QLatin1String("not-a-backup")) {
            w.chooser.answer = BackupPlatformIo::backupFolder() + QStringLiteral("/notes.luro");
            QFile notes(w.chooser.answer);
            // The file is closed, and its content flushed, when "notes" goes out of scope at the
            // end of this block, before the page can read it.
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("LUROMPW and then nothing a backup holds");
        }
        // The device's own PIN is settled last. Without the lock it has none, so a request for
        // kBackupPin can only come from the backup.
        if (locked)
            w.lockHousehold(kDevicePin);
        else
            awaitTask(w.rig.state->settings().grownUpsPin().setPin(std::nullopt));
        // Switched on after the preparation, which has to write settings and backups itself.
        w.failWrites = failWrites;
        w.rig.services.pinAnswer = pinRight;

        LoginScreen *page = w.rig.openPage();
        WelcomeView *view = welcomeOf(page);
        QVERIFY(view);
        if (!automatic.isEmpty())
            QVERIFY(SignInRig::waitFor([page] { return cardOf(page) != nullptr; }));
        // The button is not focused by the test: waiting for the focus shows that a single OK
        // loads the backup as soon as the card is there.
        if (action == QLatin1String("load")) {
            QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("backup-card-load")); }));
            press(Qt::Key_Return);
        } else if (action == QLatin1String("choose")) {
            pressOn(cardOf(page)->chooseOther);
        } else if (action == QLatin1String("fresh-then-load")) {
            // The card must be gone directly after the key press, with no wait, and the view's own
            // load button takes over from it.
            pressOn(cardOf(page)->startFresh);
            QVERIFY(!cardOf(page));
            QVERIFY(view->loadMaster->isVisible());
            pressOn(view->loadMaster);
        } else {
            // No backup on the device means no card, so the focus starts on the start button and
            // the load button is one step down.
            QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("welcome-start")); }));
            QVERIFY(view->loadMaster->isVisible());
            press(Qt::Key_Down);
            QVERIFY(focusIsIn(QStringLiteral("welcome-load-master")));
            press(Qt::Key_Return);
        }

        // Typed as keys into the focused field, so the focus has to arrive first or the characters
        // would go elsewhere.
        if (!password.isEmpty()) {
            QVERIFY(SignInRig::waitFor([&w] { return passwordDialog(w.rig) != nullptr; }));
            QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("backup-password")); }));
            typeHere(password);
            actionKey();
        }
        // Flows that restart or leave a message have a clear end to wait for. The others just
        // stop, so the wait below combines several signs: no open dialog, an idle page, the
        // expected number of PIN requests, and the notice if there is one. With a wrong household
        // PIN, for example, it cannot pass before one PIN has been asked for.
        const bool ends = restarts > 0 || !message.isEmpty();
        if (ends)
            QVERIFY(SignInRig::waitFor([&] { return restoreEnded(page, *w.restart); }, 30000));
        else
            QVERIFY(SignInRig::waitFor(
                [&] {
                    return !passwordDialog(w.rig) && !page->busy() && w.rig.services.askedPins.size() == pins.size()
                        && (snack.isEmpty() || w.rig.services.snacks.contains(snack));
                },
                30000));
        // Gives a late extra restart or question the chance to happen before the counts are
        // compared.
        SignInRig::settle();

        QCOMPARE(w.restart->count, restarts);
        // The wait above looked only at how many PINs were asked for; this checks which ones.
        QCOMPARE(w.rig.services.askedPins, pins);
        QCOMPARE(welcomeMessage(page), message);
        // kBadPassword is the only notice used in the table, so this also checks that it does not
        // appear in the other rows.
        QCOMPARE(w.rig.services.snacks.contains(kBadPassword), !snack.isEmpty());
        QCOMPARE(w.chooser.asked, chooserAsked);
        QVERIFY(!page->busy());
        if (restarts > 0 || failWrites) {
            // The form took the backup's login on the way; a refused restore keeps it there.
            QCOMPARE(page->form()->username->text(), w.panel.username());
            QCOMPARE(page->form()->password->text(), w.panel.password());
            QCOMPARE(page->serverAddress().full(), w.panel.server());
        }
        // The right household PIN also lifts the lock itself; it does more than let this one
        // restore through.
        if (locked && pinRight)
            QVERIFY(!w.rig.state->householdLocked());
    }

    // "Start free": the first run's home when no layout was chosen, the profile set-up marked done,
    // then the source choice.
    void startFreeMarksTheSetUpDone()
    {
        // Nothing is saved on the device, so no card appears and the focus goes to the start
        // button.
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("welcome-start")); }));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([page] { return page->view() == LoginScreen::View::sourceChoice; }));
        QCOMPARE(rig.services.firstRunHomes, 1);
        QVERIFY(rig.state->settings().setup().profileSetupDone());
        QVERIFY(!rig.state->accounts().firstSetupDue());
    }

    // A page opened to add something never looks for a backup and offers no "Load master profile".
    void addingPageNeverSearches()
    {
        // A backup is put in place on purpose: without one, a missing card would not show whether
        // the page had searched.
        WelcomeRig w;
        w.household(std::nullopt);
        w.writeAutomatic();
        LoginScreen::Flags flags;
        flags.addingSource = true;
        LoginScreen *page = w.rig.openPage(flags);
        // There is no event to wait for when the point is that nothing happens, so the test
        // settles and then looks.
        SignInRig::settle();
        QCOMPARE(page->view(), LoginScreen::View::form);
        QVERIFY(!welcomeOf(page));
        QVERIFY(!page->findChild<WelcomeRestore *>());
        QVERIFY(!page->form()->loadMaster->isVisible());
    }

    // The form's "Load master profile" loads the backup the search at start found.
    void formLoadsTheFoundBackup()
    {
        WelcomeRig w;
        w.household(std::nullopt);
        w.writeAutomatic();
        LoginScreen *page = w.rig.openPage();
        QVERIFY(SignInRig::waitFor([page] { return cardOf(page) != nullptr; }));
        // Leaves the welcome view in the order a user would, by way of the source choice. What the
        // search found must still be at hand in the form.
        page->showSourceChoice();
        page->openForm();
        SignInRig::settle();
        QVERIFY(page->form()->loadMaster->isVisible());
        pressOn(page->form()->loadMaster);
        QVERIFY(SignInRig::waitFor([&] { return w.restart->count == 1; }));
        // A restart without the chooser being asked shows that the backup found at start was used.
        QCOMPARE(w.chooser.asked, 0);
        QCOMPARE(page->form()->username->text(), w.panel.username());
    }

    // Back on the welcome view: twice within 2 seconds ends the program; 3 seconds apart it only
    // shows the notice again.
    void backTwiceEnds_data()
    {
        QTest::addColumn<int>("apartMs");
        QTest::addColumn<int>("exits");
        QTest::newRow("1 s apart") << 1000 << 1;
        QTest::newRow("3 s apart") << 3000 << 0;
    }
    void backTwiceEnds()
    {
        QFETCH(int, apartMs);
        QFETCH(int, exits);
        SignInRig rig;
        LoginScreen *page = rig.openPage();
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("welcome-start")); }));
        press(Qt::Key_Escape);
        // The first press only shows the notice and arms the exit; the program must not end yet.
        QCOMPARE(rig.services.snacks, QStringList{QStringLiteral("Press Esc again to exit")});
        QCOMPARE(rig.services.exits, 0);
        QVERIFY(WelcomeRestore::of(*page, rig.services).exitArmed());
        // Moves the rig's timers forward without real waiting. After 1,000 ms the 2-second window
        // is still open and the next press exits; after 3,000 ms it has closed and the next press
        // counts as a first one.
        rig.timers.advance(std::chrono::milliseconds(apartMs));
        SignInRig::settle();
        press(Qt::Key_Escape);
        QCOMPARE(rig.services.exits, exits);
        // With an exit there is just the first notice; without one, the second press has added
        // another, which makes 2.
        QCOMPARE(rig.services.snacks.size(), exits == 1 ? 1 : 2);
        QCOMPARE(page->view(), LoginScreen::View::welcome);
        // One notice at a time.
        QCOMPARE(rig.scope->findChildren<QLabel *>(QStringLiteral("snack-bar")).size(), 1);
    }

    // The password question: 12 to 1,024 characters pass as typed, blanks kept; others stay with
    // "Use 12 or more characters."; Cancel and Back give none.
    void passwordLengths_data()
    {
        // The lengths sit on both sides of each limit. The row with blanks has 13 characters as
        // typed but 9 once trimmed, so it is accepted only if the blanks count.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("11") << QString(11, u'x') << false;
        QTest::newRow("12") << QString(12, u'x') << true;
        QTest::newRow("blanks around") << QStringLiteral("  twelve ch  ") << true;
        QTest::newRow("1024") << QString(1024, u'y') << true;
        QTest::newRow("1025") << QString(1025, u'y') << false;
    }
    void passwordLengths()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        SignInRig rig;
        rig.showEmptyStack();
        // Started, not awaited, because the answer depends on what is done to the dialog below.
        auto answer = startTask(askBackupPassword(rig.nav));
        SignInRig::settle();
        BackupPasswordDialog *dialog = passwordDialog(rig);
        QVERIFY(dialog);
        dialog->field()->setText(typed);
        dialog->submit();
        SignInRig::settle();
        if (accepted) {
            QVERIFY(SignInRig::waitFor([&] { return answer->finished; }));
            // There are two levels of optional: the outer one says that the task delivered a
            // value, the inner one whether that value is a password. Comparing with the typed text
            // also shows that blanks were not trimmed.
            QCOMPARE(*answer->value, std::optional<QString>(typed));
            return;
        }
        QVERIFY(!answer->finished);
        // The same text is used for a password that is too long, as in the row with 1,025
        // characters.
        QCOMPARE(dialog->errorText(), QStringLiteral("Use 12 or more characters."));
        // A click outside leaves it open; Back closes it with none.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
        SignInRig::settle();
        QVERIFY(!answer->finished);
        press(Qt::Key_Escape);
        QVERIFY(SignInRig::waitFor([&] { return answer->finished; }));
        // Here the outer value is present and the inner one empty: the question was answered with
        // "none", which is not a failure.
        QCOMPARE(*answer->value, std::optional<QString>());
    }

    // An open backup passes through without a question.
    void openBackupNeedsNoPassword()
    {
        SignInRig rig;
        rig.showEmptyStack();
        QStringList snacks;
        // The notices are collected through a reference to the local list, which outlives the call
        // because the task is awaited here.
        const auto unlocked = awaitTask(unlockBackupCopy(rig.nav, *rig.state, FoundBackup::unlocked(QJsonObject{{"v", 1}}),
                                                         [&snacks](const QString &text) { snacks << text; }));
        QVERIFY(unlocked.ok());
        // ok() tells that the task did not fail; has_value() tells that a backup came through.
        QVERIFY(unlocked.value->has_value());
        QVERIFY(!passwordDialog(rig));
        QVERIFY(snacks.isEmpty());
    }

    // Screenshots: the welcome card and the password question at both sizes.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        WelcomeRig w(window);
        w.household(std::nullopt);
        w.writeAutomatic();
        // The content can be minimal, because this copy is never opened: the test stops at the
        // password question.
        w.chooser.answer = WelcomeRig::writeCopy(QJsonObject{{"v", 1}}, kCopyPassword, QStringLiteral("copy.luro"));
        LoginScreen *page = w.rig.openPage();
        QVERIFY(SignInRig::waitFor([page] { return cardOf(page) != nullptr; }));
        // Waits for the focus as well as the card, so that the load button is already drawn as
        // focused in the picture.
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("backup-card-load")); }));
        BackupCard *card = cardOf(page);
        QWidget *win = w.rig.scope.get();
        QImage shot = shoot(win, QStringLiteral("welcome-card-%1").arg(window.width()));
        // The picture is measured in device pixels, so it is divided by the pixel ratio before
        // being compared with the window size. The sample point below is multiplied by the same
        // ratio for the opposite reason.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), window);
        // The card on the surface colour, its load button filled with the accent.
        QVERIFY(Screenshots::near(shot.pixelColor(card->mapTo(win, QPoint(card->width() / 2, 8)) * shot.devicePixelRatio()),
                                  N3::surface(), 16));
        QVERIFY(colourInside(shot, win, card->load, N3::accent()));
        QVERIFY(card->geometry().bottom() < welcomeOf(page)->start->geometry().top());

        pressOn(card->chooseOther);
        QVERIFY(SignInRig::waitFor([&w] { return passwordDialog(w.rig) != nullptr; }));
        BackupPasswordDialog *dialog = passwordDialog(w.rig);
        // Five characters are below the minimum of 12, so submitting keeps the dialog open with
        // its error text in the picture.
        dialog->field()->setText(QStringLiteral("short"));
        dialog->submit();
        shot = shoot(win, QStringLiteral("backup-password-%1").arg(window.width()));
        QVERIFY(colourInside(shot, win, dialog->findChild<QLabel *>(QStringLiteral("backup-password-error")), N3::danger()));
        QVERIFY(colourInside(shot, win, dialog->panel(), N3::surface(), 8));
        // Back leaves the question without a password, and nothing may have been restored by then.
        press(Qt::Key_Escape);
        QVERIFY(SignInRig::waitFor([&w] { return !passwordDialog(w.rig); }));
        QCOMPARE(w.restart->count, 0);
    }
};

// The class is declared in this .cpp file, so its generated .moc has to be included after it.
LURO_TEST(WelcomeFlows)
#include "tst_welcome.moc"
