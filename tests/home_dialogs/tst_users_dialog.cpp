/*
 * Drives the dialog of saved accounts with key presses and direct calls against fake provider
 * servers, then checks widgets by object name, the focus, the stored accounts and the requests
 * that reached each server. Each test declares its servers before a UsersRig, signs in through the
 * rig, opens the dialog and acts on it. Card numbers follow the order of sign-in, counted from 0,
 * and the account signed in last is the active one until a switch or a removal changes that. Loads
 * run asynchronously, so the helpers settle the event loop after every step, and slower outcomes
 * are polled with QTRY checks.
 */
#include "live_rig.h"

#include "support/fake_stalker_server.h"
#include "support/fake_xtream_server.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/prefs/preferences_store.h"
#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/home/users_dialog.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

QWidget *focusNow()
{
    return QApplication::focusWidget();
}

// Gives a missing widget a printable name, so that a comparison made with no focus fails with a
// readable text and not on a null pointer.
QString nameOf(const QWidget *w)
{
    return w ? w->objectName() : QStringLiteral("(none)");
}

// Keeps the order of the list, so one comparison covers the count, the names and their positions.
QStringList namesOf(const QList<SavedAccount> &accounts)
{
    QStringList names;
    for (const SavedAccount &account : accounts)
        names << account.name();
    return names;
}

// A state over temp stores with its saved accounts read, the users dialog opened over its first
// page, and the program's sign-in services for "Add user".
struct UsersRig
{
    LiveRig live;
    ProgramSignInServices signIn;
    // The task behind the open dialog. It stays unfinished while the dialog is up, which is how
    // tests tell that the caller of show() was let go after a close.
    std::shared_ptr<Awaited<void>> shown;

    // The saved accounts are read before any test signs in. The window size is a parameter because
    // the screenshots run at two sizes.
    explicit UsersRig(QSizeF window = QSizeF(1280, 720)) : live(window)
    {
        live.show();
        QVERIFY(awaitTask(state().accounts().loadAccounts()).ok());
    }
    // Whatever is still open is closed, so that no caller waits on past the test.
    ~UsersRig()
    {
        // Questions come first, then the form, then the dialog: the uppermost is closed before
        // what lies under it. Closing with nullopt gives a waiting caller the result "no answer".
        // This body runs before the members are destroyed, so the navigator and the state are
        // still there for the tasks that resume.
        for (auto *question : live.nav->findChildren<DeleteUserQuestion *>())
            question->close(std::nullopt);
        for (auto *question : live.nav->findChildren<OverlayDialog *>())
            question->close(std::nullopt);
        for (auto *form : live.nav->findChildren<UserEditForm *>())
            form->close();
        for (auto *dialog : live.nav->findChildren<UsersDialog *>())
            dialog->close();
        settleLoads();
    }

    AppState &state() { return *live.state; }
    // Three rounds with a short wait between them, because work done in one round can queue more:
    // a key press may finish a task whose continuation then moves the focus or builds a widget.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            live.settle();
            QTest::qWait(2);
        }
    }
    // The catalogue and guide loads a sign-in starts end before the next step.
    void settleLoads()
    {
        // Polls the live catalogue's state until it is no longer loading. Running out of time is
        // not a failure here, so a test that needs a finished load must check for it itself.
        [[maybe_unused]] const bool loaded = QTest::qWaitFor([&] { return state().catalogues().stateOf(MediaKind::live) != LoadState::loading; });
        settle();
    }
    // Signs in through the state and not through the sign-in page. The account joins the end of
    // the saved list and becomes the active one. A failure is written to the log with its message
    // and returned as false, so the caller has to wrap the call in QVERIFY.
    bool signInTo(const ProviderConfig &config, const QString &name)
    {
        const auto result = awaitTask(state().accounts().loginSource(config, name));
        if (!result.ok())
            qWarning("sign-in failed: %s", qPrintable(result.errorMessage()));
        settleLoads();
        return result.ok();
    }
    bool signInTo(const FakeXtreamServer &server, const QString &name)
    {
        return signInTo(ProviderConfig::xtream(server.server(), server.username(), server.password()), name);
    }
    // Starts show() without waiting for it, since it ends only with the dialog; awaiting it here
    // would block the test before it could press a key. Returns null if no dialog appeared.
    UsersDialog *open()
    {
        shown = startTask(UsersDialog::show(live.root, signIn));
        settle();
        return dialog();
    }
    UsersDialog *dialog() { return live.nav->findChild<UsersDialog *>(); }
    UserEditForm *form() { return live.nav->findChild<UserEditForm *>(); }
    // Looks below the given parent only and passes a null parent on as null, so lookups can be
    // nested and checked once at the end. A null result also serves as the check that a control is
    // absent.
    template<typename T = QWidget>
    T *in(QWidget *parent, const QString &name)
    {
        return parent ? parent->findChild<T *>(name) : nullptr;
    }
    // The key goes to whatever has the focus now, so the result depends on where the last step
    // left it. Tests compare the focus by name before presses where that matters.
    void press(Qt::Key key)
    {
        QTest::keyClick(focusNow(), key);
        settle();
    }
    // OK on a control of the dialog, given the focus first as the arrows would.
    void ok(QWidget *control)
    {
        // By default QVERIFY returns from the function it stands in. A missing control therefore
        // ends this helper and marks the test failed, while the calling test runs on.
        QVERIFY2(control, "no such control");
        control->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Return);
    }
    // Replaces a field's text as typing does.
    void type(TvTextField *field, const QString &text)
    {
        QVERIFY(field);
        field->setFocus(Qt::OtherFocusReason);
        // In TV mode the field has to be opened with OK before its editor takes keys; otherwise
        // the keys can go straight to the editor.
        if (field->isTv())
            QTest::keyClick(field, Qt::Key_Return);
        QWidget *editor = field->editor();
        // Selecting all and deleting clears the old text first, so an empty text leaves the field
        // empty. The focus stays with the field and nothing is submitted: a Return pressed
        // afterwards is the field's submit, which two of the form tests use to save.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        if (!text.isEmpty())
            QTest::keyClicks(editor, text);
        settle();
    }
    // An empty string stands for "no active account", which keeps comparisons with an id simple.
    QString activeId() { return state().sources().activeAccountId().value_or(QString()); }
};

} // namespace

// Qt Test runs the private slots as tests and feeds each one the rows of the slot with the same
// name plus "_data". The class is declared in a .cpp file, so the moc output has to be included at
// the end for its slots to be known.
class UsersDialogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every row of every test, so accounts and preferences stored by one row are not
    // there for the next.
    void init() { TestEnv::freshHome(); }

    // What the dialog lists and what takes the focus first.
    void listAndFirstFocus_data()
    {
        // "setUp" picks the branch in the test, "cards" is the number of accounts listed, and
        // "focus" is the object name expected to have the focus on opening. With no cards that is
        // "Add user". A lone active account cannot be switched to, so its row is passed over for
        // the password button.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<int>("cards");
        QTest::addColumn<QString>("focus");
        QTest::newRow("household lock") << "lock" << 0 << "users-add";
        QTest::newRow("examples") << "examples" << 0 << "users-add";
        QTest::newRow("one active Xtream account") << "one" << 1 << "user-reveal-0";
        QTest::newRow("three, the active second") << "three" << 3 << "user-row-0";
    }
    void listAndFirstFocus()
    {
        QFETCH(QString, setUp);
        QFETCH(int, cards);
        QFETCH(QString, focus);
        FakeXtreamServer a, b, c;
        UsersRig rig;
        if (setUp == QLatin1String("examples")) {
            QVERIFY(awaitTask(rig.state().sources().startDemo()).ok());
        } else {
            QVERIFY(rig.signInTo(a, "Anna"));
            if (setUp == QLatin1String("three")) {
                QVERIFY(rig.signInTo(b, "Ben"));
                QVERIFY(rig.signInTo(c, "Cleo"));
                // Cleo signed in last and is active, so the switch to index 1 makes Ben the active
                // one. That leaves rows 0 and 2 with a switch button and row 1 with the current
                // mark.
                QVERIFY(awaitTask(rig.state().accounts().switchAccount(rig.state().accounts().savedAccounts()[1])).ok());
                rig.settleLoads();
            }
        }
        // The lock is set after the sign-in: an account is saved, yet the dialog must list none.
        if (setUp == QLatin1String("lock"))
            QVERIFY(awaitTask(rig.state().settings().preferences()->setBool("savedAccountsLocked", true)).ok());
        UsersDialog *dialog = rig.open();
        QVERIFY(dialog);
        QCOMPARE(nameOf(focusNow()), focus);
        QCOMPARE(dialog->listed().size(), cards);
        // The two texts exclude each other: the empty notice needs 0 cards and the introduction
        // needs at least 2, so a single card shows neither.
        QCOMPARE(bool(rig.in(dialog, "users-none")), cards == 0);
        QCOMPARE(bool(rig.in(dialog, "users-intro")), cards > 1);
        if (setUp == QLatin1String("one")) {
            QVERIFY(rig.in(dialog, "user-current-0"));
            QCOMPARE(rig.in(dialog, "user-row-0")->focusPolicy(), Qt::NoFocus);
            QVERIFY(rig.in<QLabel>(dialog, "user-subtitle-0")->text().startsWith(a.username() + QStringLiteral(" · ")));
        }
        if (setUp == QLatin1String("three")) {
            QVERIFY(rig.in(dialog, "user-current-1"));
            QVERIFY(rig.in(dialog, "user-switch-0") && rig.in(dialog, "user-switch-2"));
            // The arrows reach the buttons below the row and the actions at the foot.
            rig.press(Qt::Key_Down);
            // Down from the row of card 0 must land on one of that card's own buttons, whose names
            // share its ending, and not on card 1.
            QVERIFY(nameOf(focusNow()).endsWith(QLatin1String("-0")));
        }
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.dialog());
        QTRY_VERIFY(rig.shown->finished);
    }

    // "Show password" reveals only that account's password; a reopened dialog hides it again.
    void passwordShownOnlyWhileOpen()
    {
        FakeXtreamServer a, b;
        UsersRig rig;
        QVERIFY(rig.signInTo(a, "Anna"));
        QVERIFY(rig.signInTo(b, "Ben"));
        UsersDialog *dialog = rig.open();
        // Both are hidden at first. The password label does not exist until it is revealed, so
        // absence is checked by lookup and not by visibility.
        QVERIFY(!rig.in(dialog, "user-password-0") && !rig.in(dialog, "user-password-1"));
        rig.ok(rig.in(dialog, "user-reveal-0"));
        QCOMPARE(rig.in<QLabel>(dialog, "user-password-0")->text(), QStringLiteral("Password: ") + a.password());
        QVERIFY(!rig.in(dialog, "user-password-1"));
        QCOMPARE(nameOf(focusNow()), QStringLiteral("user-reveal-0")); // the focus stays on the button
        QCOMPARE(rig.in<PageButton>(dialog, "user-reveal-0")->text(), QStringLiteral("Hide password"));
        // The focus is still on the button, so Return toggles it: the first press hides the
        // password and the second shows it again. It is left revealed on purpose before the dialog
        // is closed.
        rig.press(Qt::Key_Return);
        QVERIFY(!rig.in(dialog, "user-password-0"));
        rig.press(Qt::Key_Return);
        QVERIFY(rig.in(dialog, "user-password-0"));
        rig.press(Qt::Key_Escape);
        dialog = rig.open();
        QVERIFY(dialog->revealed().isEmpty());
        QVERIFY(!rig.in(dialog, "user-password-0"));
    }

    // A switch that works closes the dialog; one that fails shows why and keeps it open.
    void switching_data()
    {
        // "target" is what becomes of Anna's server after the sign-ins. An empty "error" means the
        // switch works, and "*" accepts any text that is not empty, because the wording of a
        // connection failure is not fixed here.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("error");
        QTest::newRow("works") << "normal" << "";
        QTest::newRow("refused") << "refused" << "Username or password was rejected by the provider";
        QTest::newRow("cannot connect") << "closed" << "*";
    }
    void switching()
    {
        QFETCH(QString, target);
        QFETCH(QString, error);
        // Held by pointer so that one row can destroy the server in the middle of the test while
        // the account saved for it remains.
        auto a = std::make_unique<FakeXtreamServer>();
        FakeXtreamServer b;
        UsersRig rig;
        QVERIFY(rig.signInTo(*a, "Anna"));
        QVERIFY(rig.signInTo(b, "Ben"));
        // The server changes only after both sign-ins, since Anna's account has to be accepted
        // once to be in the list.
        if (target == QLatin1String("refused"))
            a->setMode(FakeXtreamServer::Mode::RefusedLogin);
        if (target == QLatin1String("closed"))
            a.reset(); // nothing listens at Anna's port any more
        UsersDialog *dialog = rig.open();
        QCOMPARE(nameOf(focusNow()), QStringLiteral("user-row-0"));
        // Turns null when the dialog is deleted. The plain pointer would dangle after a switch
        // that works, so it is used further down only where the dialog stays open.
        QPointer<UsersDialog> alive = dialog;
        rig.press(Qt::Key_Return);
        if (error.isEmpty()) {
            QTRY_VERIFY(!alive);
            QCOMPARE(rig.activeId(), rig.state().accounts().savedAccounts()[0].id());
            return;
        }
        QTRY_VERIFY(dialog->error().has_value());
        QVERIFY(alive);
        QVERIFY(!dialog->switching());
        QLabel *line = rig.in<QLabel>(dialog, "users-error");
        QVERIFY(line && line->isVisible());
        if (error != QLatin1String("*"))
            QCOMPARE(line->text(), error);
        // The line shown to the user must say something but must not contain the server's address.
        QVERIFY(!line->text().isEmpty() && !line->text().contains(QLatin1String("127.0.0.1")));
        // After a failed switch Ben, at index 1, is still active and the focus is back on the row
        // that was tried, so OK can be pressed again.
        QCOMPARE(rig.activeId(), rig.state().accounts().savedAccounts()[1].id());
        QCOMPARE(nameOf(focusNow()), QStringLiteral("user-row-0"));
    }

    // While one switch runs its row shows the progress mark, and another row does nothing.
    void secondSwitchIgnored()
    {
        FakeXtreamServer a, b, c;
        UsersRig rig;
        QVERIFY(rig.signInTo(a, "Anna"));
        QVERIFY(rig.signInTo(b, "Ben"));
        QVERIFY(rig.signInTo(c, "Cleo"));
        // Held keeps Anna's server from answering until releaseHeld(), which holds the switch in
        // its running state for as long as the checks need.
        a.setMode(FakeXtreamServer::Mode::Held);
        UsersDialog *dialog = rig.open();
        QPointer<UsersDialog> alive = dialog;
        rig.ok(rig.in(dialog, "user-row-0"));
        QTRY_VERIFY(!a.requests().isEmpty());
        QCOMPARE(dialog->switching(), rig.state().accounts().savedAccounts()[0].id());
        QVERIFY(rig.in(dialog, "user-switching-0"));
        const qsizetype asked = b.requests().size();
        // Ben's row is activated directly, without a key or a move of the focus, so the refusal
        // has to come from the dialog's own state. The request count of Ben's server shows that no
        // sign-in was begun.
        static_cast<FocusTile *>(rig.in(dialog, "user-row-1"))->activate();
        rig.settle();
        QCOMPARE(dialog->switching(), rig.state().accounts().savedAccounts()[0].id());
        QVERIFY(!rig.in(dialog, "user-switching-1"));
        QCOMPARE(b.requests().size(), asked);
        // The mode changes before the release, so that requests following the released one are not
        // held in their turn.
        a.setMode(FakeXtreamServer::Mode::Normal);
        a.releaseHeld();
        QTRY_VERIFY(!alive);
        QCOMPARE(rig.activeId(), rig.state().accounts().savedAccounts()[0].id());
    }

    // The edit form of an Xtream account: what reaches the state and what the form says.
    void xtreamEdits_data()
    {
        // An empty "server" or "password" leaves that field as the form filled it; "(empty)"
        // clears the password. In "stored", "(user)" stands for the account's user name, which is
        // only known once the fake server exists.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored"); // the saved name afterwards; empty: unchanged, form open
        QTest::newRow("empty password") << "Anna" << "" << "(empty)"
                                        << "Enter the server address, username and password." << "";
        QTest::newRow("name only") << "  Kitchen TV  " << "" << "" << "" << "Kitchen TV";
        QTest::newRow("blank name") << "   " << "" << "" << "" << "(user)";
        QTest::newRow("HTTP declined") << "Anna" << "http://10.20.30.40:8080" << "" << "" << "";
    }
    void xtreamEdits()
    {
        QFETCH(QString, name);
        QFETCH(QString, server);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        FakeXtreamServer a;
        UsersRig rig;
        QVERIFY(rig.signInTo(a, "Anna"));
        const SavedAccount before = rig.state().accounts().savedAccounts()[0];
        UsersDialog *dialog = rig.open();
        rig.ok(rig.in(dialog, "user-edit-0"));
        UserEditForm *form = rig.form();
        QVERIFY(form);
        QVERIFY(form->nameField()->isAncestorOf(focusNow()) || focusNow() == form->nameField());
        QCOMPARE(form->nameField()->text(), QStringLiteral("Anna"));
        // The scheme takes 7 characters, so mid(7) leaves the host and port, which is how the form
        // shows the address.
        QCOMPARE(form->serverField()->field()->text(), a.server().mid(7)); // without "http://"
        QVERIFY(form->passwordHidden());
        rig.type(form->nameField(), name);
        if (!server.isEmpty())
            rig.type(form->serverField()->field(), server);
        if (password == QLatin1String("(empty)"))
            rig.type(form->passwordField(), {});
        // Counted just before the save, so any later difference would come from the save itself.
        const qsizetype asked = a.requests().size();
        rig.ok(form->saveButton());
        // A typed plain HTTP address brings up a question before anything is saved. Cancel has the
        // focus first, so a bare Return declines, and the form stays open with no error. The
        // name-only rows get no question although their stored address is plain HTTP too.
        if (server.startsWith(QLatin1String("http://"))) {
            QWidget *question = rig.live.nav->findChild<QWidget *>("cleartext-question");
            QVERIFY(question && question->isVisible());
            QCOMPARE(nameOf(focusNow()), QStringLiteral("cleartext-cancel"));
            rig.press(Qt::Key_Return);
            // Looked up afresh, because the question may have been deleted on closing and the
            // earlier pointer cannot be relied on.
            question = rig.live.nav->findChild<QWidget *>("cleartext-question");
            QVERIFY(!question || !question->isVisible());
        }
        if (stored.isEmpty()) {
            QCOMPARE(rig.form(), form);
            QCOMPARE(form->errorText(), error);
            QVERIFY(!form->saving());
            QCOMPARE(namesOf(rig.state().accounts().savedAccounts()), QStringList{"Anna"});
            QCOMPARE(a.requests().size(), asked);
            return;
        }
        QTRY_VERIFY(!rig.form());
        // Surrounding blanks are cut, so "  Kitchen TV  " is stored as "Kitchen TV". A name of
        // blanks alone falls back to the user name.
        QCOMPARE(namesOf(rig.state().accounts().savedAccounts()),
                 QStringList{stored == QLatin1String("(user)") ? a.username() : stored});
        // A rename must keep the id, since the active account is looked up by it.
        QCOMPARE(rig.state().accounts().savedAccounts()[0].id(), before.id());
        QCOMPARE(a.requests().size(), asked); // no new connection for a name
        QVERIFY(rig.dialog());
        QCOMPARE(rig.in<QLabel>(rig.dialog(), "user-name-0")->text(), rig.state().accounts().savedAccounts()[0].name());
    }

    // While a save runs both buttons are off and a submit does nothing; Back closes the form and
    // the save then ends without showing anything. A failed save shows the source's message.
    void savingState()
    {
        FakeXtreamServer a, other;
        UsersRig rig;
        QVERIFY(rig.signInTo(a, "Anna"));
        // This server has had no request yet, so the first one to arrive proves that the save has
        // reached the point of signing in.
        other.setMode(FakeXtreamServer::Mode::Held);
        UsersDialog *dialog = rig.open();
        rig.ok(rig.in(dialog, "user-edit-0"));
        UserEditForm *form = rig.form();
        rig.type(form->serverField()->field(), other.server());
        rig.type(form->userField(), other.username());
        rig.type(form->passwordField(), other.password());
        rig.press(Qt::Key_Return); // the password's submit saves
        QTRY_VERIFY(!other.requests().isEmpty());
        QVERIFY(form->saving());
        QVERIFY(!form->saveButton()->isEnabled() && !form->cancelButton()->isEnabled());
        QVERIFY(form->saveButton()->isBusy());
        const qsizetype asked = other.requests().size();
        // Called directly, because the disabled buttons would swallow a click; the form itself has
        // to refuse a second save while one runs.
        form->save();
        rig.settle();
        QCOMPARE(other.requests().size(), asked);
        // Sent to the form itself and not to the focused widget, since the controls are partly
        // disabled during a save.
        QTest::keyClick(form, Qt::Key_Escape);
        rig.settle();
        QVERIFY(!rig.form());
        // The held request is answered only after the form is gone and with the refusing mode set.
        // The save then ends with no form to report to, and the dialog and the saved name must be
        // untouched.
        other.setMode(FakeXtreamServer::Mode::RefusedLogin);
        other.releaseHeld();
        rig.settleLoads();
        QVERIFY(rig.dialog());
        QCOMPARE(namesOf(rig.state().accounts().savedAccounts()), QStringList{"Anna"});

        // Again, refused and left open: the message shows in the form, which stays as typed.
        rig.ok(rig.in(rig.dialog(), "user-edit-0"));
        // The first form was closed, so the pointer has to be fetched again before use.
        form = rig.form();
        rig.type(form->serverField()->field(), other.server());
        rig.type(form->userField(), other.username());
        rig.type(form->passwordField(), QStringLiteral("wrong"));
        rig.ok(form->saveButton());
        // Both conditions are polled together: the error must be there and the save over before
        // the texts and buttons are compared.
        QTRY_VERIFY(!form->saving() && !form->errorText().isEmpty());
        QCOMPARE(form->errorText(), QStringLiteral("Username or password was rejected by the provider"));
        QCOMPARE(form->passwordField()->text(), QStringLiteral("wrong"));
        QVERIFY(form->saveButton()->isEnabled());
    }

    // The Stalker form's MAC: written with dashes and small letters it is stored with colons and
    // capitals; three pairs give the MAC message. A playlist account has its own two fields and no
    // password line.
    void stalkerAndPlaylistForms()
    {
        FakeStalkerServer portal;
        ScriptedHttpServer playlist;
        ScriptedHttpServer::Reply list;
        // A playlist with one channel in one group, enough for the sign-in to succeed. The stream
        // address in it is never played by this test.
        list.body = "#EXTM3U\n#EXTINF:-1 group-title=\"News\",One\nhttp://127.0.0.1:1/one.ts\n";
        playlist.script("/list.m3u", list);
        UsersRig rig;
        QVERIFY(rig.signInTo(ProviderConfig::m3u(playlist.url("/list.m3u").toString()), "Playlist"));
        QVERIFY(rig.signInTo(ProviderConfig::stalker("00:1A:79:00:00:01", portal.address()), "Portal"));
        UsersDialog *dialog = rig.open();
        QVERIFY(!rig.in(dialog, "user-reveal-0") && !rig.in(dialog, "user-reveal-1"));

        rig.ok(rig.in(dialog, "user-edit-0"));
        UserEditForm *form = rig.form();
        // The kind of source decides which fields exist: those that do not apply are null and not
        // merely hidden.
        QVERIFY(form->addressField() && form->guideField() && !form->macField() && !form->passwordField());
        QCOMPARE(form->addressField()->text(), playlist.url("/list.m3u").toString());
        // No reply is scripted for this path. The check is only that the address is stored with
        // the account, not that a guide can be read from it.
        const QString guide = playlist.url("/guide.xml").toString();
        rig.type(form->guideField(), guide);
        rig.press(Qt::Key_Return); // the guide field's submit saves
        QTRY_VERIFY(!rig.form());
        QCOMPARE(rig.state().accounts().savedAccounts()[0].source().xmltv(), std::optional<QString>(guide));

        rig.ok(rig.in(rig.dialog(), "user-edit-1"));
        form = rig.form();
        QVERIFY(form->macField() && form->addressField() && !form->guideField());
        // Three pairs instead of six: the form stays open with its message, and the same form is
        // then corrected and saved.
        rig.type(form->macField(), QStringLiteral("00:1a:79"));
        rig.ok(form->saveButton());
        QCOMPARE(form->errorText(), QStringLiteral("Enter a MAC address such as 00:1A:79:12:34:56."));
        // Blanks around the text, dashes and small letters all have to go: the stored value is
        // 00:1A:79:AB:CD:EF.
        rig.type(form->macField(), QStringLiteral(" 00-1a-79-ab-cd-ef "));
        rig.ok(form->saveButton());
        QTRY_VERIFY(!rig.form());
        QCOMPARE(rig.state().accounts().savedAccounts()[1].source().mac(),
                 std::optional<QString>(QStringLiteral("00:1A:79:AB:CD:EF")));
        rig.settleLoads();
    }

    // "Delete": No removes only that account (the active one gives way to the first saved one
    // that signs in); Yes signs the device out and goes back to the first page.
    void deleting_data()
    {
        // Ben signs in last, so card 1 is the active account and card 0 is not.
        QTest::addColumn<int>("card");
        QTest::addColumn<bool>("yes");
        QTest::newRow("no, not the active one") << 0 << false;
        QTest::newRow("no, the active one") << 1 << false;
        QTest::newRow("yes") << 0 << true;
    }
    void deleting()
    {
        QFETCH(int, card);
        QFETCH(bool, yes);
        FakeXtreamServer a, b;
        UsersRig rig;
        QVERIFY(rig.signInTo(a, "Anna"));
        QVERIFY(rig.signInTo(b, "Ben"));
        // A copy taken before the removal, so that names and ids can still be compared once the
        // account has left the state's list.
        const QList<SavedAccount> saved = rig.state().accounts().savedAccounts();
        // The dialog is opened over a second page here, unlike in open(). Only with a depth of 2
        // can the test tell "back to the first page" (depth 1) from a dialog that merely closed.
        auto *page = new QWidget;
        auto pushed = startTask(rig.live.nav->push(page));
        rig.settle();
        QCOMPARE(rig.live.nav->depth(), 2);
        rig.shown = startTask(UsersDialog::show(page, rig.signIn));
        rig.settle();
        UsersDialog *dialog = rig.dialog();
        QVERIFY(dialog);
        rig.ok(rig.in(dialog, QStringLiteral("user-delete-%1").arg(card)));
        QWidget *question = rig.live.nav->findChild<QWidget *>("delete-user");
        QVERIFY(question);
        // The focus starts on No, the milder answer; Yes takes a deliberate move to the right.
        QCOMPARE(nameOf(focusNow()), QStringLiteral("delete-user-no"));
        QVERIFY(rig.in<QLabel>(question, "delete-user-text")->text().contains(saved[card].name()));
        if (yes)
            rig.press(Qt::Key_Right);
        QCOMPARE(nameOf(focusNow()), yes ? QStringLiteral("delete-user-yes") : QStringLiteral("delete-user-no"));
        rig.press(Qt::Key_Return);
        if (yes) {
            QTRY_COMPARE(rig.state().phase(), AppPhase::loggedOut);
            QTRY_COMPARE(rig.live.nav->depth(), 1);
            QVERIFY(!rig.dialog());
            QVERIFY(rig.state().accounts().savedAccounts().isEmpty());
            // Leaving the page also ends the task that pushed it, so nothing is left waiting on a
            // page that has gone.
            QTRY_VERIFY(pushed->finished);
            return;
        }
        QTRY_COMPARE(rig.state().accounts().savedAccounts().size(), 1);
        // With two accounts, 1 - card is the index of the one left: removing card 0 leaves
        // saved[1], and removing card 1 leaves saved[0].
        QCOMPARE(rig.state().accounts().savedAccounts()[0].id(), saved[1 - card].id());
        // Removing the active account signs in to the one left, after the list is stored.
        QTRY_COMPARE(rig.activeId(), saved[1 - card].id());
        rig.settleLoads();
        QCOMPARE(rig.state().phase(), AppPhase::ready);
        QVERIFY(rig.dialog());
        QCOMPARE(rig.dialog()->listed().size(), 1);
        // The remaining account is renumbered to card 0, so no card 1 may be left over from
        // before.
        QVERIFY(!rig.in(rig.dialog(), "user-card-1"));
        QCOMPARE(rig.live.nav->depth(), 2);
    }

    // Back from the question changes nothing; "Add user" closes the dialog for the sign-in page.
    void questionBackAndAddUser()
    {
        FakeXtreamServer a;
        UsersRig rig;
        QVERIFY(rig.signInTo(a, "Anna"));
        UsersDialog *dialog = rig.open();
        rig.ok(rig.in(dialog, "user-delete-0"));
        // Back closes only the question; the dialog under it stays open and is used again below.
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.live.nav->findChild<QWidget *>("delete-user"));
        QCOMPARE(rig.state().accounts().savedAccounts().size(), 1);
        QVERIFY(rig.dialog());
        rig.ok(rig.in(dialog, "users-add"));
        QTRY_VERIFY(rig.shown->finished);
        QVERIFY(!rig.dialog());
        auto *login = qobject_cast<LoginScreen *>(rig.live.nav->top());
        QVERIFY(login);
        // Of the three flags only the one for adding a source is set, so the page neither adds a
        // live account nor starts at the choice of source.
        QVERIFY(login->flags().addingSource && !login->flags().addingLiveAccount && !login->flags().startAtSourceChoice);
        // The sign-in page is taken off again so that the rig is not torn down with it still open.
        rig.live.nav->pop();
        rig.settle();
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        FakeXtreamServer a, b;
        FakeStalkerServer portal;
        UsersRig rig{QSizeF(window)};
        QVERIFY(rig.signInTo(a, "Anna"));
        QVERIFY(rig.signInTo(ProviderConfig::stalker("00:1A:79:00:00:02", portal.address()), "Living room"));
        QVERIFY(rig.signInTo(b, "Ben"));
        UsersDialog *dialog = rig.open();
        // Ben's password is revealed for the picture, then the focus goes to Anna's button and up
        // to her row. Card 1 is the Stalker account and has no password line.
        rig.ok(rig.in(dialog, "user-reveal-2"));
        rig.in(dialog, "user-reveal-0")->setFocus(Qt::OtherFocusReason);
        rig.press(Qt::Key_Up);
        QCOMPARE(nameOf(focusNow()), QStringLiteral("user-row-0"));
        auto shoot = [&](const QString &name) {
            QTest::qWait(250); // the focus animations run their real length
            rig.settle();
            const QImage shot = rig.live.scope->grab().toImage();
            // QVERIFY contains a bare return, which a lambda returning an image cannot hold, so
            // the check sits in an inner lambda that returns nothing. File names come out as, for
            // example, home-users-dialog-1280x720.png.
            [&] {
                QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/home-%1-%2x%3.png")
                                                           .arg(name)
                                                           .arg(window.width())
                                                           .arg(window.height())));
            }();
            return shot;
        };
        QImage shot = shoot(QStringLiteral("users-dialog"));
        const qreal dpr = shot.devicePixelRatio();
        // Widget positions are in logical pixels and the image is in device pixels, hence the
        // factor: at a ratio of 2, point (10, 20) reads pixel (20, 40). The lambda refers to the
        // variable "shot", so after the second picture is assigned it samples that one.
        auto at = [&](QWidget *w, QPoint p) {
            const QPoint in = w->mapTo(rig.live.scope.get(), p);
            return shot.pixelColor(qRound(in.x() * dpr), qRound(in.y() * dpr));
        };
        // A card on the second surface; the focused row ringed in the accent; the danger button.
        QWidget *card = rig.in(dialog, "user-card-2");
        QVERIFY(Screenshots::near(at(card, QPoint(card->width() - 3, card->height() / 2)), N3::surface2(), 12));
        auto *row = static_cast<FocusTile *>(rig.in(dialog, "user-row-0"));
        const QRect box = row->contentRectInHost();
        // One pixel to the left of the content at mid-height, where the focus ring runs. The
        // tolerance is far wider than for the flat surfaces, 70 against 12.
        const QColor ring = at(row->skin()->parentWidget(), QPoint(box.left() - 1, box.center().y()));
        QVERIFY2(Screenshots::near(ring, N3::accent(), 70), qPrintable(ring.name()));
        QVERIFY(rig.in<QLabel>(dialog, "user-password-2")->isVisible());

        rig.ok(rig.in(dialog, "user-edit-0"));
        UserEditForm *form = rig.form();
        QVERIFY(form);
        shot = shoot(QStringLiteral("edit-user"));
        PageButton *save = form->saveButton();
        QVERIFY2(Screenshots::near(at(save, QPoint(save->width() / 2, 5)), N3::accent(), 40),
                 qPrintable(at(save, QPoint(save->width() / 2, 5)).name()));
        QVERIFY(Screenshots::near(at(form->panel(), QPoint(form->panel()->width() - 6, 40)), N3::surface(), 12));
        // The first Back closes the edit form and the second the dialog beneath it.
        rig.press(Qt::Key_Escape);
        rig.press(Qt::Key_Escape);
        QVERIFY(!rig.dialog());
    }
};

LURO_TEST(UsersDialogTest)
#include "tst_users_dialog.moc"
