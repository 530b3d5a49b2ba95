/*
 * Checks how an activation turns a description into running sources, and what it resets or carries
 * over on the way. Tests store modes and sign-ins before they activate, because the choice of live
 * and film sources depends on them. Where the source itself does not matter a ScriptedSource is
 * activated; elsewhere a source is built from a description, in some tests with a local fake
 * server behind it. A test that deals with data kept per account calls setConfig before activate,
 * so that the state knows which account it is.
 */
#include "scripted_source.h"
#include "state_rig.h"

#include "support/fake_media_server.h"
#include "support/fake_stalker_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/prefs/preferences_store.h"
#include "services/metadata/tmdb_client.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/sources/empty_provider.h"
#include "services/sources/m3u_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/source_errors.h"
#include "services/sources/stalker_provider.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/accounts.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QTest>

namespace {

// A cast of a null pointer gives null, so the answer for no source is false. A subclass of T
// counts as T too.
template<typename T>
bool is(const std::shared_ptr<CatalogProvider> &source)
{
    return dynamic_cast<const T *>(source.get()) != nullptr;
}

// Writes the stored key directly and not through a typed setter, which lets a test plant an empty
// mode or a key under a raw account id.
bool setPreference(StateRig &rig, const QString &key, PreferenceValue value)
{
    return StateRig::run(rig->settings().preferences()->setValue(key, std::move(value))).ok();
}

} // namespace

class TestActivation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Each kind of description becomes its own source, serves live TV and (mode "same") films,
    // and its catalogue loads from the real server.
    void eachKindActivates_data()
    {
        QTest::addColumn<QString>("kind");
        // The catalogue that the row loads. The media server row takes films, because the test
        // fills that fake with three movies; the others load live TV.
        QTest::addColumn<int>("loadKind");
        QTest::newRow("xtream") << "xtream" << int(MediaKind::live);
        QTest::newRow("playlist file") << "m3u" << int(MediaKind::live);
        QTest::newRow("portal") << "stalker" << int(MediaKind::live);
        QTest::newRow("media server") << "jellyfin" << int(MediaKind::movie);
    }
    void eachKindActivates()
    {
        QFETCH(QString, kind);
        QFETCH(int, loadKind);
        FakeXtreamServer xtream;
        FakeStalkerServer portal;
        FakeMediaServer media;
        media.setItems(QStringLiteral("Movie"), FakeMediaServer::generated(QStringLiteral("Movie"), 3));
        StateRig rig;
        // Stored before the activation: with mode "same" the film source has to be the main source
        // itself, which is compared below.
        QVERIFY(StateRig::run(rig->settings().setup().setVodMode(QStringLiteral("same"))).ok());

        std::optional<ProviderConfig> config;
        if (kind == QLatin1String("xtream"))
            config = ProviderConfig::xtream(xtream.server(), xtream.username(), xtream.password());
        else if (kind == QLatin1String("m3u"))
            config = ProviderConfig::m3u(QStringLiteral(LURO_FIXTURES_DIR "/playlists/basic.m3u"));
        else if (kind == QLatin1String("stalker"))
            config = ProviderConfig::stalker(QStringLiteral("00:1A:79:12:34:56"), portal.address());
        else
            config = ProviderConfig::mediaServer(ProviderKind::jellyfin, media.address(), media.token(),
                                                 media.username(), media.userId());
        // activate() gets just the source, so the description is set apart from it and first. The
        // account id checked below belongs to this description.
        rig->sources().setConfig(config);
        QVERIFY(rig.activate(rig->sources().providerFor(*config)));
        QCOMPARE(rig->phase(), AppPhase::ready);
        const std::shared_ptr<CatalogProvider> main = rig->sources().provider();
        QCOMPARE(is<XtreamProvider>(main), kind == QLatin1String("xtream"));
        QCOMPARE(is<M3uProvider>(main), kind == QLatin1String("m3u"));
        QCOMPARE(is<StalkerProvider>(main), kind == QLatin1String("stalker"));
        QCOMPARE(is<JellyfinProvider>(main), kind == QLatin1String("jellyfin"));
        QCOMPARE(rig->sources().liveBase(), main);
        QCOMPARE(rig->sources().live(), main);
        QCOMPARE(rig->sources().vodProvider(), main);
        // The Xtream id is spelled out as server, bar and user name, so a change of that format
        // fails here; the password is not part of it. The other kinds are compared with the id of
        // their own description.
        QCOMPARE(rig->sources().activeAccountId(),
                 std::optional<QString>(kind == QLatin1String("xtream")
                                            ? xtream.server() + u'|' + xtream.username()
                                            : config->id()));

        const MediaKind what = MediaKind(loadKind);
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(what)).ok());
        QCOMPARE(rig->catalogues().stateOf(what), LoadState::loaded);
        QVERIFY(!rig->catalogues().itemsOf(what).isEmpty());
        const MediaItem last = rig->catalogues().itemsOf(what).constLast();
        // The lookup by key has to lead to the same item as the list, so both were filled by the
        // same load.
        QCOMPARE(rig->catalogues().byKey(last.key())->name(), last.name());
    }

    // Plex and local libraries can be described, but no source can be made for them. The phase
    // stays at booting, so the failed call does not pass for a start.
    void librariesThisVersionCannotOpen()
    {
        StateRig rig;
        for (const ProviderConfig &config :
             {ProviderConfig::mediaServer(ProviderKind::plex, QStringLiteral("http://plex.test"), QStringLiteral("t"),
                                          QStringLiteral("u")),
              ProviderConfig::local(QStringLiteral("/media/films"))}) {
            // providerFor is a plain call and not a task, so its error is thrown straight at the
            // caller and has to be caught here.
            try {
                rig->sources().providerFor(config);
                QFAIL("no error");
            } catch (const UnsupportedOperationError &error) {
                QCOMPARE(error.message(), QStringLiteral("This kind of library is not available in this version of Luro."));
            }
        }
        QCOMPARE(rig->phase(), AppPhase::booting);
    }

    // With the examples and with no source at all, one object serves both live TV and films.
    // Leaving the examples does not null the sources: an EmptyProvider takes their place, so
    // live() and vod() still return an object.
    void examplesAndTheEmptySource()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->sources().startDemo()).ok());
        QVERIFY(is<DemoProvider>(rig->sources().live()));
        QCOMPARE(rig->sources().vod(), rig->sources().live());
        // liveBase() is null here although live() is not. After the activation of an account, as
        // in eachKindActivates, both are the main source.
        QVERIFY(!rig->sources().liveBase());
        QCOMPARE(rig->sources().displayName(), QStringLiteral("Demo"));
        QCOMPARE(rig->sources().accountInfo()->status, QStringLiteral("Demo mode"));
        QVERIFY(rig->settings().setup().demoMode());
        QVERIFY(!rig->catalogues().nothingAddedYet());

        QVERIFY(StateRig::run(rig->sources().leaveExamples()).ok());
        QVERIFY(is<EmptyProvider>(rig->sources().live()));
        QCOMPARE(rig->sources().vod(), rig->sources().live());
        QVERIFY(rig->sources().vodEnabled());
        QVERIFY(rig->catalogues().nothingAddedYet());
        QVERIFY(!rig->sources().accountInfo());
        QVERIFY(rig->settings().setup().noSourceMode());
        // This choice is stored, and startFree() follows it: the row "examples hidden" below gets
        // the empty source because of it.
        QVERIFY(rig->settings().setup().examplesHidden());
        QCOMPARE(rig->sources().displayName(), QString());
    }

    void startFreeFollowsTheStoredChoice_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("vodMode");
        // True when the demo has to run: it is not hidden, and the stored mode names no film
        // source of its own. "same" still gets the demo, since it points at the main source and
        // not at a separate login or library.
        QTest::addColumn<bool>("examples");
        QTest::newRow("nothing stored") << false << "" << true;
        QTest::newRow("examples hidden") << true << "" << false;
        QTest::newRow("separate film login") << false << "separate" << false;
        QTest::newRow("library") << false << "library" << false;
        QTest::newRow("same") << false << "same" << true;
    }
    void startFreeFollowsTheStoredChoice()
    {
        QFETCH(bool, hidden);
        QFETCH(QString, vodMode);
        QFETCH(bool, examples);
        StateRig rig;
        QVERIFY(setPreference(rig, QStringLiteral("examplesHidden"), hidden));
        QVERIFY(setPreference(rig, QStringLiteral("vodMode"), vodMode));
        QVERIFY(StateRig::run(rig->sources().startFree()).ok());
        QCOMPARE(is<DemoProvider>(rig->sources().provider()), examples);
        // Checked both ways, so that having no source at all does not pass for the missing demo.
        QCOMPARE(is<EmptyProvider>(rig->sources().provider()), !examples);
    }

    // The lock stops startWithoutSource() with an error. An activation still succeeds, but it
    // leaves live() and vod() null.
    void lockedHouseholdRefusesToStart()
    {
        StateRig rig;
        QVERIFY(setPreference(rig, QStringLiteral("savedAccountsLocked"), true));
        const auto started = StateRig::run(rig->sources().startWithoutSource());
        QCOMPARE(started.errorMessage(), QStringLiteral("Unlock the household before starting."));
        QCOMPARE(rig->phase(), AppPhase::booting);
        // A locked household uses neither live nor film sources of its accounts.
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        QVERIFY(!rig->sources().live());
        QVERIFY(!rig->sources().vod());
    }

    void filmSourceByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not chosen") << "" << "none";
        QTest::newRow("off") << "off" << "none";
        QTest::newRow("same") << "same" << "main";
        QTest::newRow("separate login") << "separate" << "xtream";
        QTest::newRow("library") << "library" << "jellyfin";
    }
    void filmSourceByMode()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expected);
        StateRig rig;
        QVERIFY(setPreference(rig, QStringLiteral("vodMode"), mode));
        // Every row stores both a film login and a library, so the mode alone decides which is
        // used. "off" and an empty mode have to ignore both.
        QVERIFY(StateRig::run(rig->settings().signIns().saveVodCredentials(
                                  XtreamCredentials{QStringLiteral("http://films.test"), QStringLiteral("f"),
                                                    QStringLiteral("p")}))
                    .ok());
        QVERIFY(StateRig::run(rig->settings().signIns().saveVodSource(ProviderConfig::mediaServer(
                                  ProviderKind::jellyfin, QStringLiteral("http://media.test"), QStringLiteral("t"),
                                  QStringLiteral("u"))))
                    .ok());
        // The main source is an Emby one held by the same class as the Jellyfin library. A type
        // check could not tell the two apart, so the library row compares addresses: media.test
        // against main.test.
        const auto main = std::make_shared<JellyfinProvider>(ProviderConfig::mediaServer(
            ProviderKind::emby, QStringLiteral("http://main.test"), QStringLiteral("t"), QStringLiteral("u")));
        // This works although no server stands behind the .test names, because the rig activates
        // without the account check.
        QVERIFY(rig.activate(main));
        const std::shared_ptr<CatalogProvider> vod = rig->sources().vodProvider();
        if (expected == QLatin1String("none"))
            QVERIFY(!vod);
        else if (expected == QLatin1String("main"))
            QCOMPARE(vod, std::shared_ptr<CatalogProvider>(main));
        else if (expected == QLatin1String("xtream"))
            QCOMPARE(dynamic_cast<XtreamProvider *>(vod.get())->credentials().server, QStringLiteral("http://films.test"));
        else
            QCOMPARE(dynamic_cast<JellyfinProvider *>(vod.get())->config().address(), QStringLiteral("http://media.test"));
        QCOMPARE(rig->sources().vodEnabled(), expected != QLatin1String("none"));
    }

    // An activation forgets every catalogue; a film-source change keeps the upcoming films.
    void activationForgetsCatalogues()
    {
        StateRig rig;
        auto source = std::make_shared<ScriptedSource>();
        QVERIFY(StateRig::run(rig->settings().setup().setVodMode(QStringLiteral("same"))).ok());
        QVERIFY(rig.activate(source));
        // applyCatalog fills the catalogues without a load, so that there is something to forget.
        // A key joins the kind and the id: film 2 becomes movie:2.
        rig->catalogues().applyCatalog(MediaKind::live, {}, {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("One"))});
        rig->catalogues().applyCatalog(MediaKind::movie, {}, {testItem(MediaKind::movie, QStringLiteral("2"), QStringLiteral("Two"))});
        rig->catalogues().applyCatalog(MediaKind::series, {}, {testItem(MediaKind::series, QStringLiteral("3"), QStringLiteral("Three"))});
        QVERIFY(rig->catalogues().byKey(QStringLiteral("movie:2")));
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>(QStringLiteral("other"))));
        for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            QCOMPARE(rig->catalogues().stateOf(kind), LoadState::idle);
            QVERIFY(rig->catalogues().itemsOf(kind).isEmpty());
        }
        // Empty lists alone are not enough: a key left in the lookup would still find an item of
        // the former source.
        QVERIFY(!rig->catalogues().byKey(QStringLiteral("live:1")));
        QVERIFY(!rig->catalogues().byKey(QStringLiteral("movie:2")));
    }

    // Follows an extra account from storage into the merged live list, and out of use again once
    // the household is locked.
    void liveSourceMergesTheExtraAccounts()
    {
        FakeXtreamServer extraServer;
        StateRig rig;
        QVERIFY(StateRig::run(rig->settings().signIns().loadLiveExtras()).ok());
        const SavedAccount extra(QStringLiteral("Kitchen"), ProviderConfig::xtream(extraServer.server(),
                                                                                   extraServer.username(),
                                                                                   extraServer.password()));
        QVERIFY(StateRig::run(rig->settings().signIns().saveLiveExtras({extra})).ok());
        // Comes after the extra is saved and before the activation, so that the accounts know the
        // extra when the live source is built.
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok());
        auto main = std::make_shared<ScriptedSource>();
        main->itemLists[MediaKind::live] = {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("BBC One"))};
        QVERIFY(rig.activate(main));
        QVERIFY(is<MergedLiveProvider>(rig->sources().liveProvider()));
        QCOMPARE(rig->sources().liveBase(), std::shared_ptr<CatalogProvider>(main));
        QCOMPARE(rig->sources().extrasInUse(), 1);
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        QVERIFY(rig->catalogues().itemsOf(MediaKind::live).size() > 1);
        // The merged list starts with the channels of the main account and ends with those of the
        // extra. accountOf() names the extra for its own channels and gives an empty string for
        // the main account's.
        const MediaItem fromExtra = rig->catalogues().itemsOf(MediaKind::live).constLast();
        QCOMPARE(rig->sources().accountOf(fromExtra), QStringLiteral("Kitchen"));
        QCOMPARE(rig->sources().accountOf(rig->catalogues().itemsOf(MediaKind::live).constFirst()), QString());

        QVERIFY(setPreference(rig, QStringLiteral("savedAccountsLocked"), true));
        // The same source is activated again under the lock, and now neither it nor the extra
        // serves live TV.
        QVERIFY(rig.activate(main));
        QVERIFY(!rig->sources().liveProvider());
        QCOMPARE(rig->sources().extrasInUse(), 0);
    }

    // The library learns the login of every new live source, so stored catch-up addresses never
    // carry it; a source without one clears it.
    void libraryLearnsTheSourceLogin()
    {
        FakeXtreamServer server;
        StateRig rig;
        const ProviderConfig config = ProviderConfig::xtream(server.server(), server.username(), server.password());
        rig->sources().setConfig(config);
        QVERIFY(rig.activate(rig->sources().providerFor(config)));
        QVERIFY(rig->library().sourceLogin());
        QCOMPARE(rig->library().sourceLogin()->username, server.username());
        QCOMPARE(rig->library().sourceLogin()->password, server.password());
        // Without this step of the state, the library would go on holding the login of a source
        // that is no longer in use.
        QVERIFY(StateRig::run(rig->sources().startWithoutSource()).ok());
        QVERIFY(!rig->library().sourceLogin());
    }

    // Picks made while there is no account are stored for the profile alone. The first account
    // activated afterwards takes them over, and the second half shows that picks which an account
    // already has are not overwritten.
    void kidsPicksMoveToTheFirstAccountOnce()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        const QString profile = rig->profiles().all().constFirst().id();
        // nullopt gives the scope of the profile without an account. With an id, as further down,
        // the scope covers the profile together with that account.
        const QString accountless = Sources::accountScope(profile, std::nullopt);
        KidsPreferences &kids = rig->settings().kids();
        QVERIFY(StateRig::run(kids.setKidsPlaylistPicks(accountless, {QStringLiteral("v1")})).ok());
        QVERIFY(StateRig::run(kids.setKidsHiddenShows(accountless, {QStringLiteral("h1")})).ok());

        const ProviderConfig first = ProviderConfig::m3u(QStringLiteral("http://lists.test/a.m3u"));
        // Names the account before the activation; otherwise the picks would have no account scope
        // to go to.
        rig->sources().setConfig(first);
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        const QString scope = Sources::accountScope(profile, first.id());
        QCOMPARE(kids.kidsPlaylistPicks(scope), QStringList{QStringLiteral("v1")});
        QCOMPARE(kids.kidsHiddenShows(scope), QStringList{QStringLiteral("h1")});
        QVERIFY(kids.kidsPlaylistPicks(accountless).isEmpty());
        QCOMPARE(kids.kidsHiddenShows(accountless), QStringList{QStringLiteral("h1")}); // copied, not moved

        // An account that has picks keeps them and leaves the account-less ones alone.
        QVERIFY(StateRig::run(kids.setKidsPlaylistPicks(accountless, {QStringLiteral("v2")})).ok());
        QVERIFY(StateRig::run(kids.setKidsPlaylistPicks(scope, {QStringLiteral("v1")})).ok());
        // If the picks moved a second time, v2 would replace v1 under the account or vanish from
        // the account-less scope.
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        QCOMPARE(kids.kidsPlaylistPicks(scope), QStringList{QStringLiteral("v1")});
        QCOMPARE(kids.kidsPlaylistPicks(accountless), QStringList{QStringLiteral("v2")});
    }

    // Preference key names carry a digest of the account id, never the id with its password or
    // MAC address; keys stored under the raw id move once.
    void accountKeysHoldNoSecrets()
    {
        StateRig rig;
        const ProviderConfig config = ProviderConfig::stalker(QStringLiteral("00:1A:79:12:34:56"),
                                                              QStringLiteral("http://portal.test/c/"));
        // Spelled out by hand, since accountScope() gives the form with the digest. The id of a
        // portal account contains its MAC address, so this raw scope does too.
        const QString rawScope = QStringLiteral("main|") + config.id();
        QVERIFY(setPreference(rig, QStringLiteral("kidsVideoShows:") + rawScope, QStringList{QStringLiteral("s1")}));
        QVERIFY(setPreference(rig, QStringLiteral("remoteVodPicks:") + rawScope, QStringList{QStringLiteral("movie:7")}));
        rig->sources().setConfig(config);
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));

        const QString scope = Sources::accountScope(QStringLiteral("main"), config.id());
        // The profile part stays readable in the scope; just the account part becomes a digest,
        // which the last check expects to be 32 characters long.
        QCOMPARE(scope, QStringLiteral("main|") + Sources::accountDigest(config.id()));
        QCOMPARE(rig->settings().kids().kidsVideoShows(scope), QStringList{QStringLiteral("s1")});
        QCOMPARE(rig->settings().browse().remoteVodPicks(scope).values(), QStringList{QStringLiteral("movie:7")});
        // Goes through every stored key, so a raw key left behind by the move fails just as a
        // newly written one would. The first half of the MAC address is enough to find either.
        for (const QString &key : rig->settings().preferences()->keys())
            QVERIFY2(!key.contains(QStringLiteral("00:1A:79")), qPrintable(key));
        QCOMPARE(Sources::accountDigest(config.id()).size(), 32);
    }
};

LURO_TEST(TestActivation)
#include "tst_activation.moc"
