/*
 * Checks two implementations of one secure store interface, one in memory and one backed by the
 * system keychain. Reads distinguish found, missing and failed, while writes and removals report
 * true or false; readNow and outcome await the tasks and keep a timeout apart from those answers.
 * The keychain tests work on entries in a live service, so they remove what they wrote. The last
 * class runs this same program again as a child process to see how the keychain store behaves when
 * no service can be reached.
 */
#include "support/await.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/secure/keychain_secure_store.h"
#include "platform/secure/memory_secure_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTest>

namespace {

// A read that does not complete is turned into a failure with its own text, so it cannot pass for
// a missing entry.
SecureRead readNow(SecureStore &store, const QString &key)
{
    Awaited<SecureRead> done = awaitTask(store.read(key));
    if (!done.ok())
        return SecureRead::failure(QStringLiteral("read did not complete"));
    return *done.value;
}

// Three results are possible: true for done, false for refused, and std::nullopt when the task did
// not complete.
std::optional<bool> outcome(QCoro::Task<bool> task)
{
    Awaited<bool> done = awaitTask(std::move(task));
    if (!done.ok())
        return std::nullopt;
    return *done.value;
}

// Held as optionals so that a timeout equals neither of the two constants.
const std::optional<bool> kDone(true);
const std::optional<bool> kRefused(false);

} // namespace

class TestMemorySecureStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A second write replaces the first value, and removing an entry that is already gone still
    // succeeds, so callers may repeat a removal.
    void storesReadsAndRemoves()
    {
        MemorySecureStore store;
        QCOMPARE(readNow(store, "pin").status, SecureRead::Status::Missing);
        QCOMPARE(outcome(store.write("pin", "1234")), kDone);
        QCOMPARE(outcome(store.write("pin", "5678")), kDone);
        const SecureRead pin = readNow(store, "pin");
        QCOMPARE(pin.status, SecureRead::Status::Found);
        QCOMPARE(pin.value, QStringLiteral("5678"));
        QCOMPARE(outcome(store.remove("pin")), kDone);
        QCOMPARE(outcome(store.remove("pin")), kDone);
        QCOMPARE(readNow(store, "pin").status, SecureRead::Status::Missing);
    }

    void canBeToldToFail()
    {
        MemorySecureStore store;
        QCOMPARE(outcome(store.write("xtream", "{}")), kDone);
        store.setFailReads(true);
        const SecureRead failed = readNow(store, "xtream");
        QCOMPARE(failed.status, SecureRead::Status::Failed);
        // The entry does exist at this point, so this shows that a failed read does not hand out
        // its value.
        QVERIFY(failed.value.isEmpty());
        QVERIFY(!failed.error.isEmpty());
        // The failure takes precedence over the lookup: even a key that was never written gives
        // Failed, not Missing.
        QCOMPARE(readNow(store, "absent").status, SecureRead::Status::Failed);

        store.setFailReads(false);
        store.setFailWrites(true);
        QCOMPARE(outcome(store.write("xtream", "changed")), kRefused);
        QCOMPARE(outcome(store.remove("xtream")), kRefused);
        // entries() shows the stored content directly, proving that the refused write and the
        // refused removal changed nothing.
        QCOMPARE(store.entries(), (QMap<QString, QString>{{"xtream", "{}"}}));
    }

    // Like the real store, an operation takes effect in call order but completes later.
    void completesOnALaterTurn()
    {
        MemorySecureStore store;
        QCoro::Task<bool> write = store.write("tmdb", "key");
        // The write has not been awaited yet, but it was called first, so this read must already
        // see "key".
        QCoro::Task<SecureRead> read = store.read("tmdb");
        QVERIFY(!read.isReady());
        Awaited<SecureRead> got = awaitTask(std::move(read));
        QVERIFY(got.ok());
        QCOMPARE(got.value->value, QStringLiteral("key"));
        QCOMPARE(outcome(std::move(write)), kDone);
    }
};
LURO_TEST(TestMemorySecureStore)

// Runs against the Secret Service that scripts/with-keyring.sh starts on a private bus.
class TestKeychainSecureStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once, before the other slots. Without LURO_KEYRING_HOME there is no folder
    // to check, and init() decides separately about the service.
    void initTestCase()
    {
        // The keyring daemon of this run keeps its files below its own temporary HOME.
        const QString keyringHome = qEnvironmentVariable("LURO_KEYRING_HOME");
        if (!keyringHome.isEmpty())
            QVERIFY(QDir(keyringHome + QStringLiteral("/.local/share/keyrings")).exists());
    }

    // Only the presence of the variable counts, not its value.
    void init()
    {
        if (!qEnvironmentVariableIsSet("LURO_SECRET_SERVICE"))
            LURO_SKIP_UNLESS_CI("No Secret Service for this run: run the tests through scripts/test.sh (it starts "
                                "one with scripts/with-keyring.sh and sets LURO_SECRET_SERVICE).");
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // The leading zeros survive only if the value is kept as text.
        QTest::newRow("pin") << QStringLiteral("0042");
        QTest::newRow("unicode") << QStringLiteral("pässwörd \U0001F511 \"quoted\"\nline");
        // About 22,000 characters: 2000 copies of an 11-character object plus the frame. The
        // closing {} follows the last comma and so keeps the JSON valid.
        QTest::newRow("long json") << (QStringLiteral("{\"accounts\":[") + QStringLiteral("{\"id\":\"x\"},").repeated(2000) + QStringLiteral("{}]}"));
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        KeychainSecureStore store;
        const QString key = QStringLiteral("luro-test-entry");
        // This holds for the second and third rows only because each row removes the shared key at
        // its end.
        QCOMPARE(readNow(store, key).status, SecureRead::Status::Missing);
        QCOMPARE(outcome(store.write(key, QStringLiteral("first"))), kDone);
        QCOMPARE(outcome(store.write(key, value)), kDone);
        const SecureRead back = readNow(store, key);
        QCOMPARE(back.status, SecureRead::Status::Found);
        QCOMPARE(back.value, value);
        QCOMPARE(outcome(store.remove(key)), kDone);
        QCOMPARE(readNow(store, key).status, SecureRead::Status::Missing);
        QCOMPARE(outcome(store.remove(key)), kDone);
    }

    void entriesAreKeptApart()
    {
        KeychainSecureStore store;
        // The service name is part of an entry's identity: the same key under another name must be
        // Missing.
        KeychainSecureStore otherService(QStringLiteral("Luro Player test neighbour"));
        QCOMPARE(outcome(store.write("luro-test-a", "a")), kDone);
        QCOMPARE(outcome(store.write("luro-test-b", "b")), kDone);
        QCOMPARE(readNow(store, "luro-test-a").value, QStringLiteral("a"));
        QCOMPARE(readNow(store, "luro-test-b").value, QStringLiteral("b"));
        QCOMPARE(readNow(otherService, "luro-test-a").status, SecureRead::Status::Missing);
        QCOMPARE(outcome(store.remove("luro-test-a")), kDone);
        QCOMPARE(readNow(store, "luro-test-b").value, QStringLiteral("b"));
        QCOMPARE(outcome(store.remove("luro-test-b")), kDone);
    }

    // ok() says that the probe completed; the value is its answer, true here and false in the
    // child process without a bus.
    void probeAnswers()
    {
        KeychainSecureStore store;
        Awaited<bool> probed = awaitTask(store.probe());
        QVERIFY(probed.ok());
        QVERIFY(*probed.value);
    }
};
LURO_TEST(TestKeychainSecureStore)

// Without any Secret Service a read must fail, not claim the entry is missing. The D-Bus
// connection is set up once per process, so the check runs in a child process of this test
// program whose session bus address leads nowhere.
class TestKeychainWithoutService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readFailsRatherThanMissing()
    {
        // Parent and child both enter through this slot. The child must branch off first, or it
        // would start a further child, and so on without end.
        if (qEnvironmentVariableIsSet("LURO_KEYCHAIN_CHILD")) {
            childChecks();
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LURO_KEYCHAIN_CHILD", "1");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QDir::tempPath() + "/luro-no-bus-here");
        env.remove("LURO_SECRET_SERVICE");
        // Without a display the child also has no desktop session through which D-Bus could find
        // or start another bus.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The arguments limit the child to this one slot of this class.
        child.start(QCoreApplication::applicationFilePath(), {"TestKeychainWithoutService", "readFailsRatherThanMissing"});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray output = child.readAll();
        // The exit status is tested first because the exit code means nothing after a crash.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        // An exit code of 0 alone could also come from a run in which this test was skipped, so
        // its PASS line is required as well.
        QVERIFY2(output.contains("PASS   : TestKeychainWithoutService::readFailsRatherThanMissing()"), output.constData());
    }

private:
    // A failed check returns only from this function, which is why the caller returns right after
    // the call.
    void childChecks()
    {
        KeychainSecureStore store;
        const SecureRead read = readNow(store, "provider_source");
        // Missing would tell the caller that nothing was ever saved, when in fact the store could
        // not be asked.
        QCOMPARE(read.status, SecureRead::Status::Failed);
        QVERIFY(!read.error.isEmpty());
        QCOMPARE(outcome(store.write("provider_source", "{}")), kRefused);
        Awaited<bool> probed = awaitTask(store.probe());
        QVERIFY(probed.ok());
        QVERIFY(!*probed.value);
        // No plain-file fallback may have kept the entry anywhere under HOME.
        QStringList files;
        // The search covers hidden files and subfolders. It expects a HOME that held no files
        // beforehand, since any file found fails the comparison.
        for (QDirIterator it(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next();
        QCOMPARE(files, QStringList());
    }
};
LURO_TEST(TestKeychainWithoutService)

#include "tst_secure_store.moc"
