/*
 * Takes the state through choosing, adding, deleting and restoring profiles, and checks what ends
 * up in the settings, the library and the files on disk. Each test has a fresh home and its own
 * StateRig. StateRig::run drives an asynchronous call to its end and hands back a result that
 * holds a value or an error. Where a test uses them, the steps come in a set order: checkDevice
 * for backups, then openProfileStores, then activate with a scripted source.
 */
#include "scripted_source.h"
#include "state/backups.h"
#include "state/viewers.h"
#include "state_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/program_restart.h"
#include "services/backup/backup_platform_io.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/kv_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "ui/kit/theme/n3.h"

#include <QFile>
#include <QTest>

namespace {

// Records the restart instead of ending the test program.
class RecordedRestart final : public ProgramRestart
{
public:
    int restarts = 0;
    void restart() override { ++restarts; }
};

// Works in two steps because addProfile takes no palette: the profile is added first, then a copy
// with the palette set is saved over it. The returned copy therefore already carries the palette.
// Callers must stay below the profile limit, since the optional inside the add's result is
// dereferenced directly.
Profile withPalette(StateRig &rig, const QString &name, const QString &palette, bool kids = false)
{
    const Profile added = *StateRig::run(rig->viewers().addProfile(1, kids, name)).value.value();
    ProfileChanges changes;
    changes.palette = palette;
    const Profile changed = added.copyWith(changes);
    StateRig::run(rig->viewers().saveProfile(changed));
    return changed;
}

// The settings keep a palette as its id while N3::switches() keeps a position in N3::palettes(),
// so the id is looked up before the two are compared. An id that is not in the list gives -1.
int profilePaletteIndex(const QString &id)
{
    const QList<Palette> &all = N3::palettes();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).id == id)
            return int(i);
    }
    return -1;
}

// A file that cannot be opened and an empty file both give empty bytes, so a test should check for
// expected content before it compares two reads.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestProfiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }
    // Qt Test runs this after each test, also when a check failed midway, so a test that ended in
    // a restore still hands the next one an open backend.
    void cleanup() { reopenBackend(); }

    // Two quick picks: the second profile ends current with its library and palette, and the
    // first changes nothing once the second has started.
    void overlappingPicksSettleOnTheLast()
    {
        ThemeState theme;
        StateRig rig;
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        const Profile first = withPalette(rig, QStringLiteral("Ann"), QStringLiteral("luro_midnight"));
        const Profile second = withPalette(rig, QStringLiteral("Bo"), QStringLiteral("luro_steel"));
        // Opens the chooser again, so profileChosen being true at the end is the work of the picks
        // and not left over from the start.
        rig->viewers().switchProfile();
        QStringList palettes;
        // Connected only after both profiles are made and saved, so the list holds just the
        // palette changes the picks cause.
        connect(&rig->settings(), &SettingsStore::changed, &rig->settings(), [&](const QString &key) {
            if (key == u"palette")
                palettes << rig->settings().looks().palette();
        });

        // A QCoro task starts running as soon as it is called. The first pick is therefore already
        // under way when the second starts, and both are only driven to their end afterwards.
        QCoro::Task<void> one = rig->viewers().pickProfile(first);
        QCoro::Task<void> two = rig->viewers().pickProfile(second);
        // The overtaken pick still ends without an error; being overtaken is no failure for its
        // caller.
        QVERIFY(StateRig::run(std::move(one)).ok());
        QVERIFY(StateRig::run(std::move(two)).ok());
        QCOMPARE(rig->settings().currentProfile(), second.id());
        QVERIFY(rig->library().ready());
        QCOMPARE(rig->library().suffix(), second.storeSuffix());
        // One entry is the point here: luro_midnight in front of it would mean the first pick
        // still applied its look after the second had begun.
        QCOMPARE(palettes, QStringList{"luro_steel"});
        QCOMPARE(N3::switches().palette, profilePaletteIndex(QStringLiteral("luro_steel")));
        QVERIFY(rig->viewers().profileChosen());
    }

    // Kids mode keeps grown-up profiles out; a Kids profile turns it on; the chooser stays shut.
    void kidsProfiles()
    {
        ThemeState theme;
        StateRig rig;
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        const Profile grown = withPalette(rig, QStringLiteral("Ann"), QStringLiteral("luro_midnight"));
        const Profile child = *StateRig::run(rig->viewers().addProfile(2, true, QStringLiteral("Kid"))).value.value();
        QVERIFY(StateRig::run(rig->viewers().pickProfile(child)).ok());
        QVERIFY(rig->kidsMode());
        QCOMPARE(rig->settings().currentProfile(), child.id());
        // The refusal is silent. The pick ends ok and only the unchanged current profile shows
        // that the grown-up one was turned away, so a caller cannot tell from the result alone.
        QVERIFY(StateRig::run(rig->viewers().pickProfile(grown)).ok());
        QCOMPARE(rig->settings().currentProfile(), child.id());
        rig->viewers().switchProfile();
        QVERIFY(rig->viewers().profileChosen());
    }

    // Fills the household to its limit, tries one more, then deletes a profile that is not current
    // and checks what goes with it. Refusals come as ok results holding false or an empty
    // optional, not as errors.
    void addingAndDeleting()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        const Profile me = *rig->currentProfile();
        QCOMPARE(*StateRig::run(rig->viewers().deleteProfile(me)).value, false); // the current and only one
        // Starts at 1 because opening the stores already made one profile. With a limit of 6, i
        // runs from 1 to 5 and six profiles exist afterwards.
        for (int i = 1; i < rig->viewers().profileLimit(); ++i)
            QVERIFY(StateRig::run(rig->viewers().addProfile(i, false, QStringLiteral("P%1").arg(i))).value.value());
        // The list is full now, so the add ends ok with no profile inside.
        QCOMPARE(*StateRig::run(rig->viewers().addProfile(0, false, QStringLiteral("Seventh"))).value, std::nullopt);

        // Profiles come in the store's order, which is not the order they were added in.
        const QList<Profile> all = rig->profiles().all();
        const auto notCurrent = std::find_if(all.crbegin(), all.crend(), [&me](const Profile &p) { return p.id() != me.id(); });
        QVERIFY(notCurrent != all.crend());
        const Profile other = *notCurrent;
        QVERIFY(rig->settings().preferences()->containsKey(QStringLiteral("profile")));
        // Plants a preference that carries the other profile's id in its key, to see that deleting
        // the profile removes such keys as well.
        QVERIFY(StateRig::run(rig->settings().preferences()->setBool(QStringLiteral("myTeams_") + other.id(), true)).ok());
        QCOMPARE(*StateRig::run(rig->viewers().deleteProfile(other)).value, true);
        QCOMPARE(rig->profiles().all().size(), rig->viewers().profileLimit() - 1);
        QVERIFY(!rig->settings().preferences()->containsKey(QStringLiteral("myTeams_") + other.id()));
        // The automatic backup is frozen: library changes no longer schedule it.
        QVERIFY(rig->backups().keepMasterBackup());
        rig->library().toggleMyList(QStringLiteral("movie:1"));
        QVERIFY(!rig->backups().backupPending());
    }

    // Starts from two profiles, a filled list and an open chooser, and expects one new profile
    // that is current, chosen and has an empty library of its own.
    void deleteAllLeavesOneFreshProfile()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        rig->library().toggleMyList(QStringLiteral("movie:1"));
        QVERIFY(StateRig::run(rig->viewers().addProfile(4, true, QStringLiteral("Kid"))).ok());
        // The deletion is asked for from the open chooser, so the later profileChosen check shows
        // that deleteAllProfiles also closes it.
        rig->viewers().switchProfile();
        const Profile fresh = *StateRig::run(rig->viewers().deleteAllProfiles()).value;
        QCOMPARE(rig->profiles().all().size(), 1);
        QCOMPARE(fresh.name(), QStringLiteral("Me"));
        QCOMPARE(fresh.colour(), 0);
        QCOMPARE(rig->settings().currentProfile(), fresh.id());
        QCOMPARE(rig->library().suffix(), fresh.storeSuffix());
        // movie:1 was put on the old profile's list, so an empty list shows that nothing was
        // carried over to the new one.
        QVERIFY(rig->library().myList().isEmpty());
        QVERIFY(rig->viewers().profileChosen());
        QVERIFY(rig->backups().keepMasterBackup());
    }

    // A restore ends this run without writing its stores back: what the quit flush would write
    // from the old memory does not reach the restored files. A failed restore can be tried again.
    void restoreEndsWithoutTheQuitFlush()
    {
        // Shared between the test and the state's parts, so the count can still be read here after
        // the restore has asked for its restart.
        auto restart = std::make_shared<RecordedRestart>();
        StateRig rig([restart](AppStateParts &parts) { parts.backupPlatform.restart = restart; });
        QVERIFY(StateRig::run(rig->backup().checkDevice()).ok());
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        QVERIFY(StateRig::run(rig->settings().signIns().saveProviderConfig(
                                  ProviderConfig::xtream(QStringLiteral("http://tv.test"), QStringLiteral("ann"),
                                                         QStringLiteral("pw"))))
                    .ok());
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        rig->library().toggleMyList(QStringLiteral("movie:kept"));
        QVERIFY(StateRig::run(rig->library().flush()).ok());
        // Collected after the flush and before movie:after is toggled, so the content holds
        // movie:kept and not movie:after. The file checks further down rest on this order.
        const QJsonObject content = *StateRig::run(rig->backup().collect()).value;
        // Sets the keep flag first, so the two outcomes can be told apart: a failed restore leaves
        // it set, a successful one clears it.
        QVERIFY(StateRig::run(rig->backups().preserveMasterBackup()).ok());

        // A locked backup fails; the keep flag and the state are as before.
        const auto locked = StateRig::run(rig->backups().restoreBackup(FoundBackup::locked({QByteArray("LUROMP2x")})));
        QVERIFY(!locked.ok());
        QVERIFY(!rig->restoring());
        QVERIFY(rig->backups().keepMasterBackup());
        QVERIFY(rig->settings().setup().keepMasterBackup());

        rig->library().toggleMyList(QStringLiteral("movie:after"));
        // Started but not yet driven to its end, so the next call meets a restore in progress.
        // That second call is answered with an error rather than queued, and the first still ends
        // well.
        QCoro::Task<void> restore = rig->backups().restoreBackup(FoundBackup::unlocked(content));
        QCOMPARE(StateRig::run(rig->backups().restoreBackup(FoundBackup::unlocked(content))).errorMessage(),
                 QStringLiteral("A profile restore is already underway."));
        QVERIFY(StateRig::run(std::move(restore)).ok());
        QCOMPARE(restart->restarts, 1);
        QVERIFY(rig->restoring());
        QVERIFY(!rig->backups().keepMasterBackup());
        QVERIFY(!rig->settings().setup().keepMasterBackup());

        // A library file is named after its store plus the suffix of the profile it belongs to.
        const QString myList = storeFilePath(QStringLiteral("mylist_v1") + rig->library().suffix());
        const QByteArray restored = fileBytes(myList);
        QVERIFY(restored.contains("movie:kept"));
        QVERIFY(!restored.contains("movie:after"));
        // Changes the list in memory after the restore. The flush below would write it out if the
        // stores were still being saved, so the file must keep exactly the bytes read before.
        rig->library().toggleMyList(QStringLiteral("movie:late"));
        rig->notifyListeners();
        QVERIFY(!rig->backups().backupPending());
        KvStore::flushAllNow(); // what the program's end runs
        QCOMPARE(fileBytes(myList), restored);
    }

    void restoreRefusedWhileLocked()
    {
        StateRig rig;
        // The lock is set straight through its preference. The refusal comes back as an error and
        // restoring() stays false, so no restore has begun.
        QVERIFY(StateRig::run(rig->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
        QCOMPARE(StateRig::run(rig->backups().restoreBackup(FoundBackup::unlocked({}))).errorMessage(),
                 QStringLiteral("Unlock the household before restoring a profile."));
        QVERIFY(!rig->restoring());
    }
};

// The .moc file is included below because the Q_OBJECT class is declared in a .cpp; without it the
// class's meta-object would be undefined at link time.
LURO_TEST(TestProfiles)

#include "tst_profiles.moc"
