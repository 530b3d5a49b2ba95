/*
 * Checks the rules behind the cascade page: the lines of facts and credits, the number of plot
 * lines, the measures of columns, rows and shelf, and the counts of a series. They are plain
 * functions of their arguments, so no window or environment is set up and every expected figure
 * can be worked out by hand. Measures are given together with a scale, which is 1 except in one
 * row of the plot table.
 */
#include "support/test_registry.h"

#include "ui/screens/films/vod_cascade_rules.h"

#include <QTest>

using namespace VodCascadeRules;

namespace {

MediaItem vodRulesItem(const QString &name, std::optional<QString> year = std::nullopt, std::optional<double> rating = std::nullopt)
{
    return MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = name, .rating = rating, .year = year});
}

} // namespace

class TestVodCascadeRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Metadata wins over the item: 2019 and 7.84, shown as 7.8, appear instead of the item's 2001
    // and 5.0. The third genre is cut. The runtime needs the last argument set, and 0 minutes is
    // left out even then.
    void factsOfTheDetailsAndTheRows()
    {
        TmdbInfo info;
        info.year = QStringLiteral("2019");
        info.rating = 7.84;
        info.genres = {QStringLiteral("Drama"), QStringLiteral("Thriller"), QStringLiteral("Crime")};
        info.runtimeMinutes = 128;
        const MediaItem item = vodRulesItem(QStringLiteral("Film"), QStringLiteral("2001"), 5.0);
        QCOMPARE(detailsFacts(item, &info, false), QStringLiteral("2019  ·  ★ 7.8  ·  Drama  ·  Thriller"));
        QCOMPARE(detailsFacts(item, &info, true), QStringLiteral("2019  ·  ★ 7.8  ·  128 min  ·  Drama  ·  Thriller"));
        info.runtimeMinutes = 0;
        QCOMPARE(detailsFacts(item, &info, true), QStringLiteral("2019  ·  ★ 7.8  ·  Drama  ·  Thriller"));
        // Without metadata the item's own facts; without those, nothing.
        QCOMPARE(detailsFacts(item, nullptr, true), QStringLiteral("2001  ·  ★ 5.0"));
        const MediaItem bare = vodRulesItem(QStringLiteral("Heat (1995)"));
        QCOMPARE(detailsFacts(bare, nullptr, false), QString());
        // The hero and the rows take the year from the name.
        QCOMPARE(heroFacts(bare, nullptr), QStringLiteral("1995"));
        QCOMPARE(rowFacts(bare), QStringLiteral("1995"));
        QCOMPARE(rowFacts(vodRulesItem(QStringLiteral("Plain"))), QString());
        QCOMPARE(rowFacts(item), QStringLiteral("2001  ·  ★ 5.0"));
    }

    void plotLinesFitTheSpace_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("lines");
        // One line is 18.9 high and 9 is set aside before the first. So 27.4 gives none, 27.9
        // gives one, and 9 + 47.25 = 56.25 gives two. A height of 600 would hold 31 lines but
        // keeps three. At scale 2 everything doubles, and 55.8 is again exactly one line.
        const double line = 1.4 * 13.5;
        QTest::newRow("below one line") << 9 + line - 0.5 << 1.0 << 0;
        // The limit itself counts as a full line, so rounding in floating point must not turn it
        // into 0.
        QTest::newRow("exactly one") << 9 + line << 1.0 << 1;
        QTest::newRow("two and a half") << 9 + 2.5 * line << 1.0 << 2;
        QTest::newRow("tall keeps three") << 600.0 << 1.0 << 3;
        QTest::newRow("negative") << -20.0 << 1.0 << 0;
        QTest::newRow("scaled") << 2 * (9 + line) << 2.0 << 1;
    }
    void plotLinesFitTheSpace()
    {
        QFETCH(double, height);
        QFETCH(double, scale);
        QFETCH(int, lines);
        QCOMPARE(plotLines(height, scale), lines);
    }

    // A frame of 400 gives a strip of 144, which is 0.36 of it. The same share of 200 and 1000
    // would be 72 and 360, so there the limits 96 and 190 apply. A cover is 29 lower than its
    // strip (96 - 29 = 67) and two thirds as wide as high (44.67), and a slot adds a gap of 12
    // (56.67).
    void shelfAtItsLimits()
    {
        const Shelf low = shelfOf(200, 1);
        QCOMPARE(low.strip, 96.0);
        QCOMPARE(low.coverHeight, 67.0);
        QVERIFY(qAbs(low.coverWidth - 44.67) < 0.01);
        QVERIFY(qAbs(low.slot - 56.67) < 0.01);
        const Shelf high = shelfOf(1000, 1);
        QCOMPARE(high.strip, 190.0);
        QCOMPARE(high.coverHeight, 161.0);
        QCOMPARE(shelfOf(400, 1).strip, 144.0);
    }

    void columnsAndExtents()
    {
        // 1000 wide less two gutters of 32: the narrow layout.
        const Columns narrow = columnsOf(936, 1, QStringLiteral("standard"), false, false);
        QVERIFY(!narrow.wide);
        QCOMPARE(narrow.browse, 936 * 0.32);
        QCOMPARE(narrow.titles, 0.0);
        // 1856 is 1920 less the same two gutters. The groups get 0.205 of it, 380.48, and the
        // titles 0.29 less 1, 537.24. The max look narrows both columns, which leaves more for the
        // details.
        const Columns wide = columnsOf(1856, 1, QStringLiteral("standard"), false, false);
        QVERIFY(wide.wide);
        QCOMPARE(wide.browse, 1856 * 0.205);
        QCOMPARE(wide.titles, 1856 * 0.29 - 1);
        const Columns max = columnsOf(1856, 1, QStringLiteral("max"), false, false);
        QCOMPARE(max.browse, 1856 * 0.19);
        QCOMPARE(max.titles, 1856 * 0.25 - 1);
        // The shelf keeps 0.205 on the wide frame but takes 0.28 at 900, less than the 0.32 of the
        // standard look at 936.
        QCOMPARE(columnsOf(1856, 1, QStringLiteral("shelf"), false, true).browse, 1856 * 0.205);
        QCOMPARE(columnsOf(900, 1, QStringLiteral("shelf"), false, true).browse, 900 * 0.28);
        QCOMPARE(columnsOf(500, 1, QStringLiteral("standard"), true, false).browse, 500 * 0.36);
        // The first flag is the taller row of the cards look. The second multiplies by 0.94: 112
        // becomes 105.28 and 164 becomes 154.16, compared with a tolerance because such products
        // are not exact in floating point.
        QCOMPARE(titleExtent(false, false), 112.0);
        QCOMPARE(titleExtent(true, false), 164.0);
        QVERIFY(qAbs(titleExtent(false, true) - 105.28) < 1e-9);
        QVERIFY(qAbs(titleExtent(true, true) - 154.16) < 1e-9);
        QCOMPARE(lookName(QStringLiteral("shelf")), QStringLiteral("Zodovad Shelf"));
        QCOMPARE(lookName(QStringLiteral("standard")), QStringLiteral("Zodovad"));
    }

    void seriesCountsAndCredits()
    {
        QList<Episode> episodes;
        // Nine episodes in each of two seasons, with the number starting at 1 again at index 9.
        for (int i = 0; i < 18; ++i)
            episodes << Episode{QString::number(i), i < 9 ? 1 : 2, i % 9 + 1};
        TmdbInfo info;
        info.director = QStringLiteral("Ann Lee");
        const CascadeInformation counted = seriesInformation(&info, &episodes);
        QCOMPARE(counted.seasons, std::optional<int>(2));
        QCOMPARE(counted.episodes, std::optional<int>(18));
        // A season count in the metadata wins over the one counted from the list: 4, although the
        // episodes cover two seasons. Without a list the episode count is unset, not 0.
        info.seasonCount = 4;
        QCOMPARE(seriesInformation(&info, &episodes).seasons, std::optional<int>(4));
        QCOMPARE(seriesInformation(&info, nullptr).episodes, std::nullopt);
        QCOMPARE(creditsLine(info), QStringLiteral("Director: Ann Lee"));
        // Four names, of which the line keeps the first three.
        info.cast = {CastMember{QStringLiteral("A")}, CastMember{QStringLiteral("B")}, CastMember{QStringLiteral("C")},
                     CastMember{QStringLiteral("D")}};
        QCOMPARE(creditsLine(info), QStringLiteral("Director: Ann Lee  ·  Cast: A, B, C"));
        // A director of nothing but blanks counts as none, and the separator goes with it.
        info.director = QStringLiteral("  ");
        QCOMPARE(creditsLine(info), QStringLiteral("Cast: A, B, C"));
    }
};

LURO_TEST(TestVodCascadeRules)
#include "tst_vod_cascade_rules.moc"
