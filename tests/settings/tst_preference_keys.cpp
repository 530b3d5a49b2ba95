/*
 * Pins down how the settings store turns preference keys into settings and back. Many tests write
 * a raw value through prefs() and read it through a section of the store, which shows how odd
 * stored values are treated; others call a setter and look at the raw key, which fixes its name
 * and form. Both ways work on the same open preferences, so no restart is needed between them.
 * Where it matters that a value reached the file, the test uses onDisk() or restart(), and seed()
 * has to come before start().
 */
#include "settings_fixture.h"
#include "support/test_registry.h"

#include "services/settings/playback_settings.h"
#include "services/region.h"
#include "services/settings/settings_errors.h"

namespace {

// Gives the expected list the optional type that a read of the key has, since QCOMPARE wants the
// same type on both sides.
std::optional<QStringList> keyListOf(const QStringList &list)
{
    return list;
}

} // namespace

class TestPreferenceKeys : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Follows the look through the older flatMode key and through switching the flat look on and
    // off. The key lookBeforeFlat carries the look to return to.
    void lookAndFlatMode()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        auto prefs = f.prefs();
        // An unknown name is read as classic, but the read does not correct the stored text.
        QVERIFY(stored(prefs->setString("look", "neon")));
        QCOMPARE(store.looks().look(), QStringLiteral("classic"));
        // While flatMode is set it wins over the look key.
        QVERIFY(stored(prefs->setBool("flatMode", true)));
        QCOMPARE(store.looks().look(), QStringLiteral("flat"));
        QVERIFY(store.looks().flatMode());
        // The setter replaces an unknown name before storing it, and it removes flatMode; if that
        // key stayed, the look would go on reading as flat.
        QVERIFY(stored(store.looks().setLook("neon")));
        QCOMPARE(prefs->getString("look"), std::optional<QString>("classic"));
        QVERIFY(!prefs->containsKey("flatMode"));

        QVERIFY(stored(store.looks().setLook("glass")));
        // Switching to flat saves glass first, because the look key itself is overwritten with
        // flat.
        QVERIFY(stored(store.looks().setFlatMode(true)));
        QCOMPARE(prefs->getString("lookBeforeFlat"), std::optional<QString>("glass"));
        QCOMPARE(store.looks().look(), QStringLiteral("flat"));
        QVERIFY(stored(store.looks().setFlatMode(true))); // already flat: the look to return to stays
        QCOMPARE(prefs->getString("lookBeforeFlat"), std::optional<QString>("glass"));
        QVERIFY(stored(store.looks().setFlatMode(false)));
        QCOMPARE(store.looks().look(), QStringLiteral("glass"));
        QVERIFY(stored(store.looks().setFlatMode(false))); // not flat: nothing written
        QCOMPARE(store.looks().look(), QStringLiteral("glass"));

        QVERIFY(stored(prefs->remove("lookBeforeFlat")));
        // Choosing flat through setLook() does not remember the look before it: glass was in use,
        // yet switching flat off gives classic.
        QVERIFY(stored(store.looks().setLook("flat")));
        QVERIFY(stored(store.looks().setFlatMode(false)));
        QCOMPARE(store.looks().look(), QStringLiteral("classic"));
    }

    // Covers what readers do with lists that are too short, too long, empty or hold unknown names.
    // The lists do not share one rule, so a change to one must not be copied to the others unseen.
    void listShapes()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        auto prefs = f.prefs();
        QCOMPARE(store.kids().kidsTiles(), QStringList({"live", "vod", "fav", "recent"}));
        // The unknown sport is dropped, live stays, and recent is added although it was not
        // stored.
        QVERIFY(stored(prefs->setStringList("kidsTiles", {"sport", "live"})));
        QCOMPARE(store.kids().kidsTiles(), QStringList({"live", "recent"}));
        // A stored empty list is a choice of its own: it gives neither the defaults nor the added
        // recent.
        QVERIFY(stored(prefs->setStringList("kidsTiles", {})));
        QCOMPARE(store.kids().kidsTiles(), QStringList());

        // There are six places, and an unused one is an empty text. Eight picks are cut to the
        // first six, and two are filled up with four empty ones, so callers can rely on the
        // length.
        QCOMPARE(store.kids().kidsPicks(), QStringList(6, QString()));
        QVERIFY(stored(store.kids().setKidsPicks({"a", "b", "c", "d", "e", "f", "g", "h"})));
        QCOMPARE(store.kids().kidsPicks(), QStringList({"a", "b", "c", "d", "e", "f"}));
        QVERIFY(stored(store.kids().setKidsPicks({"channel:live:1", "b"})));
        QCOMPARE(store.kids().kidsPicks(), QStringList({"channel:live:1", "b", "", "", "", ""}));

        const QStringList defaults{"live", "guide", "sport", "catchup", "fav", "multiview", "movies", "search", "kids", "settings", "", ""};
        QCOMPARE(store.browse().dashSlots(), defaults);
        // Unlike the children's tiles, an empty list here brings the twelve defaults back.
        QVERIFY(stored(store.browse().setDashSlots({})));
        QCOMPARE(store.browse().dashSlots(), defaults);
        QStringList fourteen;
        for (int i = 0; i < 14; ++i)
            fourteen << QStringLiteral("group:%1").arg(i);
        // Fourteen entries are cut to the first twelve, group:0 to group:11.
        QVERIFY(stored(store.browse().setDashSlots(fourteen)));
        QCOMPARE(store.browse().dashSlots(), fourteen.mid(0, 12));

        const QStringList cards{"up_next", "continue", "teams"};
        QCOMPARE(store.browse().cascadeHomeCards(), cards);
        // Two entries, and below three entries with weather among them, both read as the default
        // cards. The list is replaced as a whole; the usable names in it are not kept.
        QVERIFY(stored(prefs->setStringList("cascadeHomeCards_main", {"recent", "hidden"})));
        QCOMPARE(store.browse().cascadeHomeCards(), cards);
        QVERIFY(stored(prefs->setStringList("cascadeHomeCards_main", {"recent", "hidden", "weather"})));
        QCOMPARE(store.browse().cascadeHomeCards(), cards);
    }

    // These setters end in an error, not in false. stored() would give false for both, so the
    // tests await the task and look at the error.
    void settersRefuseBadArguments()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        const QStringList before = f.prefs()->keys();
        Awaited<bool> cards = awaitTask(store.browse().setCascadeHomeCards({"recent", "teams"}));
        QVERIFY(cards.finished && cards.error);
        QCOMPARE(cards.errorMessage(), QStringLiteral("Invalid Zodovad Home cards"));
        // Each pair has a value that the setter refuses for that kind of list.
        for (const auto &[kind, value] : {std::pair{"live", "cards"}, std::pair{"movie", "huge"}}) {
            Awaited<bool> presentation = awaitTask(store.browse().setCascadePresentation(kind, value));
            QVERIFY(presentation.finished && presentation.error);
            QCOMPARE(presentation.errorMessage(), QStringLiteral("Invalid Zodovad presentation"));
        }
        // The refusal comes before any write, so no key has been added or removed.
        QCOMPARE(f.prefs()->keys(), before);
    }

    void readersMapRetiredAndUnknownValues()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        auto prefs = f.prefs();
        // The stored name on the left, the name read on the right. holo is still known and comes
        // back unchanged, reel has a successor of its own, and vend and disco end at shelves.
        const QList<std::pair<const char *, const char *>> styles{
            {"reel", "flip"}, {"vend", "shelves"}, {"holo", "holo"}, {"disco", "shelves"}};
        for (const auto &[storedStyle, read] : styles) {
            QVERIFY(stored(prefs->setString("cabinetStyle", storedStyle)));
            QCOMPARE(store.browse().cabinetStyle(), QString::fromLatin1(read));
        }
        QVERIFY(stored(prefs->setString("cabinetSkin", "gold")));
        QCOMPARE(store.browse().cabinetSkin(), QStringLiteral("walnut"));
        // The remaining readers work the same way with a single value: an unknown one gives a
        // fixed fallback, while kids_jurassic is translated to its present name.
        QVERIFY(stored(prefs->setString("interfaceSize", "huge")));
        QCOMPARE(store.looks().interfaceSize(), InterfaceSize::standard);
        QVERIFY(stored(prefs->setString("vodSort", "oldest")));
        QCOMPARE(store.browse().vodSort(), VodSort::newest);
        QVERIFY(stored(prefs->setString("cascadePresentation_series_main", "wide")));
        QCOMPARE(store.browse().cascadePresentation("series"), QStringLiteral("standard"));
        QVERIFY(stored(prefs->setString("kidsTheme", "kids_jurassic")));
        QCOMPARE(store.kids().kidsTheme(), QStringLiteral("kids_dinosaur"));
    }

    void numbersAreClamped()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Written past the setter to show that the reader limits the value as well: 3.5 is read as
        // 2.0.
        QVERIFY(stored(f.prefs()->setDouble("audioDelay", 3.5)));
        QCOMPARE(store.playback().audioDelay(), 2.0);
        // The setter limits before it stores, so the file holds -2.0 and not -5.
        QVERIFY(stored(store.playback().setAudioDelay(-5)));
        QCOMPARE(f.prefs()->getDouble("audioDelay"), std::optional<double>(-2.0));
        // The balance has narrower limits, -1 to the left; 0.25 lies inside them and passes
        // unchanged.
        QVERIFY(stored(f.prefs()->setDouble("a11yBalance", -7)));
        QCOMPARE(store.playback().audioBalance(), -1.0);
        QVERIFY(stored(store.playback().setAudioBalance(0.25)));
        QCOMPARE(store.playback().audioBalance(), 0.25);
    }

    void regionLanguageAndClock()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // region() tells that nothing was chosen, while regionInfo() falls back to GB, so callers
        // of the latter have a region in either case.
        QCOMPARE(store.looks().region(), std::nullopt);
        QCOMPARE(store.looks().regionInfo().code, QStringLiteral("GB"));
        QCOMPARE(store.looks().clock24(), Region::of("GB").clock24);
        QVERIFY(stored(store.looks().setRegion("US")));
        // With no clock setting stored, the clock follows the chosen region.
        QCOMPARE(store.looks().clock24(), Region::of("US").clock24);
        QCOMPARE(store.guide().picksInterests(), Region::of("US").interests);
        // Stores the opposite of the region's habit, so the check can pass only if the stored
        // setting goes before the region.
        QVERIFY(stored(store.looks().setClock24(!Region::of("US").clock24)));
        QCOMPARE(store.looks().clock24(), !Region::of("US").clock24);

        QVERIFY(!store.looks().languageAsked());
        // Accepting the notice counts as having been asked for the language. The answer is derived
        // on reading, which is why the key itself stays absent.
        QVERIFY(stored(store.setup().acceptNotice()));
        QVERIFY(store.looks().languageAsked());
        QVERIFY(!f.prefs()->containsKey("languageAsked"));
    }

    // Channel orders have one key per group, chOrder: and the group's name, so a reset has to find
    // them by their prefix.
    void ordersAndTheirReset()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(stored(store.browse().setGroupOrder({"g2", "g1"})));
        QVERIFY(stored(store.browse().setChannelOrder("g1", {"live:2", "live:1"})));
        QVERIFY(stored(store.browse().setChannelOrder("g2", {"live:3"})));
        QVERIFY(stored(store.browse().setHiddenGroups(TextSet{"g9"})));
        QCOMPARE(store.browse().channelOrder("g1"), QStringList({"live:2", "live:1"}));
        // An empty order removes the key instead of storing an empty list.
        QVERIFY(stored(store.browse().setChannelOrder("g2", {})));
        QVERIFY(!f.prefs()->containsKey("chOrder:g2"));
        QVERIFY(stored(store.browse().resetOrders()));
        QVERIFY(store.browse().groupOrder().isEmpty());
        QVERIFY(store.browse().channelOrder("g1").isEmpty());
        // Reads the file afresh, to show that the reset was written and left no key of any group
        // behind.
        for (const QString &key : f.onDisk()->keys())
            QVERIFY2(!key.startsWith("chOrder:") && key != "groupOrder", qPrintable(key));
        // Hidden groups are not an order and must survive the reset.
        QCOMPARE(store.browse().hiddenGroups().values(), QStringList({"g9"}));
    }

    void textSetsKeepInsertionOrderAndCopy()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // The second live:9 is dropped and the first keeps its place, so the stored list is
        // live:9, live:1.
        TextSet channels{"live:9", "live:1", "live:9"};
        QVERIFY(stored(store.browse().setHiddenChannels(channels)));
        QCOMPARE(f.prefs()->getStringList("hiddenChannels"), keyListOf({"live:9", "live:1"}));
        // The set handed out is the caller's own: adding to it must not change what the store
        // gives the next caller.
        TextSet copy = store.browse().hiddenChannels();
        copy.insert("live:5");
        QCOMPARE(store.browse().hiddenChannels().size(), 2);
    }

    void linkHomesAndTrimmedName()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(store.setup().linkHomes().isEmpty());
        QVERIFY(stored(store.setup().setLinkHomes({{"net-1", "Home"}, {"net-2", "Cabin"}})));
        QCOMPARE(store.setup().linkHomes(), (QMap<QString, QString>{{"net-1", "Home"}, {"net-2", "Cabin"}}));
        // Text that is no JSON, an array in place of an object and a number in place of a name all
        // read as an empty map, so a damaged value does not stop the caller.
        for (const char *bad : {"not json", "[1,2]", "{\"net\":3}"}) {
            QVERIFY(stored(f.prefs()->setString("linkHomes", bad)));
            QVERIFY2(store.setup().linkHomes().isEmpty(), bad);
        }
        // Spaces at both ends are removed, the one inside the name stays.
        QVERIFY(stored(store.setup().setLinkName("  Lounge TV ")));
        QCOMPARE(store.setup().linkName(), QStringLiteral("Lounge TV"));
    }

    void optionalKeysAndRemovals()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Tells whether a layout was chosen at all, apart from which one; clearing the choice
        // makes it false again.
        QVERIFY(!store.browse().dashboardLayoutChosen());
        QVERIFY(stored(store.browse().setDashboardLayout("pathway")));
        QVERIFY(store.browse().dashboardLayoutChosen());
        QVERIFY(stored(store.browse().clearDashboardLayoutChoice()));
        QVERIFY(!store.browse().dashboardLayoutChosen());

        QVERIFY(stored(store.playback().setRecordFolder(QStringLiteral("/media/rec"))));
        QCOMPARE(store.playback().recordFolder(), std::optional<QString>("/media/rec"));
        // Passing no folder removes the key, so an unset folder and a removed one look alike.
        QVERIFY(stored(store.playback().setRecordFolder(std::nullopt)));
        QVERIFY(!f.prefs()->containsKey("recordFolder"));

        // A stored false must remain distinct from nothing stored, hence the optional result.
        QVERIFY(stored(store.kids().setKidsYoutube(false)));
        QCOMPARE(store.kids().kidsYoutube(), std::optional<bool>(false));
        // A negative number is a valid value here and is not limited to 0.
        QVERIFY(stored(store.guide().setEpgOfferDeclined(-60)));
        QCOMPARE(store.guide().epgOfferDeclined(), std::optional<int>(-60));
        QVERIFY(stored(store.setup().markLiveOffMain()));
        QCOMPARE(f.prefs()->getBool("liveUsesMain"), std::optional<bool>(false));
    }

    // playbackSettings() gathers the single keys into one value. Each setting is changed through
    // its own setter first, so a key that is left out of the gathering shows up below.
    void playbackSettingsComeFromTheKeys()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        // Nothing is stored yet, so the user agent is the built-in default.
        QCOMPARE(store.playback().playbackSettings().userAgent, PlaybackPreferences::defaultUserAgent());
        QVERIFY(stored(store.playback().setHardwareDecoding(false)));
        QVERIFY(stored(store.playback().setBufferSeconds(120)));
        QVERIFY(stored(store.playback().setLiveRewindMinutes(60)));
        QVERIFY(stored(store.playback().setMonoAudio(true)));
        QVERIFY(stored(store.playback().setClearSpeech(true)));
        QVERIFY(stored(store.playback().setAudioBalance(-0.5)));
        QVERIFY(stored(store.playback().setUserAgent("Agent/2")));
        QVERIFY(stored(store.playback().setRecordFolder(QStringLiteral("/rec"))));
        QVERIFY(stored(store.playback().setAllowInvalidHomeCertificates(true)));
        // Taken after the last setter, because it is a copy of the settings at this moment.
        const PlaybackSettings s = store.playback().playbackSettings();
        QCOMPARE(s.hardwareDecoding, false);
        QCOMPARE(s.bufferSeconds, 120);
        QCOMPARE(s.liveRewindMinutes, 60);
        QVERIFY(s.monoAudio && s.clearSpeech);
        QCOMPARE(s.audioBalance, -0.5);
        QCOMPARE(s.userAgent, QStringLiteral("Agent/2"));
        QCOMPARE(s.recordFolder, std::optional<QString>("/rec"));
        QVERIFY(s.allowInvalidHomeCertificates);
    }

    void playerSoundIsStoredAsGiven()
    {
        SettingsFixture f;
        // Seeded as a whole number, before start(), so that the store finds it when it opens the
        // file.
        f.seed({{"playerVolume", qint64(40)}});
        SettingsStore &store = f.start();
        // A whole number (from a restored backup, say) is still the volume; an unset mute is none.
        QCOMPARE(store.playback().playerVolume().playerVolume, std::optional<double>(40));
        QCOMPARE(store.playback().playerVolume().playerMuted, std::nullopt);

        // Volume and mute are stored by one call, and the fraction in 35.5 must survive both in
        // memory and in the file.
        QVERIFY(stored(store.playback().setPlayerVolume(35.5, true)));
        const PlayerVolumePreferences sound = store.playback().playerVolume();
        QCOMPARE(sound.playerVolume, std::optional<double>(35.5));
        QCOMPARE(sound.playerMuted, std::optional<bool>(true));
        QCOMPARE(f.onDisk()->getDouble("playerVolume"), std::optional<double>(35.5));
        QCOMPARE(f.onDisk()->getBool("playerMuted"), std::optional<bool>(true));
    }

    void householdLockOnlyUnlocks()
    {
        SettingsFixture f;
        // The lock is seeded into the file before the store opens it, and the test first makes
        // sure that it is read as locked.
        f.seed({{"savedAccountsLocked", true}});
        SettingsStore &store = f.start();
        QVERIFY(store.setup().savedAccountsLocked());

        // The preferences file can no longer be written: the unlock is refused and the lock
        // stays as it was, also in memory.
        f.breakPreferencesFolder();
        Awaited<bool> refused = awaitTask(store.setup().unlockSavedAccounts());
        // A failed write ends the task normally with false. The caller therefore has to look at
        // the value, not just at whether the task completed.
        QVERIFY(refused.ok());
        QCOMPARE(*refused.value, false);
        QVERIFY(store.setup().savedAccountsLocked());
    }

    void householdUnlockStores()
    {
        SettingsFixture f;
        f.seed({{"savedAccountsLocked", true}});
        SettingsStore &store = f.start();
        Awaited<bool> unlocked = awaitTask(store.setup().unlockSavedAccounts());
        QVERIFY(unlocked.ok() && *unlocked.value);
        QVERIFY(!store.setup().savedAccountsLocked());
        // The key stays in the file with the value false; it is not removed.
        QCOMPARE(f.onDisk()->getBool("savedAccountsLocked"), std::optional<bool>(false));
        // Calling it again never locks.
        QVERIFY(stored(store.setup().unlockSavedAccounts()));
        QVERIFY(!store.setup().savedAccountsLocked());
    }

    // Takes one setting from each of three sections and reads it from a store built anew over the
    // same file, so nothing held in memory can answer.
    void survivesARestart()
    {
        SettingsFixture f;
        SettingsStore &store = f.start();
        QVERIFY(stored(store.kids().setKidChannels(TextSet{"live:1", "live:2"})));
        QVERIFY(stored(store.setup().setVodMode("separate")));
        QVERIFY(stored(store.playback().setStartup("last")));
        // The first store is destroyed here, and the reference to it must not be used any more.
        SettingsStore &again = f.restart();
        QCOMPARE(again.kids().kidChannels().values(), QStringList({"live:1", "live:2"}));
        QCOMPARE(again.setup().vodMode(), QStringLiteral("separate"));
        QCOMPARE(again.playback().startup(), QStringLiteral("last"));
    }
};

LURO_TEST(TestPreferenceKeys)
#include "tst_preference_keys.moc"
