/*
 * Follows one guide through the changes that decide its top picks. A fake source supplies one
 * programme for each of four channels; the test then sets region, favourites, watched channels and
 * picks preferences in turn and compares the titles after each step. The steps build on each
 * other, so moving one changes what the later ones expect.
 */
#include "guide_index/guide_fixtures.h"
#include "scripted_source.h"
#include "state/guide_access.h"
#include "state_rig.h"

#include "support/guide_hits.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"

#include <QTest>

// The state gathers the inputs of top picks for the current profile.
class TestGuidePicks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    void gathersInputs()
    {
        StateRig rig;
        // 22:13: the window is the next three hours. Hour Show scores 1, the BBC ones 2, the
        // sitcom 0.
        const qint64 soon = rig.clock.now().toSecsSinceEpoch() + 600;
        using GuideFixtures::programme;
        // Guides are keyed by channel id. Hour Show lasts 60 minutes and the others 30, Sitcom
        // Hour included.
        auto source = std::make_shared<FakeGuideSource>();
        source->guides.insert(u"1"_qs, {programme(u"Hour Show"_qs, soon, soon + 3600)});
        source->guides.insert(u"2"_qs, {programme(u"Half Show"_qs, soon, soon + 1800)});
        source->guides.insert(u"3"_qs, {programme(u"UK Half"_qs, soon + 600, soon + 2400)});
        source->guides.insert(u"4"_qs, {programme(u"Sitcom Hour"_qs, soon + 1200, soon + 3000)});
        const QList<MediaItem> channels{testItem(MediaKind::live, u"1"_qs, u"Local TV"_qs, u"a"_qs),
                                        testItem(MediaKind::live, u"2"_qs, u"BBC One"_qs, u"b"_qs),
                                        testItem(MediaKind::live, u"3"_qs, u"UK: BBC Two"_qs, u"b"_qs),
                                        testItem(MediaKind::live, u"4"_qs, u"Local Two"_qs, u"a"_qs)};
        QVERIFY(StateRig::run(rig->guide().ensure(source, channels)).ok());
        QCOMPARE(rig->guide().progs().size(), 4);

        // The first call starts the computation for the current inputs, and the second reads the
        // result once it is done. On a timeout the marker text makes the comparison fail visibly,
        // where an empty list could be mistaken for no picks.
        const auto picks = [&] {
            rig->guideAccess().topPicks();
            if (!QTest::qWaitFor([&] { return !rig->guide().picksBusy(); }))
                return QStringList{u"still computing"_qs};
            return hitTitles(rig->guideAccess().topPicks());
        };
        // No region stored yet: its group words do not count, its interests do ("Comedy" is the
        // fourth from last of sixteen: 1 + 3).
        QVERIFY(!rig->settings().looks().region());
        QCOMPARE(picks(), QStringList{u"Sitcom Hour"_qs});
        QVERIFY(StateRig::run(rig->settings().looks().setRegion(u"GB"_qs)).ok());
        // GB brings its group words into play, and the channel "UK: BBC Two" carries one.
        QCOMPARE(picks(), QStringList({u"Sitcom Hour"_qs, u"UK Half"_qs}));

        rig->library().toggleFavouriteChannel(u"live:1"_qs);
        QCOMPARE(picks(), QStringList({u"Hour Show"_qs, u"Sitcom Hour"_qs, u"UK Half"_qs}));
        rig->library().markChannelWatched(u"live:2"_qs);
        QCOMPARE(picks(), QStringList({u"Hour Show"_qs, u"Sitcom Hour"_qs, u"Half Show"_qs, u"UK Half"_qs}));
        // Only the ten most recent channels count.
        for (int i = 0; i < 10; ++i)
            rig->library().markChannelWatched(u"live:x"_qs + QString::number(i));
        // The ten new entries make live:2 the eleventh, so Half Show drops out again. Hour Show
        // stays because a favourite does not age.
        QCOMPARE(picks(), QStringList({u"Hour Show"_qs, u"Sitcom Hour"_qs, u"UK Half"_qs}));

        GuidePreferences &prefs = rig->settings().guide();
        QVERIFY(StateRig::run(prefs.setPicksCategories({u"b"_qs})).ok());
        QVERIFY(StateRig::run(prefs.setPicksSource(u"categories"_qs)).ok());
        // Category b holds both BBC channels, but narrowing the source adds no score, so Half Show
        // is still not picked.
        QCOMPARE(picks(), QStringList{u"UK Half"_qs});
        QVERIFY(StateRig::run(prefs.setPicksChannels({u"live:1"_qs})).ok());
        QVERIFY(StateRig::run(prefs.setPicksSource(u"channels"_qs)).ok());
        QCOMPARE(picks(), QStringList{u"Hour Show"_qs});
        // Stored interests stand in for the region's.
        QVERIFY(StateRig::run(prefs.setPicksSource(u"all"_qs)).ok());
        QVERIFY(StateRig::run(prefs.setPicksInterests({u"Kids"_qs})).ok());
        // The region's Comedy no longer counts, which removes Sitcom Hour, while its group words
        // still keep UK Half.
        QCOMPARE(picks(), QStringList({u"Hour Show"_qs, u"UK Half"_qs}));
    }
};

LURO_TEST(TestGuidePicks)
#include "tst_guide_picks.moc"
