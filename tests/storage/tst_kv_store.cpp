/*
 * Exercises the key-value store, the backend calls that read, write and delete its files, and the
 * health record that gathers failed writes. Changes made in memory reach disk by three routes, the
 * delayed write, an explicit flush and the application's quit, and there are cases for each. A
 * store has to be loaded or cleared before its changes may be written, so most cases load first
 * and the exceptions test what happens otherwise. awaitTask runs a task to its end and turns an
 * exception into a failed result, after which StoreFiles gives the raw bytes for an exact
 * comparison, so key order and JSON spacing are checked too.
 */
#include "storage_fixture.h"
#include "support/await.h"
#include "support/manual_timers.h"
#include "support/test_registry.h"

#include "platform/app_paths.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/kv_store.h"
#include "services/storage/storage_health.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The short delay keeps tests that wait for the delayed write quick. Recovery is off unless asked
// for, so an unreadable file makes the load fail.
KvStore::Options fast(bool recover = false)
{
    KvStore::Options o;
    o.recoverUnreadable = recover;
    o.writeBackDelay = 30ms;
    return o;
}

// Whether every store write queued so far has ended (closing the backend waits for them) and
// the backend is open again.
bool queuedWritesEnded()
{
    // The result is held while the backend is reopened, so that even a failed close doesn't leave
    // it shut for the steps and tests that follow.
    const bool ended = awaitTask(closeBackend()).ok();
    reopenBackend();
    return ended;
}

} // namespace

class TestKvStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingFileLoadsEmptyAndWritesAfterTheDelay()
    {
        KvStore store(QStringLiteral("reminders_v1"), fast());
        QVERIFY(awaitTask(store.load()).ok());
        QVERIFY(store.isLoaded());
        QVERIFY(store.keys().isEmpty());
        store.put(QStringLiteral("b"), 1);
        store.put(QStringLiteral("a"), QJsonObject{{QStringLiteral("x"), true}});
        // Added and removed again before any write, so no trace of it may show in the keys or in
        // the file.
        store.put(QStringLiteral("gone"), 3);
        store.remove(QStringLiteral("gone"));
        store.put(QStringLiteral("b"), 2); // keeps its place
        QCOMPARE(store.keys(), (QStringList{"b", "a"}));
        // Depends on running before the 30 ms are over: put itself must not write, only the
        // delayed write may create the file.
        QVERIFY(!StoreFiles::exists(QStringLiteral("reminders_v1")));
        // Polls, because the write ends at no fixed moment. The bytes show b first although it was
        // changed last, since a new value for a known key leaves its position alone.
        QTRY_COMPARE(StoreFiles::read(QStringLiteral("reminders_v1")), QByteArray(R"({"b":2,"a":{"x":true}})"));
    }

    // With a hand-driven clock the delay can be checked to the millisecond. The second put comes
    // at 150 ms and moves the deadline from 300 to 450 ms, so at 449 ms there must be no file and
    // at 450 ms there must be one.
    void burstOfChangesWritesOnceAfterTheLast()
    {
        const QString name = QStringLiteral("rec_series_v1");
        ManualClock clock;
        ManualTimers timers(clock);
        KvStore::Options options;
        options.writeBackDelay = 300ms;
        options.timers = &timers;
        // Declared after the timers it points to, so it is destroyed before them.
        KvStore store(name, options);
        QVERIFY(awaitTask(store.load()).ok());
        store.put(QStringLiteral("a"), 1);
        timers.advance(150ms);
        store.put(QStringLiteral("b"), 2); // restarts the delay
        timers.advance(299ms);
        // Waiting for the queue first gives the next check its meaning: a missing file then shows
        // that no write was started, not that one is still under way.
        QVERIFY(queuedWritesEnded());
        QVERIFY(!StoreFiles::exists(name));
        timers.advance(1ms);
        QVERIFY(queuedWritesEnded());
        QVERIFY(StoreFiles::exists(name));
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"a":1,"b":2})"));
        // With the file gone, a second write would give itself away by bringing it back during the
        // next 400 ms, which is more than a whole delay.
        QFile::remove(StoreFiles::path(name));
        timers.advance(400ms);
        QVERIFY(queuedWritesEnded());
        QVERIFY(!StoreFiles::exists(name)); // one write for the burst
        QVERIFY(!QFile::exists(StoreFiles::path(name) + QStringLiteral(".tmp")));
        // Both puts asked for the full 300 ms, so the delay starts afresh instead of running for
        // the time left, and nothing was scheduled after the write.
        QCOMPARE(timers.asked, (QList<std::chrono::milliseconds>{300ms, 300ms}));
    }

    // Sets up what a write broken off midway leaves behind: a complete main file and a cut-off
    // temporary next to it. The load has to take 1 from the main file, and the next write must
    // succeed in spite of the leftover.
    void leftoverTemporaryIsNeverReadAndIsReplaced()
    {
        const QString name = QStringLiteral("guide_leftover");
        StoreFiles::write(name, R"({"a":1})");
        QFile leftover(StoreFiles::path(name) + QStringLiteral(".tmp"));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("{\"a\":2,\"half");
        leftover.close();
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.load()).ok());
        QCOMPARE(store.get(QStringLiteral("a")).toInt(), 1);
        store.put(QStringLiteral("a"), 3);
        QVERIFY(awaitTask(store.flush()).ok());
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"a":3})"));
        // The object is closed but still holds the .tmp path, so this asks the disk whether the
        // file is gone.
        QVERIFY(!leftover.exists());
    }

    // QJsonObject keeps its keys sorted, so the order of insertion can't be had from it after a
    // parse. The quote, the brace and the non-ASCII letter in the keys would mislead a scan of the
    // text that ignored strings and escapes.
    void keyOrderSurvivesReload()
    {
        const QString name = QStringLiteral("fav_channels_v1");
        {
            KvStore store(name, fast());
            QVERIFY(awaitTask(store.load()).ok());
            for (const QString &k : {QStringLiteral("live:9"), QStringLiteral("live:\"1\""),
                                     QStringLiteral("live:é{"), QStringLiteral("live:2")})
                store.put(k, 1);
            QVERIFY(awaitTask(store.flush()).ok());
        }
        // The first store went out of scope above, so order and values can only come from the
        // file.
        KvStore again(name, fast());
        QVERIFY(awaitTask(again.load()).ok());
        QCOMPARE(again.keys(), (QStringList{"live:9", "live:\"1\"", "live:é{", "live:2"}));
        QCOMPARE(again.get(QStringLiteral("live:é{")).toInt(), 1);
        QVERIFY(again.get(QStringLiteral("absent")).isNull());
    }

    // Zero bytes are not valid JSON, yet they count as a store without entries and not as an
    // unreadable one, even with recovery off.
    void emptyFileIsAnEmptyStore()
    {
        StoreFiles::write(QStringLiteral("smart_rec_v1"), QByteArray());
        KvStore store(QStringLiteral("smart_rec_v1"), fast());
        QVERIFY(awaitTask(store.load()).ok());
        QVERIFY(store.keys().isEmpty());
    }

    // The store holds a = 9 and c = 3 when the file with a = 1 and b = 2 arrives. The merge takes
    // the file's value for a, keeps c, and adds b. Keys known before the load keep their places,
    // which gives a, c, b in the result.
    void changesBeforeLoadMergeAndSkippedFlushWritesOnceLoaded()
    {
        const QString name = QStringLiteral("resume_v1");
        StoreFiles::write(name, R"({"a":1,"b":2})");
        KvStore store(name, fast());
        store.put(QStringLiteral("a"), 9);
        store.put(QStringLiteral("c"), 3);
        auto loading = store.load();
        auto second = store.load(); // shares the load in flight
        // Ends without an error although it may have nothing it is allowed to write: saving a = 9
        // and c = 3 at this point would lose b from the file.
        QVERIFY(awaitTask(store.flush()).ok());
        // Nothing unmerged is ever written: the file is still the old one, or (when the load
        // finished meanwhile) already the merged one.
        const QByteArray early = StoreFiles::read(name);
        QVERIFY2(early == R"({"a":1,"b":2})" || early == R"({"a":1,"c":3,"b":2})", early.constData());
        QVERIFY(awaitTask(std::move(loading)).ok());
        QVERIFY(awaitTask(std::move(second)).ok());
        QCOMPARE(store.get(QStringLiteral("a")).toInt(), 1); // the file wins
        // The flush that came too early is made now, without any further change.
        QTRY_COMPARE(StoreFiles::read(name), QByteArray(R"({"a":1,"c":3,"b":2})"));
    }

    void unreadableFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("bad json") << QByteArray("{\"a\":");
        // Well-formed JSON, but a store needs an object at the top level.
        QTest::newRow("not an object") << QByteArray("[1,2]");
        // The bytes 0xff and 0xfe never occur in UTF-8. A lenient decoder would replace them and
        // load damaged text as if it were good.
        QTest::newRow("malformed utf-8") << QByteArray("{\"a\":\"\xff\xfe\"}");
    }
    // With recovery off the user's bytes must outlast a put, a flush and the delayed write. With
    // recovery on the same content loads as an empty store, and the file is replaced by the next
    // write.
    void unreadableFile()
    {
        QFETCH(QByteArray, content);
        const QString name = QStringLiteral("rec_sched_v1");
        StoreFiles::write(name, content);
        {
            KvStore store(name, fast());
            const auto result = awaitTask(store.load());
            QVERIFY(!result.ok());
            QCOMPARE(result.errorMessage(), StorageReadException().message());
            QVERIFY(!store.isLoaded());
            store.put(QStringLiteral("x"), 1);
            QVERIFY(awaitTask(store.flush()).ok());
            // Twice the write delay, spent in the event loop, so a delayed write that was wrongly
            // scheduled would have happened by now.
            QTest::qWait(60);
            QCOMPARE(StoreFiles::read(name), content);
        }
        KvStore recovering(name, fast(true));
        QVERIFY(awaitTask(recovering.load()).ok());
        QVERIFY(recovering.keys().isEmpty());
        recovering.put(QStringLiteral("x"), 1);
        QVERIFY(awaitTask(recovering.flush()).ok());
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"x":1})"));
    }

    // A store file over the cap is reported as unreadable without being read, and left as it is.
    void fileOverTheCapIsReportedNotRead()
    {
        const QString name = QStringLiteral("catalog_big_live");
        StoreFiles::write(name, "{}");
        QFile file(StoreFiles::path(name));
        QVERIFY(file.resize(kStoreFileMaxBytes + 1)); // sparse: nothing of it is in memory
        KvStore store(name, fast());
        const auto result = awaitTask(store.load());
        QCOMPARE(result.errorMessage(), StorageReadException().message());
        store.put(QStringLiteral("x"), 1);
        QVERIFY(awaitTask(store.flush()).ok());
        // Comparing sizes avoids reading the large file back. A write would have left the few
        // bytes of {"x":1} here instead.
        QCOMPARE(QFileInfo(file).size(), kStoreFileMaxBytes + 1);
    }

    // Clearing makes the old content irrelevant, so it works without a load and even over text
    // that can't be parsed. Afterwards the store counts as loaded, and the empty object is on disk
    // as soon as the task ends.
    void clearWritesWithoutReading()
    {
        const QString name = QStringLiteral("watch_history_v1");
        StoreFiles::write(name, "not json at all");
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.clear()).ok());
        QVERIFY(store.isLoaded());
        QCOMPARE(StoreFiles::read(name), QByteArray("{}"));
    }

    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << QStringLiteral("../x");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("upper case") << QStringLiteral("Profiles_v1");
        QTest::newRow("dot") << QStringLiteral("a.b");
        // Taken as a prefix, an empty name would match all the store files, so the delete has to
        // refuse it as well.
        QTest::newRow("empty") << QString();
        // On Windows a backslash separates folders, so this form climbs out of the folder just as
        // the slash does.
        QTest::newRow("backslash") << QStringLiteral("..\\x");
    }
    // Names become parts of file paths, so write, read, delete by prefix and a store's load each
    // have to refuse a bad one. The two file checks cover the places where "../x" and "a/b" would
    // have ended up.
    void refusedNames()
    {
        QFETCH(QString, name);
        QVERIFY(!isValidStoreName(name));
        QVERIFY(!awaitTask(writeBackend(name, QStringLiteral("{}"))).ok());
        QVERIFY(!awaitTask(readBackend(name)).ok());
        QVERIFY(!awaitTask(deleteBackendsWithPrefix(name)).ok());
        KvStore store(name, fast());
        QCOMPARE(awaitTask(store.load()).errorMessage(), StorageReadException().message());
        const QString support = AppPaths::applicationSupport();
        QVERIFY(!QFile::exists(support + QStringLiteral("/x.json")));
        QVERIFY(!QFile::exists(AppPaths::storeFolder() + QStringLiteral("/a/b.json")));
        QVERIFY(isValidStoreName(QStringLiteral("resume_v1__p_abc234")));
    }

    // Expects rights for the owner alone, 0700 for the folder and 0600 for the file. Qt also
    // reports the rights of the user running the test in separate User bits, which are masked out
    // so that only owner, group and others are compared.
    void filesArePrivate()
    {
        QVERIFY(awaitTask(writeBackend(QStringLiteral("catalog_1f_live"), QStringLiteral("{}"))).ok());
        const QFileInfo folder(AppPaths::storeFolder());
        QCOMPARE(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QFileInfo file(StoreFiles::path(QStringLiteral("catalog_1f_live")));
        QCOMPARE(file.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);
        // Rewriting an existing file keeps it private.
        QVERIFY(awaitTask(writeBackend(QStringLiteral("catalog_1f_live"), QStringLiteral("{\"v\":1}"))).ok());
        // QFileInfo caches what it has read, so a new one is made from the path to see the rights
        // after the rewrite.
        QCOMPARE(QFileInfo(file.filePath()).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
    }

    void writesOfOneNameRunInCallOrder()
    {
        const QString name = QStringLiteral("guide_order");
        // Takes far longer to write than the short text that follows. If the two could run side by
        // side, the long one would finish last and replace "second".
        const QString big(8 * 1024 * 1024, u'x');
        auto first = writeBackend(name, big);
        auto second = writeBackend(name, QStringLiteral("second"));
        QVERIFY(awaitTask(std::move(second), 30000).ok());
        QVERIFY(awaitTask(std::move(first)).ok());
        QCOMPARE(StoreFiles::read(name), QByteArray("second"));

        // A failed write must fail only itself: the next one for the same name still has to run
        // and succeed.
        StoreFiles::blockWrites(name);
        auto failing = writeBackend(name, QStringLiteral("lost"));
        QVERIFY(!awaitTask(std::move(failing)).ok());
        StoreFiles::unblockWrites(name);
        QVERIFY(awaitTask(writeBackend(name, QStringLiteral("after"))).ok());
        QCOMPARE(StoreFiles::read(name), QByteArray("after"));
        // Neither the writes nor the failed one leave a temporary file behind.
        QVERIFY(QDir(AppPaths::storeFolder()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
        // A name without a file reads as a success that holds no value, which keeps "nothing saved
        // yet" apart from a file that can't be read.
        const auto missing = awaitTask(readBackend(QStringLiteral("guide_none")));
        QVERIFY(missing.ok() && !missing.value->has_value());
    }

    void deleteByPrefix()
    {
        for (const char *n : {"catalog_1a_live", "catalog_1a_movie", "catalog_ff_series", "profiles_v1"})
            StoreFiles::write(QString::fromLatin1(n), "{}");
        // A temporary belongs to its store, so the delete has to take it along although its name
        // doesn't end in .json.
        QFile tmp(AppPaths::storeFolder() + QStringLiteral("/catalog_1a_live.json.tmp"));
        QVERIFY(tmp.open(QIODevice::WriteOnly));
        tmp.close();
        // A folder that happens to match the prefix is not a store file and has to stay.
        QDir().mkpath(AppPaths::storeFolder() + QStringLiteral("/catalog_dir"));
        QVERIFY(awaitTask(deleteBackendsWithPrefix(QStringLiteral("catalog_"))).ok());
        QDir dir(AppPaths::storeFolder());
        QVERIFY(dir.entryList({QStringLiteral("catalog_*")}, QDir::Files).isEmpty());
        QVERIFY(dir.exists(QStringLiteral("profiles_v1.json")));
        QVERIFY(dir.exists(QStringLiteral("catalog_dir")));
    }

    void quitWritesPendingChanges()
    {
        const QString name = QStringLiteral("fav_channels_v1__p_abc234");
        KvStore::Options slow;
        // Far longer than the test runs, so a file found afterwards can only come from the write
        // made at quit.
        slow.writeBackDelay = 60s;
        KvStore store(name, slow);
        QVERIFY(awaitTask(store.load()).ok());
        store.put(QStringLiteral("live:1"), 5);
        KvStore unloaded(QStringLiteral("mylist_v1"), slow);
        unloaded.put(QStringLiteral("movie:1"), 1);
        // Run the application's loop once and quit it, as closing the window does.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        // Read without waiting, because the write has to be finished when exec returns: a process
        // that is ending would not complete it later.
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"live:1":5})"));
        QVERIFY(!StoreFiles::exists(QStringLiteral("mylist_v1"))); // never loaded: never written
    }

    void quitWriteOvertakesOlderQueuedWrite()
    {
        const QString name = QStringLiteral("rec_titles_v1");
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.load()).ok());
        store.put(QStringLiteral("a"), QString(4 * 1024 * 1024, u'o'));
        auto older = store.flush();
        store.put(QStringLiteral("a"), 2);
        KvStore::flushAllNow();
        // The file can be judged only after the older flush is over. Had that flush written late,
        // the long text would be back in place of 2.
        QVERIFY(awaitTask(std::move(older), 30000).ok());
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"a":2})"));
    }

    void overlappingWritesEndWithTheNewest()
    {
        // The first two texts are large and take longer to make than the third: written after it,
        // they would bring "big" back.
        const QString name = QStringLiteral("smart_rec_v1");
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.load()).ok());
        store.put(QStringLiteral("big"), QString(4 * 1024 * 1024, u'x'));
        auto first = store.flush();
        store.put(QStringLiteral("small"), 1);
        auto second = store.flush();
        store.remove(QStringLiteral("big"));
        store.put(QStringLiteral("last"), true);
        auto third = store.flush();
        QVERIFY(awaitTask(std::move(first), 30000).ok());
        QVERIFY(awaitTask(std::move(second), 30000).ok());
        QVERIFY(awaitTask(std::move(third), 30000).ok());
        // Waits out anything still queued, so that a late write of an outdated text would show in
        // the comparison below.
        QVERIFY(queuedWritesEnded());
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"small":1,"last":true})"));
        // Passing over outdated texts must not stop the store for good, so a change made
        // afterwards still has to arrive.
        store.put(QStringLiteral("again"), 2);
        QVERIFY(awaitTask(store.flush()).ok());
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"small":1,"last":true,"again":2})"));
    }
};
LURO_TEST(TestKvStore)

class TestStorageHealth : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failedWriteShowsAndLaterSuccessClears()
    {
        // The store is never handed this record. A failure is noted because the record exists when
        // the write fails, so it has to be created first.
        StorageHealth health;
        QVERIFY(!health.hasFailures());
        const QString name = QStringLiteral("reminders_v1");
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.load()).ok());
        StoreFiles::blockWrites(name);
        QSignalSpy spy(&health, &StorageHealth::changed);
        store.put(QStringLiteral("r"), 1);
        QVERIFY(awaitTask(store.flush()).ok()); // never throws
        QVERIFY(health.hasFailures());
        QCOMPARE(health.failedNames(), QStringList{name});
        QCOMPARE(spy.count(), 1);
        StoreFiles::unblockWrites(name);
        // No new put is needed, since the change from the failed write is still pending. The
        // signal count goes from one for the failure to two for its clearing.
        QVERIFY(awaitTask(store.flush()).ok());
        QVERIFY(!health.hasFailures());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"r":1})"));
    }

    void retryPassRunsEachFailedStoreOnce()
    {
        StorageHealth health;
        const QString name = QStringLiteral("smart_rec_v1");
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.load()).ok());
        StoreFiles::blockWrites(name);
        store.put(QStringLiteral("s"), 1);
        QVERIFY(awaitTask(store.flush()).ok());
        QVERIFY(health.hasFailures());
        StoreFiles::unblockWrites(name);
        QList<bool> retryingSeen;
        const auto connection = connect(&health, &StorageHealth::changed, this,
                                        [&] { retryingSeen << health.retrying(); });
        auto pass = health.retry();
        // The flag has to be up as soon as the call returns, before anything is awaited, or a
        // second call could start another pass.
        QVERIFY(health.retrying());
        QVERIFY(awaitTask(health.retry()).ok()); // a second pass while one runs does nothing
        QVERIFY(awaitTask(std::move(pass)).ok());
        // The lambda writes to a local list that is destroyed before the record, so the link is
        // cut while both still exist.
        disconnect(connection);
        QVERIFY(!health.retrying());
        QVERIFY(!health.hasFailures());
        // The signal comes when the pass starts, when the store's failure clears during the pass,
        // and when the pass ends with the flag down. A second pass that did any work would add
        // entries.
        QCOMPARE(retryingSeen, (QList<bool>{true, true, false}));
        QCOMPARE(StoreFiles::read(name), QByteArray(R"({"s":1})"));
    }

    void withoutARecordAFailureIsOnlyLogged()
    {
        const QString name = QStringLiteral("rec_sched_v1");
        KvStore store(name, fast());
        QVERIFY(awaitTask(store.load()).ok());
        StoreFiles::blockWrites(name);
        store.put(QStringLiteral("k"), 1);
        // Qt Test fails the case if this warning doesn't appear, so the line checks the logging as
        // well as keeping the output quiet.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("rec_sched_v1 could not be written"));
        QVERIFY(awaitTask(store.flush()).ok());
        StorageHealth health; // a record made later starts clean and sees the next failure
        QVERIFY(!health.hasFailures());
        // The change is still pending and the file still blocked, so the same write fails again,
        // this time with a record there to note it.
        QVERIFY(awaitTask(store.flush()).ok());
        QCOMPARE(health.failedNames(), QStringList{name});
        StoreFiles::unblockWrites(name);
    }

    // The older save starts first but fails only after 20 ms, when the newer save of the same name
    // has already succeeded. Its late failure must not mark the name as failed, since the newer
    // data is saved.
    void newestSaveDecides()
    {
        StorageHealth health;
        // Captures nothing, which matters for a coroutine lambda: captures live in the lambda
        // object and not in the coroutine's frame, so they could be gone when it resumes.
        auto slowFailure = [] () -> QCoro::Task<void> {
            co_await QCoro::sleepFor(20ms);
            throw std::runtime_error("disk full");
        };
        auto quickSuccess = [] () -> QCoro::Task<void> { co_return; };
        auto retry = std::make_shared<const StorageHealth::Operation>(quickSuccess);
        auto older = health.save(QStringLiteral("x_v1"), slowFailure, retry);
        QVERIFY(awaitTask(health.save(QStringLiteral("x_v1"), quickSuccess, retry)).ok());
        QVERIFY(awaitTask(std::move(older)).ok());
        QVERIFY(!health.hasFailures());
    }
};
LURO_TEST(TestStorageHealth)

#include "tst_kv_store.moc"
