/*
 * Checks how Kids mode, the guide's time correction, the looks and the playback settings take
 * effect across the state. A change goes in through the state's own objects, and the tests then
 * compare the places that must agree: the stored setting, the profile, the theme on screen, the
 * guide services or the active source. Accounts are loaded first where a test works on them or on
 * a profile. Theme, language and clock format are read through calls outside the rig, so they have
 * to be followed separately from its settings.
 */
#include "scripted_source.h"
#include "state/accounts.h"
#include "state/appearance.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "state_rig.h"

#include "support/fake_xtream_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/profile_store.h"
#include "ui/kit/theme/n3.h"

#include <QTest>

namespace {

// Settings name a scheme by id, while N3::switches() holds its index in palettes(); this converts
// the first to the second. An unknown id gives 0, the same as the first scheme.
int paletteIndex(const QString &id)
{
    const QList<Palette> &all = N3::palettes();
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all.at(i).id == id)
            return int(i);
    }
    return 0;
}

// Signs in to a panel whose clock is `behind` behind the device's.
bool signInWithClockBehind(StateRig &rig, FakeXtreamServer &server, std::chrono::minutes behind)
{
    rig.clock.set(QDateTime::fromSecsSinceEpoch(1'767'000'000)); // panels' clocks read from 2023 on
    // The server's time is derived from the rig's clock, so the clock has to be set first and both
    // before the sign-in. Two hours behind gives 1,767,000,000 - 7,200 = 1,766,992,800 seconds; a
    // negative value puts the panel ahead.
    server.setTimestampNow((rig.clock.nowMs() - std::chrono::milliseconds(behind).count()) / 1000);
    return StateRig::run(rig->accounts().loginSource(
                             ProviderConfig::xtream(server.server(), server.username(), server.password())))
        .ok();
}

} // namespace

class TestKidsAndLooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Kids mode keeps the stored scheme aside and brings it back; a scheme chosen meanwhile is
    // stored but stays off screen and off the profile. Leaving asks who watches only when
    // there is more than one profile.
    void kidsSwitch_data()
    {
        QTest::addColumn<int>("profiles");
        QTest::newRow("one profile") << 1;
        QTest::newRow("two profiles") << 2;
    }
    void kidsSwitch()
    {
        QFETCH(int, profiles);
        // Declared before the rig, so it is destroyed after it.
        ThemeState theme;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(StateRig::run(rig->openProfileStores()).ok());
        if (profiles > 1)
            QVERIFY(StateRig::run(rig->viewers().addProfile(2, false, QStringLiteral("Bo"))).ok());
        // Outside Kids mode a chosen scheme goes to the settings and to the profile as well.
        QVERIFY(StateRig::run(rig->appearance().setPalette(QStringLiteral("luro_midnight"))).ok());
        QCOMPARE(rig->currentProfile()->palette(), std::optional<QString>("luro_midnight"));

        QVERIFY(StateRig::run(rig->kids().enterKidsMode()).ok());
        // Entering again must change nothing. If it saved the scheme once more, the Kids scheme
        // could replace the one kept aside and leaving would not bring midnight back.
        QVERIFY(StateRig::run(rig->kids().enterKidsMode()).ok());
        QVERIFY(rig->kidsMode());
        QCOMPARE(rig->settings().kids().kidsPrevPalette(), std::optional<QString>("luro_midnight"));
        QCOMPARE(N3::switches().palette, paletteIndex(rig->settings().kids().kidsTheme()));

        // The choice lands in the settings only: the screen keeps the Kids scheme and the profile
        // keeps midnight.
        QVERIFY(StateRig::run(rig->appearance().setPalette(QStringLiteral("luro_steel"))).ok());
        QCOMPARE(rig->settings().looks().palette(), QStringLiteral("luro_steel"));
        QCOMPARE(N3::switches().palette, paletteIndex(rig->settings().kids().kidsTheme()));
        QCOMPARE(rig->currentProfile()->palette(), std::optional<QString>("luro_midnight"));

        QVERIFY(StateRig::run(rig->kids().exitKidsMode()).ok());
        QVERIFY(!rig->kidsMode());
        // The scheme kept aside wins over the one stored meanwhile, so steel is gone after
        // leaving.
        QCOMPARE(rig->settings().looks().palette(), QStringLiteral("luro_midnight"));
        QCOMPARE(N3::switches().palette, paletteIndex(QStringLiteral("luro_midnight")));
        // With one profile it counts as chosen; with two the choice is open again.
        QCOMPARE(rig->viewers().profileChosen(), profiles == 1);
    }

    // The rule for one item, and a change of the allowed groups or picks seen at once: by the
    // rule, by the Kids lists of the kind, never by a rule taken before the change.
    void kidsRuleForOneItem()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        // The show shares category id 12 with the first film but is a series, and Loose has no
        // category. They tell apart a rule that matches kind and id together from one that looks
        // at the id alone.
        const MediaItem film = testItem(MediaKind::movie, QStringLiteral("7"), QStringLiteral("Cars"), QStringLiteral("12"));
        const MediaItem other = testItem(MediaKind::movie, QStringLiteral("8"), QStringLiteral("Heat"), QStringLiteral("13"));
        const MediaItem show = testItem(MediaKind::series, QStringLiteral("9"), QStringLiteral("Bluey"), QStringLiteral("12"));
        const MediaItem loose = testItem(MediaKind::movie, QStringLiteral("10"), QStringLiteral("Loose"), std::nullopt);
        const MediaItem channel = testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("News"), QStringLiteral("13"));
        rig->catalogues().applyCatalog(MediaKind::movie,
                                       {Category{QStringLiteral("12"), QStringLiteral("Kids"), MediaKind::movie},
                                        Category{QStringLiteral("13"), QStringLiteral("Late"), MediaKind::movie}},
                                       {film, other, loose});
        // While Kids mode is off, even the film in "Late" is allowed.
        QVERIFY(rig->kids().kidsAllows(other));
        QVERIFY(StateRig::run(rig->settings().kids().setKidVodGroups(TextSet{QStringLiteral("movie:12")})).ok());
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(true)).ok());
        // Asks kidsAllows() and the given rule about each item. If they differ, it returns the
        // item's key, so the comparison fails and names it. The rule passed in has to be the
        // current one; an older rule may rightly differ.
        auto allowed = [&](const KidsRule &rule) {
            QStringList ids;
            for (const MediaItem &item : {film, other, show, loose, channel}) {
                const bool one = rig->kids().kidsAllows(item);
                if (one != rule.allows(item))
                    return QStringList{QStringLiteral("rule and kidsAllows differ on ") + item.key()};
                if (one)
                    ids << item.id();
            }
            return ids;
        };
        // Reads the catalogue's film list anew on each call, so a list kept from before a change
        // would show up here.
        auto shown = [&rig] {
            QStringList ids;
            for (const MediaItem &item : rig->catalogues().itemsOf(MediaKind::movie))
                ids << item.id();
            return ids;
        };
        const KidsRule first = rig->kids().kidsRule();
        // "movie:12" lets in film 7 but not series 9 of the same category id, nor Loose, which has
        // no category. The channel passes because film and series groups do not limit live
        // channels.
        QCOMPARE(allowed(first), (QStringList{"7", "1"}));
        QCOMPARE(shown(), QStringList{"7"});

        QVERIFY(StateRig::run(rig->settings().kids().setKidVodGroups(TextSet{QStringLiteral("movie:13"), QStringLiteral("series:12")})).ok());
        QCOMPARE(allowed(rig->kids().kidsRule()), (QStringList{"8", "9", "1"}));
        QCOMPARE(shown(), QStringList{"8"});
        QVERIFY(first.allows(film) && !first.allows(other)); // a rule taken before keeps what it read

        // Remote picks are stored per content scope, so they have to be written under the one that
        // the catalogues use now.
        const QString scope = rig->catalogues().remoteContentScope();
        // With the group list emptied, only the picks decide: the category pick lets in film 7,
        // and the single pick lets in film 10, which no category could.
        QVERIFY(StateRig::run(rig->settings().kids().setKidVodGroups({})).ok());
        QVERIFY(StateRig::run(rig->settings().browse().setRemoteCategoryPicks(scope, {QStringLiteral("movie:12")})).ok());
        QVERIFY(StateRig::run(rig->settings().browse().setRemoteVodPicks(scope, {QStringLiteral("movie:10")})).ok());
        QCOMPARE(allowed(rig->kids().kidsRule()), (QStringList{"7", "10", "1"}));
        QCOMPARE(shown(), (QStringList{"7", "10"}));

        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(false)).ok());
        // The picks are still stored, but they have no effect once Kids mode is off.
        QCOMPARE(allowed(rig->kids().kidsRule()), (QStringList{"7", "8", "9", "10", "1"}));
    }

    // A source clock two hours behind gives a two-hour offer until it is taken or declined;
    // a declined offer stays away while the suggestion is the same.
    void guideTimeOffer_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("declined") << false;
    }
    void guideTimeOffer()
    {
        QFETCH(bool, accept);
        FakeXtreamServer server;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signInWithClockBehind(rig, server, std::chrono::hours(2)));
        QCOMPARE(rig->guideAccess().guideTimeOffer(), std::optional<int>(120));
        // Read twice, because looking at the offer must not use it up.
        QCOMPARE(rig->guideAccess().guideTimeOffer(), std::optional<int>(120));
        if (accept) {
            // Accepting stores the minutes, marks them as set automatically, and hands them to
            // both the guide service and the guide index. Declining leaves the offset at 0.
            QVERIFY(StateRig::run(rig->guideAccess().acceptGuideTimeOffer(120)).ok());
            QCOMPARE(rig->settings().guide().epgOffsetMins(), 120);
            QVERIFY(rig->settings().guide().epgOffsetByLuro());
            QCOMPARE(rig->epg().offset(), std::chrono::minutes(120));
            QCOMPARE(rig->guide().offset(), std::chrono::minutes(120));
        } else {
            QVERIFY(StateRig::run(rig->guideAccess().declineGuideTimeOffer(120)).ok());
            QCOMPARE(rig->settings().guide().epgOffsetMins(), 0);
        }
        QCOMPARE(rig->guideAccess().guideTimeOffer(), std::nullopt);
        // Another suggestion is offered again.
        QVERIFY(signInWithClockBehind(rig, server, std::chrono::hours(3)));
        // The offer is the source's whole distance of 180 minutes, not the 60 that would remain
        // after the accepted 120.
        QCOMPARE(rig->guideAccess().guideTimeOffer(), std::optional<int>(180));
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(true)).ok());
        // In Kids mode the offer is held back, although the clock is still three hours behind.
        QCOMPARE(rig->guideAccess().guideTimeOffer(), std::nullopt);
    }

    // An automatic correction goes once the source's clock is within ten minutes again; one the
    // user set stays.
    void correctionDroppedWhenMended_data()
    {
        // Minutes by which the source lags; a negative value means that it is ahead. The rows lie
        // on both sides of the ten-minute limit: 7 and -9 are within it, 11 is not.
        QTest::addColumn<int>("behind");
        QTest::addColumn<bool>("byLuro");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("7 minutes, automatic") << 7 << true << true;
        QTest::newRow("-9 minutes, automatic") << -9 << true << true;
        QTest::newRow("11 minutes, automatic") << 11 << true << false;
        QTest::newRow("7 minutes, by hand") << 7 << false << false;
    }
    void correctionDroppedWhenMended()
    {
        QFETCH(int, behind);
        QFETCH(bool, byLuro);
        QFETCH(bool, dropped);
        FakeXtreamServer server;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(signInWithClockBehind(rig, server, std::chrono::minutes(behind)));
        // The same 60 minutes in each row; only the automatic mark decides whether the correction
        // may be dropped.
        QVERIFY(StateRig::run(rig->guideAccess().setEpgOffset(60, byLuro)).ok());
        // The task's value tells whether it dropped the correction. The setting and the running
        // guide service must then agree with it.
        QCOMPARE(*StateRig::run(rig->guideAccess().dropGuideCorrectionIfMended()).value, dropped);
        QCOMPARE(rig->settings().guide().epgOffsetMins(), dropped ? 0 : 60);
        QCOMPARE(rig->epg().offset(), std::chrono::minutes(dropped ? 0 : 60));
    }

    void zeroCorrectionIsNeverAutomatic()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        // An offset of 0 corrects nothing, so the automatic mark is not kept even when it is
        // passed in.
        QVERIFY(StateRig::run(rig->guideAccess().setEpgOffset(0, true)).ok());
        QVERIFY(!rig->settings().guide().epgOffsetByLuro());
    }

    void looksReachTheTheme()
    {
        ThemeState theme;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(StateRig::run(rig->appearance().setLook(QStringLiteral("glass"))).ok());
        QVERIFY(N3::glass() && !N3::flat());
        // Flat mode covers the glass look without replacing it: glass returns as soon as flat mode
        // is off. The two are never on together.
        QVERIFY(StateRig::run(rig->appearance().setFlatMode(true)).ok());
        QVERIFY(N3::flat() && !N3::glass());
        QVERIFY(StateRig::run(rig->appearance().setFlatMode(false)).ok());
        QVERIFY(N3::glass() && !N3::flat());
        QVERIFY(StateRig::run(rig->appearance().setHighlight(QStringLiteral("mint"))).ok());
        QCOMPARE(N3::highlight(), std::optional<QColor>(QColor::fromRgba(0xFF5BD6C2)));
        // An unknown name clears the highlight and does not leave the mint one in place.
        QVERIFY(StateRig::run(rig->appearance().setHighlight(QStringLiteral("no such colour"))).ok());
        QCOMPARE(N3::highlight(), std::nullopt);
        QVERIFY(StateRig::run(rig->appearance().setHighContrast(true)).ok());
        QVERIFY(StateRig::run(rig->appearance().setColourSafe(true)).ok());
        QVERIFY(N3::highContrast() && N3::colourSafe());
        // Both values are set in turn, because one alone could match what was there before.
        QVERIFY(StateRig::run(rig->appearance().setClock24(false)).ok());
        QVERIFY(!use24HourClock());
        QVERIFY(StateRig::run(rig->appearance().setClock24(true)).ok());
        QVERIFY(use24HourClock());
    }

    void regionAndLanguage()
    {
        I18n language;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        // Has to come before applyRegion(), so that the appearance has a language object to
        // switch.
        rig->appearance().useLanguage(language);
        const int epoch = I18n::epoch();
        QVERIFY(StateRig::run(rig->appearance().applyRegion(QStringLiteral("US"), QStringLiteral("es"))).ok());
        QCOMPARE(I18n::current(), QStringLiteral("es"));
        // Without the third argument the language changes but the epoch stays; passing true, as
        // below, raises it by one.
        QCOMPARE(I18n::epoch(), epoch);
        // Applying a region also settles the clock format, and the global switch must match the
        // stored one.
        QCOMPARE(use24HourClock(), rig->settings().looks().clock24());
        QVERIFY(StateRig::run(rig->appearance().applyRegion(QStringLiteral("DE"), QStringLiteral("de"), true)).ok());
        QCOMPARE(I18n::epoch(), epoch + 1);
        QCOMPARE(rig->settings().looks().language(), std::optional<QString>("de"));
        // The clock format is not held by the rig, so it would outlast this test; it is left at 24
        // hours.
        setUse24HourClock(true);
    }

    // New playback settings rebuild an Xtream main source (the live source follows it); any
    // other main source stays.
    void playbackSettingsRebuildXtreamOnly()
    {
        FakeXtreamServer server;
        StateRig rig;
        QVERIFY(StateRig::run(rig->accounts().loadAccounts()).ok()); // as the boot does
        QVERIFY(StateRig::run(rig->accounts().loginSource(
                                  ProviderConfig::xtream(server.server(), server.username(), server.password())))
                    .ok());
        // Holding the old source keeps it alive, so the rebuilt one cannot get the same address
        // and the comparison below is reliable.
        const std::shared_ptr<CatalogProvider> before = rig->sources().provider();
        QVERIFY(StateRig::run(rig->settings().playback().setUserAgent(QStringLiteral("Test/2"))).ok());
        // Storing the user agent does not rebuild anything by itself in this test; the source is
        // replaced by this call.
        QVERIFY(StateRig::run(rig->sources().applyPlaybackSettings()).ok());
        QVERIFY(rig->sources().provider() != before);
        QVERIFY(dynamic_cast<XtreamProvider *>(rig->sources().provider().get()));
        QCOMPARE(rig->sources().liveBase(), rig->sources().provider());
        // The guide service gives a raw pointer, which has to be moved to the new live source when
        // the old one is replaced.
        QCOMPARE(rig->epg().provider(), rig->sources().live().get());

        const auto other = std::make_shared<ScriptedSource>();
        // Makes a source of another type the main one. Applying the same settings must then leave
        // both the main and the live source as the very same object.
        QVERIFY(rig.activate(other));
        QVERIFY(StateRig::run(rig->sources().applyPlaybackSettings()).ok());
        QCOMPARE(rig->sources().provider(), other);
        QCOMPARE(rig->sources().liveBase(), other);
    }
};

LURO_TEST(TestKidsAndLooks)

#include "tst_kids_and_looks.moc"
