/*
 * Saves a profile backup in one temporary HOME and restores it in a second one, with the secure
 * entries held by the desktop keyring through KeychainSecureStore. The first fixture lives in an
 * inner scope, so just the file bytes and what the keyring holds reach the second. Because both
 * homes share that keyring, the PIN is overwritten before the move, and the entries are removed at
 * the end.
 */
#include "backup_fixture.h"
#include "support/test_registry.h"

#include "platform/seal/keyed_user_seal.h"
#include "platform/secure/keychain_secure_store.h"
#include "services/backup/backup_content.h"

namespace {

const QString kService = QStringLiteral("Luro Player backup test");

// Blocks until the read finishes. A failed read gives the 8 characters "<failed>", which can pass
// neither the check for more than 40 characters nor the PIN comparison below.
QString readNow(SecureStore &store, const QString &key)
{
    const Awaited<SecureRead> read = awaitTask(store.read(key));
    return read.ok() ? read.value->value : QStringLiteral("<failed>");
}

struct KeyringHome
{
    // home is declared first, so the fresh HOME is in place before the other members are built and
    // before the preferences are opened at their default path.
    KeyringHome() : home(TestEnv::freshHome()), keyring(std::make_shared<KeychainSecureStore>(kService))
    {
        prefs = *awaitTask(PreferencesStore::open(PreferencesStore::defaultPath())).value;
        ProfileBackup::Platform platform;
        platform.restart = restart;
        backup = std::make_unique<ProfileBackup>(keyring, [p = prefs] { return p; }, clock, platform);
    }
    // A successful restore leaves the store backend closed for the whole process. Without
    // reopening it here, later tests couldn't write their stores.
    ~KeyringHome() { reopenBackend(); }

    QString home;
    std::shared_ptr<KeychainSecureStore> keyring;
    std::shared_ptr<PreferencesStore> prefs;
    ManualClock clock;
    std::shared_ptr<FakeRestart> restart = std::make_shared<FakeRestart>();
    std::unique_ptr<ProfileBackup> backup;
};

} // namespace

// One run against the real Secret Service: the seal key and the sign-ins live in the keyring, a
// backup saved in one HOME restores in another of the same user.
class TestBackupKeyring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (!qEnvironmentVariableIsSet("LURO_SECRET_SERVICE"))
            LURO_SKIP_UNLESS_CI("No Secret Service for this run: run the tests through scripts/test.sh.");
    }

    void backupTravelsBetweenHomesOfOneUser()
    {
        QByteArray file;
        {
            KeyringHome a;
            QVERIFY(awaitTask(a.backup->checkDevice()).ok());
            QVERIFY(a.backup->supported());
            const QString source = QStringLiteral("{\"v\":1,\"kind\":\"m3u\",\"address\":\"http://a\"}");
            QVERIFY(awaitTask(a.keyring->write("provider_source", source)).value.value_or(false));
            QVERIFY(awaitTask(a.keyring->write("pin", "8642")).value.value_or(false));
            QVERIFY(awaitTask(a.prefs->setBool("liveCascade", true)).value.value_or(false));
            Household::writeStore("profiles_v1", twoProfiles());
            QVERIFY(awaitTask(a.backup->save()).value.value_or(false));
            file = Household::automaticFile();
            QVERIFY(readNow(*a.keyring, KeyedUserSeal::keyEntryName()).size() > 40);
            // The restore in the other HOME must put the PIN back.
            QVERIFY(awaitTask(a.keyring->write("pin", "0000")).value.value_or(false));
        }
        KeyringHome b;
        // Has to follow the construction of b, which switches to a new HOME; placed earlier, the
        // file would land in the old one.
        Household::putAutomaticFile(file);
        const Awaited<std::optional<FoundBackup>> found = awaitTask(b.backup->find());
        QVERIFY(found.ok() && *found.value);
        QCOMPARE((*found.value)->profileNames(), (QStringList{"Tom", "Amy"}));
        QVERIFY(awaitTask(b.backup->restore(**found.value)).ok());
        QCOMPARE(b.restart->count, 1);
        QCOMPARE(readNow(*b.keyring, "pin"), QStringLiteral("8642"));
        QCOMPARE(b.prefs->getBool("liveCascade"), std::optional<bool>(true));
        QCOMPARE(StoreFiles::read("profiles_v1"), twoProfiles());

        // The keyring isn't part of the temporary HOME, so these entries would outlive the run.
        for (const QString &entry : BackupContent::secureEntryNames() + QStringList{KeyedUserSeal::keyEntryName()})
            QVERIFY(awaitTask(b.keyring->remove(entry)).value.value_or(false));
    }
};
LURO_TEST(TestBackupKeyring)

#include "tst_backup_keyring.moc"
