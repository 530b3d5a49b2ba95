/*
 * Tests the profile chooser by driving the real page through ProfilesRig. Qt Test runs a _data
 * slot first and then its test once per row, and each run builds its own rig, so no row sees the
 * profiles, PIN or window of another. A run prepares the store and the PIN before it opens the
 * page, activates a tile or a button, answers the dialogs that follow, and lets the work settle.
 * Only then does it compare the outcome, which it reads from the state as well as from the page
 * and the snack bar.
 */
#include "profiles_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/backup/backup_platform_io.h"
#include "services/settings/settings_store.h"
#include "state/kids_mode.h"
#include "state/viewers.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/profile_avatar.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/who_is_watching_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>

namespace {

// Compared word for word with the snack bar text, so a change of the wording on screen has to be
// made here too.
const QString kPinReminder =
    QStringLiteral("Set a PIN so children can't leave Kids (Settings → Kids mode → Grown-ups PIN)");

// A failed QVERIFY leaves only this helper, and the calling test runs on with the button not
// clicked.
void clickButton(ProfilesRig &rig, OverlayDialog *dialog, const QString &key)
{
    QVERIFY(dialog);
    auto *button = dialog->findChild<QPushButton *>(key);
    QVERIFY(button);
    button->click();
    rig.settle();
}

} // namespace

// The profile chooser: its tiles, badges, count and buttons, picking a profile (locked, kids,
// from the settings), managing and deleting every profile.
class TstProfileChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Colours repeat after eight: 9 gives the same one as 1. The index -1 is not wrapped round but
    // has a colour of its own. Initials are upper-cased, also beyond ASCII, and an empty name has
    // none.
    void avatarColoursAndInitials()
    {
        QCOMPARE(ProfileAvatar::colourOf(1), QColor::fromRgba(0xFFE5484D));
        QCOMPARE(ProfileAvatar::colourOf(9), QColor::fromRgba(0xFFE5484D));
        QCOMPARE(ProfileAvatar::colourOf(-1), QColor::fromRgba(0xFF6E7B8A));
        QCOMPARE(ProfileAvatar::initialOf(QStringLiteral("amy")), QStringLiteral("A"));
        QCOMPARE(ProfileAvatar::initialOf(QString()), QString());
        // A family emoji of four people joined by zero-width joiners stays one character.
        const QString family = QStringLiteral("👨‍👩‍👧‍👦 Smiths");
        // The expected text is all that stands before the space: four emoji of two UTF-16 units
        // each and three joiners, 11 units. Taking just the first QChar would cut the first emoji
        // in half.
        QCOMPARE(ProfileAvatar::initialOf(family), family.left(family.indexOf(u' ')));
        QCOMPARE(ProfileAvatar::initialOf(QStringLiteral("éva")), QStringLiteral("É"));
    }

    // The rows circle the limit of six profiles: with five the add tile is still there, with six
    // it is gone. The delete-all button needs three things at once, namely manage mode, more than
    // one profile and Kids mode off, and there is a row for each one missing.
    void tiles_data()
    {
        QTest::addColumn<QStringList>("others"); // besides "Me"
        QTest::addColumn<bool>("manage");
        QTest::addColumn<bool>("kidsMode");
        QTest::addColumn<bool>("addTile");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("deleteAll");
        QTest::newRow("one profile, managing") << QStringList{} << true << false << true << "1 of 6 profiles" << false;
        QTest::newRow("two, managing") << QStringList{"Sam"} << true << false << true << "2 of 6 profiles" << true;
        QTest::newRow("two, choosing") << QStringList{"Sam"} << false << false << true << "2 of 6 profiles" << false;
        QTest::newRow("five") << QStringList{"A", "B", "C", "D"} << true << false << true << "5 of 6 profiles" << true;
        QTest::newRow("six") << QStringList{"A", "B", "C", "D", "E"} << true << false << false << "6 of 6 profiles" << true;
        QTest::newRow("Kids mode, managing") << QStringList{"k:Tom"} << true << true << true << "2 of 6 profiles" << false;
    }
    void tiles()
    {
        QFETCH(QStringList, others);
        QFETCH(bool, manage);
        QFETCH(bool, kidsMode);
        QFETCH(bool, addTile);
        QFETCH(QString, count);
        QFETCH(bool, deleteAll);
        ProfilesRig rig;
        rig.addProfiles(others);
        // Set before the page is opened, so the page is built with Kids mode already on.
        if (kidsMode)
            awaitTask(rig.state->settings().kids().setKidsMode(true));
        WhoIsWatchingScreen *screen = rig.openChooser(manage);
        QCOMPARE(screen->title(), manage ? QStringLiteral("Profiles") : QStringLiteral("Who's watching?"));
        // The 1 is "Me", which each rig starts with. The row "five" gives 4 + 1 + 1 = 6 tiles and
        // the row "six" gives 5 + 1 + 0 = 6 as well, so the add tile is checked separately.
        QCOMPARE(screen->tiles().size(), others.size() + 1 + (addTile ? 1 : 0));
        QCOMPARE(screen->addTile() != nullptr, addTile);
        QCOMPARE(screen->countText(), count);
        QCOMPARE(screen->deleteAllButton() != nullptr, deleteAll);
        QCOMPARE(screen->manageButton()->text(), manage ? QStringLiteral("Done") : QStringLiteral("Manage profiles"));
        // The store's order on screen, and the first tile takes the focus.
        QStringList shown;
        for (FocusTile *tile : screen->tiles())
            shown << tile->accessibleName();
        // The add tile comes after the profiles, so cutting the list to the number of profiles
        // leaves it out of the comparison.
        QCOMPARE(shown.mid(0, rig.names().size()), rig.names());
        // Focus can arrive a few events after the page is shown, so this is retried instead of
        // checked once.
        QTRY_VERIFY(screen->tiles().first()->hasFocus());
    }

    void badges()
    {
        ProfilesRig rig;
        rig.addProfiles({"k:Tom", "l:Dad", "Sam"});
        ProfileChanges lock;
        lock.locked = true;
        // A changed copy that is never saved; Tom stays unlocked in the store. It carries both
        // flags, to show that the kids badge wins over the lock.
        const Profile kidsLocked = rig.profile(QStringLiteral("Tom")).copyWith(lock);
        WhoIsWatchingScreen *screen = rig.openChooser(false);
        QCOMPARE(screen->badgeOf(kidsLocked), QStringLiteral("child_care"));
        QCOMPARE(screen->badgeOf(rig.profile(QStringLiteral("Dad"))), QStringLiteral("lock"));
        QCOMPARE(screen->badgeOf(rig.profile(QStringLiteral("Sam"))), QString());
        // The same page changes mode in place, and from then on the edit badge replaces the
        // others, including the empty one of a plain profile.
        screen->manageButton()->click();
        rig.settle();
        QVERIFY(screen->managing());
        QCOMPARE(screen->title(), QStringLiteral("Profiles"));
        for (const QString &name : rig.names())
            QCOMPARE(screen->badgeOf(rig.profile(name)), QStringLiteral("edit"));
    }

    // OK on a tile outside manage mode: the PIN for a locked profile, the reminder for a kids
    // profile without a PIN, then the pick; opened from the settings the page closes after it.
    void pick_data()
    {
        // A PIN is asked only when the profile is locked and a PIN is set: a locked profile
        // without one is picked straight away. The reminder shows up in one row only, kids without
        // a PIN, and does not hold up the pick.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<bool>("rightPin"); // the answer when a PIN is asked
        QTest::addColumn<bool>("fromSettings");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << "Sam" << true << false << false << false << true << "";
        QTest::newRow("locked, right PIN") << "Dad" << true << true << false << true << true << "";
        QTest::newRow("locked, wrong PIN") << "Dad" << true << false << false << true << false << "";
        QTest::newRow("locked, no PIN") << "Dad" << false << false << false << false << true << "";
        QTest::newRow("kids, no PIN") << "Tom" << false << false << false << false << true << kPinReminder;
        QTest::newRow("kids, PIN set") << "Tom" << true << false << false << false << true << "";
        QTest::newRow("from the settings, after Done") << "Sam" << false << false << true << false << true << "";
    }
    void pick()
    {
        QFETCH(QString, name);
        QFETCH(bool, pinSet);
        QFETCH(bool, rightPin);
        QFETCH(bool, fromSettings);
        QFETCH(bool, asked);
        QFETCH(bool, picked);
        QFETCH(QString, message);
        ProfilesRig rig;
        rig.addProfiles({"k:Tom", "l:Dad", "Sam"});
        if (pinSet)
            rig.setPin(QStringLiteral("2468"));
        // The row with the wrong PIN ends by expecting that no profile is chosen, so the choice
        // has to be opened again before the page is shown.
        rig.state->viewers().switchProfile();
        // A guarded pointer, because the page opened from the settings closes after the pick and
        // may be deleted before the last check.
        QPointer<WhoIsWatchingScreen> screen = rig.openChooser(fromSettings);
        if (fromSettings) {
            // Opened from the settings the page starts in manage mode, where activating a tile
            // leads to the editor. "Done" has to come first for the tile to pick.
            screen->manageButton()->click(); // "Done"
            rig.settle();
            QVERIFY(!screen->managing());
        }
        const Profile chosen = rig.profile(name);
        screen->tile(chosen.id())->activate();
        rig.settle();
        if (asked)
            QVERIFY(rig.answerPin(rightPin));
        else
            QVERIFY(!rig.pinDialog());
        const QString wanted = picked ? chosen.id() : rig.state->settings().currentProfile().value_or(QString());
        // The pick can finish after settle() has returned, so it gets real time. When none is
        // expected there is nothing to wait for.
        if (picked)
            QVERIFY(ProfilesRig::waitFor([&] { return rig.state->viewers().profileChosen(); }));
        rig.settle();
        QCOMPARE(rig.state->settings().currentProfile().value_or(QString()), wanted);
        QCOMPARE(rig.state->viewers().profileChosen(), picked);
        // Kids mode follows the picked profile: on for both rows with Tom, off for Sam and Dad.
        QCOMPARE(rig.state->kidsMode(), picked && chosen.kids());
        QCOMPARE(rig.snack(), message);
        // Closed means either already deleted or no longer on top. The null test comes first, so
        // isTop() is not asked about a page that is gone.
        QCOMPARE(screen.isNull() || !rig.nav->isTop(screen), fromSettings && picked);
    }

    // In manage mode OK opens the editor; a locked profile's editor only after the right PIN,
    // since its lock could be switched off there.
    void manageOpensTheEditor_data()
    {
        // One number carries two facts: from 0 up a PIN dialog must appear, and only 1 answers it
        // rightly. With -1 the test requires that no dialog is open, as for Dad when no PIN is
        // set.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<int>("answer"); // -1: no PIN asked, 0 wrong, 1 right
        QTest::addColumn<bool>("opened");
        QTest::newRow("plain") << "Sam" << true << -1 << true;
        QTest::newRow("locked, right PIN") << "Dad" << true << 1 << true;
        QTest::newRow("locked, wrong PIN") << "Dad" << true << 0 << false;
        QTest::newRow("locked, no PIN") << "Dad" << false << -1 << true;
    }
    void manageOpensTheEditor()
    {
        QFETCH(QString, name);
        QFETCH(bool, pinSet);
        QFETCH(int, answer);
        QFETCH(bool, opened);
        ProfilesRig rig;
        rig.addProfiles({"l:Dad", "Sam"});
        if (pinSet)
            rig.setPin(QStringLiteral("2468"));
        WhoIsWatchingScreen *screen = rig.openChooser(true);
        screen->tile(rig.profile(name).id())->activate();
        rig.settle();
        if (answer >= 0)
            QVERIFY(rig.answerPin(answer == 1));
        else
            QVERIFY(!rig.pinDialog());
        if (opened) {
            QVERIFY(ProfilesRig::waitFor([&] { return rig.editor() != nullptr; }));
            QCOMPARE(rig.editor()->title(), QStringLiteral("Edit profile"));
            // The editor must show the profile whose tile was activated, not just any profile.
            QCOMPARE(rig.editor()->values().name, name);
        } else {
            rig.settle();
            QVERIFY(!rig.editor());
        }
    }

    // The add tile works outside manage mode too. It opens the same editor class as a tile does,
    // told apart by its title and by the lack of a delete button, as there is no stored profile to
    // delete yet.
    void addTileOpensANewProfile()
    {
        ProfilesRig rig;
        WhoIsWatchingScreen *screen = rig.openChooser(false);
        screen->addTile()->activate();
        QVERIFY(ProfilesRig::waitFor([&] { return rig.editor() != nullptr; }));
        QCOMPARE(rig.editor()->title(), QStringLiteral("Add profile"));
        QVERIFY(!rig.editor()->deleteButton());
    }

    void deleteAll_data()
    {
        // In the row "cancelled" a PIN is set but not asked for, because the question is answered
        // with no before the PIN would come. The last row confirms without a PIN, so the failed
        // removal alone decides its outcome.
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("pin"); // -1 no PIN set, 0 wrong, 1 right
        QTest::addColumn<bool>("removeFails");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << false << 1 << false << false << "";
        QTest::newRow("wrong PIN") << true << 0 << false << false << "";
        QTest::newRow("right PIN") << true << 1 << false << true << "All profiles deleted. This is a new, empty profile.";
        QTest::newRow("no PIN") << true << -1 << false << true << "All profiles deleted. This is a new, empty profile.";
        QTest::newRow("master copy stays") << true << -1 << true << false << "The profiles could not be deleted. Try again.";
    }
    void deleteAll()
    {
        QFETCH(bool, confirm);
        QFETCH(int, pin);
        QFETCH(bool, removeFails);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        ProfilesRig rig;
        rig.addProfiles({"Sam", "k:Tom"});
        if (pin >= 0)
            rig.setPin(QStringLiteral("2468"));
        // The inner folder "held" also keeps the outer one from being empty, so it could not be
        // removed as an empty folder either.
        if (removeFails) // a folder where the file is cannot be removed as a file
            QVERIFY(QDir().mkpath(BackupPlatformIo::automaticFilePath() + QStringLiteral("/held")));
        WhoIsWatchingScreen *screen = rig.openChooser(true);
        screen->deleteAllButton()->click();
        // The PIN comes after this question and not before it, so the question has to be found and
        // answered first.
        QVERIFY(ProfilesRig::waitFor([&] { return rig.question(QStringLiteral("delete-all-question")) != nullptr; }));
        OverlayDialog *question = rig.question(QStringLiteral("delete-all-question"));
        // The safe choice has the focus.
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("delete-all-no")));
        clickButton(rig, question, confirm ? QStringLiteral("delete-all-yes") : QStringLiteral("delete-all-no"));
        if (confirm && pin >= 0)
            QVERIFY(rig.answerPin(pin == 1));
        // Rows with a message wait for exactly that text, which also gives the deletion the time
        // it needs. Rows without one have only settle() to go by.
        if (!message.isEmpty())
            QVERIFY(ProfilesRig::waitFor([&] { return rig.snack() == message; }));
        rig.settle();
        // The start is three profiles: "Me", Sam and Tom. A full deletion leaves one and not zero,
        // since a new, empty profile takes their place; a cancelled or failed one leaves all
        // three.
        QCOMPARE(rig.names().size(), deleted ? 1 : 3);
        QCOMPARE(rig.snack(), message);
        // A deletion that went through also takes the page out of manage mode. After a cancel, a
        // wrong PIN or a failure it stays there, so the user can try again.
        QCOMPARE(screen->managing(), !deleted);
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included below, after the class.
LURO_TEST(TstProfileChooser)
#include "tst_profile_chooser.moc"
