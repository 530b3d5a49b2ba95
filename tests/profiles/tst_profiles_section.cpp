/*
 * Checks the rows of the "Profiles" settings section and the two actions behind its backup rows,
 * saving and loading the master profile. Most backup tests sign a household in to a
 * FakeXtreamServer, wait for saves under way, and then put the backup file into the state the case
 * needs. loadBackup() stops at dialogs, so it is started as a task: the test answers the PIN,
 * password or restore question in turn and then waits for the task to finish. Results are read
 * from the snack, the restart counter, the file chooser's record and the settings.
 */
#include "profiles_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "models/media.h"
#include "platform/detach.h"
#include "services/backup/backup_platform_io.h"
#include "services/backup/profile_backup.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/backups.h"
#include "state/viewers.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/backup_password_dialog.h"
#include "ui/screens/profiles/profiles_section.h"
#include "ui/screens/profiles/who_is_watching_screen.h"
#include "ui/screens/search/watch_history_screen.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/settings/settings_screen.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Expected for a password that is long enough to be tried but does not open the copy.
const QString kBadPassword = QStringLiteral("The password is incorrect or the backup is damaged.");
// Also the expected text for a password over the upper limit: 1,025 characters get this same
// message.
const QString kTooShort = QStringLiteral("Use 12 or more characters.");

// The household signed in to the panel with a second profile "Sam"; the content its backup holds.
QJsonObject household(ProfilesRig &rig, FakeXtreamServer &panel)
{
    // The panel is owned by the test and passed in, declared before the rig, so it is destroyed
    // after the rig that is signed in to it.
    rig.signIn(panel);
    rig.addProfiles({"Sam"});
    // Awaited before collect(), so that the content does not depend on library writes that are
    // still pending.
    awaitTask(rig.state->library().flush());
    const Awaited<QJsonObject> content = awaitTask(rig.state->backup().collect());
    // When collecting fails the result is an empty object; tests that only need the signed-in
    // state ignore it.
    return content.value.value_or(QJsonObject());
}

// Waits for the named question before looking for the button in it. A QVERIFY that fails in here
// leaves only this helper, not the test that called it.
void clickIn(ProfilesRig &rig, const QString &question, const QString &button)
{
    QVERIFY(ProfilesRig::waitFor([&] { return rig.question(question) != nullptr; }));
    auto *b = rig.question(question)->findChild<QPushButton *>(button);
    QVERIFY(b);
    b->click();
    rig.settle();
}

// Gives an empty string when the question or its label is not there, so a comparison fails with a
// readable difference instead of a null dereference.
QString questionText(ProfilesRig &rig)
{
    OverlayDialog *dialog = rig.question(QStringLiteral("load-backup-question"));
    auto *text = dialog ? dialog->findChild<QLabel *>(QStringLiteral("dialog-text")) : nullptr;
    return text ? text->text() : QString();
}

} // namespace

// The settings section "Profiles": its rows, and writing and loading the master profile.
class TstProfilesSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two levels are told apart: Kids mode takes away the whole section, while the examples or a
    // missing keyring only take away the two backup rows and leave the other three.
    void rows_data()
    {
        QTest::addColumn<bool>("sealWorks");
        QTest::addColumn<bool>("examples");
        QTest::addColumn<bool>("kidsMode");
        QTest::addColumn<bool>("section");
        QTest::addColumn<bool>("backupRows");
        QTest::newRow("backups work") << true << false << false << true << true;
        QTest::newRow("the examples") << true << true << false << true << false;
        QTest::newRow("no keyring") << false << false << false << true << false;
        QTest::newRow("Kids mode") << true << false << true << false << false;
    }
    // Looks the section up in the settings table first, then builds its rows and compares titles,
    // order and subtitles.
    void rows()
    {
        QFETCH(bool, sealWorks);
        QFETCH(bool, examples);
        QFETCH(bool, kidsMode);
        QFETCH(bool, section);
        QFETCH(bool, backupRows);
        // Whether sealing works is fixed when the rig is built, so it is an argument here and not
        // a later setting like the two below.
        ProfilesRig rig(QSize(1280, 720), sealWorks);
        rig.addProfiles({"Sam"});
        if (examples)
            awaitTask(rig.state->settings().setup().setDemoMode(true));
        if (kidsMode)
            awaitTask(rig.state->settings().kids().setKidsMode(true));
        // Opened only after demo mode and Kids mode are written, so the screen starts out from
        // those settings.
        SettingsScreen *screen = rig.openSettings();
        rig.settle();
        QStringList sections;
        for (const SettingsSectionEntry &entry : SettingsScreen::sectionTable()) {
            // A hidden section is added as an empty string instead of being left out. The list
            // must therefore hold exactly one entry: none means that the table lost the section,
            // two that it is listed twice.
            if (entry.title == u"Profiles")
                sections << (entry.shown(*screen) ? entry.title : QString());
        }
        QCOMPARE(sections, QStringList{section ? QStringLiteral("Profiles") : QString()});
        if (!section)
            return;
        const QList<QWidget *> rows = profilesSectionRows(*screen);
        QStringList titles;
        // static_cast does not check the type: every widget that the section returns must be a
        // SettingsListRow, here and in rowsOpen().
        for (QWidget *w : rows)
            titles << static_cast<SettingsListRow *>(w)->title();
        // The order is part of the check, and the lines below rely on it when they take rows by
        // index.
        QStringList wanted{"Switch profile", "Manage profiles", "Watch history"};
        if (backupRows)
            wanted << "Update master profile now" << "Load master profile";
        QCOMPARE(titles, wanted);
        auto *switchRow = static_cast<SettingsListRow *>(rows[0]);
        QCOMPARE(switchRow->subtitle(), QStringLiteral("Watching as Me"));
        // "Me" and the added "Sam" are the 2.
        QCOMPARE(static_cast<SettingsListRow *>(rows[1])->subtitle(), QStringLiteral("2 of 6 profiles"));
        // rows[3] exists only with the backup rows; without them the list ends at index 2.
        if (backupRows) {
            QCOMPARE(static_cast<SettingsListRow *>(rows[3])->trailing(), SettingsListRow::Trailing::none);
            QCOMPARE(static_cast<SettingsListRow *>(rows[3])->subtitle(),
                     QStringLiteral("Your login, profiles and settings are kept in Documents › Luro and updated "
                                    "automatically after changes."));
        }
    }

    // "Switch profile" takes the stack back to its first page and asks for the chooser again;
    // "Manage profiles" and "Watch history" open their pages.
    void rowsOpen()
    {
        // The rows are activated in the order 1, 2, 0: the pages of the first two are popped
        // again, while "Switch profile" empties the stack down to its first page and so has to
        // come last.
        ProfilesRig rig;
        rig.addProfiles({"Sam"});
        SettingsScreen *screen = rig.openSettings();
        const QList<QWidget *> rows = profilesSectionRows(*screen);
        static_cast<SettingsListRow *>(rows[1])->activate();
        QVERIFY(ProfilesRig::waitFor([&] { return qobject_cast<WhoIsWatchingScreen *>(rig.nav->top()) != nullptr; }));
        // "Manage profiles" uses the same screen as the chooser, so the type alone does not prove
        // the mode.
        QVERIFY(qobject_cast<WhoIsWatchingScreen *>(rig.nav->top())->managing());
        rig.nav->pop();
        rig.settle();
        static_cast<SettingsListRow *>(rows[2])->activate();
        QVERIFY(ProfilesRig::waitFor([&] { return qobject_cast<WatchHistoryScreen *>(rig.nav->top()) != nullptr; }));
        rig.nav->pop();
        rig.settle();
        // Checked beforehand, so that the false at the end is known to come from the row.
        QVERIFY(rig.state->viewers().profileChosen());
        static_cast<SettingsListRow *>(rows[0])->activate();
        rig.settle();
        QCOMPARE(rig.nav->depth(), 1);
        QVERIFY(!rig.state->viewers().profileChosen());
    }

    // The three outcomes: a file and its message, a failed write with its own message, and without
    // a sign-in neither a file nor a message.
    void saveBackup_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("fileBlocked");
        QTest::addColumn<QString>("message");
        QTest::newRow("saved") << true << false << "Master profile saved in Documents › Luro.";
        QTest::newRow("the write fails")
            << true << true << "Couldn't save the master profile. On older devices, allow Luro to use storage.";
        QTest::newRow("not signed in: nothing") << false << false << "";
    }
    void saveBackup()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, fileBlocked);
        QFETCH(QString, message);
        FakeXtreamServer panel;
        ProfilesRig rig;
        if (signedIn)
            household(rig, panel);
        // Automatic saves are waited for and their file is removed, in that order, so that a file
        // found at the end can only come from the save under test.
        awaitTask(rig.state->backup().waitForSaves());
        QFile::remove(BackupPlatformIo::automaticFilePath());
        // Makes a folder at the very path of the backup file, with another folder "held" inside
        // it, so the path cannot be opened as a file or replaced like an empty folder.
        if (fileBlocked)
            QVERIFY(QDir().mkpath(BackupPlatformIo::automaticFilePath() + QStringLiteral("/held")));
        SettingsScreen *screen = rig.openSettings();
        // The leading :: is needed because the test method of the same name hides the function.
        // The task must end well even when the write fails: that failure is told by the snack, not
        // by the task.
        QVERIFY(awaitTask(::saveBackup(*screen)).ok());
        rig.settle();
        QCOMPARE(rig.snack(), message);
        // isFile() is false for a folder, so the blocked case does not pass for a saved backup
        // although something exists at the path.
        QCOMPARE(QFileInfo(BackupPlatformIo::automaticFilePath()).isFile(), signedIn && !fileBlocked);
    }

    // "Load master profile" up to the question: the PIN, the household lock, finding or picking
    // the backup and what is said when that fails.
    void loadUpToTheQuestion_data()
    {
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<bool>("rightPin");
        QTest::addColumn<bool>("householdLocked");
        // Chooses how the file system and the file chooser are set up; the names are compared as
        // text in the test below.
        QTest::addColumn<QString>("backup"); // "automatic", "none", "foreign", "no chooser"
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("message");
        QTest::newRow("automatic backup, no PIN") << false << false << false << "automatic" << true << "";
        QTest::newRow("automatic backup, right PIN") << true << true << false << "automatic" << true << "";
        QTest::newRow("wrong PIN") << true << false << false << "automatic" << false << "";
        // With the household locked and no PIN to unlock it, loading ends without a question and
        // without a message.
        QTest::newRow("household locked, no PIN") << false << false << true << "automatic" << false << "";
        QTest::newRow("household locked, PIN") << true << true << true << "automatic" << true << "";
        QTest::newRow("no backup, chooser cancelled") << false << false << false << "none" << false << "";
        QTest::newRow("a foreign file") << false << false << false << "foreign" << false << ProfileBackup::cannotOpenMessage();
        QTest::newRow("no file chooser") << false << false << false << "no chooser" << false
                                         << ProfileBackup::noFileChooserMessage();
    }
    // Arranges the PIN, lock and backup of the row, starts the load, answers what it asks and
    // cancels at the restore question. The restart counter must therefore stay at 0 in every row.
    void loadUpToTheQuestion()
    {
        QFETCH(bool, pinSet);
        QFETCH(bool, rightPin);
        QFETCH(bool, householdLocked);
        QFETCH(QString, backup);
        QFETCH(bool, question);
        QFETCH(QString, message);
        FakeXtreamServer panel;
        ProfilesRig rig;
        household(rig, panel);
        awaitTask(rig.state->backup().waitForSaves());
        // The value tells whether the backup was written; a missing value counts as a failure too.
        if (backup == u"automatic")
            QVERIFY(awaitTask(rig.state->backup().save(true)).value.value_or(false));
        else
            QFile::remove(BackupPlatformIo::automaticFilePath());
        if (backup == u"foreign") {
            QDir().mkpath(BackupPlatformIo::backupFolder());
            // Lies in the backup folder under another name and holds plain text that was never
            // sealed, so it can be picked but not opened.
            QFile file(BackupPlatformIo::backupFolder() + QStringLiteral("/other.luro"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("LUROMPW this was sealed on another device");
            rig.chooser.answer = file.fileName();
        }
        rig.chooser.absent = backup == u"no chooser";
        if (pinSet)
            rig.setPin(QStringLiteral("2468"));
        // Written straight to the preferences by its key; savedAccountsLocked() reads the same
        // state at the end.
        if (householdLocked)
            awaitTask(rig.state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true));
        SettingsScreen *screen = rig.openSettings();
        // The screen learns about the PIN with some delay; starting before it agrees with the row
        // could take the wrong path through loadBackup().
        QVERIFY(ProfilesRig::waitFor([&] { return screen->pinSet() == pinSet; }));
        // Started, not awaited: the load waits for answers that the lines below have to give.
        auto loading = startTask(loadBackup(*screen));
        if (pinSet)
            QVERIFY(rig.answerPin(rightPin));
        if (question) {
            QVERIFY(ProfilesRig::waitFor([&] { return rig.question(QStringLiteral("load-backup-question")) != nullptr; }));
            // Uses the rig's clock, as the expected text must carry the time of the save and not
            // that of the machine running the test.
            const QString date = prettyDate(rig.clock.now().toLocalTime().toString(Qt::ISODate)).value_or(QString());
            QVERIFY(!date.isEmpty());
            QCOMPARE(questionText(rig),
                     QStringLiteral("Saved %1. Profiles: Me, Sam.\n\nThis replaces the login, profiles, favourites and "
                                    "settings on this device with the saved ones. Luro will restart.")
                         .arg(date));
            // The question opens on Cancel, so a stray OK does not replace what is on the device.
            QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("load-backup-cancel")));
            clickIn(rig, QStringLiteral("load-backup-question"), QStringLiteral("load-backup-cancel"));
        }
        QVERIFY(ProfilesRig::waitFor([&] { return loading->finished; }));
        rig.settle();
        QCOMPARE(rig.snack(), message);
        QCOMPARE(rig.restart->count, 0);
        // The chooser is asked once only when the load gets past the PIN and lock, finds no
        // automatic backup and has a chooser: that leaves the rows "none" and "foreign". A wrong
        // PIN, for example, ends the load before any file is looked for, giving 0.
        QCOMPARE(rig.chooser.asked, backup == u"automatic" || backup == u"no chooser" || (pinSet && !rightPin)
                                        || (householdLocked && !pinSet) ? 0 : 1);
        if (rig.chooser.asked)
            QCOMPARE(rig.chooser.lastFolder, BackupPlatformIo::backupFolder());
        // The right PIN lifts the household lock, and cancelling the question does not put it
        // back: locked with the right PIN gives true && !true, so false. Without a PIN the lock
        // stays.
        QCOMPARE(rig.state->settings().setup().savedAccountsLocked(), householdLocked && !(pinSet && rightPin));
    }

    // "Load": the restore starts the program again; a restore that fails says why.
    void loadRestores_data()
    {
        // A failed restore must not restart the program, so each row pairs the number of restarts
        // with the message.
        QTest::addColumn<bool>("writesFail");
        QTest::addColumn<int>("restarts");
        QTest::addColumn<QString>("message");
        QTest::newRow("restored") << false << 1 << "";
        QTest::newRow("the writes fail")
            << true << 0 << "The backup couldn't be restored. Nothing on this device was changed.";
    }
    void loadRestores()
    {
        QFETCH(bool, writesFail);
        QFETCH(int, restarts);
        QFETCH(QString, message);
        FakeXtreamServer panel;
        ProfilesRig rig;
        household(rig, panel);
        awaitTask(rig.state->backup().waitForSaves());
        QVERIFY(awaitTask(rig.state->backup().save(true)).value.value_or(false));
        // Set after the backup is saved and before the load starts, so the failure can strike only
        // the restore.
        rig.failRestoreWrites = writesFail;
        SettingsScreen *screen = rig.openSettings();
        auto loading = startTask(loadBackup(*screen));
        clickIn(rig, QStringLiteral("load-backup-question"), QStringLiteral("load-backup-confirm"));
        QVERIFY(ProfilesRig::waitFor([&] { return loading->finished; }, 20000));
        rig.settle();
        // The rig counts restarts instead of carrying them out, which lets the test go on after a
        // restore.
        QCOMPARE(rig.restart->count, restarts);
        QCOMPARE(rig.snack(), message);
    }

    // A password copy: 12 to 1,024 characters reach the copy exactly as typed; others stay in
    // the dialog; a wrong password is told and nothing loads.
    void loadPasswordCopy_data()
    {
        QTest::addColumn<QString>("password"); // the copy's
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("outcome"); // "question", "too short", "wrong"
        // 15 characters with its outer spaces and 13 without. Both pass the lower limit of 12, so
        // the trimmed one is tried and found wrong instead of being stopped as too short.
        const QString spaced = QStringLiteral(" horse battery ");
        QTest::newRow("right, spaces kept") << spaced << spaced << "question";
        QTest::newRow("trimmed is another password") << spaced << spaced.trimmed() << "wrong";
        QTest::newRow("wrong") << spaced << QStringLiteral("horse battery staple") << "wrong";
        QTest::newRow("11 characters") << spaced << QStringLiteral("abcdefghijk") << "too short";
        QTest::newRow("12 characters") << QStringLiteral("abcdefghijkl") << QStringLiteral("abcdefghijkl") << "question";
        QTest::newRow("1,024 characters") << QString(1024, u'x') << QString(1024, u'x') << "question";
        // One over the limit; the outcome is named "too short" because the dialog treats it the
        // same way and shows the same text.
        QTest::newRow("1,025 characters") << spaced << QString(1025, u'x') << "too short";
    }
    // Writes a copy sealed with one password, types another or the same one, and follows the load
    // to the outcome named by the row.
    void loadPasswordCopy()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(QString, outcome);
        FakeXtreamServer panel;
        ProfilesRig rig;
        const QJsonObject content = household(rig, panel);
        awaitTask(rig.state->backup().waitForSaves());
        // With the automatic backup gone, the load has to go to the chooser, which answers with
        // the protected copy.
        QFile::remove(BackupPlatformIo::automaticFilePath());
        rig.chooser.answer = writePasswordCopy(content, password, QStringLiteral("protected.luro"));
        SettingsScreen *screen = rig.openSettings();
        auto loading = startTask(loadBackup(*screen));
        QVERIFY(ProfilesRig::waitFor([&] { return rig.passwordDialog() != nullptr; }));
        BackupPasswordDialog *dialog = rig.passwordDialog();
        // Set directly and not typed key by key, so spaces and very long passwords reach the field
        // as the row gives them.
        dialog->field()->setText(typed);
        dialog->submit();
        rig.settle();
        // submit() keeps the dialog open here, so it is closed by hand with no password; otherwise
        // the load would go on waiting and never finish.
        if (outcome == u"too short") {
            QVERIFY(rig.passwordDialog());
            QCOMPARE(dialog->errorText(), kTooShort);
            dialog->close(std::nullopt);
        } else if (outcome == u"question") {
            QVERIFY(ProfilesRig::waitFor([&] { return rig.question(QStringLiteral("load-backup-question")) != nullptr; }, 20000));
            QVERIFY(questionText(rig).contains(QStringLiteral("Profiles: Me, Sam.")));
            clickIn(rig, QStringLiteral("load-backup-question"), QStringLiteral("load-backup-cancel"));
        }
        QVERIFY(ProfilesRig::waitFor([&] { return loading->finished; }, 20000));
        rig.settle();
        // Giving up in the dialog and cancelling the question are both silent; only the wrong
        // password leaves a message.
        QCOMPARE(rig.snack(), outcome == u"wrong" ? kBadPassword : QString());
    }

    // Of several copies the password fits, the newest opens; an open backup passes unasked.
    void newestFittingCopy()
    {
        FakeXtreamServer panel;
        ProfilesRig rig;
        QJsonObject content = household(rig, panel);
        rig.show();
        const QString password = QStringLiteral("correct horse battery");
        QList<QByteArray> copies;
        // The sequences are 1, 3 and 2, with 3 under another password. The expected 2 is neither
        // the first in the list nor the highest number, so taking either of those would fail.
        for (const auto &[sequence, with] : {std::pair{1, password}, std::pair{3, QStringLiteral("another password")},
                                             std::pair{2, password}}) {
            QJsonObject c = content;
            c.insert(QStringLiteral("protectedSequence"), sequence);
            // All three use the same file name, so the bytes are read back within the round before
            // the next copy is written.
            const QString path = writePasswordCopy(c, with, QStringLiteral("copy.luro"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            copies << file.readAll();
        }
        // The last argument takes messages, which this test has no use for and drops.
        auto unlocking = startTask(unlockBackupCopy(rig.root, *rig.state, FoundBackup::locked(copies), [](const QString &) {}));
        QVERIFY(ProfilesRig::waitFor([&] { return rig.passwordDialog() != nullptr; }));
        rig.passwordDialog()->field()->setText(password);
        rig.passwordDialog()->submit();
        QVERIFY(ProfilesRig::waitFor([&] { return unlocking->finished; }, 30000));
        // Two things can be empty here: the task's value, and the backup inside it when nothing
        // was opened. Both are checked before content() is read below.
        QVERIFY(unlocking->ok() && *unlocking->value);
        QCOMPARE((*unlocking->value)->content().value(QStringLiteral("protectedSequence")).toInt(), 2);

        auto open = startTask(unlockBackupCopy(rig.root, *rig.state, FoundBackup::unlocked(content), [](const QString &) {}));
        QVERIFY(ProfilesRig::waitFor([&] { return open->finished; }));
        // Looked at only once the task has finished, so a dialog could not still be on its way.
        QVERIFY(!rig.passwordDialog());
        QVERIFY(open->ok() && *open->value);
    }
};

LURO_TEST(TstProfilesSection)
#include "tst_profiles_section.moc"
