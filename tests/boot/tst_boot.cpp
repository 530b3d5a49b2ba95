/*
 * Checks where a program start ends, given what earlier runs left in the stores. A case prepares
 * the stores through the rig's before(), a first run or a file written directly, then calls
 * start(), which returns once the boot has ended or failed, and compares the phase, the active
 * source and the stored setup flags. Whatever the source does after the boot, such as its account
 * check, is waited for separately. The second class covers starts that fail, the retry after one,
 * and what accepting the first-run notice sets.
 */
#include "boot_rig.h"

#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "platform/prefs/preferences_store.h"
#include "services/device_country.h"
#include "services/region.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/kv_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/first_run.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QFile>
#include <QTest>

namespace {

// Each value stands for one set of leftovers that endStates() writes before the start. refused
// stores the same as stored; only the panel's answer differs.
enum class Start { first, locked, noSourceMode, noSourceWithLibrary, demo, keptButHidden, stored, refused };
enum class Source { none, examples, empty, xtream };

// Reads the kind from the provider's dynamic type, since the provider is what the boot really
// chose. Having no provider and having one of an unlisted type both give none.
Source sourceOf(const AppState &state)
{
    const CatalogProvider *source = state.sources().provider().get();
    if (!source)
        return Source::none;
    if (dynamic_cast<const DemoProvider *>(source))
        return Source::examples;
    if (dynamic_cast<const EmptyProvider *>(source))
        return Source::empty;
    return dynamic_cast<const XtreamProvider *>(source) ? Source::xtream : Source::none;
}

// Replaces a store's file on disk without going through the store. The run that owns it must have
// finished its writes, or a later save would replace these bytes. The file is closed, and so
// flushed, when the function returns.
void writeStoreFile(const QString &name, const QByteArray &bytes)
{
    QFile file(storeFilePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Lets the enums be used as columns of the test data tables.
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(AppPhase)

// Where a start ends, by what the previous runs left behind.
class BootEndStates : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A row names the leftovers, then the phase and the source the start must end with. The rows
    // that end with a source are the ones that end ready; the others end signed out.
    void endStates_data()
    {
        QTest::addColumn<Start>("start");
        QTest::addColumn<AppPhase>("phase");
        QTest::addColumn<Source>("source");
        QTest::newRow("first start") << Start::first << AppPhase::loggedOut << Source::none;
        QTest::newRow("household locked, source stored") << Start::locked << AppPhase::loggedOut << Source::none;
        QTest::newRow("no-source mode starts the examples") << Start::noSourceMode << AppPhase::ready << Source::examples;
        QTest::newRow("no-source mode with a film library") << Start::noSourceWithLibrary << AppPhase::ready
                                                            << Source::empty;
        QTest::newRow("demo flag") << Start::demo << AppPhase::ready << Source::examples;
        QTest::newRow("examples kept but hidden") << Start::keptButHidden << AppPhase::ready << Source::empty;
        QTest::newRow("stored source") << Start::stored << AppPhase::ready << Source::xtream;
        QTest::newRow("stored source, login refused later") << Start::refused << AppPhase::loggedOut << Source::none;
    }
    void endStates()
    {
        QFETCH(Start, start);
        QFETCH(AppPhase, phase);
        QFETCH(Source, source);
        // Declared before the rig, so the server outlives the state whose source talks to it.
        FakeXtreamServer panel;
        BootRig rig;
        SettingsStore &settings = rig.before();
        const ProviderConfig stored = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
        switch (start) {
        case Start::first:
            break;
        case Start::locked:
            QVERIFY(awaitTask(settings.preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
            // A usable source is saved as well, so it is the lock, and not a missing source, that
            // keeps this start signed out.
            QVERIFY(awaitTask(settings.signIns().saveProviderConfig(stored)).ok());
            break;
        case Start::noSourceMode:
            // The star reads the setter's own bool, so a false answer fails here and not later as
            // a puzzling end state.
            QVERIFY(*awaitTask(settings.setup().setNoSourceMode(true)).value);
            break;
        case Start::noSourceWithLibrary:
            QVERIFY(*awaitTask(settings.setup().setNoSourceMode(true)).value);
            // The film mode is all that differs from the case above, and it turns the examples
            // into the empty provider.
            QVERIFY(*awaitTask(settings.setup().setVodMode(QStringLiteral("library"))).value);
            break;
        case Start::demo:
            QVERIFY(*awaitTask(settings.setup().setDemoMode(true)).value);
            break;
        case Start::keptButHidden:
            QVERIFY(*awaitTask(settings.setup().setExamplesKept(true)).value);
            // Hidden wins over kept: the start ends with the empty provider, and the checks below
            // expect examplesKept cleared and noSourceMode set, though this case wrote neither of
            // those values.
            QVERIFY(*awaitTask(settings.setup().setExamplesHidden(true)).value);
            break;
        case Start::refused:
            // Only the panel changes; the fall through then saves the same login as the stored
            // case.
            panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
            [[fallthrough]];
        case Start::stored:
            QVERIFY(awaitTask(settings.signIns().saveProviderConfig(stored)).ok());
            break;
        }

        // Making the state closes the store behind settings, so that reference must not be used
        // from here on.
        AppState &state = rig.start();
        QVERIFY2(!state.bootError(), qPrintable(state.bootError().value_or(QString())));
        QVERIFY(state.storesOpen());
        if (start == Start::refused) {
            // The source is active at once; the account check's refusal signs out afterwards.
            QVERIFY(rig.phases.contains(AppPhase::ready));
            QTRY_COMPARE(state.phase(), AppPhase::loggedOut);
            // The refusal also removes the saved login, so the load succeeds but holds no config.
            QVERIFY(!awaitTask(state.settings().signIns().loadProviderConfig()).value->has_value());
        }
        QCOMPARE(state.phase(), phase);
        QCOMPARE(sourceOf(state), source);

        const SetupPreferences &setup = state.settings().setup();
        // Both flags must be set whichever way the examples came: the no-source case wrote neither
        // of them, and the demo case wrote only demoMode.
        if (source == Source::examples) {
            QVERIFY(setup.demoMode());
            QVERIFY(setup.examplesKept());
        }
        if (source == Source::empty) {
            QVERIFY(setup.noSourceMode());
            QVERIFY(!setup.demoMode());
            QVERIFY(!setup.examplesKept());
        }
        // The saved login must not show up as the active config while the household is locked.
        if (start == Start::locked)
            QVERIFY(!state.sources().config());
        if (start == Start::stored) {
            QCOMPARE(state.sources().config()->kind(), ProviderKind::xtream);
            // The account details come from the panel after the boot has ended, hence the wait.
            QTRY_VERIFY(state.sources().accountInfo().has_value());
        }
    }

    // What every start sets up, shown on a first one.
    void firstStart()
    {
        BootRig rig;
        AppState &state = rig.start();
        QCOMPARE(state.phase(), AppPhase::loggedOut);
        // The expected region is worked out from this machine's own country, with an empty code
        // when it has none, so the check holds wherever the test runs.
        QCOMPARE(state.settings().looks().region(),
                 std::optional<QString>(Region::guess(deviceCountry().value_or(QString())).code));
        QCOMPARE(I18n::current(), I18n::deviceDefault());
        QCOMPARE(state.profiles().all().size(), 1);
        const Profile me = state.profiles().all().constFirst();
        QCOMPARE(me.name(), QStringLiteral("Me"));
        QCOMPARE(me.palette(), std::optional<QString>(QStringLiteral("luro_onyx")));
        QCOMPARE(state.settings().currentProfile(), std::optional<QString>(me.id()));
        QVERIFY(state.library().ready());
        QVERIFY(state.viewers().profileChosen());
        QVERIFY(state.settings().kids().kidsRecentSplit());
        // The lists are compared whole: each service gets one start and no other call.
        QCOMPARE(rig.reporter->calls, QStringList{QStringLiteral("start")});
        QCOMPARE(rig.updates->calls, QStringList{QStringLiteral("start")});
        QCOMPARE(rig.kidsList->calls, QStringList{QStringLiteral("start")});
        QVERIFY(rig.recorder->urlFor());
        // The last notice must already carry the final phase, or a listener that reads the phase
        // on each notice would be left with an old one.
        QCOMPARE(rig.phases.constLast(), AppPhase::loggedOut);
    }

    // A device whose credential store does not answer still starts: signed out, stores open,
    // only nothing of the secure entries remembered.
    void unansweringCredentialStoreStillStarts()
    {
        BootRig rig;
        // Set before start(), because make() hands this same store object to the state.
        rig.secure->setFailReads(true);
        AppState &state = rig.start();
        QVERIFY(!state.bootError());
        QCOMPARE(state.phase(), AppPhase::loggedOut);
        QVERIFY(state.storesOpen());
    }

    // With two profiles and Kids mode off the chooser comes first, even with a source active.
    void twoProfilesLeaveTheChoiceOpen()
    {
        BootRig rig;
        // Two runs are needed: the first creates the default profile that Sam is added to, and the
        // second finds both in the stores. rig.state is a new object after the second start.
        rig.start();
        QVERIFY(awaitTask(rig.state->profiles().add(2, QStringLiteral("Sam"))).ok());
        QVERIFY(*awaitTask(rig.state->settings().setup().setNoSourceMode(true)).value);
        AppState &state = rig.start();
        QCOMPARE(state.phase(), AppPhase::ready);
        QVERIFY(!state.viewers().profileChosen());
    }

    void retiredCountryCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("country");
        QTest::newRow("Burma") << "BU" << "MM";
        QTest::newRow("East Germany") << "DD" << "DE";
        QTest::newRow("metropolitan France") << "FX" << "FR";
        QTest::newRow("East Timor") << "TP" << "TL";
        QTest::newRow("South Yemen") << "YD" << "YE";
        QTest::newRow("Zaire") << "ZR" << "CD";
        // This code is not retired, only in lower case: it keeps its country and must come back in
        // capitals.
        QTest::newRow("current code") << "gb" << "GB";
    }
    void retiredCountryCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, country);
        QCOMPARE(currentCountryCode(code), std::optional<QString>(country));
    }
    void countryOfLocale()
    {
        // The territory decides, not the language: German as used in Austria gives AT, not DE.
        QCOMPARE(deviceCountry(QLocale(QLocale::German, QLocale::Austria)), std::optional<QString>(QStringLiteral("AT")));
        // The C locale names no country, and the answer must then be nullopt and not some default.
        QVERIFY(!deviceCountry(QLocale::c()));
    }
};
LURO_TEST(BootEndStates)

// A start that fails on a store it cannot read is held at its failure until it is tried again.
class FailedBoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unreadableStoreHoldsTheStart_data()
    {
        QTest::addColumn<QString>("store");
        QTest::newRow("profiles") << "profiles_v1";
        QTest::newRow("library") << "fav_channels_v1+";
    }
    void unreadableStoreHoldsTheStart()
    {
        QFETCH(QString, store);
        BootRig rig;
        // A sound first run creates the profile whose suffix completes the library store's name;
        // it cannot be known before.
        rig.start();
        const QString suffix = rig.state->profiles().all().constFirst().storeSuffix();
        // "+": the current profile's own store.
        const QString name = store.endsWith(u'+') ? store.chopped(1) + suffix : store;
        // Pending library writes are finished first, so that none of them lands on top of the
        // broken content written next.
        QVERIFY(awaitTask(rig.state->library().flush()).ok());
        writeStoreFile(name, "[not an object");

        AppState &state = rig.start();
        // A failed boot rests in the same phase as a signed-out one; bootError() and storesOpen()
        // tell the two apart.
        QCOMPARE(state.phase(), AppPhase::loggedOut);
        QCOMPARE(state.bootError(), std::optional<QString>(StorageReadException().message()));
        QVERIFY(!state.storesOpen());

        // Mended on disk, the start runs again and gets through.
        QVERIFY(QFile::remove(storeFilePath(name)));
        state.retryBoot();
        // The phase must change within the call itself: settle() would take a phase still at
        // loggedOut for a boot that has ended.
        QCOMPARE(state.phase(), AppPhase::booting);
        rig.settle();
        QVERIFY(!state.bootError());
        QCOMPARE(state.phase(), AppPhase::loggedOut);
        QVERIFY(state.storesOpen());
        // The services that start once per run started once.
        QCOMPARE(rig.updates->calls, QStringList{QStringLiteral("start")});
    }

    void unsupportedStoredSourceFailsTheStart()
    {
        BootRig rig;
        // Saving a local source succeeds; it is the next start that turns it down, with an error
        // text and no provider.
        QVERIFY(awaitTask(rig.before().signIns().saveProviderConfig(
                              ProviderConfig::local(QStringLiteral("/media/films"))))
                    .ok());
        AppState &state = rig.start();
        QCOMPARE(state.phase(), AppPhase::loggedOut);
        QVERIFY(state.bootError().has_value());
        QVERIFY(!state.bootError()->isEmpty());
        QVERIFY(!state.sources().provider());
    }

    void noticeAcceptedWithItsFollowUps()
    {
        // Declared before the rig, so the list the lambdas refer to is still there while the state
        // is taken down.
        QStringList told; // the owner's signal comes before the state's
        BootRig rig;
        AppState &state = rig.start();
        QVERIFY(!state.firstRun().noticeAccepted());
        // Connected after the boot has ended, so the list holds the notices of the acceptance and
        // none from the start.
        connect(&state.firstRun(), &FirstRun::firstRunChanged, this, [&told] { told << QStringLiteral("firstRun"); });
        connect(&state, &AppState::changed, this, [&told] { told << QStringLiteral("state"); });
        QVERIFY(awaitTask(state.firstRun().acceptFirstRunNotice()).ok());
        // Compared whole, so a repeated notice from either sender fails as surely as a wrong
        // order.
        QCOMPARE(told, (QStringList{QStringLiteral("firstRun"), QStringLiteral("state")}));
        const SetupPreferences &setup = state.settings().setup();
        QVERIFY(setup.noticeAccepted());
        QVERIFY(setup.remoteGuidePending());
        QVERIFY(setup.firstSetupOwed());
        QVERIFY(state.firstRun().languageAsked()); // the notice also stands for the language question
    }
};
LURO_TEST(FailedBoot)

#include "tst_boot.moc"
