/*
 * Checks what SettingsStore makes of the preferences when it opens, and how keys are tied to
 * profiles. A test seeds values before start(), because the migrations run then; it reads the
 * result through prefs() or, from the file, through onDisk(). Calling restart() opens the same
 * preferences again and shows that one-time steps do not repeat. The later tests follow keys that
 * carry a profile id, up to their removal by forgetProfile().
 */
#include "settings_fixture.h"
#include "support/test_registry.h"

#include "services/region.h"

#include <QSignalSpy>

namespace {

using Prefs = QMap<QString, PreferenceValue>;

// Makes the stored type plain: the value is a QString, which matters where a test puts text under
// a switch or number key.
PreferenceValue text(const char *value)
{
    return QString::fromUtf8(value);
}

// getStringList() gives an optional, and QCOMPARE wants the same type on both sides.
std::optional<QStringList> listOf(const QStringList &list)
{
    return list;
}

} // namespace

class TestSettingsStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartWritesMarkersAndTheDefaultLook()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(store.ready());
        // These two steps are not part of opening the store. Each is called on its own and sets a
        // marker besides the three that start() writes.
        QVERIFY(completes(store.latestFirstOnce()));
        QVERIFY(stored(store.kids().markKidsRecentSplit()));

        const auto disk = f.onDisk();
        QVERIFY(disk);
        QCOMPARE(disk->getString("palette"), std::optional<QString>("luro_onyx"));
        for (const char *marker : {"luroVisualRefreshV1", "luroOnyxV1", "cabinetFirstV1", "vodSortLatest1", "kidsRecentSplitV1"})
            QVERIFY2(disk->getBool(QString::fromLatin1(marker)) == std::optional<bool>(true), marker);
        QCOMPARE(disk->getString("vodSort"), std::optional<QString>("newest"));
        // Nothing else: defaults are never written back.
        QCOMPARE(disk->keys(), QStringList({"cabinetFirstV1", "kidsRecentSplitV1", "luroOnyxV1", "luroVisualRefreshV1",
                                            "palette", "vodSort", "vodSortLatest1"}));
    }

    void gettersGiveDefaultsWithoutWritingThem()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Taken after start(), which writes markers and a palette itself. Whatever is added from
        // here on would be the work of a getter.
        const QStringList before = f.prefs()->keys();
        QCOMPARE(store.playback().hardwareDecoding(), true);
        QCOMPARE(store.playback().bufferSeconds(), 30);
        QCOMPARE(store.playback().videoFit(), QStringLiteral("contain"));
        QCOMPARE(store.playback().userAgent(), QStringLiteral("LuroPlayer/1.0 (Linux; Android) ExoPlayerLib/2.19"));
        QCOMPARE(store.looks().look(), QStringLiteral("classic"));
        QCOMPARE(store.browse().movieBrowseView(), QStringLiteral("cabinet"));
        QCOMPARE(store.kids().kidsTheme(), QStringLiteral("kids_space"));
        QCOMPARE(store.browse().dashboardLayout(), QStringLiteral("pathway"));
        QCOMPARE(store.kidsTime().kidsBedtimeMinute(), -1);
        QCOMPARE(store.playback().lastChannel(), std::nullopt);
        QCOMPARE(store.kids().kidsYoutube(), std::nullopt);
        // With nothing stored this getter returns the caller's own default, so both answers are
        // possible for the same empty preferences.
        QCOMPARE(store.setup().linkReceive(true), true);
        QCOMPARE(store.setup().linkReceive(false), false);
        QCOMPARE(store.looks().interfaceSize(), InterfaceSize::standard);
        QCOMPARE(store.looks().regionInfo().code, QStringLiteral("GB"));
        // Without a stored choice the interests come from the region, so the two have to agree.
        QCOMPARE(store.guide().picksInterests(), store.looks().regionInfo().interests);
        QCOMPARE(f.prefs()->keys(), before);
        QCOMPARE(f.onDisk()->keys(), before);
    }

    void wrongStoredTypeFallsBackToTheDefault()
    {
        SettingsFixture f;
        // Each of these keys holds a type that its getter does not expect, such as the text "yes"
        // for a switch or true for a number of seconds. The getters must not convert them: "yes"
        // does not become true, and a single text does not become a list of one.
        f.seed({{"hwdec", text("yes")},
                {"bufferSecs", true},
                {"videoFit", qint64(3)},
                {"hiddenChannels", text("live:1")},
                {"dashboardLayout", QStringList{"grid"}},
                {"epgOfferDeclined", text("60")},
                {"kidsYoutube", qint64(1)},
                {"audioDelay", qint64(1)}});
        SettingsStore &store = f.start();
        QCOMPARE(store.playback().hardwareDecoding(), true);
        QCOMPARE(store.playback().bufferSeconds(), 30);
        QCOMPARE(store.playback().videoFit(), QStringLiteral("contain"));
        QVERIFY(store.browse().hiddenChannels().isEmpty());
        QCOMPARE(store.browse().dashboardLayout(), QStringLiteral("pathway"));
        QCOMPARE(store.guide().epgOfferDeclined(), std::nullopt);
        QCOMPARE(store.kids().kidsYoutube(), std::nullopt);
        // A whole number under a number key is still that number.
        QCOMPARE(store.playback().audioDelay(), 1.0);
    }

    void migrations_data()
    {
        // Just the keys in "expected" are compared, so a key that a migration should remove, or
        // should not create, has to be named in "absent".
        QTest::addColumn<Prefs>("seed");
        QTest::addColumn<Prefs>("expected");
        QTest::addColumn<QStringList>("absent");

        // No marker is set, so every step runs. The palette remembered from before kids mode is
        // moved along with the current one; otherwise a retired palette could return later.
        QTest::newRow("retired palette, kids theme renamed")
            << Prefs{{"palette", text("teal")}, {"kidsTheme", text("kids_rainbow")},
                                              {"kidsPrevPalette", text("luro_midnight")}}
            << Prefs{{"palette", text("luro_onyx")}, {"kidsTheme", text("kids_storybook")},
                                              {"kidsPrevPalette", text("luro_onyx")}}
            << QStringList();
        // The cascade view is removed, not replaced, so the getter's default applies again. The
        // grid view was not cascade and stays as it was.
        QTest::newRow("jurassic, cascade views removed")
            << Prefs{{"kidsTheme", text("kids_jurassic")},
                                              {"movieBrowseView", text("cascade")},
                                              {"seriesBrowseView", text("grid")}}
            << Prefs{{"kidsTheme", text("kids_dinosaur")}, {"seriesBrowseView", text("grid")}}
            << QStringList{"movieBrowseView", "kidsPrevPalette"};
        // The steps have separate markers. The refresh marker keeps the kids theme from being
        // renamed, while the missing onyx marker still lets the palette move.
        QTest::newRow("refresh done: onyx step still moves a retired palette")
            << Prefs{{"luroVisualRefreshV1", true}, {"palette", text("luro_graphite")},
                                              {"kidsTheme", text("kids_rainbow")}}
            << Prefs{{"palette", text("luro_onyx")}, {"kidsTheme", text("kids_rainbow")}}
            << QStringList();
        // The glass rename depends on none of the three markers. Running it again does no harm,
        // since luro_glass_carbon is left as it is. The cascade view stays because its step is
        // marked as done.
        QTest::newRow("all markers set: only the glass rename runs")
            << Prefs{{"luroVisualRefreshV1", true}, {"luroOnyxV1", true}, {"cabinetFirstV1", true},
                                              {"palette", text("luro_glass")}, {"kidsPrevPalette", text("luro_glass")},
                                              {"movieBrowseView", text("cascade")}}
            << Prefs{{"palette", text("luro_glass_carbon")},
                                              {"kidsPrevPalette", text("luro_glass_carbon")},
                                              {"movieBrowseView", text("cascade")}}
            << QStringList();
        // This palette is not a retired one, so the onyx step sets its marker and leaves the value
        // alone.
        QTest::newRow("refresh done, palette kept, missing prev palette stays missing")
            << Prefs{{"luroVisualRefreshV1", true}, {"palette", text("luro_ember")}}
            << Prefs{{"palette", text("luro_ember")}}
            << QStringList{"kidsPrevPalette"};
    }
    void migrations()
    {
        QFETCH(Prefs, seed);
        QFETCH(Prefs, expected);
        QFETCH(QStringList, absent);
        SettingsFixture f;
        f.seed(seed);
        f.start();
        for (int run = 0; run < 2; ++run) { // the same result when run again
            // Read afresh on each pass: the first one sees the file after start(), the second one
            // after a restart with all markers set.
            const auto disk = f.onDisk();
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                QVERIFY2(disk->value(it.key()) == std::optional<PreferenceValue>(it.value()), qPrintable(it.key()));
            for (const QString &key : absent)
                QVERIFY2(!disk->containsKey(key), qPrintable(key));
            for (const char *marker : {"luroVisualRefreshV1", "luroOnyxV1", "cabinetFirstV1"})
                QCOMPARE(disk->getBool(QString::fromLatin1(marker)), std::optional<bool>(true));
            f.restart();
        }
    }

    void cascadeChosenAfterTheMigrationStays()
    {
        SettingsFixture f;
        SettingsStore &first = f.start();
        // start() has already set the cabinet marker, so this counts as the user's own choice.
        // Without the marker each start would remove it again.
        QVERIFY(stored(first.browse().setMovieBrowseView("cascade")));
        QVERIFY(stored(first.kids().setKidsTheme("kids_rainbow")));
        SettingsStore &second = f.restart();
        QCOMPARE(second.browse().movieBrowseView(), QStringLiteral("cascade"));
        // The getter reads the earlier theme name as its successor.
        QCOMPARE(second.kids().kidsTheme(), QStringLiteral("kids_storybook"));
        // The renaming happens while reading; the stored text keeps the earlier name because the
        // refresh marker was already set.
        QCOMPARE(f.prefs()->getString("kidsTheme"), std::optional<QString>("kids_rainbow"));
    }

    void latestFirstOnceRunsOnce()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(stored(store.browse().setVodSort(VodSort::az)));
        // The first call overrides even a chosen order, here az, and sets its marker. The call
        // after the restart finds the marker and leaves rating in place.
        QVERIFY(completes(store.latestFirstOnce()));
        QCOMPARE(store.browse().vodSort(), VodSort::newest);
        QVERIFY(stored(store.browse().setVodSort(VodSort::rating)));
        QVERIFY(completes(f.restart().latestFirstOnce()));
        QCOMPARE(f.store().browse().vodSort(), VodSort::rating);
    }

    void storedInterfaceSizeIsNoticed()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QSignalSpy sizes(&store, &SettingsStore::interfaceSizeChanged);
        QCOMPARE(store.looks().interfaceSize(), InterfaceSize::standard);
        QVERIFY(stored(store.looks().setInterfaceSize(InterfaceSize::extraLarge)));
        QCOMPARE(sizes.size(), 1);
        QCOMPARE(sizes.at(0).at(0).value<InterfaceSize>(), InterfaceSize::extraLarge);
        // The size is stored by name, not as a number, so reordering the enum would not change
        // what a stored value means.
        QCOMPARE(f.prefs()->getString("interfaceSize"), std::optional<QString>("extraLarge"));
    }

    void perProfileKeysFollowTheCurrentProfile()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QCOMPARE(store.currentProfile(), std::nullopt);
        QVERIFY(stored(store.guide().setMyTeams(TextSet{"Rovers", "Albion"})));
        // With no profile chosen the key ends in "main". Teams are sorted before they are stored:
        // Rovers and Albion went in, Albion and Rovers are on record.
        QCOMPARE(f.prefs()->getStringList("myTeams_main"), listOf({"Albion", "Rovers"}));
        // This key has two variable parts, the kind and then the profile, which gives
        // cascadePresentation_movie_main.
        QVERIFY(stored(store.browse().setCascadePresentation("movie", "shelf")));
        QVERIFY(f.prefs()->containsKey("cascadePresentation_movie_main"));

        QVERIFY(stored(store.setCurrentProfile("abc123")));
        // The getters build their key from the current profile at each call, so the switch takes
        // effect at once: no myTeams_abc123 exists yet, and the teams of main are not shown in its
        // place.
        QVERIFY(store.guide().myTeams().isEmpty());
        QCOMPARE(store.browse().cascadePresentation("movie"), QStringLiteral("standard"));
        QVERIFY(stored(store.guide().setMyTeams(TextSet{"United"})));
        QVERIFY(stored(store.browse().setCascadeHomeCards({"recent", "teams", "hidden"})));
        QCOMPARE(f.prefs()->getStringList("myTeams_abc123"), listOf({"United"}));
        // Cards keep the order in which they were given, unlike the sorted teams.
        QCOMPARE(f.prefs()->getStringList("cascadeHomeCards_abc123"), listOf({"recent", "teams", "hidden"}));
        QCOMPARE(f.prefs()->getStringList("myTeams_main"), listOf({"Albion", "Rovers"}));
    }

    void perScopeKeysAreSeparate()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // A scope is the profile, a bar and an account, and it follows the setting's name after a
        // colon. The account may be empty, but the bar stays.
        QVERIFY(stored(store.browse().setRemoteVodPicks("p1|acc", TextSet{"movie:1", "live:2"})));
        QVERIFY(stored(store.kids().setKidsHiddenShows("p1|", {"Show A"})));
        QCOMPARE(store.browse().remoteVodPicks("p1|acc").values(), QStringList({"movie:1", "live:2"}));
        // "p1|" is a scope of its own. It does not stand for all accounts of p1, so picks saved
        // under "p1|acc" are not found there.
        QVERIFY(store.browse().remoteVodPicks("p1|").isEmpty());
        QVERIFY(store.browse().remoteVodPicks("p2|acc").isEmpty());
        QCOMPARE(store.kids().kidsHiddenShows("p1|"), QStringList({"Show A"}));
        QVERIFY(store.kids().kidsHiddenShows("p1|acc").isEmpty());
        QVERIFY(f.prefs()->containsKey("remoteVodPicks:p1|acc"));
        QVERIFY(f.prefs()->containsKey("kidsHiddenShows:p1|"));
    }

    void belongsToProfile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("owned");
        QTest::newRow("teams") << "myTeams_ab" << "ab" << true;
        // The id must match in full. A test for "begins with ab" would also claim the keys of
        // profile abc and delete another profile's data.
        QTest::newRow("teams of a longer id") << "myTeams_abc" << "ab" << false;
        QTest::newRow("home cards") << "cascadeHomeCards_ab" << "ab" << true;
        QTest::newRow("movie presentation") << "cascadePresentation_movie_ab" << "ab" << true;
        QTest::newRow("series presentation") << "cascadePresentation_series_ab" << "ab" << true;
        // The kind in the middle has to be movie or series; a key with another kind is not
        // recognised as a profile's.
        QTest::newRow("other presentation kind") << "cascadePresentation_live_ab" << "ab" << false;
        QTest::newRow("scope with account") << "kidsVideoShows:ab|acc" << "ab" << true;
        QTest::newRow("account-less scope") << "remoteCategoryPicks:ab|" << "ab" << true;
        QTest::newRow("scope of a longer id") << "remoteVodPicks:abc|x" << "ab" << false;
        // The bar marks where the id ends, so a scope without one belongs to nobody, even if its
        // text equals the id.
        QTest::newRow("scope without bar") << "kidsPlaylistPicks:ab" << "ab" << false;
        QTest::newRow("main is nobody's") << "myTeams_main" << "ab" << false;
        // With an empty id the expected key would be exactly "myTeams_", so a plain comparison
        // would match. An empty id has to be turned down before any key is compared.
        QTest::newRow("empty id owns nothing") << "myTeams_" << "" << false;
        QTest::newRow("empty id, empty scope") << "kidsStartersSeen:|" << "" << false;
        QTest::newRow("plain key") << "palette" << "ab" << false;
    }
    void belongsToProfile()
    {
        QFETCH(QString, key);
        QFETCH(QString, profile);
        QFETCH(bool, owned);
        // A static function of key and id, so the table needs neither a store nor stored
        // preferences.
        QCOMPARE(SettingsStore::belongsToProfile(key, profile), owned);
    }

    void forgetProfileRemovesExactlyThatProfilesKeys()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        const QStringList ab{"myTeams_ab", "cascadeHomeCards_ab", "cascadePresentation_series_ab", "remoteVodPicks:ab|acc",
                             "kidsStartersSeen:ab|"};
        const QStringList others{"myTeams_abc", "myTeams_main", "remoteVodPicks:abc|acc", "kidsHiddenShows:xy|", "palette"};
        // Written past the setters, all as lists, even the palette: this test asks which keys are
        // present, not what they hold.
        for (const QString &key : ab + others)
            QVERIFY(stored(f.prefs()->setStringList(key, {"x"})));

        QVERIFY(stored(store.forgetProfile("")));
        // An empty id reports success and removes nothing. The ten keys written above are joined
        // by the three markers from start(); its palette is already among the ten, which makes 13.
        QCOMPARE(f.prefs()->keys().size(), (ab + others).size() + 3);

        QVERIFY(stored(store.forgetProfile("ab")));
        // Checked in the file, so a removal that took place in memory alone would not pass.
        for (const QString &key : ab)
            QVERIFY2(!f.onDisk()->containsKey(key), qPrintable(key));
        for (const QString &key : others)
            QVERIFY2(f.onDisk()->containsKey(key), qPrintable(key));
    }
};

LURO_TEST(TestSettingsStartup)
#include "tst_settings_startup.moc"
