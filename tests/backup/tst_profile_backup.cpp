/*
 * Drives ProfileBackup through the Household fixture: settings, secure entries and store files are
 * collected into one JSON object, sealed into the automatic file, then found or picked again and
 * restored. The tests of failed restores compare the household state before and after, to show
 * that the undo put things back. Failures come from the secure store's fail switches, from a step
 * hook given to makeBackup() and from a blocked store file. A successful restore() leaves the
 * store backend closed for the whole process, so init() fails a test that would start in that
 * state.
 */
#include "backup_fixture.h"
#include "support/test_registry.h"

#include "platform/seal/keyed_user_seal.h"
#include "services/backup/backup_content.h"
#include "services/backup/backup_formats.h"
#include "services/storage/kv_store.h"

#include <QJsonArray>

namespace {

// True only if the task ended without an error and also returned true, so !saved() covers both a
// failed save and a declined one.
bool saved(Household &h, bool ask = false, bool askOnce = false)
{
    const Awaited<bool> done = awaitTask(h.backup->save(ask, askOnce));
    return done.ok() && *done.value;
}

// A search that failed and one that found nothing both give nullopt here. Tests that need the
// error message go through pick() instead.
std::optional<FoundBackup> found(Household &h)
{
    Awaited<std::optional<FoundBackup>> done = awaitTask(h.backup->find());
    return done.ok() ? *done.value : std::nullopt;
}

} // namespace

class TestProfileBackup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { QVERIFY(!backendClosed()); }

    void collectHoldsTheHousehold()
    {
        Household h;
        furnish(h);
        const Awaited<QJsonObject> collected = awaitTask(h.backup->collect());
        QVERIFY2(collected.ok(), qPrintable(collected.errorMessage()));
        const QJsonObject content = *collected.value;
        QCOMPARE(content.value("v").toInt(), 1);
        QCOMPARE(content.value("saved").toInteger(), h.clock.nowMs());
        // QJsonObject keeps its keys sorted, which would put "prefs" ahead of "v". encode() has to
        // place "v" and "saved" at the front itself.
        QVERIFY(BackupContent::encode(content).startsWith("{\"v\":1,\"saved\":"));

        const QJsonObject prefs = section(content, "prefs");
        // A preference travels as a pair of type tag and value: "b" for bool, "i" for integer, "d"
        // for double, "l" for a string list and, further down, "s" for a string. The tag is needed
        // because JSON has one number type: without it a double of 2.0 would come back looking
        // like the integer 2.
        QCOMPARE(prefs.value("liveCascade"), QJsonValue(QJsonArray{"b", true}));
        QCOMPARE(prefs.value("bufferSeconds"), QJsonValue(QJsonArray{"i", 30}));
        QCOMPARE(prefs.value("audioDelay"), QJsonValue(QJsonArray{"d", 0.25}));
        QCOMPARE(prefs.value("hiddenGroups"), QJsonValue(QJsonArray{"l", QJsonArray{"7", "9"}}));
        // Device-local keys stay out even though they are set.
        QVERIFY(!prefs.contains("keepMasterBackup"));
        QVERIFY(!prefs.contains("crashInstall"));

        const QJsonObject secure = section(content, "secure");
        // keys() returns the names sorted, so the expected lists here and below are alphabetical
        // and say nothing about the order of writing.
        QCOMPARE(secure.keys(), (QStringList{"pin", "provider_source", "xtream"}));
        QVERIFY(!secure.contains("vod_source"));

        // Both profiles' libraries; the empty library file and the caches stay out.
        const QJsonObject stores = section(content, "stores");
        QCOMPARE(stores.keys(), (QStringList{"fav_channels_v1__p_kidsab", "mylist_v1", "profiles_v1", "reminders_v1"}));
        QCOMPARE(stores.value("profiles_v1").toString().toUtf8(), twoProfiles());
    }

    // A row holds the text of profiles_v1, whether the file exists at all, and the suffixes
    // expected on the library names. A profile marked legacy uses the bare names, another one gets
    // "__p_" and its id. Text without a usable profile, such as a list or the id "bad id", falls
    // back to the bare names, so the libraries aren't lost from the backup.
    void storeNamesFollowTheProfiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QStringList>("suffixes");
        QTest::newRow("missing") << QString() << false << QStringList{""};
        QTest::newRow("not an object") << "[1]" << true << QStringList{""};
        QTest::newRow("no readable profile") << "{\"bad id\":{\"name\":\"x\"}}" << true << QStringList{""};
        QTest::newRow("text order, repeats once") << QString::fromUtf8(twoProfiles()) << true << QStringList{"", "__p_kidsab"};
        // kidsab stands first in this text, so its six names come before the bare ones of mainzz.
        // The row above expects the opposite order.
        QTest::newRow("later first")
            << "{\"kidsab\":{\"name\":\"T\"},\"mainzz\":{\"name\":\"A\",\"legacy\":true}}" << true << QStringList{"__p_kidsab", ""};
    }
    void storeNamesFollowTheProfiles()
    {
        QFETCH(QString, text);
        QFETCH(bool, present);
        QFETCH(QStringList, suffixes);
        QStringList expected;
        // Names are grouped by profile: all six bases with the first suffix, then all six with the
        // next. Two suffixes therefore give 12 names.
        for (const QString &suffix : suffixes) {
            for (const char *base : {"resume_v1", "mylist_v1", "fav_channels_v1", "recent_channels_v1",
                                     "recent_channels_kids_v1", "watch_history_v1"})
                expected << QString::fromLatin1(base) + suffix;
        }
        // present separates a missing file, passed as nullopt, from a file whose text is unusable.
        QCOMPARE(BackupContent::storeNamesFor(present ? std::optional<QString>(text) : std::nullopt), expected);
    }

    // Without a profiles file the library names fall back to the bare ones, so mylist_v1 is still
    // collected. A missing profiles_v1 leaves no entry in the backup, whereas an empty one gets an
    // entry, unlike an empty library file.
    void householdWithoutProfilesKeepsBaseLibraries()
    {
        Household h;
        Household::writeStore("mylist_v1", "{\"a\":1}");
        Household::writeStore("profiles_v1", "");
        QFile::remove(StoreFiles::path("profiles_v1"));
        QJsonObject stores = section(*awaitTask(h.backup->collect()).value, "stores");
        QCOMPARE(stores.keys(), QStringList{"mylist_v1"});
        Household::writeStore("profiles_v1", "");
        stores = section(*awaitTask(h.backup->collect()).value, "stores");
        QCOMPARE(stores.keys(), (QStringList{"mylist_v1", "profiles_v1"})); // an empty profiles file is kept
    }

    void backupFromOneHomeRestoresWholeInAnother()
    {
        // Both households use this one secure store, so the seal key from a's save is there when b
        // opens the file. That is what makes them two homes of the same user.
        auto user = std::make_shared<MemorySecureStore>();
        QJsonObject before;
        QByteArray file;
        {
            Household a(user);
            furnish(a);
            QVERIFY(saved(a));
            file = Household::automaticFile();
            QVERIFY(file.startsWith("LUROMPW"));
            // Spot check that the content is sealed: a user name, a profile name and the PIN must
            // not appear as plain bytes.
            QVERIFY(!file.contains("amy") && !file.contains("Tom") && !file.contains("2468"));
            before = *awaitTask(a.backup->collect()).value;
        }
        Household b(user);
        b.setPref("look", QStringLiteral("flat"));          // gone after the restore
        b.setPref("keepMasterBackup", true);                // device-local: kept
        b.setSecure("tmdb", "other-key");                   // not in the backup: removed
        Household::writeStore("catalog_b", "{\"x\":1}"); // not in the backup: left alone
        Household::putAutomaticFile(file);

        const std::optional<FoundBackup> backup = found(b);
        QVERIFY(backup);
        QVERIFY(!backup->isLocked());
        QCOMPARE(backup->profileNames(), (QStringList{"Tom", "Amy"}));
        QCOMPARE(backup->pin(), std::optional<QString>("2468"));
        QCOMPARE(backup->login()->username, QStringLiteral("amy"));
        QCOMPARE(backup->source()->address(), QStringLiteral("http://tv.example"));

        const Awaited<void> restored = awaitTask(b.backup->restore(*backup));
        QVERIFY2(restored.ok(), qPrintable(restored.errorMessage()));
        QCOMPARE(b.restart->count, 1);
        // The backend must already be closed when the restart is asked for. Otherwise the ending
        // program could still write its old data over the restored files.
        QVERIFY(b.restart->backendClosedThen);

        QJsonObject after = *awaitTask(b.backup->collect()).value;
        // collect() stamps the time into "saved", which differs from run to run, so that field is
        // copied across before the two objects are compared as a whole.
        after.insert("saved", before.value("saved"));
        QCOMPARE(after, before);
        QCOMPARE(b.prefs->getBool("keepMasterBackup"), std::optional<bool>(true));
        QVERIFY(!b.prefs->containsKey("look"));
        QVERIFY(!b.secure->entries().contains("tmdb"));
        QVERIFY(StoreFiles::exists("catalog_b"));
        // The state lists store files by name, which would show a temporary .restore file left
        // beside the real ones.
        const HouseholdState state = b.state();
        for (const QString &name : state.storeFiles.keys())
            QVERIFY2(!name.endsWith(".restore"), qPrintable(name));
    }

    // The library is loaded and changed before the restore, so it holds data older than the
    // restored file. Once the backend is closed, neither flushAllNow() nor flush() may bring
    // movie:old to disk: mylist_v1 must still hold movie:1 alone.
    void restoreEndsWithoutTheQuitFlush()
    {
        Household h;
        furnish(h);
        const QJsonObject content = *awaitTask(h.backup->collect()).value;
        KvStore library(QStringLiteral("mylist_v1"));
        QVERIFY(awaitTask(library.load()).ok());
        library.put("movie:old", 1); // a change the running program still holds in memory
        QVERIFY(awaitTask(h.backup->restore(FoundBackup::unlocked(content))).ok());
        QVERIFY(backendClosed());
        KvStore::flushAllNow();
        QVERIFY(awaitTask(library.flush()).ok()); // refused by the closed backend, never thrown
        QCOMPARE(StoreFiles::read("mylist_v1"), QByteArray("{\"movie:1\":1}"));
        reopenBackend();
    }

    // Two writes to one store are queued without waiting. closeBackend() has to let both finish in
    // order, which is why the file ends with 2 and not 1. After that a queued write reports
    // StoreClosedError through its task, while writeBackendNow() throws it straight at the caller.
    void closingWaitsForQueuedWritesAndRefusesNewOnes()
    {
        Household h;
        auto first = writeBackend(QStringLiteral("reminders_v1"), QStringLiteral("{\"a\":1}"));
        auto second = writeBackend(QStringLiteral("reminders_v1"), QStringLiteral("{\"a\":2}"));
        QVERIFY(awaitTask(closeBackend()).ok());
        QCOMPARE(StoreFiles::read("reminders_v1"), QByteArray("{\"a\":2}"));
        const Awaited<void> refused = awaitTask(writeBackend(QStringLiteral("reminders_v1"), QStringLiteral("{}")));
        QVERIFY_THROWS_EXCEPTION(StoreClosedError, refused.rethrow());
        QVERIFY_THROWS_EXCEPTION(StoreClosedError, writeBackendNow(QStringLiteral("reminders_v1"), "{}"));
        reopenBackend();
        // These tasks were started before the close and are first awaited here. Their success
        // shows that closing completed them instead of dropping them.
        QVERIFY(awaitTask(std::move(first)).ok() && awaitTask(std::move(second)).ok());
        QVERIFY(awaitTask(writeBackend(QStringLiteral("reminders_v1"), QStringLiteral("{}"))).ok());
    }

    void failedRestoreOpensTheBackendAgain_data()
    {
        QTest::addColumn<bool>("readsFail");
        QTest::addColumn<QString>("message");
        QTest::newRow("secure writes fail")
            << false << QStringLiteral("The backup couldn't be restored. Nothing on this device was changed.");
        QTest::newRow("secure entries cannot be kept aside")
            << true
            << QStringLiteral("The backup couldn't be restored because the secure storage didn't answer. Nothing was changed.");
    }
    // One kind of failure is switched on per row: readsFail true breaks reads alone, false breaks
    // writes alone. The message has to differ, since in the first case the restore can't even keep
    // the old entries for an undo.
    void failedRestoreOpensTheBackendAgain()
    {
        QFETCH(bool, readsFail);
        QFETCH(QString, message);
        Household h;
        furnish(h);
        const QJsonObject content = *awaitTask(h.backup->collect()).value;
        h.setSecure("pin", "1111"); // the restore would change it back
        h.setPref("look", QStringLiteral("flat"));
        h.secure->setFailWrites(!readsFail); // a restore that could not keep the entries aside writes nothing
        h.secure->setFailReads(readsFail);
        const HouseholdState before = h.state();
        const Awaited<void> restored = awaitTask(h.backup->restore(FoundBackup::unlocked(content)));
        QCOMPARE(restored.errorMessage(), message);
        QCOMPARE(h.restart->count, 0);
        // After a failed restore the program goes on running without a restart, so a backend left
        // closed would refuse its later store writes.
        QVERIFY(!backendClosed());
        QCOMPARE(h.state(), before);
    }

    // A first run of apply() records the name of each step as it passes. The restore is then
    // repeated once per recorded name with that step refused, and the state must equal the one
    // from before. Steps added to apply() later are covered as long as they go through the hook.
    void failureAtEachWriteStepLeavesTheProfileAsItWas()
    {
        QJsonObject content;
        {
            Household source;
            furnish(source);
            source.setSecure("tmdb", "key-1");
            Household::writeStore("watch_history_v1", "{\"h\":1}");
            content = *awaitTask(source.backup->collect()).value;
        }
        // Gives the target something to replace, such as the PIN and mylist_v1, and something to
        // remove: accounts isn't in the content, yet "secure:accounts" must turn up among the
        // steps.
        const auto seedTarget = [](Household &t) {
            t.setSecure("pin", "9999");
            t.setSecure("accounts", "[]");
            t.setPref("look", QStringLiteral("glass"));
            t.setPref("updServerTime", qint64(5));
            Household::writeStore("mylist_v1", "{\"movie:9\":1}");
            Household::writeStore("profiles_v1", "{\"mainzz\":{\"name\":\"Old\",\"legacy\":true}}");
        };

        QStringList steps;
        {
            Household probe;
            seedTarget(probe);
            probe.makeBackup([&steps](const QString &step) {
                steps << step;
                return true;
            });
            QVERIFY(awaitTask(probe.backup->apply(content)).ok());
        }
        // Guards the loop below, which would pass without testing anything if the recorded list
        // were empty.
        QVERIFY(steps.contains("preferences"));
        QVERIFY(steps.contains("secure:provider_source") && steps.contains("secure:accounts"));
        QVERIFY(steps.contains("stage:mylist_v1") && steps.contains("store:reminders_v1"));

        for (const QString &failing : std::as_const(steps)) {
            Household target;
            seedTarget(target);
            const HouseholdState before = target.state();
            // Returning false makes that one step fail. The steps before it have already run, so
            // the later a step stands in the list, the more apply() has to undo.
            target.makeBackup([failing](const QString &step) { return step != failing; });
            const Awaited<void> applied = awaitTask(target.backup->apply(content));
            QVERIFY2(!applied.ok(), qPrintable(failing));
            QCOMPARE(applied.errorMessage(), QStringLiteral("The backup couldn't be restored. Nothing on this device was changed."));
            QVERIFY2(target.state() == before, qPrintable(failing));
        }
    }

    // Undoing the PIN needs a secure write, and by then those fail, so 9999 can't come back. The
    // message has to admit that. The undo must also carry on past this error: mylist_v1 didn't
    // exist before the restore and must be gone again, which read() shows as "<missing>".
    void failedUndoIsNeverReportedAsNothingChanged()
    {
        QJsonObject content;
        {
            Household source;
            furnish(source);
            content = *awaitTask(source.backup->collect()).value;
        }
        Household h;
        h.setSecure("pin", "9999");
        // The last commit fails, and the secure store stops answering before the undo.
        h.makeBackup([&h](const QString &step) {
            if (step != QLatin1String("store:reminders_v1"))
                return true;
            h.secure->setFailWrites(true);
            return false;
        });
        const Awaited<void> applied = awaitTask(h.backup->apply(content));
        QVERIFY(applied.errorMessage().startsWith("The backup couldn't be restored, and part of the earlier set-up couldn't be put back."));
        QCOMPARE(StoreFiles::read("mylist_v1"), QByteArray("<missing>")); // the store files were undone all the same
    }

    // No hook is used, so the undo is proven against an error from the file system itself. The
    // PIN, look and mylist_v1 are changed after collecting, which gives the restore something to
    // overwrite and the undo something to put back.
    void realStoreFailureIsUndone()
    {
        Household h;
        furnish(h);
        const QJsonObject content = *awaitTask(h.backup->collect()).value;
        h.setSecure("pin", "1111");
        h.setPref("look", QStringLiteral("flat"));
        Household::writeStore("mylist_v1", "{\"movie:2\":1}");
        StoreFiles::blockWrites("reminders_v1"); // a folder where the file should be
        // Taken with the block already in place, so the blocked path looks the same on both sides
        // of the comparison.
        const HouseholdState before = h.state();
        QVERIFY(!awaitTask(h.backup->apply(content)).ok());
        QCOMPARE(h.state(), before);
        StoreFiles::unblockWrites("reminders_v1");
    }

    // The last two rows pair a malformed section with valid prefs. If sections were checked one by
    // one while writing, look could already be "flat" when the bad one was reached, and the state
    // comparison would fail.
    void contentIsCheckedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("version 2") << QByteArray("{\"v\":2,\"secure\":{}}");
        QTest::newRow("secure not an object") << QByteArray("{\"v\":1,\"secure\":\"x\",\"prefs\":{\"look\":[\"s\",\"flat\"]}}");
        QTest::newRow("stores a list") << QByteArray("{\"v\":1,\"stores\":[],\"prefs\":{\"look\":[\"s\",\"flat\"]}}");
    }
    void contentIsCheckedBeforeAnythingIsWritten()
    {
        QFETCH(QByteArray, json);
        Household h;
        furnish(h);
        const HouseholdState before = h.state();
        const QJsonObject content = QJsonDocument::fromJson(json).object();
        QVERIFY(!awaitTask(h.backup->restore(FoundBackup::unlocked(content))).ok());
        QCOMPARE(h.restart->count, 0);
        QCOMPARE(h.state(), before);
    }

    // Badly formed parts are skipped one by one and the rest is applied. Among the skipped
    // settings are 1.5 tagged as an integer, "yes" tagged as a bool, a tag without a value and a
    // bare string in place of a pair. keepMasterBackup is well formed but belongs to the device,
    // so it isn't taken over. mylist_v1 keeps its text although the content names Mylist_v1, and
    // the number given for resume_v1 creates no file.
    void applyTakesOnlyWellFormedParts()
    {
        Household h;
        h.setPref("look", QStringLiteral("flat"));
        h.setPref("backupAskedStorage", true);
        Household::writeStore("mylist_v1", "{\"keep\":1}");
        const QJsonObject content = QJsonDocument::fromJson("{\"v\":1,"
            "\"prefs\":{\"a\":[\"b\",true],\"b\":[\"i\",7],\"c\":[\"d\",2],\"d\":[\"s\",\"x\"],\"e\":[\"l\",[\"x\",3,true]],"
                     "\"bad1\":[\"i\",1.5],\"bad2\":[\"b\",\"yes\"],\"bad3\":[\"s\"],\"bad4\":\"s\",\"keepMasterBackup\":[\"b\",true]},"
            "\"secure\":{\"pin\":\"1234\",\"tmdb\":5},"
            "\"stores\":{\"Mylist_v1\":\"{}\",\"../x\":\"{}\",\"a/b\":\"{}\",\"reminders_v1\":\"{\\\"r\\\":1}\",\"resume_v1\":7}}")
                                        .object();
        QVERIFY(awaitTask(h.backup->apply(content)).ok());
        // Neither look nor backupAskedStorage is in the content. look is removed as an ordinary
        // setting, the other stays as a setting of this device.
        QCOMPARE(h.prefs->keys(), (QStringList{"a", "b", "backupAskedStorage", "c", "d", "e"}));
        QCOMPARE(h.prefs->getInt("b"), std::optional<qint64>(7));
        QCOMPARE(h.prefs->getDouble("c"), std::optional<double>(2.0));
        // List items that aren't strings are turned into text, so ["x",3,true] arrives as "x", "3"
        // and "true".
        QCOMPARE(h.prefs->getStringList("e"), std::optional<QStringList>({"x", "3", "true"}));
        QCOMPARE(h.secure->entries(), (QMap<QString, QString>{{"pin", "1234"}}));
        QCOMPARE(StoreFiles::read("mylist_v1"), QByteArray("{\"keep\":1}"));
        QCOMPARE(StoreFiles::read("reminders_v1"), QByteArray("{\"r\":1}"));
        QVERIFY(!StoreFiles::exists("resume_v1"));
    }

    // A version number alone is valid content. The missing prefs section counts as an empty one,
    // not as a wish to leave the settings alone, so look is cleared.
    void backupWithoutPrefsLeavesOnlyDeviceSettings()
    {
        Household h;
        h.setPref("look", QStringLiteral("flat"));
        h.setPref("crashQueue", QStringList{"r1"});
        QVERIFY(awaitTask(h.backup->apply(QJsonDocument::fromJson("{\"v\":1}").object())).ok());
        QCOMPARE(h.prefs->keys(), QStringList{"crashQueue"});
    }

    void unchangedContentIsNotWrittenAgain()
    {
        Household h;
        furnish(h);
        // Two saves at once: one after the other, the second finds nothing new.
        auto first = h.backup->save();
        auto second = h.backup->save();
        QVERIFY(awaitTask(std::move(first)).value.value_or(false));
        const QByteArray written = Household::automaticFile();
        QVERIFY(awaitTask(std::move(second)).value.value_or(false));
        QVERIFY(awaitTask(h.backup->waitForSaves()).ok());
        QCOMPARE(Household::automaticFile(), written); // a new seal would differ: new nonce

        // The collected object carries its time in "saved", so comparing it whole would see a
        // change after these five minutes. The save must ignore that field, and it still returns
        // true when it has nothing to write.
        h.clock.advance(std::chrono::minutes(5)); // only the time of collecting differs
        QVERIFY(saved(h));
        QCOMPARE(Household::automaticFile(), written);

        h.setPref("look", QStringLiteral("flat"));
        QVERIFY(saved(h));
        const QByteArray changed = Household::automaticFile();
        QVERIFY(changed != written);

        QVERIFY(saved(h, true)); // ask writes even when nothing changed
        QVERIFY(Household::automaticFile() != changed);

        QVERIFY(awaitTask(h.backup->remove()).value.value_or(false));
        QVERIFY(!QFile::exists(BackupPlatformIo::automaticFilePath()));
        QVERIFY(awaitTask(h.backup->remove()).value.value_or(false)); // nothing to delete is fine
        // The content is the same as at the last write. A save that compared content alone would
        // skip this one and leave the user without a file after remove().
        QVERIFY(saved(h));
        QVERIFY(QFile::exists(BackupPlatformIo::automaticFilePath()));
    }

    // The caller still holds both tasks after reset() has destroyed the backup. They must end all
    // the same, without an error and with false, so that nobody waits forever or takes the save
    // for done.
    void savesRunningWhenTheBackupGoesStop()
    {
        Household h;
        furnish(h);
        auto running = h.backup->save(); // waits on the secure store
        auto waiting = h.backup->save(); // waits for its turn
        h.backup.reset();
        const Awaited<bool> first = awaitTask(std::move(running));
        const Awaited<bool> second = awaitTask(std::move(waiting));
        QVERIFY(first.ok() && !*first.value);
        QVERIFY(second.ok() && !*second.value);
    }

    // With askOnce the first save writes even though nothing changed, and records that in
    // backupAskedStorage. The next such save finds the flag and writes only on a change, so the
    // file stays byte for byte the same.
    void askOnceWritesTheFirstSaveOfTheDevice()
    {
        Household h;
        furnish(h);
        QVERIFY(saved(h));
        const QByteArray first = Household::automaticFile();
        QVERIFY(saved(h, false, true));
        QCOMPARE(h.prefs->getBool("backupAskedStorage"), std::optional<bool>(true));
        const QByteArray second = Household::automaticFile();
        QVERIFY(second != first);
        QVERIFY(saved(h, false, true));
        QCOMPARE(Household::automaticFile(), second);
    }

    // ask forces a write when nothing changed, but it can't force one without a sign-in: settings
    // alone make no backup. Once the xtream entry exists, a plain save goes through.
    void noSignedInSourceNoSave()
    {
        Household h;
        h.setPref("look", QStringLiteral("flat"));
        QVERIFY(!saved(h, true));
        QVERIFY(!QFile::exists(BackupPlatformIo::automaticFilePath()));
        h.setSecure("xtream", "{\"server\":\"http://a\",\"username\":\"u\",\"password\":\"p\"}");
        QVERIFY(saved(h));
    }

    void foreignOrDamagedFilesAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("magic alone") << 0;
        QTest::newRow("another user") << 1;
        QTest::newRow("another user with a key of its own") << 2;
        QTest::newRow("another format") << 3;
    }
    // Kinds 1 and 2 keep the genuine file from a, kinds 0 and 3 replace its bytes. For kind 1, b
    // has never saved; for kind 2, it has saved and so has a seal key, just not the one that fits.
    // b has its own secure store, which makes it another user.
    void foreignOrDamagedFilesAreRefused()
    {
        QFETCH(int, kind);
        QByteArray file;
        {
            Household a;
            furnish(a);
            QVERIFY(saved(a));
            file = Household::automaticFile();
        }
        Household b;
        if (kind == 2) {
            furnish(b);
            QVERIFY(saved(b));
        }
        if (kind == 0)
            file = "LUROMPW";
        if (kind == 3)
            file = "{\"v\":1}";
        // For kind 2 this overwrites the file b has just saved, so find() can't succeed by opening
        // b's own backup.
        Household::putAutomaticFile(file);
        // find() stays silent about a file it can't open and returns nothing, while pick() on the
        // very same path reports an error to the user.
        QVERIFY(!found(b));
        b.chooser.answer = BackupPlatformIo::automaticFilePath();
        const Awaited<std::optional<FoundBackup>> picked = awaitTask(b.backup->pick());
        QVERIFY(!picked.ok());
        QCOMPARE(picked.errorMessage(), ProfileBackup::cannotOpenMessage());
    }

    void tamperedFileOfTheSameUserIsRefused()
    {
        auto user = std::make_shared<MemorySecureStore>();
        Household h(user);
        furnish(h);
        QVERIFY(saved(h));
        QByteArray file = Household::automaticFile();
        QVERIFY(found(h));
        // Flips one bit in the third byte from the end. The opening mark, the length and the key
        // are still right, so the refusal has to come from the seal's own check of the bytes. The
        // successful found() just above rules out any other cause.
        file[file.size() - 3] = char(file[file.size() - 3] ^ 0x40);
        Household::putAutomaticFile(file);
        const HouseholdState before = h.state();
        QVERIFY(!found(h));
        h.chooser.answer = BackupPlatformIo::automaticFilePath();
        const Awaited<std::optional<FoundBackup>> picked = awaitTask(h.backup->pick());
        QCOMPARE(picked.errorMessage(), ProfileBackup::cannotOpenMessage());
        QCOMPARE(h.state(), before);
    }

    // The results to tell apart are success with no backup, for a cancelled choice or an oversized
    // file, success with a locked backup, and an error when there is no file chooser.
    void pickingFiles()
    {
        Household h;
        h.chooser.answer.clear();
        Awaited<std::optional<FoundBackup>> picked = awaitTask(h.backup->pick());
        QVERIFY(picked.ok());
        QVERIFY(!*picked.value); // cancelled
        QCOMPARE(h.chooser.lastFilters, QStringList{"Luro master profile (*.luro)"});
        QCOMPARE(h.chooser.lastFolder, BackupPlatformIo::backupFolder());

        const QString copy = h.home + "/copy.luro";
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The mark LUROMP2 stands for a backup that needs unlocking, unlike the LUROMPW of the
        // automatic file. The 60 filler bytes hold nothing real, so pick() must report the file as
        // locked without having opened its content.
        file.write(QByteArray("LUROMP2") + QByteArray(60, 'x'));
        file.close();
        h.chooser.answer = copy;
        picked = awaitTask(h.backup->pick());
        QVERIFY(picked.ok() && *picked.value);
        QVERIFY((*picked.value)->isLocked());
        QVERIFY((*picked.value)->content().isEmpty());
        const Awaited<void> restored = awaitTask(h.backup->restore(**picked.value));
        QCOMPARE(restored.errorMessage(), QStringLiteral("Unlock this backup before restoring it"));
        QVERIFY(!backendClosed());

        // One byte over the limit, with the LUROMP2 mark still at the front, so the size alone
        // decides.
        QVERIFY(QFile::resize(copy, BackupFormats::kLargestFile + 1));
        picked = awaitTask(h.backup->pick());
        QVERIFY(picked.ok() && !*picked.value); // too large

        h.chooser.absent = true;
        picked = awaitTask(h.backup->pick());
        QCOMPARE(picked.errorMessage(), ProfileBackup::noFileChooserMessage());
    }

    // A null secure store is a permitted state, not an error: find() succeeds with nothing and
    // remove() returns true because there is nothing to delete.
    void withoutSecureStoreAutomaticBackupsAreUnsupported()
    {
        Household h;
        furnish(h);
        ProfileBackup::Platform platform;
        platform.restart = h.restart;
        ProfileBackup none(nullptr, [p = h.prefs] { return p; }, h.clock, platform);
        QVERIFY(awaitTask(none.checkDevice()).ok());
        QVERIFY(!none.supported());
        // value_or(true) turns a failed task into a failed check, so save() has to return false
        // properly and not merely break. Even ask doesn't get past the missing store.
        QVERIFY(!awaitTask(none.save(true)).value.value_or(true));
        QVERIFY(!QFile::exists(BackupPlatformIo::automaticFilePath()));
        const Awaited<std::optional<FoundBackup>> nothing = awaitTask(none.find());
        QVERIFY(nothing.ok() && !*nothing.value);
        QVERIFY(awaitTask(none.remove()).value.value_or(false));
        QVERIFY(!ProfileBackup::unsupportedMessage().isEmpty());

        // A secure store that does not answer counts as none.
        h.secure->setFailReads(true);
        // supported() reflects the last check, so checkDevice() has to run after the reads start
        // failing. The check itself still ends without an error.
        QVERIFY(awaitTask(h.backup->checkDevice()).ok());
        QVERIFY(!h.backup->supported());
    }
};
LURO_TEST(TestProfileBackup)

#include "tst_profile_backup.moc"
