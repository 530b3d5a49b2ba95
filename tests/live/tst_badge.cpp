/*
 * Checks which kind a channel gets, such as sport or kids, and how its badge shows it. Two data
 * tables drive the plain functions: one for the normalised form of a name, one for the kind chosen
 * from group and name, where a keyword in the group wins over the name. The other tests go through
 * a LiveRig, whose apply() sets the catalogue that group names are looked up in.
 */
#include "live_rig.h"

#include "support/test_registry.h"

#include "ui/kit/widgets/net_image.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "state/live_lists.h"

#include <QTest>

class ChannelBadges : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalise_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("normalised");
        // The result is lower case with one space at each end, so a word at the start or end of a
        // name has a space on both sides like any other.
        QTest::newRow("prefix and quality") << "UK| SPORTS HD" << " sports ";
        QTest::newRow("brackets") << "DE: Kinder (HD)" << " kinder ";
        QTest::newRow("en dash prefix") << "FR \u2013 Cin\u00e9 [backup] HD" << " cin\u00e9 ";
        // The letters "hd" and "sd" inside a word stay; a quality mark is dropped when it stands
        // as a word of its own.
        QTest::newRow("inner words kept") << "Shdtv Sdx" << " shdtv sdx ";
        // Nothing is left between the two end spaces, so the result is two spaces and not an empty
        // string.
        QTest::newRow("blank") << "   " << "  ";
    }
    void normalise()
    {
        QFETCH(QString, name);
        QFETCH(QString, normalised);
        QCOMPARE(normaliseChannelName(name), normalised);
    }

    void classify_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("category");
        QTest::newRow("group decides") << "Kids" << "Sky Sports" << "kids";
        QTest::newRow("news group over kid") << "News" << "Kid Zone" << "news";
        // The group gives no kind here, so the name is tried next and "Sky Sports" decides.
        QTest::newRow("no keyword in group") << "DE: Kinder (HD)" << "Sky Sports" << "sport";
        QTest::newRow("drama channel is movies") << "Misc" << "Drama Channel" << "movies";
        QTest::newRow("drama alone is series") << "" << "Drama" << "series";
        QTest::newRow("premiere") << "" << "Premiere" << "movies";
        QTest::newRow("premier sports") << "" << "Premier Sports" << "sport";
        QTest::newRow("pop hits") << "" << "Pop Hits" << "music";
        QTest::newRow("pop at the end") << "" << "Classic Pop" << "music";
        QTest::newRow("popcorn") << "" << "Popcorn" << "general";
        QTest::newRow("dw at the end") << "" << "DW" << "news";
        QTest::newRow("both empty") << "" << "" << "general";
        QTest::newRow("international") << "Polska" << "TVP" << "international";
    }
    void classify()
    {
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QString, category);
        // An empty group in the table is passed as no group at all.
        QCOMPARE(channelCategoryName(classifyChannel(group.isEmpty() ? std::nullopt : std::optional(group), name)),
                 category);
    }

    // The badge takes its group's name from the state and shows the fallback without a logo.
    void badgeFromTheState()
    {
        LiveRig rig;
        // The name alone would give sport, so the kids result below shows that the group's name
        // was used. The logo is three spaces, which counts as no logo.
        const MediaItem blank = liveChannel("1", "Sky Sports", "k", false, QStringLiteral("   "));
        rig.apply({liveGroup("k", "Kids Club")}, {blank});
        // Made after the rig, so it is destroyed before the state and root widget it was given.
        ChannelBadge badge(blank, 20, true, rig.root);
        QCOMPARE(badge.category(), ChannelCategory::kids);
        QVERIFY(!badge.logo());
        QVERIFY(badge.findChild<ChannelFallbackBadge *>());

        const MediaItem logo = liveChannel("2", "Sky Sports", std::nullopt, false, QStringLiteral("http://127.0.0.1:9/l.png"));
        ChannelBadge withLogo(logo, 20, false, rig.root);
        QCOMPARE(withLogo.category(), ChannelCategory::sport);
        QVERIFY(withLogo.logo());
        QCOMPARE(withLogo.logo()->url(), QStringLiteral("http://127.0.0.1:9/l.png"));
    }

    // The kind is kept per group and name: a renamed group is seen after the catalogue changes.
    void categoryKeptPerCatalogue()
    {
        LiveRig rig;
        rig.apply({liveGroup("g", "Music")}, {liveChannel("1", "Box", "g")});
        const MediaItem channel = liveChannel("1", "Box", "g");
        QCOMPARE(rig.state->liveLists().liveChannelCategory(channel), ChannelCategory::music);
        // The id stays "g" and the channel is the same, so a kind kept from the first lookup would
        // still say music.
        rig.apply({liveGroup("g", "Cinema")}, {liveChannel("1", "Box", "g")});
        QCOMPARE(rig.state->liveLists().liveChannelCategory(channel), ChannelCategory::movies);
    }
};

LURO_TEST(ChannelBadges)
#include "tst_badge.moc"
