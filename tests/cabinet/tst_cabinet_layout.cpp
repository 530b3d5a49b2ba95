/*
 * Checks the cabinet's pure functions with plain values, so no window or state is built. The first
 * group covers sizes: wall and stage geometry and how titles are split between the two sides. The
 * second feeds arrow keys into the movement rules and compares the returned move, with places
 * counted per side and not per catalogue. The rest covers the title lists, the soundbar's grille
 * and its balance steps. Most limits are tested on both sides, so a changed threshold shows up as
 * one failing row.
 */
#include "support/test_registry.h"

#include "ui/screens/cabinet/cabinet_layout.h"
#include "ui/screens/cabinet/cabinet_lists.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"

#include <QTest>

#include <set>

// Lets the arrow travel through addColumn() and QFETCH, which store values by their meta type.
Q_DECLARE_METATYPE(CabinetArrow)

namespace {

// The catalogue indexes standing on one side, in the order of their places there.
QList<int> sideItems(const CabinetSides &sides, bool left)
{
    QList<int> out;
    for (int i = 0; i < sides.count(left); ++i)
        out << sides.itemAt(left, i);
    return out;
}

} // namespace

// The numbers of the furniture layouts and the arrow-key rules, as plain values.
class TestCabinetLayout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wallGeometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("walnut");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("side");
        QTest::addColumn<int>("perRow");
        QTest::addColumn<double>("drawerRoom");
        // The side is half of what the centre leaves: (1920 - 640) / 2 = 640. The drawer room fits
        // 0.17 of the height, capped here at 130; the next row has 0.17 * 700 = 119.
        QTest::newRow("modern 1920") << 1920.0 << 1000.0 << false << 640.0 << 640.0 << 3 << 130.0;
        QTest::newRow("modern 1000") << 1000.0 << 700.0 << false << 420.0 << 290.0 << 2 << 119.0;
        // Same size as the first row, and only the case count differs: walnut takes two a row
        // where the side has room for three.
        QTest::newRow("walnut 1920: two a row") << 1920.0 << 1000.0 << true << 640.0 << 640.0 << 2 << 130.0;
        QTest::newRow("walnut 1000") << 1000.0 << 700.0 << true << 420.0 << 290.0 << 2 << 119.0;
        // The centre stops shrinking at 380, so the sides take the loss: (800 - 380) / 2 = 210.
        QTest::newRow("narrow: C at least 380") << 800.0 << 600.0 << false << 380.0 << 210.0 << 2 << 102.0;
        QTest::newRow("height 560: no unit") << 1920.0 << 560.0 << false << 640.0 << 640.0 << 3 << 0.0;
        // One unit above the limit the full 0.17 * 561 = 95.37 is there at once; the drawer room
        // does not grow from zero.
        QTest::newRow("height 561: unit 95.37") << 1920.0 << 561.0 << false << 640.0 << 640.0 << 3 << 95.37;
        QTest::newRow("short 500: F at least 70 above 560 only") << 1920.0 << 500.0 << false << 640.0 << 640.0 << 3 << 0.0;
    }
    void wallGeometry()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, walnut);
        QFETCH(double, centre);
        QFETCH(double, side);
        QFETCH(int, perRow);
        QFETCH(double, drawerRoom);
        const CabinetWallGeometry g = CabinetWallGeometry::of(QSizeF(width, height), walnut, 1);
        QCOMPARE(g.centre, centre);
        QCOMPARE(g.side, side);
        QCOMPARE(g.perRow, perRow);
        QCOMPARE(g.rowHeight, height / 2);
        // Compared by difference because some rows expect 0, where a relative comparison of
        // doubles is of no use.
        QVERIFY(qAbs(g.drawerRoom - drawerRoom) < 0.01);
        // The case fits the side and the row.
        QVERIFY(g.caseWidth * perRow + 44 + 18 * (perRow - 1) <= side + 0.01);
        // Both checks are upper bounds and do not pin the width. For the first row the side allows
        // (640 - 44 - 36) / 3 = 186.7 and the row height (500 - 32) / 1.5 = 312, so the side is
        // the tighter one.
        QVERIFY(g.caseWidth * 1.5 + 32 <= g.rowHeight + 0.01);
    }

    void scaledGeometry()
    {
        // At scale 2 the clamps scale with it: 3840 wide is 1920 units.
        const CabinetWallGeometry g = CabinetWallGeometry::of(QSizeF(3840, 2000), false, 2);
        // Lengths come back in scaled pixels, twice the 640 and 130 of the 1920 row, while the
        // number of cases a row stays the same.
        QCOMPARE(g.centre, 1280.0);
        QCOMPARE(g.perRow, 3);
        QCOMPARE(g.drawerRoom, 260.0);
    }

    void stageGeometry()
    {
        // The stage has its own limit: no drawer room at a height of 440, and 70 at once from 441.
        QCOMPARE(CabinetStageGeometry::of(QSizeF(1920, 440), 1).drawerRoom, 0.0);
        QCOMPARE(CabinetStageGeometry::of(QSizeF(1920, 441), 1).drawerRoom, 70.0);
        QCOMPARE(CabinetStageGeometry::of(QSizeF(1920, 1000), 1).drawerRoom, 92.0);
        // Same height, two widths: the centre is 620 at 1920 wide and 360 at 1000.
        QCOMPARE(CabinetStageGeometry::of(QSizeF(1920, 1000), 1).centre, 620.0);
        QCOMPARE(CabinetStageGeometry::of(QSizeF(1000, 1000), 1).centre, 360.0);
    }

    void split()
    {
        // Eight titles, three a row on each side. The catalogue fills the left three, then the
        // right three, then the left again, so 6 and 7 start the second row on the left.
        const CabinetSides eight{8, 3};
        QCOMPARE(sideItems(eight, true), (QList<int>{0, 1, 2, 6, 7}));
        QCOMPARE(sideItems(eight, false), (QList<int>{3, 4, 5}));
        // The left side holds five, which takes two rows of three. Two is also the least: the
        // counts 2 and 0 below still give two rows.
        QCOMPARE(CabinetWallGeometry{.perRow = 3}.rows(8), 2);
        const CabinetSides two{2, 3};
        QCOMPARE(sideItems(two, true), (QList<int>{0, 1}));
        QCOMPARE(two.count(false), 0);
        QCOMPARE(CabinetWallGeometry{.perRow = 3}.rows(2), 2);
        QCOMPARE(CabinetWallGeometry{.perRow = 3}.rows(0), 2);
        // Each full row takes four titles, two a side. Thirteen is three full rows and one more on
        // the left, so a fourth row is needed.
        QCOMPARE(CabinetWallGeometry{.perRow = 2}.rows(13), 4); // left 7, right 6
        // placeOf() and itemAt() must undo each other for every title, or focus would land on
        // another title than the one looked up.
        for (int i = 0; i < 8; ++i) {
            const auto [left, place] = eight.placeOf(i);
            QCOMPARE(eight.itemAt(left, place), i);
        }
    }

    // Eight titles, three a row: left places 0..4, right places 0..2.
    void shelfKeys_data()
    {
        QTest::addColumn<CabinetArrow>("arrow");
        QTest::addColumn<bool>("onLeft");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("kind"); // CabinetShelfMove::Kind
        QTest::addColumn<bool>("toLeft");
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("newColumn"); // -1: unchanged
        using K = CabinetShelfMove::Kind;
        QTest::newRow("right within the row") << CabinetArrow::right << true << 0 << 0 << int(K::focus) << true << 1 << 1;
        // Left place 2 is the inner end of the top row, so the next case is the right side's
        // first: title 2 to title 3.
        QTest::newRow("right from left 2 crosses") << CabinetArrow::right << true << 2 << 2 << int(K::focus) << false << 0 << 0;
        // The outer right edge swallows the key (stay), while the outer left edge below gives
        // pass.
        QTest::newRow("right from right 2 stays") << CabinetArrow::right << false << 2 << 2 << int(K::stay) << false << 0 << -1;
        QTest::newRow("left from right 0 crosses") << CabinetArrow::left << false << 0 << 0 << int(K::focus) << true << 2 << 2;
        QTest::newRow("left from left 0 passes") << CabinetArrow::left << true << 0 << 0 << int(K::pass) << true << 0 << -1;
        QTest::newRow("left within the row") << CabinetArrow::left << true << 4 << 1 << int(K::focus) << true << 3 << 0;
        // Below place 2 would be place 5, but the left side ends at 4, so the last case is taken.
        // The column is not overwritten and stays 2.
        QTest::newRow("down from left 2 to the last") << CabinetArrow::down << true << 2 << 2 << int(K::focus) << true << 4 << -1;
        // Place 4 stands in column 1, yet the remembered column 2 decides. This is what brings
        // focus back to where the previous row's move began.
        QTest::newRow("up from left 4 keeps column 2") << CabinetArrow::up << true << 4 << 2 << int(K::focus) << true << 2 << -1;
        QTest::newRow("down from right 1 stays") << CabinetArrow::down << false << 1 << 1 << int(K::stay) << false << 0 << -1;
        // The right side has no second row, so crossing from left place 4 falls back to its last
        // case, and the column follows to 2.
        QTest::newRow("right from left 4 to right's last") << CabinetArrow::right << true << 4 << 1 << int(K::focus) << false << 2 << 2;
        // Both toBar rows also check the side, so that the bar knows which half the focus came
        // from.
        QTest::newRow("up from the top row, right") << CabinetArrow::up << false << 1 << 1 << int(K::toBar) << false << 0 << -1;
        QTest::newRow("up from the top row, left") << CabinetArrow::up << true << 0 << 0 << int(K::toBar) << true << 0 << -1;
    }
    void shelfKeys()
    {
        QFETCH(CabinetArrow, arrow);
        QFETCH(bool, onLeft);
        QFETCH(int, at);
        QFETCH(int, column);
        QFETCH(int, kind);
        QFETCH(bool, toLeft);
        QFETCH(int, place);
        QFETCH(int, newColumn);
        const CabinetShelfMove move = cabinetShelfKey(arrow, CabinetSides{8, 3}, onLeft, at, column);
        QCOMPARE(int(move.kind), kind);
        // Only the fields that the kind of move uses are compared. In the other rows the place and
        // side in the table are fillers.
        if (move.kind == CabinetShelfMove::Kind::focus || move.kind == CabinetShelfMove::Kind::toBar)
            QCOMPARE(move.left, toLeft);
        if (move.kind == CabinetShelfMove::Kind::focus) {
            QCOMPARE(move.place, place);
            // An empty column means "keep the remembered one", written as -1 in the table.
            QCOMPARE(move.column.value_or(-1), newColumn);
        }
    }

    void crossingToAnEmptySide()
    {
        // Both titles fit on the left, so the right side is empty and there is nothing to cross
        // to.
        const CabinetSides two{2, 3};
        QVERIFY(!cabinetCrossTo(two, true, 1));
        // Right from the last case of the left side: handled, nothing moves.
        QCOMPARE(int(cabinetShelfKey(CabinetArrow::right, two, true, 1, 1).kind), int(CabinetShelfMove::Kind::stay));
        // From place 0 the same key still moves, since place 1 is in the same row.
        QCOMPARE(int(cabinetShelfKey(CabinetArrow::right, two, true, 0, 0).kind), int(CabinetShelfMove::Kind::focus));
    }

    // From the centre unit back to the titles: the last case's side, else the near end of its row.
    void toTitles()
    {
        const CabinetSides eight{8, 3};
        // The arguments are the side wanted, then the side and place of the last case. Here both
        // sides agree, so focus returns to exactly that case.
        QCOMPARE(cabinetToTitles(eight, true, true, 4), 4);
        // The last case was on the right in row 0, but the left is wanted: focus goes to left
        // place 2, the end of that row next to the centre.
        QCOMPARE(cabinetToTitles(eight, true, false, 1), 2);
        QCOMPARE(cabinetToTitles(eight, false, true, 1), 0);
        QCOMPARE(cabinetToTitles(eight, false, true, 4), 2); // row 1 has no right side: the last
        // Two titles leave the right side empty, so there is no place to return.
        QVERIFY(!cabinetToTitles(CabinetSides{2, 3}, false, true, 0));
    }

    // The centre rows: actions (3), soundbar (1), tabs (3), drawers (3) as present.
    void centreKeys_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<CabinetArrow>("arrow");
        QTest::addColumn<int>("e");
        QTest::addColumn<int>("f");
        QTest::addColumn<bool>("stage");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("left");
        using K = CabinetCentreMove::Kind;
        // Each list gives the number of places per row from top to bottom: here a soundbar over
        // three drawers. In the columns, e is the row the focus is in and f the place within it.
        const QList<int> wooden{1, 3};
        const QList<int> glass{3, 1, 3, 3};
        // Coming down into the drawers lands on the middle one, place 1, whatever the old place
        // was counted from.
        QTest::newRow("soundbar down to the middle drawer") << wooden << CabinetArrow::down << 0 << 0 << false << false << int(K::focus) << 1 << 1 << false;
        // A row of one has no neighbour, so left and right both leave for the titles, and the flag
        // says to which side.
        QTest::newRow("soundbar left to the titles") << wooden << CabinetArrow::left << 0 << 0 << false << false << int(K::toTitles) << 0 << 0 << true;
        QTest::newRow("soundbar right to the titles") << wooden << CabinetArrow::right << 0 << 0 << false << false << int(K::toTitles) << 0 << 0 << false;
        QTest::newRow("soundbar up to the bar") << wooden << CabinetArrow::up << 0 << 0 << false << false << int(K::toBar) << 0 << 0 << false;
        QTest::newRow("last row down stays") << wooden << CabinetArrow::down << 1 << 2 << false << false << int(K::stay) << 0 << 0 << false;
        // Place 2 does not exist in the soundbar's row of one, so it is brought down to 0.
        QTest::newRow("drawer up keeps within the row") << wooden << CabinetArrow::up << 1 << 2 << false << false << int(K::focus) << 0 << 0 << false;
        QTest::newRow("drawer right moves along") << wooden << CabinetArrow::right << 1 << 0 << false << false << int(K::focus) << 1 << 1 << false;
        // On the stage the titles lie on one side only. The start of a row leads to them, and its
        // far end holds the focus.
        QTest::newRow("stage: right at the end stays") << glass << CabinetArrow::right << 0 << 2 << true << false << int(K::stay) << 0 << 0 << false;
        QTest::newRow("stage: left at the start to the stage") << glass << CabinetArrow::left << 1 << 0 << true << false << int(K::toTitles) << 0 << 0 << true;
        // In a right-to-left layout the arrows swap roles: right at place 0 leaves the row and
        // left moves from 0 to 1. The move is still reported as left.
        QTest::newRow("stage rtl: right at the start to the stage") << glass << CabinetArrow::right << 2 << 0 << true << true << int(K::toTitles) << 0 << 0 << true;
        QTest::newRow("stage rtl: left moves on") << glass << CabinetArrow::left << 2 << 0 << true << true << int(K::focus) << 2 << 1 << false;
        // The tabs are three wide like the drawers, but the place is kept here. Landing in the
        // middle belongs to the drawers' row.
        QTest::newRow("soundbar down to tabs, not the middle") << glass << CabinetArrow::down << 1 << 0 << true << false << int(K::focus) << 2 << 0 << false;
        QTest::newRow("actions down to the soundbar") << glass << CabinetArrow::down << 0 << 2 << true << false << int(K::focus) << 1 << 0 << false;
    }
    void centreKeys()
    {
        QFETCH(QList<int>, rows);
        QFETCH(CabinetArrow, arrow);
        QFETCH(int, e);
        QFETCH(int, f);
        QFETCH(bool, stage);
        QFETCH(bool, rtl);
        QFETCH(int, kind);
        QFETCH(int, row);
        QFETCH(int, place);
        QFETCH(bool, left);
        const CabinetCentreMove move = cabinetCentreKey(arrow, rows, e, f, true, stage, rtl);
        QCOMPARE(int(move.kind), kind);
        // A move's row and place count only when it focuses something, and its side only when it
        // goes to the titles; the table holds fillers otherwise.
        if (move.kind == CabinetCentreMove::Kind::focus) {
            QCOMPARE(move.row, row);
            QCOMPARE(move.place, place);
        }
        if (move.kind == CabinetCentreMove::Kind::toTitles)
            QCOMPARE(move.left, left);
    }

    void justAddedIsTheNewestThirty()
    {
        QList<MediaItem> list;
        // Every seventh title has no date (0). The others get distinct times in mixed order,
        // because 37 and 500 share no factor. The newest is n = 27: 27 * 37 = 999, which gives
        // 1499.
        for (int n = 0; n < 500; ++n)
            list << MediaItem({.id = QString::number(n), .kind = MediaKind::movie, .name = QStringLiteral("T"),
                               .added = n % 7 == 0 ? 0 : 1000 + (n * 37) % 500});
        const QList<MediaItem> top = cabinetJustAdded(list);
        QCOMPARE(top.size(), 30);
        for (qsizetype i = 1; i < top.size(); ++i)
            QVERIFY(top[i - 1].added() >= top[i].added());
        // The newest time is found by a plain walk of the whole list, so the check does not depend
        // on the function's own ordering.
        qint64 best = 0;
        for (const MediaItem &item : list)
            best = std::max(best, item.added());
        QCOMPARE(top.first().added(), best);
        for (const MediaItem &item : top)
            QVERIFY(item.added() > 0);
        // A title without a date is left out even when there is nothing else to show; the list is
        // not padded.
        QVERIFY(cabinetJustAdded({MediaItem({.id = QStringLiteral("x"), .kind = MediaKind::movie, .name = QStringLiteral("x")})}).isEmpty());
    }

    void onceKeepsTheFirstOfEachNameAndIcon()
    {
        const auto item = [](const char *id, const char *name, std::optional<QString> icon) {
            return MediaItem({.id = QString::fromLatin1(id), .kind = MediaKind::movie, .name = QString::fromLatin1(name), .icon = icon});
        };
        // Title 2 repeats 1 apart from its letter case, 3 differs by icon and 4 by having none.
        // Title 5 repeats 4, so two missing icons count as the same icon.
        const QList<MediaItem> list{item("1", "Dune", QStringLiteral("a")), item("2", "DUNE", QStringLiteral("a")),
                                    item("3", "Dune", QStringLiteral("b")), item("4", "Dune", std::nullopt),
                                    item("5", "dune", std::nullopt)};
        CabinetOnce once;
        const QList<MediaItem> kept = once.of(list, 7);
        QCOMPARE(kept.size(), 3);
        QCOMPARE(kept[0].id(), QStringLiteral("1"));
        QCOMPARE(kept[1].id(), QStringLiteral("3"));
        QCOMPARE(kept[2].id(), QStringLiteral("4"));
        // The same catalogue version: the list made before, no second walk.
        QCOMPARE(once.of(list, 7).size(), 3);
        QCOMPARE(once.walks(), 1);
        // The version number alone asks for the new walk here, as the list itself has not changed.
        once.of(list, 8);
        QCOMPARE(once.walks(), 2);
    }

    // Names alike once lower-cased as QString::toLower() does, beyond ASCII; a bar in a name is
    // part of the name, not a separator.
    void onceComparesLowerCasedNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("firstIcon");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("secondIcon");
        QTest::addColumn<bool>("repeat");
        QTest::newRow("cyrillic") << QStringLiteral("Ночь 1") << "a" << QStringLiteral("НОЧЬ 1") << "a" << true;
        // QString::toLower() turns the last capital into the ordinary small sigma and does not
        // look at its position, so the final form does not match. The next row has the ordinary
        // form and does.
        QTest::newRow("greek final sigma stays apart") << QStringLiteral("ΝΎΧΤΑΣ") << "a" << QStringLiteral("νύχτας") << "a" << false;
        QTest::newRow("greek capital sigma") << QStringLiteral("ΝΎΧΤΑΣ") << "a" << QStringLiteral("νύχτασ") << "a" << true;
        // The dotted capital lowers to two code units, i and a combining dot, so the lowered name
        // is longer than the original.
        QTest::newRow("dotted capital I") << QStringLiteral("\u0130stanbul") << "a" << QStringLiteral("i\u0307stanbul") << "a" << true;
        QTest::newRow("dotted capital I is not plain i") << QStringLiteral("\u0130stanbul") << "a" << QStringLiteral("istanbul") << "a" << false;
        // These letters are surrogate pairs in a QString. Lowering one code unit at a time would
        // leave them unchanged and miss the repeat.
        QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U00010400 x") << "a" << QString::fromUcs4(U"\U00010428 X") << "a" << true;
        // Half a pair is not valid text, but it still has to compare equal to itself.
        QTest::newRow("a lone surrogate") << QString(QChar(0xD801)) << "a" << QString(QChar(0xD801)) << "a" << true;
        QTest::newRow("other icon") << QStringLiteral("Dune") << "a" << QStringLiteral("dune") << "b" << false;
        // Joined with a bar, both would read "a|b|c"; name and icon have to be compared apart.
        QTest::newRow("bar in the name") << QStringLiteral("a|b") << "c" << QStringLiteral("a") << "b|c" << false;
    }
    void onceComparesLowerCasedNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, firstIcon);
        QFETCH(QString, second);
        QFETCH(QString, secondIcon);
        QFETCH(bool, repeat);
        // The third title copies the second and must go in either case. That also proves that
        // repeats of a title other than the first are found.
        const QList<MediaItem> list{MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = first, .icon = firstIcon}),
                                    MediaItem({.id = QStringLiteral("2"), .kind = MediaKind::movie, .name = second, .icon = secondIcon}),
                                    MediaItem({.id = QStringLiteral("3"), .kind = MediaKind::movie, .name = second, .icon = secondIcon})};
        CabinetOnce once;
        const QList<MediaItem> kept = once.of(list, 1);
        // Either all three are one title, or the first two stay and only the copy goes.
        QCOMPARE(kept.size(), repeat ? 1 : 2);
        QCOMPARE(kept.first().id(), QStringLiteral("1"));
    }

    // The grille of a 30u bar: six rows, and a clear middle of 0.24 W or 70u either side.
    void grille_data()
    {
        QTest::addColumn<double>("u");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("clear");
        // The smaller of the two limits holds: 0.24 * 250 = 60 is under 70 here, while 0.24 * 500
        // = 120 in the next row gives way to 70.
        QTest::newRow("narrow bar") << 1.0 << 250.0 << 0.24 * 250;
        QTest::newRow("wide bar") << 1.0 << 500.0 << 70.0;
        QTest::newRow("wide bar at scale 2") << 2.0 << 1000.0 << 140.0;
    }
    void grille()
    {
        QFETCH(double, u);
        QFETCH(double, width);
        QFETCH(double, clear);
        const QList<QPointF> dots = GrillePainter{u}.dots(QSizeF(width, 30 * u));
        // Dots of one row must have exactly the same y, or the set would count more than six rows.
        std::set<double> rows;
        double nearest = 1e9;
        for (const QPointF &d : dots) {
            rows.insert(d.y());
            nearest = std::min(nearest, std::abs(d.x() - width / 2));
            // Dots keep 6.75u from the left end and more than 4.5u from the right; the tiny
            // allowance on the left is for rounding.
            QVERIFY(d.x() >= 6.75 * u - 1e-9 && d.x() < width - 4.5 * u);
        }
        QCOMPARE(int(rows.size()), 6);
        QVERIFY(nearest >= clear);
        // With the check above this puts the innermost dot between clear and clear + 4.5u: from 60
        // up to 64.5 on the narrow bar. A grille that stopped too early would fail here.
        QVERIFY(nearest < clear + 4.5 * u);
    }

    void balanceSteps()
    {
        QCOMPARE(cabinetBalanceName(0), QStringLiteral("Even"));
        // A full 1 is named like 0, although the next step from it differs: -0.75 from 1, but 0.25
        // from 0.
        QCOMPARE(cabinetBalanceName(1), QStringLiteral("Even"));
        QCOMPARE(cabinetBalanceName(-0.5), QStringLiteral("More left"));
        // The last step wraps round to the far left.
        QCOMPARE(cabinetNextBalance(0.75), -0.75);
        QCOMPARE(cabinetNextBalance(1), -0.75);
        // A value that is not one of the steps is not rounded to a near one; it starts again at
        // -0.75.
        QCOMPARE(cabinetNextBalance(0.3), -0.75);
        QCOMPARE(cabinetNextBalance(0), 0.25);
    }
};

LURO_TEST(TestCabinetLayout)
#include "tst_cabinet_layout.moc"
