/*
 * Drives the profile dialog through a ProfilesRig and checks both what it shows and what it leaves
 * in the profile store. Each test builds a rig of its own, adds profiles and sets a PIN where the
 * case needs them, and only then shows the window and calls openEditor(). Input arrives as key
 * presses, button clicks, switch activations or a direct save(); rig.settle() runs before names,
 * the snack message or the presence of the dialog are read. In the data-driven tests the
 * expectations are columns, so a new case is usually one more row.
 */
#include "profiles_rig.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "state/viewers.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/profile_avatar.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/settings/settings_rows.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Compared with the snack character for character when the current profile has no other profile
// that could take over from it.
const QString kOpenAnother = QStringLiteral("Open another profile first, then delete this one");

// Opens the editor for the profile (none: a new one) and waits for it.
ProfileEditor *openEditor(ProfilesRig &rig, std::optional<Profile> profile, bool firstRun = false)
{
    // Detached instead of awaited: the tests have to act on the dialog while it is open.
    detach(showProfileEditor(rig.root, std::move(profile), firstRun), QStringLiteral("Profile editor"));
    // A wait that runs out gives null, so callers check the pointer with QVERIFY before the first
    // use.
    if (!ProfilesRig::waitFor([&] { return rig.editor() != nullptr; }))
        return nullptr;
    rig.settle();
    // Asked for again after settling, so the result is the dialog that is open now.
    return rig.editor();
}

// Waits for the named question, clicks the named button in it and settles. A failing QVERIFY
// returns from this helper only: the failure is recorded, but the calling test runs on to its own
// checks.
void answer(ProfilesRig &rig, const QString &question, const QString &button)
{
    // The question is not taken to be there at once after the click that asks for it, hence the
    // wait before findChild().
    QVERIFY(ProfilesRig::waitFor([&] { return rig.question(question) != nullptr; }));
    auto *b = rig.question(question)->findChild<QPushButton *>(button);
    QVERIFY(b);
    b->click();
    rig.settle();
}

} // namespace

// The profile dialog: its titles and actions, the name, the colours, the kids and lock switches,
// saving and deleting.
class TstProfileEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rig already holds the profile "Me", so "others" lists what comes on top of it. With no
    // others "Me" is the only profile and deleting is not offered; the first-run row has two
    // profiles and still offers no delete, which shows that the first run decides over the number.
    void titlesAndActions_data()
    {
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("firstRun");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("offersDelete");
        QTest::addColumn<QString>("dismiss");
        QTest::newRow("new") << QStringList{"Sam"} << false << false << "Add profile" << false << "Cancel";
        QTest::newRow("existing, two profiles") << QStringList{"Sam"} << true << false << "Edit profile" << true << "Cancel";
        QTest::newRow("the only profile") << QStringList{} << true << false << "Edit profile" << false << "Cancel";
        QTest::newRow("first run") << QStringList{"Sam"} << true << true << "Set up your profile" << false << "Skip for now";
    }
    void titlesAndActions()
    {
        QFETCH(QStringList, others);
        QFETCH(bool, existing);
        QFETCH(bool, firstRun);
        QFETCH(QString, title);
        QFETCH(bool, offersDelete);
        QFETCH(QString, dismiss);
        ProfilesRig rig;
        rig.addProfiles(others);
        rig.show();
        // An existing case edits "Me"; nullopt asks the editor for a new profile.
        ProfileEditor *editor = openEditor(rig, existing ? std::optional(rig.profile(QStringLiteral("Me"))) : std::nullopt, firstRun);
        QVERIFY(editor);
        QCOMPARE(editor->title(), title);
        // deleteButton() is null when deleting is not offered, so the pointer itself is what gets
        // compared with the column.
        QCOMPARE(editor->deleteButton() != nullptr, offersDelete);
        QCOMPARE(editor->cancelButton()->text(), dismiss);
        QCOMPARE(editor->nameField()->text(), existing ? QStringLiteral("Me") : QString());
        // The name field has the first focus; the dismiss button changes nothing.
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("profile-name")));
        // Taken before the dismissal, so the same check holds for every row whatever profiles it
        // added.
        const QStringList before = rig.names();
        // "Cancel" and "Skip for now" are texts of this one button, so one click covers both.
        editor->cancelButton()->click();
        rig.settle();
        QVERIFY(!rig.editor());
        QCOMPARE(rig.names(), before);
    }

    // Names: trimmed, at most 20 characters typed, spaces alone not saved.
    void names_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // empty: nothing saved, the dialog stays
        QTest::newRow("plain") << "Sam" << "Sam";
        QTest::newRow("trimmed") << "  Sam  " << "Sam";
        QTest::newRow("spaces only") << "   " << "";
        QTest::newRow("longer than 20") << "abcdefghijklmnopqrstuvwxy" << "abcdefghijklmnopqrst";
    }
    // Types a name into a new profile's editor and finishes with Return, then checks either that
    // the profile was stored or that the dialog refused and stayed.
    void names()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        ProfilesRig rig;
        rig.show();
        ProfileEditor *editor = openEditor(rig, std::nullopt);
        QVERIFY(editor);
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("profile-name")));
        rig.clock.advance(std::chrono::seconds(1)); // after "Me" in the store's order
        // Sent as key input, so the limit acts while typing: of the 25 letters a to y only the
        // first 20, a to t, are kept and saved.
        KeysJourney::typeHere(typed);
        KeysJourney::press(Qt::Key_Return); // the keyboard's done action saves
        rig.settle();
        // Three spaces leave nothing after trimming: the dialog must still be open and "Me" still
        // the only name.
        if (saved.isEmpty()) {
            QVERIFY(rig.editor());
            QCOMPARE(rig.names(), QStringList{"Me"});
        } else {
            QVERIFY(ProfilesRig::waitFor([&] { return !rig.editor(); }));
            // The order counts as well: "Me" comes first because the new profile was made one
            // second later on the rig's clock.
            QCOMPARE(rig.names(), (QStringList{"Me", saved}));
        }
    }

    // A new profile starts on the colour of the number of profiles (the second is red); a
    // swatch chosen with OK is what is saved.
    void colours()
    {
        ProfilesRig rig;
        rig.show();
        ProfileEditor *editor = openEditor(rig, std::nullopt);
        QVERIFY(editor);
        // Only "Me" exists, so the number of profiles is 1 and the new one starts on colour 1.
        QCOMPARE(editor->values().colour, 1);
        QCOMPARE(ProfileAvatar::colourOf(editor->values().colour), QColor::fromRgba(0xFFE5484D));
        editor->nameField()->setText(QStringLiteral("Sam"));
        // Focus is set directly, but the choice itself goes through Return, the same way as with a
        // remote.
        editor->swatch(5)->setFocus();
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        // The choice shows in values() before anything is saved; the store is checked separately
        // after save().
        QCOMPARE(editor->values().colour, 5);
        awaitTask(editor->save());
        rig.settle();
        QVERIFY(!rig.editor());
        QCOMPARE(rig.profile(QStringLiteral("Sam")).colour(), 5);
    }

    // The lock switch: only with a PIN, hidden by the kids switch, never saved on a kids profile.
    void kidsAndLock_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<bool>("wasLocked");
        QTest::addColumn<bool>("pinSet");
        QTest::addColumn<bool>("turnLock"); // press the lock switch
        QTest::addColumn<bool>("turnKids"); // then the kids switch
        // Read after the lock press but before the kids switch is pressed. That is why "new kids
        // profile, lock pressed first" expects true here and still expects savedLocked to be
        // false.
        QTest::addColumn<bool>("lockShownOn");
        QTest::addColumn<bool>("savedKids");
        QTest::addColumn<bool>("savedLocked");
        QTest::addColumn<QString>("message");
        // Expected only where a kids profile is saved while no PIN is set; the kids rows with a
        // PIN expect no message.
        const QString reminder =
            QStringLiteral("Set a PIN so children can't leave Kids (Settings → Kids mode → Grown-ups PIN)");
        QTest::newRow("new, locked with a PIN") << false << false << true << true << false << true << false << true << "";
        QTest::newRow("new, no PIN: the lock can't be set") << false << false << false << true << false << false << false << false << "";
        QTest::newRow("new kids profile, lock pressed first") << false << false << true << true << true << true << true << false << "";
        QTest::newRow("kids without a PIN: the reminder") << false << false << false << false << true << false << true << false << reminder;
        QTest::newRow("locked one made kids: the lock goes") << true << true << true << false << true << true << true << false << "";
        // What is shown and what is stored differ here: without a PIN the switch reads off, yet
        // saving without touching it must keep the profile's lock. Saving the shown state instead
        // would fail this row.
        QTest::newRow("locked, no PIN now: shown off") << true << true << false << false << false << false << false << true << "";
    }
    // Presses the lock switch, then the kids switch, as the row says, checking the display after
    // each step; then saves and compares the stored profile with the row.
    void kidsAndLock()
    {
        QFETCH(bool, existing);
        QFETCH(bool, wasLocked);
        QFETCH(bool, pinSet);
        QFETCH(bool, turnLock);
        QFETCH(bool, turnKids);
        QFETCH(bool, lockShownOn);
        QFETCH(bool, savedKids);
        QFETCH(bool, savedLocked);
        QFETCH(QString, message);
        ProfilesRig rig;
        // The prefix "l:" adds a locked profile. "Sam" is added in the rows for a new profile too,
        // but is not the one opened there.
        rig.addProfiles({wasLocked ? "l:Sam" : "Sam"});
        if (pinSet)
            rig.setPin(QStringLiteral("2468"));
        rig.show();
        ProfileEditor *editor = openEditor(rig, existing ? std::optional(rig.profile(QStringLiteral("Sam"))) : std::nullopt);
        QVERIFY(editor);
        // A new profile opens with an empty name, and an empty name is not saved, so one is filled
        // in before save().
        if (!existing)
            editor->nameField()->setText(QStringLiteral("Kid"));
        SettingsListRow *lock = editor->lockSwitch();
        // The PIN alone decides whether the switch can be used; whether the profile was locked
        // before plays no part.
        QCOMPARE(lock->isEnabled(), pinSet);
        QCOMPARE(lock->subtitle(), pinSet ? QStringLiteral("Asks for the PIN before opening")
                                          : QStringLiteral("Set a parental PIN in Settings first"));
        // In the row without a PIN this activates a disabled switch, which must stay off.
        if (turnLock)
            lock->activate();
        QCOMPARE(lock->isOn(), lockShownOn);
        // The row's own state and the editor's answer are compared apart, so the two cannot drift
        // from each other unnoticed.
        QCOMPARE(editor->lockShownOn(), lockShownOn);
        if (turnKids) {
            editor->kidsSwitch()->activate();
            QVERIFY(editor->kidsSwitch()->isOn());
            // isVisibleTo() asks whether the row is hidden within the editor, whatever the state
            // of the windows above it.
            QVERIFY(!lock->isVisibleTo(editor));
        }
        awaitTask(editor->save());
        rig.settle();
        QVERIFY(!rig.editor());
        const Profile saved = rig.profile(existing ? QStringLiteral("Sam") : QStringLiteral("Kid"));
        QCOMPARE(saved.kids(), savedKids);
        QCOMPARE(saved.locked(), savedLocked);
        QCOMPARE(rig.snack(), message);
    }

    // "Delete profile" with "No, keep master": the current profile is left for the oldest other
    // profile that is neither locked nor a kids profile, then deleted; a locked profile is
    // deleted only with the PIN.
    void deleteKeepingMaster_data()
    {
        // Listed from older to newer, with "Me" older than all of them; "k:" marks a kids profile
        // and "l:" a locked one. With Tom, Dad and Sam beside the current "Me", Tom and Dad are
        // passed over and Sam takes over.
        QTest::addColumn<QStringList>("others");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("deleting");
        // Three cases in one number: -1 also demands that no PIN dialog appears, while 0 and 1 are
        // passed on as a wrong or right answer.
        QTest::addColumn<int>("pin"); // -1: no PIN asked, 0 wrong, 1 right
        QTest::addColumn<QString>("switchedTo"); // empty: not switched
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        QTest::newRow("not the current one") << QStringList{"Sam"} << "Me" << "Sam" << -1 << "" << true << "";
        QTest::newRow("the current one: the oldest other")
            << QStringList{"Sam", "Ann"} << "Ann" << "Ann" << -1 << "Me" << true << "";
        QTest::newRow("the current one: past kids and locked ones")
            << QStringList{"k:Tom", "l:Dad", "Sam"} << "Me" << "Me" << -1 << "Sam" << true << "";
        QTest::newRow("the current one, only kids and locked others")
            << QStringList{"k:Tom", "l:Dad"} << "Me" << "Me" << -1 << "" << false << kOpenAnother;
        QTest::newRow("a locked one, right PIN") << QStringList{"l:Dad"} << "Me" << "Dad" << 1 << "" << true << "";
        QTest::newRow("a locked one, wrong PIN") << QStringList{"l:Dad"} << "Me" << "Dad" << 0 << "" << false << "";
    }
    void deleteKeepingMaster()
    {
        QFETCH(QStringList, others);
        QFETCH(QString, current);
        QFETCH(QString, deleting);
        QFETCH(int, pin);
        QFETCH(QString, switchedTo);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        ProfilesRig rig;
        rig.addProfiles(others);
        // Set in every row, so when no PIN is asked the reason is that the profile is not locked,
        // and not that there is no PIN to ask for.
        rig.setPin(QStringLiteral("2468"));
        // Picks the current profile before the window is shown; deleting this one is what calls
        // for a switch.
        rig.pick(rig.profile(current));
        rig.show();
        const Profile target = rig.profile(deleting);
        ProfileEditor *editor = openEditor(rig, target);
        QVERIFY(editor && editor->deleteButton());
        editor->deleteButton()->click();
        QVERIFY(ProfilesRig::waitFor([&] { return rig.question(QStringLiteral("delete-profile-question")) != nullptr; }));
        // The question opens on "No", the choice that keeps the master profile.
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("delete-profile-no")));
        answer(rig, QStringLiteral("delete-profile-question"), QStringLiteral("delete-profile-no"));
        if (pin >= 0)
            QVERIFY(rig.answerPin(pin == 1));
        else
            QVERIFY(!rig.pinDialog());
        // Only a deletion closes the editor; waiting for that in the other rows would just run
        // into the time limit.
        if (deleted)
            QVERIFY(ProfilesRig::waitFor([&] { return !rig.editor(); }));
        rig.settle();
        QCOMPARE(rig.names().contains(deleting), !deleted);
        // A refused deletion, by a wrong PIN or for want of a successor, leaves the editor open.
        QCOMPARE(rig.editor() == nullptr, deleted);
        // There may be no current profile; the empty name then fails the comparison below instead
        // of dereferencing null.
        const QString now = rig.state->currentProfile() ? rig.state->currentProfile()->name() : QString();
        QCOMPARE(now, switchedTo.isEmpty() ? current : switchedTo);
        // Kids mode must be off in every row, also after a switch made by the deletion.
        QVERIFY(!rig.state->kidsMode());
        QCOMPARE(rig.snack(), message);
    }

    // "Yes, delete master": the PIN, then everything of the household is forgotten.
    void deleteWithMaster_data()
    {
        QTest::addColumn<bool>("rightPin");
        QTest::newRow("right PIN") << true;
        QTest::newRow("wrong PIN") << false;
    }
    // Answers "Yes" on an unlocked profile, so the PIN asked for here belongs to deleting the
    // master profile and not to a profile's lock.
    void deleteWithMaster()
    {
        QFETCH(bool, rightPin);
        FakeXtreamServer panel;
        ProfilesRig rig;
        // Without a sign-in there would be no ready phase for the wrong PIN to keep or the right
        // one to end.
        rig.signIn(panel);
        rig.addProfiles({"Sam"});
        rig.setPin(QStringLiteral("2468"));
        rig.show();
        ProfileEditor *editor = openEditor(rig, rig.profile(QStringLiteral("Sam")));
        QVERIFY(editor);
        editor->deleteButton()->click();
        answer(rig, QStringLiteral("delete-profile-question"), QStringLiteral("delete-profile-yes"));
        QVERIFY(rig.answerPin(rightPin));
        if (rightPin)
            QVERIFY(ProfilesRig::waitFor([&] { return !rig.editor(); }));
        rig.settle();
        QCOMPARE(rig.state->phase(), rightPin ? AppPhase::loggedOut : AppPhase::ready);
        // "Me" and "Sam" make 2. After the right PIN the store does not end up empty: one profile
        // is left.
        QCOMPARE(rig.names().size(), rightPin ? 1 : 2);
        QCOMPARE(rig.editor() == nullptr, rightPin);
    }

    // Back on the question changes nothing.
    void deleteQuestionClosed()
    {
        ProfilesRig rig;
        rig.addProfiles({"Sam"});
        rig.show();
        ProfileEditor *editor = openEditor(rig, rig.profile(QStringLiteral("Sam")));
        QVERIFY(editor);
        editor->deleteButton()->click();
        QVERIFY(ProfilesRig::waitFor([&] { return rig.question(QStringLiteral("delete-profile-question")) != nullptr; }));
        QTRY_VERIFY(KeysJourney::focusIn(QStringLiteral("delete-profile-no")));
        // Escape must close the question alone; the editor beneath it has to stay open, which is
        // checked below.
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QVERIFY(!rig.question(QStringLiteral("delete-profile-question")));
        QVERIFY(rig.editor());
        QCOMPARE(rig.names(), (QStringList{"Me", "Sam"}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included at the end,
// after the class it refers to.
LURO_TEST(TstProfileEditor)
#include "tst_profile_editor.moc"
