#include "settings_fixture.h"
#include "support/test_registry.h"

#include "services/playback/playback_settings.h"
#include "services/region.h"
#include "services/settings/settings_errors.h"

namespace {

std::optional<QStringList> listOf(const QStringList &list)
{
    return list;
}

} // namespace

class TestPreferenceKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookAndFlatMode()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        auto prefs = f.prefs();
        QVERIFY(stored(prefs->setString("look", "neon")));
        QCOMPARE(store.look(), QStringLiteral("classic"));
        QVERIFY(stored(prefs->setBool("flatMode", true)));
        QCOMPARE(store.look(), QStringLiteral("flat"));
        QVERIFY(store.flatMode());
        QVERIFY(stored(store.setLook("neon")));
        QCOMPARE(prefs->getString("look"), std::optional<QString>("classic"));
        QVERIFY(!prefs->containsKey("flatMode"));

        QVERIFY(stored(store.setLook("glass")));
        QVERIFY(stored(store.setFlatMode(true)));
        QCOMPARE(prefs->getString("lookBeforeFlat"), std::optional<QString>("glass"));
        QCOMPARE(store.look(), QStringLiteral("flat"));
        QVERIFY(stored(store.setFlatMode(true))); // already flat: the look to return to stays
        QCOMPARE(prefs->getString("lookBeforeFlat"), std::optional<QString>("glass"));
        QVERIFY(stored(store.setFlatMode(false)));
        QCOMPARE(store.look(), QStringLiteral("glass"));
        QVERIFY(stored(store.setFlatMode(false))); // not flat: nothing written
        QCOMPARE(store.look(), QStringLiteral("glass"));

        QVERIFY(stored(prefs->remove("lookBeforeFlat")));
        QVERIFY(stored(store.setLook("flat")));
        QVERIFY(stored(store.setFlatMode(false)));
        QCOMPARE(store.look(), QStringLiteral("classic"));
    }

    void listShapes()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        auto prefs = f.prefs();
        QCOMPARE(store.kidsTiles(), QStringList({"live", "vod", "fav", "recent"}));
        QVERIFY(stored(prefs->setStringList("kidsTiles", {"sport", "live"})));
        QCOMPARE(store.kidsTiles(), QStringList({"live", "recent"}));
        QVERIFY(stored(prefs->setStringList("kidsTiles", {})));
        QCOMPARE(store.kidsTiles(), QStringList());

        QCOMPARE(store.kidsPicks(), QStringList(6, QString()));
        QVERIFY(stored(store.setKidsPicks({"a", "b", "c", "d", "e", "f", "g", "h"})));
        QCOMPARE(store.kidsPicks(), QStringList({"a", "b", "c", "d", "e", "f"}));
        QVERIFY(stored(store.setKidsPicks({"channel:live:1", "b"})));
        QCOMPARE(store.kidsPicks(), QStringList({"channel:live:1", "b", "", "", "", ""}));

        const QStringList defaults{"live", "guide", "sport", "catchup", "fav", "multiview", "movies", "search", "kids", "settings", "", ""};
        QCOMPARE(store.dashSlots(), defaults);
        QVERIFY(stored(store.setDashSlots({})));
        QCOMPARE(store.dashSlots(), defaults);
        QStringList fourteen;
        for (int i = 0; i < 14; ++i)
            fourteen << QStringLiteral("group:%1").arg(i);
        QVERIFY(stored(store.setDashSlots(fourteen)));
        QCOMPARE(store.dashSlots(), fourteen.mid(0, 12));

        const QStringList cards{"up_next", "continue", "teams"};
        QCOMPARE(store.cascadeHomeCards(), cards);
        QVERIFY(stored(prefs->setStringList("cascadeHomeCards_main", {"recent", "hidden"})));
        QCOMPARE(store.cascadeHomeCards(), cards);
        QVERIFY(stored(prefs->setStringList("cascadeHomeCards_main", {"recent", "hidden", "weather"})));
        QCOMPARE(store.cascadeHomeCards(), cards);
    }

    void settersRefuseBadArguments()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        const QStringList before = f.prefs()->keys();
        Awaited<bool> cards = awaitTask(store.setCascadeHomeCards({"recent", "teams"}));
        QVERIFY(cards.finished && cards.error);
        QCOMPARE(cards.errorMessage(), QStringLiteral("Invalid Zodovad Home cards"));
        for (const auto &[kind, value] : {std::pair{"live", "cards"}, std::pair{"movie", "huge"}}) {
            Awaited<bool> presentation = awaitTask(store.setCascadePresentation(kind, value));
            QVERIFY(presentation.finished && presentation.error);
            QCOMPARE(presentation.errorMessage(), QStringLiteral("Invalid Zodovad presentation"));
        }
        QCOMPARE(f.prefs()->keys(), before);
    }

    void readersMapRetiredAndUnknownValues()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        auto prefs = f.prefs();
        const QList<std::pair<const char *, const char *>> styles{
            {"reel", "flip"}, {"vend", "shelves"}, {"holo", "holo"}, {"disco", "shelves"}};
        for (const auto &[storedStyle, read] : styles) {
            QVERIFY(stored(prefs->setString("cabinetStyle", storedStyle)));
            QCOMPARE(store.cabinetStyle(), QString::fromLatin1(read));
        }
        QVERIFY(stored(prefs->setString("cabinetSkin", "gold")));
        QCOMPARE(store.cabinetSkin(), QStringLiteral("walnut"));
        QVERIFY(stored(prefs->setString("interfaceSize", "huge")));
        QCOMPARE(store.interfaceSize(), InterfaceSize::standard);
        QVERIFY(stored(prefs->setString("vodSort", "oldest")));
        QCOMPARE(store.vodSort(), VodSort::newest);
        QVERIFY(stored(prefs->setString("cascadePresentation_series_main", "wide")));
        QCOMPARE(store.cascadePresentation("series"), QStringLiteral("standard"));
        QVERIFY(stored(prefs->setString("kidsTheme", "kids_jurassic")));
        QCOMPARE(store.kidsTheme(), QStringLiteral("kids_dinosaur"));
    }

    void numbersAreClamped()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(stored(f.prefs()->setDouble("audioDelay", 3.5)));
        QCOMPARE(store.audioDelay(), 2.0);
        QVERIFY(stored(store.setAudioDelay(-5)));
        QCOMPARE(f.prefs()->getDouble("audioDelay"), std::optional<double>(-2.0));
        QVERIFY(stored(f.prefs()->setDouble("a11yBalance", -7)));
        QCOMPARE(store.audioBalance(), -1.0);
        QVERIFY(stored(store.setAudioBalance(0.25)));
        QCOMPARE(store.audioBalance(), 0.25);
    }

    void regionLanguageAndClock()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QCOMPARE(store.region(), std::nullopt);
        QCOMPARE(store.regionInfo().code, QStringLiteral("GB"));
        QCOMPARE(store.clock24(), Region::of("GB").clock24);
        QVERIFY(stored(store.setRegion("US")));
        QCOMPARE(store.clock24(), Region::of("US").clock24);
        QCOMPARE(store.picksInterests(), Region::of("US").interests);
        QVERIFY(stored(store.setClock24(!Region::of("US").clock24)));
        QCOMPARE(store.clock24(), !Region::of("US").clock24);

        QVERIFY(!store.languageAsked());
        QVERIFY(stored(store.setNoticeAccepted()));
        QVERIFY(store.languageAsked());
        QVERIFY(!f.prefs()->containsKey("languageAsked"));
    }

    void ordersAndTheirReset()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(stored(store.setGroupOrder({"g2", "g1"})));
        QVERIFY(stored(store.setChannelOrder("g1", {"live:2", "live:1"})));
        QVERIFY(stored(store.setChannelOrder("g2", {"live:3"})));
        QVERIFY(stored(store.setHiddenGroups(TextSet{"g9"})));
        QCOMPARE(store.channelOrder("g1"), QStringList({"live:2", "live:1"}));
        QVERIFY(stored(store.setChannelOrder("g2", {})));
        QVERIFY(!f.prefs()->containsKey("chOrder:g2"));
        QVERIFY(stored(store.resetOrders()));
        QVERIFY(store.groupOrder().isEmpty());
        QVERIFY(store.channelOrder("g1").isEmpty());
        for (const QString &key : f.onDisk()->keys())
            QVERIFY2(!key.startsWith("chOrder:") && key != "groupOrder", qPrintable(key));
        QCOMPARE(store.hiddenGroups().values(), QStringList({"g9"}));
    }

    void textSetsKeepInsertionOrderAndCopy()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        TextSet channels{"live:9", "live:1", "live:9"};
        QVERIFY(stored(store.setHiddenChannels(channels)));
        QCOMPARE(f.prefs()->getStringList("hiddenChannels"), listOf({"live:9", "live:1"}));
        TextSet copy = store.hiddenChannels();
        copy.insert("live:5");
        QCOMPARE(store.hiddenChannels().size(), 2);
    }

    void linkHomesAndTrimmedName()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(store.linkHomes().isEmpty());
        QVERIFY(stored(store.setLinkHomes({{"net-1", "Home"}, {"net-2", "Cabin"}})));
        QCOMPARE(store.linkHomes(), (QMap<QString, QString>{{"net-1", "Home"}, {"net-2", "Cabin"}}));
        for (const char *bad : {"not json", "[1,2]", "{\"net\":3}"}) {
            QVERIFY(stored(f.prefs()->setString("linkHomes", bad)));
            QVERIFY2(store.linkHomes().isEmpty(), bad);
        }
        QVERIFY(stored(store.setLinkName("  Lounge TV ")));
        QCOMPARE(store.linkName(), QStringLiteral("Lounge TV"));
    }

    void optionalKeysAndRemovals()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(!store.dashboardLayoutChosen());
        QVERIFY(stored(store.setDashboardLayout("pathway")));
        QVERIFY(store.dashboardLayoutChosen());
        QVERIFY(stored(store.clearDashboardLayoutChoice()));
        QVERIFY(!store.dashboardLayoutChosen());

        QVERIFY(stored(store.setRecordFolder(QStringLiteral("/media/rec"))));
        QCOMPARE(store.recordFolder(), std::optional<QString>("/media/rec"));
        QVERIFY(stored(store.setRecordFolder(std::nullopt)));
        QVERIFY(!f.prefs()->containsKey("recordFolder"));

        QVERIFY(stored(store.setKidsYoutube(false)));
        QCOMPARE(store.kidsYoutube(), std::optional<bool>(false));
        QVERIFY(stored(store.setEpgOfferDeclined(-60)));
        QCOMPARE(store.epgOfferDeclined(), std::optional<int>(-60));
        QVERIFY(stored(store.setLiveUsesMain()));
        QCOMPARE(f.prefs()->getBool("liveUsesMain"), std::optional<bool>(false));
    }

    void playbackSettingsComeFromTheKeys()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QCOMPARE(store.playbackSettings().userAgent, SettingsStore::defaultUserAgent());
        QVERIFY(stored(store.setHardwareDecoding(false)));
        QVERIFY(stored(store.setBufferSeconds(120)));
        QVERIFY(stored(store.setLiveRewindMinutes(60)));
        QVERIFY(stored(store.setMonoAudio(true)));
        QVERIFY(stored(store.setClearSpeech(true)));
        QVERIFY(stored(store.setAudioBalance(-0.5)));
        QVERIFY(stored(store.setUserAgent("Agent/2")));
        QVERIFY(stored(store.setRecordFolder(QStringLiteral("/rec"))));
        QVERIFY(stored(store.setAllowInvalidHomeCertificates(true)));
        const PlaybackSettings s = store.playbackSettings();
        QCOMPARE(s.hardwareDecoding, false);
        QCOMPARE(s.bufferSeconds, 120);
        QCOMPARE(s.liveRewindMinutes, 60);
        QVERIFY(s.monoAudio && s.clearSpeech);
        QCOMPARE(s.audioBalance, -0.5);
        QCOMPARE(s.userAgent, QStringLiteral("Agent/2"));
        QCOMPARE(s.recordFolder, std::optional<QString>("/rec"));
        QVERIFY(s.allowInvalidHomeCertificates);
    }

    void householdLockOnlyUnlocks()
    {
        SettingsFixture f;
        f.seed({{"savedAccountsLocked", true}});
        SettingsStore &store = f.start();
        QVERIFY(store.savedAccountsLocked());

        // The preferences file can no longer be written: the unlock is refused and the lock
        // stays as it was, also in memory.
        f.breakPreferencesFolder();
        Awaited<bool> refused = awaitTask(store.setSavedAccountsLocked());
        QVERIFY(refused.ok());
        QCOMPARE(*refused.value, false);
        QVERIFY(store.savedAccountsLocked());
    }

    void householdUnlockStores()
    {
        SettingsFixture f;
        f.seed({{"savedAccountsLocked", true}});
        SettingsStore &store = f.start();
        Awaited<bool> unlocked = awaitTask(store.setSavedAccountsLocked());
        QVERIFY(unlocked.ok() && *unlocked.value);
        QVERIFY(!store.savedAccountsLocked());
        QCOMPARE(f.onDisk()->getBool("savedAccountsLocked"), std::optional<bool>(false));
        // Calling it again never locks.
        QVERIFY(stored(store.setSavedAccountsLocked()));
        QVERIFY(!store.savedAccountsLocked());
    }

    void survivesARestart()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(stored(store.setKidChannels(TextSet{"live:1", "live:2"})));
        QVERIFY(stored(store.setVodMode("separate")));
        QVERIFY(stored(store.setStartup("last")));
        SettingsStore &again = f.restart();
        QCOMPARE(again.kidChannels().values(), QStringList({"live:1", "live:2"}));
        QCOMPARE(again.vodMode(), QStringLiteral("separate"));
        QCOMPARE(again.startup(), QStringLiteral("last"));
    }
};

LURO_TEST(TestPreferenceKeys)
#include "tst_preference_keys.moc"
