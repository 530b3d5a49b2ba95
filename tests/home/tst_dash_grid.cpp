/*
 * Checks the arithmetic behind the home screen's tiles without showing a screen: columns and tile
 * sizes for a width, tile heights for a measured room, the boxes of the enlarged first tiles, and
 * the measuring that yields that room and the gap before a cut row. The tests are mostly tables,
 * where a function ending in _data fills the rows and its namesake runs once per row. The expected
 * numbers hang together: a gap of 10, a least column width of 140 for going beyond three columns,
 * and two lines of six tiles.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/screens/home/dash_grid.h"
#include "ui/screens/home/dash_tile.h"
#include "ui/screens/home/home_fit.h"

#include <QTest>

namespace {

using Rows = QList<std::optional<HomeFitRow>>;

// Only the header's position is shifted by the scroll here. The rows are passed on as given, so a
// scrolled case has to subtract the scroll from its row positions itself.
HomeFitBoxes boxes(double visible, Rows rows, double scroll = 0)
{
    // A header block of 60 at the list's top margin of 20.
    return HomeFitBoxes{scroll, visible, 20 - scroll, 60, std::move(rows)};
}

} // namespace

Q_DECLARE_METATYPE(HomeFitBoxes)
Q_DECLARE_METATYPE(HomeFit)
Q_DECLARE_METATYPE(std::optional<HomeFit>)

// The grid's sizes and the placing of the tiles, and the fit of the first screen.
class DashGridTest : public QObject
{
    Q_OBJECT
    KitTest::Environment m_kit{FormFactor::desktop, QSizeF(1280, 720)};

private Q_SLOTS:
    void metrics_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("lines");
        // Three columns hold 3 × 140 + 2 gaps = 440.
        QTest::newRow("narrow: 3 columns") << false << 300.0 << 3 << 6 << 2;
        // Four columns need 4 × 140 + 3 × 10 = 590, so 589 is the last width with three and 590
        // the first with four.
        QTest::newRow("just 3") << false << 589.0 << 3 << 6 << 2;
        QTest::newRow("4 columns") << false << 590.0 << 4 << 8 << 2;
        // Six columns need 6 × 140 + 5 × 10 = 890, and twelve tiles then make two lines.
        QTest::newRow("6 columns") << false << 890.0 << 6 << 12 << 2;
        // More width no longer adds columns but widens the tiles: (1856 − 50) / 6 = 301.
        QTest::newRow("wide: still 6") << false << 1856.0 << 6 << 12 << 2;
        // Compact has two columns of (528 − 10) / 2 = 259, and its eight tiles make four lines.
        QTest::newRow("compact: 2 columns, 8 tiles") << true << 528.0 << 2 << 8 << 4;
    }
    void metrics()
    {
        QFETCH(bool, compact);
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(int, shown);
        QFETCH(int, lines);
        const DashGridMetrics m = DashGrid::of(compact, width);
        QCOMPARE(m.columns, columns);
        QCOMPARE(m.gap, 10.0);
        // Tiles and gaps fill the width exactly. Three columns is the minimum, so at 300 the tiles
        // shrink below 140, to (300 − 20) / 3 = 93.3.
        QVERIFY(qAbs(m.columns * m.tileWidth + (m.columns - 1) * m.gap - width) < 1e-6);
        const DashGridPlan plan = dashGridPlan(compact, width, QStringLiteral("grid"), 12, std::nullopt);
        QCOMPARE(plan.shown(), shown);
        // In the plain grid the tiles of a line share one top, so the number of different tops is
        // the number of lines.
        QSet<double> tops;
        for (const QRectF &box : plan.boxes) {
            tops.insert(box.top());
            QVERIFY(box.right() <= width + 0.5);
        }
        QCOMPARE(int(tops.size()), lines);
        QCOMPARE(plan.tileHeight, compact ? 96.0 : 100.0);
    }

    // The fitted height h = (fit − gaps) / rows, between 50 and the standard height.
    void fittedHeight_data()
    {
        QTest::addColumn<std::optional<double>>("fit");
        QTest::addColumn<double>("height");
        QTest::newRow("not measured: standard") << std::optional<double>() << 100.0;
        // (600 − 10) / 2 = 295 is cut to the standard height of 100.
        QTest::newRow("room to spare: standard") << std::optional<double>(600) << 100.0;
        // (150 − 10) / 2 = 70 lies within the limits and is used as it is.
        QTest::newRow("fitted") << std::optional<double>(150) << 70.0;
        // (40 − 10) / 2 = 15 is raised to 50, so the grid becomes taller than the room it was
        // offered.
        QTest::newRow("smallest") << std::optional<double>(40) << 50.0;
        QTest::newRow("no room") << std::optional<double>(0) << 50.0;
    }
    void fittedHeight()
    {
        QFETCH(std::optional<double>, fit);
        QFETCH(double, height);
        const DashGridPlan plan = dashGridPlan(false, 890, QStringLiteral("grid"), 12, fit);
        QCOMPARE(plan.tileHeight, height);
        // Two lines and one gap: 2 × 70 + 10 = 150 gives back the fitted room, while the smallest
        // tiles need 110 whatever the room.
        QCOMPARE(plan.height, 2 * height + 10);
    }

    // The enlarged first tiles keep the standard height whatever the fit; the rest flow after.
    void firstTiles_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<double>("width");
        QTest::addColumn<QRectF>("first");
        QTest::addColumn<QRectF>("second");
        // 6 columns of 140 at 890; 2 columns of 259 at 528.
        QTest::newRow("grid") << QStringLiteral("grid") << false << 890.0 << QRectF(0, 0, 140, 60) << QRectF(150, 0, 140, 60);
        // The first tile spans two columns, 2 × 140 + 10 = 290, at 1.12 times the standard height
        // of 100.
        QTest::newRow("classic") << QStringLiteral("classic") << false << 890.0 << QRectF(0, 0, 290, 112)
                                 << QRectF(300, 0, 140, 60);
        // Three columns and two gaps make 440, at 1.35 times the standard height.
        QTest::newRow("hero") << QStringLiteral("hero") << false << 890.0 << QRectF(0, 0, 440, 135)
                              << QRectF(450, 0, 140, 60);
        // Two columns cannot hold the wide first tile, so it takes the full 528 and the second
        // tile starts a new line at 129.6 + 10 = 139.6.
        QTest::newRow("hero, compact: cut to the line") << QStringLiteral("hero") << true << 528.0
                                                         << QRectF(0, 0, 528, 96 * 1.35) << QRectF(0, 96 * 1.35 + 10, 259, 60);
        QTest::newRow("classic, compact: the whole line") << QStringLiteral("classic") << true << 528.0
                                                           << QRectF(0, 0, 528, 96 * 1.12)
                                                           << QRectF(0, 96 * 1.12 + 10, 259, 60);
        // The first tile is 140 × 1.35 = 189 wide and two standard lines tall, 2 × 100 + 10 = 210.
        // The others start at 189 + 10 = 199.
        QTest::newRow("split") << QStringLiteral("split") << false << 890.0 << QRectF(0, 0, 189, 210)
                               << QRectF(199, 0, 140, 60);
    }
    void firstTiles()
    {
        QFETCH(QString, layout);
        QFETCH(bool, compact);
        QFETCH(double, width);
        QFETCH(QRectF, first);
        QFETCH(QRectF, second);
        const DashGridMetrics m = DashGrid::of(compact, width);
        // The tile height of 60 differs from the standard 100 and 96 on purpose: a first tile that
        // wrongly followed the fit would show in its box.
        const QList<QRectF> boxes = tileLayout(compact, m.gap, layout, 8, m.tileWidth, 60, width);
        QCOMPARE(boxes.size(), 8);
        auto near = [](const QRectF &a, const QRectF &b) {
            return qAbs(a.x() - b.x()) < 0.01 && qAbs(a.y() - b.y()) < 0.01 && qAbs(a.width() - b.width()) < 0.01
                && qAbs(a.height() - b.height()) < 0.01;
        };
        QVERIFY2(near(boxes[0], first), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(boxes[0].x()).arg(boxes[0].y()).arg(boxes[0].width()).arg(boxes[0].height())));
        QVERIFY2(near(boxes[1], second), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(boxes[1].x()).arg(boxes[1].y()).arg(boxes[1].width()).arg(boxes[1].height())));
        for (const QRectF &box : boxes)
            QVERIFY(box.right() <= width + 0.5);
        // No later tile may slip under the tall first one, so even the lower lines begin at 199 or
        // further right.
        if (layout == QLatin1String("split")) {
            for (qsizetype i = 1; i < boxes.size(); ++i)
                QVERIFY(boxes[i].left() >= first.right() + 10 - 0.01);
        }
        QVERIFY(tileLayout(compact, m.gap, layout, 0, m.tileWidth, 60, width).isEmpty());
    }

    // Column form from 100 units up, the row below, the label alone below (16 + 12) × 1.7 + 18.
    void tileForms()
    {
        QCOMPARE(dashTileForm(135), DashTileForm::column);
        QCOMPARE(dashTileForm(100), DashTileForm::column);
        // The limit between the lower two forms is 28 × 1.7 + 18 = 65.6, so 70 still has room for
        // the row and 60 does not.
        QCOMPARE(dashTileForm(96), DashTileForm::row);
        QCOMPARE(dashTileForm(70), DashTileForm::row);
        QCOMPARE(dashTileForm(60), DashTileForm::labelOnly);
        QCOMPARE(dashTileForm(50), DashTileForm::labelOnly);
    }

    void measure_data()
    {
        QTest::addColumn<HomeFitBoxes>("boxes");
        QTest::addColumn<HomeFit>("current");
        QTest::addColumn<std::optional<HomeFit>>("expected");
        const HomeFit none;
        // room = H − (20 + 60) − first row − 28.
        QTest::newRow("first measurement") << boxes(720, {}) << none << std::optional(HomeFit{612, {}, 0});
        // An empty result means that the current fit stands. 612 against 611 is within the
        // tolerance; without it, rounding could start one layout pass after another.
        QTest::newRow("room moved by one pixel: kept") << boxes(720, {}) << HomeFit{611, {}, 0} << std::optional<HomeFit>();
        QTest::newRow("room moved by more") << boxes(720, {}) << HomeFit{610, {}, 0} << std::optional(HomeFit{612, {}, 0});
        // The first row's height comes off the room: 612 − 200 = 412. Its position plays no part.
        QTest::newRow("the first row counts") << boxes(720, {HomeFitRow{400, 200}}) << none
                                              << std::optional(HomeFit{412, {}, 0});
        // 612 − 900 is negative and becomes 0. The first row also crosses the edge here, yet it
        // gets no gap.
        QTest::newRow("a first row taller than the screen: no room")
            << boxes(720, {HomeFitRow{400, 900}}) << none << std::optional(HomeFit{0, {}, 0});
        // The row runs from 520 to 820 across the edge at 720, so a gap of 720 − 520 = 200 before
        // row 1 moves its top to the edge.
        QTest::newRow("a cut row is pushed to the edge")
            << boxes(720, {HomeFitRow{300, 200}, HomeFitRow{520, 300}}) << HomeFit{412, {}, 0}
            << std::optional(HomeFit{412, 1, 200});
        // The row is judged by where it would be without the gap, 720 − 200 = 520. Judged at 720
        // it would look uncut, the gap would go, and the next measurement would bring it back.
        QTest::newRow("with its gap in place it stays")
            << boxes(720, {HomeFitRow{300, 200}, HomeFitRow{720, 300}}) << HomeFit{412, 1, 200} << std::optional<HomeFit>();
        QTest::newRow("a row ending at the edge is not moved")
            << boxes(720, {HomeFitRow{300, 200}, HomeFitRow{520, 200}}) << HomeFit{412, {}, 0} << std::optional<HomeFit>();
        QTest::newRow("a row starting at the edge is not moved")
            << boxes(720, {HomeFitRow{300, 200}, HomeFitRow{720, 200}}) << HomeFit{412, {}, 0} << std::optional<HomeFit>();
        // The missing row keeps its place in the count, so the gap belongs to index 2, with a
        // height of 720 − 600 = 120.
        QTest::newRow("rows not laid out are skipped")
            << boxes(720, {HomeFitRow{300, 200}, std::nullopt, HomeFitRow{600, 300}}) << HomeFit{412, {}, 0}
            << std::optional(HomeFit{412, 2, 120});
        // Adding the scroll of 100 back gives 300 and 520 again, so scrolling alone does not
        // change the fit.
        QTest::newRow("scrolled: positions in the list's content")
            << boxes(720, {HomeFitRow{300 - 100, 200}, HomeFitRow{520 - 100, 300}}, 100) << HomeFit{412, {}, 0}
            << std::optional(HomeFit{412, 1, 200});
        // Without its gap the row would run from 500 to 600, clear of the edge, so the gap is
        // taken out.
        QTest::newRow("the gap goes once the row moves off the edge")
            << boxes(720, {HomeFitRow{300, 200}, HomeFitRow{700, 100}}) << HomeFit{412, 1, 200}
            << std::optional(HomeFit{412, {}, 0});
    }
    void measure()
    {
        QFETCH(HomeFitBoxes, boxes);
        QFETCH(HomeFit, current);
        QFETCH(std::optional<HomeFit>, expected);
        const std::optional<HomeFit> got = measureHomeFit(boxes, current, 1);
        QCOMPARE(got.has_value(), expected.has_value());
        if (!got)
            return;
        QCOMPARE(got->fitHeight, expected->fitHeight);
        QCOMPARE(got->spacerIndex, expected->spacerIndex);
        QCOMPARE(got->spacerHeight, expected->spacerHeight);
        // Applied, the same boxes measure as settled.
        HomeFitBoxes after = boxes;
        // Plays the part of the layout: a new gap pushes the row at its index and those after it
        // down, while earlier rows stay.
        if (got->spacerIndex && !current.spacerIndex) {
            for (qsizetype i = *got->spacerIndex; i < after.rows.size(); ++i) {
                if (after.rows[i])
                    after.rows[i]->top += got->spacerHeight;
            }
        }
        // When a gap was just removed, the boxes still contain it and do not show the applied
        // state, so that case is not measured again.
        if (!current.spacerIndex || got->spacerIndex)
            QVERIFY(!measureHomeFit(after, *got, 1));
    }

    void pictureLayouts()
    {
        for (const char *v : {"hero", "classic", "split"}) {
            QVERIFY(HomeLayouts::isPicture(QString::fromLatin1(v)));
            // The second argument being true turns the pictures off for the picture layouts too,
            // which then show tiles.
            QVERIFY(HomeLayouts::showsPictures(QString::fromLatin1(v), false));
            QVERIFY(!HomeLayouts::showsPictures(QString::fromLatin1(v), true));
        }
        // Names are matched exactly, case included, so "Hero" is not a picture layout.
        for (const char *v : {"grid", "basic", "pathway", "Hero", ""})
            QVERIFY(!HomeLayouts::isPicture(QString::fromLatin1(v)));
    }
};

LURO_TEST(DashGridTest)
#include "tst_dash_grid.moc"
