/*
 * Exercises sign-in, editing, switching, extra TV accounts, film sources and sign-out of a whole
 * AppState against local fake servers. Every test starts from a fresh home, and each rig loads its
 * accounts before the first sign-in. The checks look both at what the state holds in memory and at
 * what the settings stored. Changes to the TV accounts start background loads, so settleLive ends
 * them before the next step. The last class repeats a short round over a real keyring, where a
 * second rig reads what the first one wrote.
 */
#include "state_rig.h"

#include "state/accounts.h"
#include "state/copy_logins.h"
#include "state/backups.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "support/fake_media_server.h"
#include "support/fake_xtream_server.h"
#include "support/loopback_port.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/http/tls_probe.h"
#include "platform/secure/keychain_secure_store.h"
#include "services/backup/backup_platform_io.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/storage/profile_store.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

// An empty address stands for the server's own one; httpsFallback passes a different address for
// the same user name and password.
ProviderConfig loginOf(const FakeXtreamServer &server, const QString &address = {})
{
    return ProviderConfig::xtream(address.isEmpty() ? server.server() : address, server.username(), server.password());
}

// Prints the error on failure, because the QVERIFY around a call shows only that it was false.
// Without a name std::nullopt reaches loginSource, which is a different input from a blank string.
bool signIn(StateRig &rig, const FakeXtreamServer &server, std::optional<QString> name = std::nullopt)
{
    const auto result = StateRig::run(rig->accounts().loginSource(loginOf(server), std::move(name)));
    if (!result.ok())
        qWarning("sign-in failed: %s", qPrintable(result.errorMessage()));
    return result.ok();
}

// Keeps the order of the list, so the comparisons below also check the position of each account.
QStringList namesOf(const QList<SavedAccount> &accounts)
{
    QStringList names;
    for (const SavedAccount &account : accounts)
        names << account.name();
    return names;
}

// A change of the TV accounts starts the live list and then the guide without waiting; both
// end before the next step, so nothing of this state runs on after it.
bool settleLive(StateRig &rig)
{
    // Any state but loading ends this wait, so a true result does not mean that the live list has
    // loaded.
    if (!QTest::qWaitFor([&] { return rig->catalogues().stateOf(MediaKind::live) != LoadState::loading; }))
        return false;
    // The guide starts after the live list, so some turns of the event loop let it begin. Without
    // them loading() could be false just because the guide has not started yet.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    return QTest::qWaitFor([&] { return !rig->guide().loading(); });
}

} // namespace

class TestAccounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before every row of a data-driven test too, so no row sees the stored
    // accounts or preferences of the one before.
    void init() { TestEnv::freshHome(); }

    // A second sign-in to a saved account keeps its name unless a new one is given; the
    // description and the account list are stored.
    void savedNameKept_data()
    {
        // A QVariant lets a row tell no name at all (an invalid value, passed on as std::nullopt)
        // from a blank string.
        QTest::addColumn<QVariant>("second");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no name") << QVariant() << "Living room";
        QTest::newRow("blank name") << QVariant(QStringLiteral("   ")) << "Living room";
        // Surrounding spaces are dropped: " Den " is stored as Den, while the three spaces of the
        // row above leave nothing and count as no name.
        QTest::newRow("new name") << QVariant(QStringLiteral(" Den ")) << "Den";
    }
    void savedNameKept()
    {
        QFETCH(QVariant, second);
        QFETCH(QString, expected);
        FakeXtreamServer server;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, server, QStringLiteral("Living room")));
        QCOMPARE(rig->phase(), AppPhase::ready);
        QCOMPARE(rig->sources().displayName(), QStringLiteral("Living room"));
        QVERIFY(signIn(rig, server, second.isValid() ? std::optional<QString>(second.toString()) : std::nullopt));
        // One entry, not two: the second sign-in has the same server and user name, so it updates
        // the saved account instead of adding another.
        QCOMPARE(namesOf(rig->accounts().savedAccounts()), QStringList{expected});
        // Reads back from the settings rather than from the accounts object, so a change kept only
        // in memory fails here.
        const QList<SavedAccount> stored = StateRig::run(rig->settings().signIns().loadAccounts()).value.value();
        QCOMPARE(namesOf(stored), QStringList{expected});
        const std::optional<ProviderConfig> config =
            StateRig::run(rig->settings().signIns().loadProviderConfig()).value.value();
        QVERIFY(config);
        QCOMPARE(config->address(), server.server());
    }

    void lockedHouseholdRefusesSignIn()
    {
        FakeXtreamServer server;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        // The lock is set after loadAccounts(), so the refusal has to follow the present setting
        // and not what was loaded earlier.
        QVERIFY(StateRig::run(rig->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
        const auto result = StateRig::run(rig->accounts().loginSource(loginOf(server)));
        QCOMPARE(result.errorMessage(), QStringLiteral("Unlock the household before signing in."));
        // No request at all: the refusal comes before the login leaves the program, not from the
        // server.
        QVERIFY(server.requests().isEmpty());
        QVERIFY(rig->accounts().savedAccounts().isEmpty());
    }

    // Removing the active account tries the others in order, passing over those that fail;
    // with none that works it signs out. The automatic backup is frozen first.
    void removalFallsThrough_data()
    {
        QTest::addColumn<bool>("lastWorks");
        QTest::newRow("second of two others works") << true;
        QTest::newRow("none works") << false;
    }
    void removalFallsThrough()
    {
        QFETCH(bool, lastWorks);
        FakeXtreamServer first, second, active;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, first, QStringLiteral("First")));
        QVERIFY(signIn(rig, second, QStringLiteral("Second")));
        QVERIFY(signIn(rig, active, QStringLiteral("Active")));
        // First now refuses, so the removal has to try it, fail and move on to Second. In the
        // other row Second refuses too, and nothing is left to activate.
        first.setMode(FakeXtreamServer::Mode::RefusedLogin);
        if (!lastWorks)
            second.setMode(FakeXtreamServer::Mode::RefusedLogin);

        // A new sign-in is appended, so the list is First, Second, Active and its last entry is
        // the active account.
        const SavedAccount removed = rig->accounts().savedAccounts().constLast();
        QVERIFY(StateRig::run(rig->accounts().removeAccount(removed)).ok());
        // Holds in both rows: the automatic backup is frozen even when Second takes over, not just
        // when the removal ends in a sign-out.
        QVERIFY(rig->backups().keepMasterBackup());
        // Accounts that failed to sign in stay in the list; just the removed one is gone.
        QCOMPARE(namesOf(rig->accounts().savedAccounts()), (QStringList{"First", "Second"}));
        if (lastWorks) {
            QCOMPARE(rig->phase(), AppPhase::ready);
            QCOMPARE(rig->sources().displayName(), QStringLiteral("Second"));
        } else {
            QCOMPARE(rig->phase(), AppPhase::loggedOut);
            QVERIFY(!rig->sources().provider());
        }
    }

    // A sign-out waits for the account operation that runs, refuses new ones meanwhile, and a
    // second sign-out returns at once; accounts stay remembered.
    void signOutWaitsForWhatRuns()
    {
        FakeXtreamServer server;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, server, QStringLiteral("Home")));
        // Held keeps the server's answer back, so the sign-in below stays in the middle of its
        // request until releaseHeld().
        server.setMode(FakeXtreamServer::Mode::Held);
        // The first sign-in made requests too, so new arrivals are counted from here.
        const qsizetype asked = server.requests().size();
        // The task is kept and not awaited yet. A QCoro::Task starts to run at the call, so this
        // sign-in and the sign-out below can be under way at the same time.
        QCoro::Task<void> login = rig->accounts().loginSource(loginOf(server), QStringLiteral("Kitchen"));
        // Waits until the request has reached the server, so that the sign-in is really running
        // when the operations are counted.
        QTRY_COMPARE(server.requests().size(), asked + 1);
        QCOMPARE(rig->accounts().accountOperationsRunning(), 1);

        QCoro::Task<void> out = rig->accounts().logout();
        // The flag is up before the event loop gets another turn, so calls made straight after
        // logout() are already refused.
        QVERIFY(rig->accounts().signingOut());
        QCOMPARE(StateRig::run(rig->accounts().rememberCopiedUsers(QStringLiteral("X"), {})).errorMessage(),
                 QStringLiteral("Sign-out is in progress."));
        QCOMPARE(StateRig::run(rig->accounts().loginSource(loginOf(server))).errorMessage(),
                 QStringLiteral("Sign-out is in progress."));
        // The first sign-out still waits for the held sign-in here, so a second one that waited as
        // well would not come back.
        QVERIFY(StateRig::run(rig->accounts().logout()).ok()); // returns at once
        // Gives a sign-out that fails to wait the chance to finish, so that the phase check below
        // can catch it.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(rig->phase(), AppPhase::ready); // still waiting for the sign-in

        server.releaseHeld();
        // The held sign-in ends with success: the sign-out lets it run to its end and does not
        // cancel it.
        QVERIFY(StateRig::run(std::move(login)).ok());
        QVERIFY(StateRig::run(std::move(out)).ok());
        QCOMPARE(rig->phase(), AppPhase::loggedOut);
        QVERIFY(!rig->accounts().signingOut());
        QVERIFY(!rig->sources().config());
        // Home became Kitchen, because the sign-in that finished late used the same login under a
        // new name. The sign-out keeps that entry.
        QCOMPARE(namesOf(rig->accounts().savedAccounts()), QStringList{"Kitchen"});
        // Only the description of the active source is cleared from storage, not the list of saved
        // accounts.
        QVERIFY(!StateRig::run(rig->settings().signIns().loadProviderConfig()).value.value());
        QVERIFY(StateRig::run(rig->accounts().rememberCopiedUsers(QString(), {})).ok()); // accepted again
    }

    // Sign out and forget: nothing of the household stays; with the backup kept, the automatic
    // file still holds the old household.
    void signOutAndForgetEndState_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("backup deleted") << false;
        QTest::newRow("backup kept") << true;
    }
    void signOutAndForgetEndState()
    {
        QFETCH(bool, keep);
        FakeXtreamServer server, extra;
        extra.setLogin(QStringLiteral("bo"), QStringLiteral("pw2"));
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        QVERIFY(signIn(rig, server, QStringLiteral("Home")));
        QVERIFY(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(extra), QString())).ok());
        QVERIFY(settleLive(rig));
        // From here on values are moved away from their defaults: a second profile, a PIN, kids
        // mode, a film mode and a layout. Left at the defaults, the checks after signOutAndForget
        // would pass without any reset.
        QVERIFY(StateRig::run(rig->viewers().addProfile(3, false, QStringLiteral("Sam"))).ok());
        SettingsStore &settings = rig->settings();
        QVERIFY(StateRig::run(settings.grownUpsPin().setPin(QStringLiteral("2468"))).ok());
        QVERIFY(StateRig::run(settings.kids().setKidsMode(true)).ok());
        QVERIFY(StateRig::run(settings.setup().setVodMode(QStringLiteral("same"))).ok());
        QVERIFY(StateRig::run(settings.browse().setDashboardLayout(QStringLiteral("rows"))).ok());
        // The save is awaited, so the automatic file exists before the sign-out and its bytes can
        // be compared afterwards.
        QVERIFY(StateRig::run(rig->backup().save(true)).ok());
        QByteArray before;
        {
            // The block closes the file again before signOutAndForget, which deletes it in one of
            // the rows.
            QFile file(BackupPlatformIo::automaticFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            before = file.readAll();
        }

        const auto result = StateRig::run(rig->accounts().signOutAndForget(keep));
        QVERIFY(result.ok());
        // ok() tells that the task ended without an error; the bool that it yields has to be true
        // as well.
        QVERIFY(*result.value);
        QCOMPARE(rig->phase(), AppPhase::loggedOut);
        QVERIFY(rig->accounts().savedAccounts().isEmpty());
        QVERIFY(rig->accounts().liveExtras().isEmpty());
        QVERIFY(StateRig::run(settings.signIns().loadAccounts()).value->isEmpty());
        QVERIFY(StateRig::run(settings.signIns().loadLiveExtras()).value->isEmpty());
        // The profile list does not end up empty: Sam is gone and a single profile named Me
        // remains.
        QCOMPARE(rig->profiles().all().size(), 1);
        QCOMPARE(rig->profiles().all().constFirst().name(), QStringLiteral("Me"));
        QVERIFY(!rig->kidsMode());
        // The star takes the value out of the task's outcome. That value is itself an optional,
        // and nullopt in it means that no PIN is set.
        QCOMPARE(*StateRig::run(settings.grownUpsPin().pin()).value, std::nullopt);
        QCOMPARE(settings.setup().vodMode(), QString());
        QVERIFY(!settings.browse().dashboardLayoutChosen());
        // Frozen in both rows. In the row that keeps the file, a later save of the emptied
        // household would write over it.
        QVERIFY(rig->backups().keepMasterBackup());
        QCOMPARE(QFile::exists(BackupPlatformIo::automaticFilePath()), keep);
        if (keep) {
            // Untouched: it still holds the household as it was.
            QFile file(BackupPlatformIo::automaticFilePath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), before);
        }
    }

    // An https address falls back to http only when the server offers no TLS at all; a
    // certificate that does not verify ends the sign-in with nothing sent in clear.
    void httpsFallback_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("signsIn");
        // refused marks a login that the server itself turned down. The first and last rows
        // therefore have both flags false: the sign-in fails, but no server ever judged the login.
        QTest::addColumn<bool>("refused");
        QTest::newRow("untrusted certificate") << "tls" << false << false;
        QTest::newRow("plain HTTP on the TLS port") << "plain" << true << false;
        QTest::newRow("plain HTTP refuses the login") << "plain refused" << false << true;
        QTest::newRow("nothing listens") << "closed" << false << false;
    }
    void httpsFallback()
    {
        QFETCH(QString, server);
        QFETCH(bool, signsIn);
        QFETCH(bool, refused);
        // Only the first row speaks TLS, with a self-signed certificate. The two plain rows use an
        // https address that leads to a port answering in plain HTTP.
        FakeXtreamServer panel(server == u"tls" ? FakeXtreamServer::Transport::SelfSignedTls
                                                : FakeXtreamServer::Transport::Plain);
        if (server == u"plain refused")
            panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        // In the closed row panel still supplies the user name and password, but the address
        // points at a port where nothing listens.
        const QString address =
            server == u"closed" ? QStringLiteral("https://127.0.0.1:%1").arg(closedLoopbackPort()) : panel.httpsServer();
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        const auto result = StateRig::run(rig->accounts().loginSource(loginOf(panel, address)));
        QCOMPARE(result.ok(), signsIn);
        if (signsIn) {
            // All three places must hold the http address that worked, not the https one that was
            // entered: the source in use, the saved account and the stored description.
            const QString plain = QStringLiteral("http://127.0.0.1:%1").arg(panel.port());
            QCOMPARE(rig->sources().config()->address(), plain);
            QCOMPARE(rig->accounts().savedAccounts().constFirst().source().address(), plain);
            QCOMPARE(StateRig::run(rig->settings().signIns().loadProviderConfig()).value.value()->address(), plain);
            QVERIFY(rig->accounts().unencryptedLink());
            QVERIFY(!Accounts::unencryptedLinkNotice().isEmpty());
            return;
        }
        bool authError = false;
        // rethrow() throws the stored error again, so that its type can be told.
        // XtreamAuthException may come just from the row where the server refuses the login; a
        // failed connection or certificate must not look like a wrong password.
        try {
            result.rethrow();
        } catch (const XtreamAuthException &) {
            authError = true;
        } catch (...) {
        }
        QCOMPARE(authError, refused);
        QVERIFY(rig->accounts().savedAccounts().isEmpty());
        QVERIFY(!rig->accounts().unencryptedLink());
        // The server recorded no request, so the login did not reach it after the certificate was
        // rejected.
        if (server == u"tls")
            QVERIFY(panel.requests().isEmpty());
    }

    // Checks probeTls alone, without a state. It has to tell apart a TLS server whose certificate
    // does not verify, a server that answers in plain HTTP and a port that refuses the connection;
    // the rows of httpsFallback meet the same three cases.
    void tlsProbeTellsWhatAnswers()
    {
        FakeXtreamServer tls(FakeXtreamServer::Transport::SelfSignedTls);
        FakeXtreamServer plain;
        const std::chrono::seconds limit(5);
        QCOMPARE(*StateRig::run(probeTls(QUrl(tls.server()), limit)).value, TlsAnswer::certificateRejected);
        QCOMPARE(*StateRig::run(probeTls(QUrl(plain.httpsServer()), limit)).value, TlsAnswer::plainHttp);
        const QUrl closed(QStringLiteral("https://127.0.0.1:%1").arg(closedLoopbackPort()));
        QCOMPARE(*StateRig::run(probeTls(closed, limit)).value, TlsAnswer::refused);
    }

    // Extra TV accounts: names made up when none is given, the main account refused, the limit
    // of three, and a same-login extra replacing the old one.
    void extraTvAccounts()
    {
        FakeXtreamServer main, a, b, c;
        a.setLogin(QStringLiteral("a"), QStringLiteral("1"));
        b.setLogin(QStringLiteral("b"), QStringLiteral("2"));
        c.setLogin(QStringLiteral("c"), QStringLiteral("3"));
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, main, QStringLiteral("Home")));
        QCOMPARE(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(main), QString())).errorMessage(),
                 QStringLiteral("That is the account you are already signed in with."));
        QVERIFY(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(a), QString())).ok());
        QVERIFY(settleLive(rig));
        QVERIFY(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(b), QString())).ok());
        QVERIFY(settleLive(rig));
        // Made-up names count the main account as the first, so a becomes Account 2 and b becomes
        // Account 3.
        QCOMPARE(namesOf(rig->accounts().liveExtras()), (QStringList{"Account 2", "Account 3"}));
        // With extras beside the main account, the live source is a merging one and no longer the
        // main source itself.
        QVERIFY(dynamic_cast<MergedLiveProvider *>(rig->sources().live().get()));
        QCOMPARE(rig->sources().extrasInUse(), 2);

        // b is added again, now as Home. Its entry is replaced and not doubled, and since the main
        // account already has that name it becomes Home 2.
        QVERIFY(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(b), QStringLiteral("Home"))).ok());
        QVERIFY(settleLive(rig));
        QCOMPARE(namesOf(rig->accounts().liveExtras()), (QStringList{"Account 2", "Home 2"}));
        QVERIFY(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(c), QString())).ok());
        QVERIFY(settleLive(rig));
        QCOMPARE(rig->accounts().liveExtras().size(), 3);
        // The 4 in the message includes the main account, so three extras fill it. A login that is
        // already an extra is turned down too: c would merely replace its own entry, yet it gets
        // the same answer.
        QCOMPARE(StateRig::run(rig->accounts().addLiveExtraSource(loginOf(c), QString())).errorMessage(),
                 QStringLiteral("You can have up to 4 TV accounts."));
        QCOMPARE(StateRig::run(rig->settings().signIns().loadLiveExtras()).value->size(), 3);

        c.setMode(FakeXtreamServer::Mode::RefusedLogin);
        QVERIFY(StateRig::run(rig->accounts().checkLiveExtras()).ok());
        // extrasDown() holds names. c was added last without a name, so the expected set is just
        // Account 4.
        QCOMPARE(rig->accounts().extrasDown(), QSet<QString>{rig->accounts().liveExtras().constLast().name()});

        QVERIFY(StateRig::run(rig->accounts().removeLiveExtra(rig->accounts().liveExtras().constFirst())).ok());
        QVERIFY(settleLive(rig));
        // The remaining extras are not numbered anew: Account 4 keeps its name although Account 2
        // is gone.
        QCOMPARE(namesOf(rig->accounts().liveExtras()), (QStringList{"Home 2", "Account 4"}));
        // What was known about the removed extra goes with it.
        QVERIFY(!rig->accounts().extraInfo().contains(QStringLiteral("Account 2")));
    }

    // Editing an account: a name alone reaches nothing; a new password of the active account
    // signs in again; taking another saved account's id leaves one entry.
    void editingAccounts()
    {
        FakeXtreamServer home, other;
        other.setLogin(QStringLiteral("zed"), QStringLiteral("pw"));
        {
            // Signing in saves the account: it is what is offered to copy.
            StateRig alone;
            QVERIFY(StateRig::run(alone->accounts().loadAccounts()).ok());
            QVERIFY(signIn(alone, home));
            QCOMPARE(alone->accounts().copyableAccounts().size(), 1);
            const QList<CopyLogin> offered = copyLoginsOf(*alone);
            QCOMPARE(offered.size(), 1);
            QCOMPARE(offered.first().credentials.username, home.username());
        }
        // alone has been destroyed by now, so two states are not open on the same preferences file
        // at once.
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, other, QStringLiteral("Other")));
        QVERIFY(signIn(rig, home, QStringLiteral("Home")));
        // Kept to tell whether an edit replaces the source: the same pointer means that the
        // running source was left alone, another one that the account was activated again.
        const std::shared_ptr<CatalogProvider> before = rig->sources().provider();
        SavedAccount active = rig->accounts().savedAccounts().constLast();
        const qsizetype asked = home.requests().size();

        // The description is handed back unchanged and just the name differs, so neither the
        // request count nor the source may change.
        QVERIFY(StateRig::run(rig->accounts().updateSourceAccount(active, QStringLiteral("Lounge"), active.source())).ok());
        QCOMPARE(home.requests().size(), asked);
        QCOMPARE(rig->sources().provider(), before);
        QCOMPARE(rig->sources().displayName(), QStringLiteral("Lounge"));

        home.setLogin(home.username(), QStringLiteral("new secret"));
        // Read again, because active is a copy and the rename above changed the saved entry.
        active = rig->accounts().savedAccounts().constLast();
        QVERIFY(StateRig::run(rig->accounts().updateSourceAccount(active, QString(), loginOf(home))).ok());
        QVERIFY(rig->sources().provider() != before);
        QCOMPARE(rig->sources().config()->password(), QStringLiteral("new secret"));

        const SavedAccount first = rig->accounts().savedAccounts().constFirst();
        // first is Other. With the login of home it gets the id of the active account, so the two
        // entries become one, named Same.
        QVERIFY(StateRig::run(rig->accounts().updateSourceAccount(first, QStringLiteral("Same"), loginOf(home))).ok());
        QCOMPARE(namesOf(rig->accounts().savedAccounts()), QStringList{"Same"});
    }

    // The film-and-series choice is stored on the active account and comes back with it.
    void filmChoiceFollowsTheAccount()
    {
        FakeXtreamServer home, films;
        films.setLogin(QStringLiteral("films"), QStringLiteral("f"));
        FakeMediaServer media;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, home, QStringLiteral("Home")));
        const XtreamCredentials filmLogin{films.server(), films.username(), films.password()};
        QVERIFY(StateRig::run(rig->accounts().setVod(QStringLiteral("separate"), filmLogin)).ok());
        QCOMPARE(rig->accounts().savedAccounts().constFirst().vodMode(), QStringLiteral("separate"));
        QCOMPARE(rig->accounts().savedAccounts().constFirst().vodLogin()->username, QStringLiteral("films"));
        // The film login belongs to a server of its own, so the film source has to be another
        // object than the main source.
        QVERIFY(rig->sources().vodProvider() && rig->sources().vodProvider() != rig->sources().provider());

        // Puts the app in film mode, so that the change can be seen: turning films off must bring
        // the mode back to live.
        QVERIFY(StateRig::run(rig->settings().browse().setAppMode(QStringLiteral("vod"))).ok());
        QVERIFY(StateRig::run(rig->accounts().setVod(QStringLiteral("off"))).ok());
        QVERIFY(!rig->sources().vodProvider());
        QCOMPARE(rig->settings().browse().appMode(), QStringLiteral("live"));

        // setVodSource takes libraries; an Xtream login is refused here and goes through setVod
        // instead.
        QCOMPARE(StateRig::run(rig->accounts().setVodSource(loginOf(home))).errorMessage(), QStringLiteral("Not a library source"));
        const ProviderConfig library = ProviderConfig::mediaServer(ProviderKind::jellyfin, media.address(),
                                                                   media.token(), media.username(), media.userId());
        QVERIFY(StateRig::run(rig->accounts().setVodSource(library)).ok());
        QCOMPARE(rig->accounts().savedAccounts().constFirst().vodMode(), QStringLiteral("library"));
        // Choosing a library drops the film login from the account, so the earlier choice does not
        // linger beside it.
        QVERIFY(!rig->accounts().savedAccounts().constFirst().vodLogin());

        // Home goes back to a separate login, then Second signs in and turns films off. The two
        // accounts now hold different choices, so the switch back shows whose choice comes into
        // force.
        QVERIFY(StateRig::run(rig->accounts().setVod(QStringLiteral("separate"), filmLogin)).ok());
        FakeXtreamServer second;
        second.setLogin(QStringLiteral("two"), QStringLiteral("2"));
        QVERIFY(signIn(rig, second, QStringLiteral("Second")));
        QVERIFY(StateRig::run(rig->accounts().setVod(QStringLiteral("off"))).ok());
        QVERIFY(StateRig::run(rig->accounts().switchAccount(rig->accounts().savedAccounts().constFirst())).ok());
        // The settings hold the choice of the account in use. Switching to Home has to replace the
        // off of Second there, both the mode and the film login.
        QCOMPARE(rig->settings().setup().vodMode(), QStringLiteral("separate"));
        QCOMPARE(StateRig::run(rig->settings().signIns().loadVodCredentials()).value.value()->username,
                 QStringLiteral("films"));
    }

    void copyableLogins()
    {
        FakeXtreamServer home, other;
        other.setLogin(QStringLiteral("zed"), QStringLiteral("pw"));
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signIn(rig, other, QStringLiteral("Other")));
        QVERIFY(signIn(rig, home, QStringLiteral("Home")));
        QCOMPARE(rig->accounts().copyableLogin()->username, home.username());
        // The given name goes to the active account, so Home becomes Den and keeps its place. The
        // users in the list are added as accounts of their own, here one playlist.
        QVERIFY(StateRig::run(rig->accounts().rememberCopiedUsers(
                                  QStringLiteral("Den"),
                                  {{ProviderConfig::m3u(QStringLiteral("http://127.0.0.1:9/list.m3u")), QStringLiteral("List")}}))
                    .ok());
        QCOMPARE(namesOf(rig->accounts().savedAccounts()), (QStringList{"Other", "Den", "List"}));
        QCOMPARE(namesOf(rig->accounts().copyableAccounts()), (QStringList{"Den", "Other"})); // active first, no playlist
        // What may be copied to another device: the saved accounts, not the main login besides.
        const QList<CopyLogin> offered = copyLoginsOf(*rig);
        // Three accounts are saved, but the playlist has no user name and password to hand over,
        // so two are offered.
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.first().name, QStringLiteral("Den"));
        QCOMPARE(offered.first().credentials.username, home.username());
        QCOMPARE(offered.last().credentials.username, QStringLiteral("zed"));
        QVERIFY(StateRig::run(rig->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
        QVERIFY(rig->accounts().copyableAccounts().isEmpty());
        // The lock empties copyableAccounts(), while copyableLogin() still returns the main login;
        // copyLoginsOf() has to hold that one back as well.
        QVERIFY(rig->accounts().copyableLogin());
        QVERIFY(copyLoginsOf(*rig).isEmpty()); // locked: not even the main login
    }
};

// One sign-in and sign-out round over the real Secret Service.
class TestAccountsKeyring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Skipped function by function: a skip in initTestCase would leave QtTest skipping every
    // class that runs after this one in the same program.
    void init()
    {
        // QSKIP returns from init(), so nothing below it runs, and QtTest then passes over the
        // test function too.
        if (!qEnvironmentVariableIsSet("LURO_SECRET_SERVICE"))
            QSKIP("No Secret Service for this run: run the tests through scripts/test.sh.");
        TestEnv::freshHome();
    }

    void signInAndOutRound()
    {
        FakeXtreamServer server;
        // Both rigs get this one store, so the second finds what the first one saved.
        auto keyring = std::make_shared<KeychainSecureStore>(QStringLiteral("Luro Player state test"));
        {
            // customise puts the keyring in place of the rig's in-memory store before the state is
            // made. The block ends the first state completely, so the second rig has to read its
            // accounts from the store.
            StateRig rig([keyring](AppStateParts &parts) { parts.secure = keyring; });
            QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok());
            QVERIFY(signIn(rig, server, QStringLiteral("Home")));
            QVERIFY(StateRig::run(rig->accounts().logout()).ok());
        }
        StateRig rig([keyring](AppStateParts &parts) { parts.secure = keyring; });
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok());
        QCOMPARE(namesOf(rig->accounts().savedAccounts()), QStringList{"Home"});
        QCOMPARE(rig->accounts().savedAccounts().constFirst().source().password(), server.password());
        QVERIFY(!StateRig::run(rig->settings().signIns().loadProviderConfig()).value.value());
        // This also clears up after the test: a keyring lives outside the test home, so accounts
        // left in it would meet the next run.
        QVERIFY(StateRig::run(rig->accounts().signOutAndForget()).ok());
        QVERIFY(StateRig::run(rig->settings().signIns().loadAccounts()).value->isEmpty());
    }
};

LURO_TEST(TestAccounts)
LURO_TEST(TestAccountsKeyring)

#include "tst_accounts.moc"
