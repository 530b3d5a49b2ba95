/*
 * Exercises the state object as a whole: its change signal, the automatic backup that changes arm,
 * the login secrets it hands to the crash reporter, the opening of the profile stores, the scope
 * that refreshes widgets and the alerts to parents. Each test talks to a state built by StateRig,
 * moves delays on with rig.timers and waits with QTRY_VERIFY where a write ends in its own time.
 * In the backup tests checkDevice runs before a source is activated, because the activation is
 * what first arms a backup.
 */
#include "scripted_source.h"
#include "state_rig.h"
#include "services/link/parent_remote_requests.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/backup/backup_platform_io.h"
#include "services/link/link_family_push.h"
#include "services/link/link_family_remote.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/m3u_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/stalker_provider.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/backups.h"
#include "state/movie_database.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// A widget that counts how often the state asked it to refresh.
class Watcher final : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    int refreshes = 0;
public Q_SLOTS:
    // No test connects this slot. AppScope::of subscribes the widget and the scope calls it from
    // then on.
    void refresh() { ++refreshes; }
};

// Looks for the whole group, with its entries in the given order, so it also proves that a login's
// parts are kept together.
bool containsGroup(const AppState::LoginSecrets &secrets, const QStringList &group)
{
    return secrets.contains(group);
}

// Looser than containsGroup: the text may stand in any group, but it must be a complete entry, not
// a part of a longer one.
bool anyGroupHolds(const AppState::LoginSecrets &secrets, const QString &text)
{
    for (const QStringList &group : secrets) {
        if (group.contains(text))
            return true;
    }
    return false;
}

} // namespace

class TestStateObject : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Follows one backup from the change that arms it to the file on disk, with more changes
    // arriving while it waits.
    void notificationsShareOneBackup()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        QVERIFY(rig->backup().supported());
        QVERIFY(StateRig::run(rig->settings().signIns().saveProviderConfig(
                                  ProviderConfig::xtream(QStringLiteral("http://tv.test"), QStringLiteral("ann"),
                                                         QStringLiteral("pw"))))
                    .ok());
        QSignalSpy changed(rig.state.get(), &AppState::changed);
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        QCOMPARE(rig->phase(), AppPhase::ready);
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig->backups().backupPending());
        // Counted once the activation has armed the backup, so a further timer started by the two
        // notifications below would show.
        const qsizetype waits = rig.timers.pending();
        rig->notifyListeners();
        rig->notifyListeners();
        QCOMPARE(changed.count(), 3);
        QCOMPARE(rig.timers.pending(), waits); // the one timer carries every change
        QCOMPARE(rig.timers.asked.count(Backups::kBackupDelay), 1);

        // Nineteen seconds leave no file and the twentieth brings it, which fixes the delay at 20
        // s from the change that armed it.
        rig.timers.advance(std::chrono::seconds(19));
        QVERIFY(!QFile::exists(BackupPlatformIo::automaticFilePath()));
        rig.timers.advance(std::chrono::seconds(1));
        // The timer only starts the backup; the file appears a little later, so the test waits for
        // it instead of looking once.
        QTRY_VERIFY(QFile::exists(BackupPlatformIo::automaticFilePath()));
        QVERIFY(!rig->backups().backupPending());
    }

    void libraryAndProfileChangesArmWithoutNotifying()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        // The activation has armed a backup of its own. It is run to its end first, so the pending
        // flags below can only come from the library and the profile change.
        rig.timers.advance(Backups::kBackupDelay);
        QTRY_VERIFY(!rig->backups().backupPending());

        // Watching starts after the activation, whose notification would otherwise be counted. The
        // final count of 0 shows that both changes arm the backup by a way other than the changed
        // signal.
        QSignalSpy changed(rig.state.get(), &AppState::changed);
        rig->library().toggleMyList(QStringLiteral("movie:1"));
        QVERIFY(rig->backups().backupPending());
        rig.timers.advance(Backups::kBackupDelay);
        QTRY_VERIFY(!rig->backups().backupPending());
        QVERIFY(StateRig::run(rig->profiles().add(2, QStringLiteral("Sam"))).ok());
        QVERIFY(rig->backups().backupPending());
        QCOMPARE(changed.count(), 0);
    }

    // Each row changes one thing in a setting that would otherwise arm a backup: the kind of
    // source, the household lock or the frozen backup.
    void noBackupWhenItMustNotRun_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("examples") << "demo";
        QTest::newRow("no source") << "empty";
        QTest::newRow("household locked") << "locked";
        QTest::newRow("backup frozen") << "frozen";
    }
    void noBackupWhenItMustNotRun()
    {
        QFETCH(QString, why);
        StateRig rig;
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        // The scripted source is the one that does arm a backup, so the locked and frozen rows
        // keep it and fail only for their own reason.
        std::shared_ptr<CatalogProvider> source = std::make_shared<ScriptedSource>();
        if (why == QLatin1String("demo"))
            source = std::make_shared<DemoProvider>();
        else if (why == QLatin1String("empty"))
            source = std::make_shared<EmptyProvider>();
        else if (why == QLatin1String("locked"))
            QVERIFY(StateRig::run(rig->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true))
                        .ok());
        // The lock has to be set before this line, because activating the source is what would arm
        // the backup.
        QVERIFY(rig.activate(source));
        // Here a backup is already waiting when the freeze comes. The freeze must drop it, and the
        // notification afterwards must not arm a new one.
        if (why == QLatin1String("frozen")) {
            QVERIFY(rig->backups().backupPending());
            QVERIFY(StateRig::run(rig->backups().preserveMasterBackup()).ok());
            QVERIFY(rig->backups().keepMasterBackup());
            QVERIFY(rig->settings().setup().keepMasterBackup());
            rig->notifyListeners();
        }
        QVERIFY(!rig->backups().backupPending());
        rig.timers.advance(Backups::kBackupDelay);
        QVERIFY(!QFile::exists(BackupPlatformIo::automaticFilePath()));
    }

    // Every kind of sign-in gives the crash reporter what identifies or opens it.
    void secretsOfEveryKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("secrets");
        QTest::newRow("xtream") << "xtream" << QStringList{"ann", "s3cret", "tv.test"};
        QTest::newRow("playlist") << "m3u" << QStringList{"pl-user", "pl-pass", "lists.test"};
        QTest::newRow("portal") << "stalker" << QStringList{"00:1A:79:12:34:56", "00:1a:79:12:34:56", "portal.test"};
        QTest::newRow("media server") << "jellyfin" << QStringList{"tok-123", "sam", "media.test"};
    }
    void secretsOfEveryKind()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, secrets);
        StateRig rig;
        // Serves the xtream row as it is; the other rows replace it below.
        ProviderConfig config = ProviderConfig::xtream(QStringLiteral("http://tv.test:8080"), QStringLiteral("ann"),
                                                       QStringLiteral("s3cret"));
        if (kind == QLatin1String("m3u"))
            config = ProviderConfig::m3u(
                QStringLiteral("http://lists.test/get.php?username=pl-user&password=pl-pass&type=m3u"));
        else if (kind == QLatin1String("stalker"))
            config = ProviderConfig::stalker(QStringLiteral("00-1a-79-12-34-56"), QStringLiteral("http://portal.test/c/"));
        else if (kind == QLatin1String("jellyfin"))
            config = ProviderConfig::mediaServer(ProviderKind::jellyfin, QStringLiteral("http://media.test:8096"),
                                                 QStringLiteral("tok-123"), QStringLiteral("sam"));

        // As the main source...
        rig->sources().setConfig(config);
        QVERIFY(rig.activate(rig->sources().providerFor(config)));
        // ...and through the crash reporter's hook, asked afresh for each report.
        for (const QString &secret : secrets)
            QVERIFY2(anyGroupHolds(rig.reporter->secrets()(), secret), qPrintable(secret));
    }

    void savedAccountsOfOtherKindsStillGiveTheirFilmLogin()
    {
        StateRig rig;
        // A film login in the Xtream form, attached to an account whose own sign-in is of another
        // kind. Both have to be reported.
        const XtreamCredentials film{QStringLiteral("http://films.test"), QStringLiteral("fay"), QStringLiteral("f1lm")};
        const SavedAccount portal(QStringLiteral("Portal"),
                                  ProviderConfig::stalker(QStringLiteral("00:1A:79:AA:BB:CC"),
                                                          QStringLiteral("http://portal.test/c/")),
                                  QStringLiteral("separate"), film);
        QVERIFY(StateRig::run(rig->settings().signIns().loadAccounts()).ok());
        // Saved to the settings first and then loaded into the state below; loaded the other way
        // round, the state would not have this account yet. The same order holds for the key and
        // initTmdb.
        QVERIFY(StateRig::run(rig->settings().signIns().saveAccounts({portal})).ok());
        QVERIFY(StateRig::run(rig->settings().signIns().setTmdbOverride(QStringLiteral("tmdb-key-9"))).ok());
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok());
        QVERIFY(StateRig::run(rig->movieDatabase().initTmdb()).ok());
        // No source is activated in this test, so what is found here comes from the saved accounts
        // and the key.
        const AppState::LoginSecrets secrets = rig->loginSecrets();
        // A group holds the name, the password and the bare host, in this order.
        QVERIFY(containsGroup(secrets, {QStringLiteral("fay"), QStringLiteral("f1lm"), QStringLiteral("films.test")}));
        QVERIFY(anyGroupHolds(secrets, QStringLiteral("00:1A:79:AA:BB:CC")));
        QVERIFY(anyGroupHolds(secrets, QStringLiteral("tmdb-key-9")));
        QCOMPARE(rig.metadata->calls, QStringList{QStringLiteral("init:none")}); // no client made in tests
    }

    void profileStoresOpenAtStart()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        const QList<Profile> all = rig->profiles().all();
        // On an empty home, opening the stores makes one profile, which takes over the palette in
        // use. With nobody else to pick, it counts as chosen at once.
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].name(), QStringLiteral("Me"));
        QCOMPARE(all[0].palette(), std::optional<QString>(rig->settings().looks().palette()));
        QCOMPARE(rig->settings().currentProfile(), std::optional<QString>(all[0].id()));
        QCOMPARE(rig->library().suffix(), all[0].storeSuffix());
        QVERIFY(rig->library().ready());
        QVERIFY(rig->viewers().profileChosen());

        // With a second profile the chooser shows, and the stored current profile's library opens.
        const auto added = StateRig::run(rig->profiles().add(3, QStringLiteral("Kim")));
        QVERIFY(added.ok());
        // Stored before the stores are opened again, so the second opening finds Kim as the
        // current profile, as a new start of the program would.
        QVERIFY(StateRig::run(rig->settings().setCurrentProfile(added.value->id())).ok());
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        // The library is opened for the stored profile even though nobody has picked yet;
        // profileChosen stays false until someone does.
        QCOMPARE(rig->library().suffix(), added.value->storeSuffix());
        QVERIFY(!rig->viewers().profileChosen());
    }

    void scopeRefreshesItsSubscribersOnce()
    {
        StateRig rig;
        // Declared after the rig, so it is destroyed before the state it refers to. It is also the
        // parent of the two watchers and deletes them.
        AppScope scope(*rig);
        auto *watcher = new Watcher(&scope);
        auto *reader = new Watcher(&scope);
        QCOMPARE(&AppScope::of(watcher), rig.state.get());
        // Asking a second time must not subscribe the widget twice; the single refresh below
        // depends on that.
        AppScope::of(watcher);
        // read gives the same state as of but does not subscribe, so this widget is not refreshed.
        QCOMPARE(&AppScope::read(reader), rig.state.get());
        rig->notifyListeners();
        QCOMPARE(watcher->refreshes, 1);
        QCOMPARE(reader->refreshes, 0);
        // Has no parent, so there is no scope above it to find, and asking for one throws instead
        // of returning a null state.
        Watcher orphan;
        QVERIFY_THROWS_EXCEPTION(NoAppScopeError, AppScope::read(&orphan));
    }

    void parentRequestsWakeParentsOnlyInKidsMode()
    {
        StateRig rig;
        ParentRemoteRequests &requests = rig->parentRequests();
        auto &push = dynamic_cast<FakeFamilyPush &>(rig->familyPush());
        // Starts a new request each time and returns its id, which the expected push call is built
        // from.
        auto open = [&requests] { return requests.begin([](bool) { return true; }, QStringLiteral("Leave Kids mode"), QStringLiteral("1234"), QStringLiteral(":")); };
        // Called three times: outside Kids mode, in Kids mode, and in Kids mode with the household
        // locked. Only the middle one may reach the parents, so a single push call is expected.
        open();
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(true)).ok());
        const QString woken = open();
        QVERIFY(StateRig::run(rig->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
        open();
        QCOMPARE(push.calls, QStringList{QStringLiteral("request:") + woken});
    }

    // Given no makers, the state makes the program's own parent-alert services, once each.
    void parentAlertServicesAreTheProgramsOwn()
    {
        // The rig puts in a FakeFamilyPush unless told otherwise; clearing that maker leaves the
        // state to make the service itself.
        StateRig rig([](AppStateParts &parts) { parts.familyPush = nullptr; });
        QVERIFY(dynamic_cast<LinkFamilyPush *>(&rig->familyPush()));
        QVERIFY(dynamic_cast<LinkFamilyRemote *>(&rig->familyRemote()));
        // Compares addresses: a second call has to return the same object and not make another.
        QCOMPARE(&rig->familyPush(), &rig->familyPush());
        QCOMPARE(&rig->familyRemote(), &rig->familyRemote());
    }
};

// The .moc file below covers both Q_OBJECT classes declared in this .cpp, Watcher as well as the
// test class.
LURO_TEST(TestStateObject)
#include "tst_state_object.moc"
