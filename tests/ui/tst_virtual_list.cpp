/*
 * Checks VirtualList and VirtualGrid, views that build tiles for the items in and near the view
 * and bind them to other items as it scrolls. A test gives the view its tile factory and binder,
 * sets sizes and count, shows it, and then drives it with arrow keys, the scroll bar or
 * setCurrentIndex(). Because a tile's label names the item it was last bound to, a stale binding
 * shows up as a wrong text. Scrolling to the focused item takes time, so checks of the scroll
 * value after a focus move wait for it.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

namespace {

using KitTest::activate;

// Tiles whose content names the item they are bound to.
void useLabels(VirtualView &view, int *binds = nullptr, int *made = nullptr)
{
    // Counts the tiles made, if the caller wants that; a null counter switches the counting off.
    view.setFactory([made] {
        if (made)
            ++*made;
        auto *tile = new FocusTile;
        tile->setContent(new QLabel);
        return tile;
    });
    // The cast relies on the factory above having put a QLabel into the tile, so a change of the
    // content type has to be made in both.
    view.setBinder([binds](FocusTile *tile, int index) {
        static_cast<QLabel *>(tile->content())->setText(QStringLiteral("item %1").arg(index));
        if (binds)
            ++*binds;
    });
}

// An item without a tile gives an empty text, so a comparison with its label fails cleanly instead
// of reading through a null pointer.
QString textOf(FocusTile *tile)
{
    return tile ? static_cast<QLabel *>(tile->content())->text() : QString();
}

// Goes from the focus widget to its tile and from there to the item, so it tells which item holds
// the keyboard focus now, independently of what currentIndex() says.
int focusedIndex(const VirtualView &view)
{
    return view.indexOf(FocusTile::tileOf(QApplication::focusWidget()));
}

} // namespace

class TestVirtualList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_env.emplace();
        m_env->ui().setTimeScale(0.1);
    }
    void cleanup() { m_env.reset(); }

    void tenThousandRowsKeepTheWidgetCountBounded()
    {
        VirtualList list;
        int binds = 0;
        int made = 0;
        useLabels(list, &binds, &made);
        list.setUniformExtent(60);
        list.setCount(10'000);
        list.resize(400, 600); // 10 rows in view, 2 more on either side
        activate(&list);
        QCOMPARE(list.visibleRange(), std::make_pair(0, 9));
        QCOMPARE(list.builtCount(), 12); // nothing above the first row
        QScrollBar *bar = list.verticalScrollBar();
        // 600,000 pixels of rows less the 600 in view: 599,400.
        QCOMPARE(bar->maximum(), 10'000 * 60 - 600);
        int most = 0;
        // The step is no multiple of 60, so most stops cut the rows at the edges. At 997, for
        // example, the view runs from 37 pixels inside row 16 to part of row 26, which makes 11
        // rows instead of 10.
        for (int v = 0; v <= bar->maximum(); v += 997) {
            bar->setValue(v);
            most = std::max(most, list.builtCount());
        }
        bar->setValue(bar->maximum());
        QCOMPARE(list.visibleRange(), std::make_pair(9990, 9999));
        // 11 rows cut by the view, 2 on either side, and the focused first row kept for its focus.
        QVERIFY2(most <= 16, qPrintable(QString::number(most)));
        // tileCount() also takes in tiles that wait to be reused, so it can be above the number
        // built at the moment.
        QVERIFY(list.tileCount() <= 17);
        QCOMPARE(made, list.tileCount()); // tiles are made once and reused
        // A second pass through all the rows makes nothing new: memory does not grow with them.
        const int widgetsAfterOnePass = int(QApplication::allWidgets().size());
        // Goes back up with another step, so the rows are met at other offsets than on the way
        // down.
        for (int v = bar->maximum(); v >= 0; v -= 1013)
            bar->setValue(v);
        bar->setValue(bar->maximum());
        QCOMPARE(int(QApplication::allWidgets().size()), widgetsAfterOnePass);
        QCOMPARE(made, list.tileCount());
        // Reused tiles show the items they are bound to now, each where its row is.
        for (int i = 9990; i <= 9999; ++i)
            QCOMPARE(textOf(list.tileAt(i)), QStringLiteral("item %1").arg(i));
        // Tile geometry is relative to the viewport: row 9999 starts at 599,940, and with 599,400
        // scrolled away that leaves 540.
        QCOMPARE(list.tileAt(9999)->geometry(), QRect(0, 540, list.viewport()->width(), 60));
        QVERIFY(!list.tileAt(100));
        QVERIFY(binds > 10'000 / 997);
    }

    void downAtTheLastVisibleRowBuildsTheNextAndRevealsIt()
    {
        VirtualList list;
        useLabels(list);
        // Without overscan the row below the view has no tile beforehand, so the key press itself
        // has to build it.
        list.setOverscan(0);
        list.setUniformExtent(60);
        list.setCount(10'000);
        list.resize(400, 600);
        activate(&list);
        QSignalSpy current(&list, &VirtualView::currentChanged);
        list.setCurrentIndex(9, true);
        QCOMPARE(focusedIndex(list), 9);
        QCOMPARE(list.verticalScrollBar()->value(), 0); // in view, but closer than 24 px to the end
        // Row 9 ends at 600, exactly at the bottom edge, so keeping 24 pixels free below it
        // scrolls by 24. The view then covers 24 to 624: row 10 shows in part and is built, row 11
        // starts at 660 and is not.
        QTRY_COMPARE(list.verticalScrollBar()->value(), 24);
        QVERIFY(!list.tileAt(11)); // not built yet

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedIndex(list), 10);
        QCOMPARE(list.currentIndex(), 10);
        QCOMPARE(textOf(list.tileAt(10)), QStringLiteral("item 10"));
        // Gently, and so that 24 pixels remain below the row.
        QTRY_COMPARE(list.verticalScrollBar()->value(), 11 * 60 - 600 + 24);
        // QRect::bottom() is the last pixel inside, hence the 1 added. Row 10 starts at 600, the
        // view is scrolled by 84, and so the row covers 516 to 576.
        QCOMPARE(list.tileAt(10)->geometry().bottom() + 1, 600 - 24);
        // One signal for going to row 9 and one for row 10; the scrolling in between must not
        // count as a change.
        QCOMPARE(current.size(), 2);

        // Far away by index: built on demand, focus and view follow.
        list.setCurrentIndex(5000);
        QCOMPARE(focusedIndex(list), 5000);
        QTRY_COMPARE(list.verticalScrollBar()->value(), 5001 * 60 - 600 + 24);
        QVERIFY(list.builtCount() <= 12);
        // Arrow keys must work from the row that was jumped to, not from the one focused before
        // the jump.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(focusedIndex(list), 4999);
    }

    void focusSurvivesScrollingAwayAndComesBack()
    {
        VirtualList list;
        useLabels(list);
        list.setUniformExtent(60);
        list.setCount(1000);
        list.resize(400, 600);
        activate(&list);
        list.setCurrentIndex(3, true);
        // Puts row 500 at the top. Row 3 is far outside the view now, but its tile may not be
        // reused while it has the focus, or the keyboard would lose its place.
        list.verticalScrollBar()->setValue(30'000); // by the wheel or the scroll bar
        QCOMPARE(focusedIndex(list), 3);
        QVERIFY(list.tileAt(3)->hasFocus());
        QVERIFY(list.builtCount() <= 16);
        // The step starts from the focused row and not from the rows on screen, so it leads to 4
        // and the view returns there, with 24 pixels kept free above: 240 - 24 = 216.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedIndex(list), 4);
        QTRY_COMPARE(list.verticalScrollBar()->value(), 4 * 60 - 24);
        QTRY_VERIFY(!list.tileAt(500)); // the old rows went back to the pool
    }

    void endsLeaveToThePolicyAndEntryLandsInView()
    {
        QWidget page;
        page.resize(400, 700);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *above = new QPushButton(QStringLiteral("above"));
        above->setFixedHeight(60);
        auto *list = new VirtualList;
        useLabels(*list);
        list->setUniformExtent(60);
        list->setCount(50);
        list->setFixedHeight(600);
        layout->addWidget(above);
        layout->addWidget(list);
        auto *group = new TvGroup(content, &page);
        group->setGeometry(0, 0, 400, 700);
        activate(&page);

        // Scrolled into the middle: the overscan rows above the view lie behind the button.
        list->verticalScrollBar()->setValue(20 * 60 + 30);
        // The view is scrolled by 1,230, so row 20, from 1,200 to 1,260, is half visible. Rows 18
        // and 19 have tiles too and lie nearer to the button, but entering on one of them would
        // put the focus where nobody can see it.
        above->setFocus();
        QTest::keyClick(above, Qt::Key_Down);
        QCOMPARE(focusedIndex(*list), 20); // the first row that can be seen, half in view

        // At the first item the list has no use for Up, and the key must reach the group, which
        // moves on to the button. The wait makes sure that the list has come to rest at its top
        // first.
        list->setCurrentIndex(0, true);
        QTRY_COMPARE(list->verticalScrollBar()->value(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), above);

        list->setCurrentIndex(49, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // nothing below: stays
        QCOMPARE(focusedIndex(*list), 49);
    }

    void variableExtentsByBinarySearch()
    {
        VirtualList list;
        useLabels(list);
        list.setSpacing(10);
        list.setExtents([](int i) { return i % 2 == 0 ? 30 : 90; }); // pairs of 140 px with gaps
        list.setCount(1000);
        // Hides the bar so that the viewport keeps the full 300 pixels the rectangles below
        // expect; its range and value still work.
        list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list.resize(300, 400);
        activate(&list);
        QCOMPARE(list.itemRect(0), QRect(0, 0, 300, 30));
        QCOMPARE(list.itemRect(1), QRect(0, 40, 300, 90));
        // Item 101 is the second of pair 50. The 50 pairs before it take 7,000 pixels, and the 30
        // pixel item and one gap add 40, so it starts at 7,040.
        QCOMPARE(list.itemRect(101), QRect(0, 50 * 140 + 40, 300, 90));
        // The 500 pairs take 70,000 pixels, but no gap follows the last item and 400 pixels are in
        // view: 69,590.
        QCOMPARE(list.verticalScrollBar()->maximum(), 500 * 140 - 10 - 400);
        // Position 7,045 is five pixels into item 101, which is why its tile starts at -5. It also
        // lies past item 100 and the gap, so the search must not answer 100.
        list.verticalScrollBar()->setValue(50 * 140 + 45); // inside item 101
        QCOMPARE(list.visibleRange().first, 101);
        QCOMPARE(list.tileAt(101)->geometry(), QRect(0, -5, 300, 90));
        list.setCurrentIndex(101, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedIndex(list), 102);
        // Item 102 covers 7,140 to 7,170, which is 95 to 125 in the view at this position. That is
        // more than 24 pixels from either end, so there is no need to scroll.
        QTRY_COMPARE(list.verticalScrollBar()->value(), 50 * 140 + 45); // 102 already shows with room
    }

    void horizontalRowMovesWithLeftAndRight()
    {
        VirtualList row(Qt::Horizontal);
        useLabels(row);
        row.setExtents([](int i) { return 100 + (i % 3) * 50; }); // programmes of different lengths
        row.setCount(2000);
        row.resize(800, 80);
        activate(&row);
        row.setCurrentIndex(0, true);
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(focusedIndex(row), 10);
        const QRect r = row.itemRect(10);
        // Three items in a row take 450 pixels, so item 10, which is 150 wide, covers 1,450 to
        // 1,600. With 24 pixels kept free to its right in a view of 800 the value is 824.
        QTRY_COMPARE(row.horizontalScrollBar()->value(), r.right() + 1 - 800 + 24);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // across the row: left to the policy
        QCOMPARE(focusedIndex(row), 10);
        QVERIFY(row.builtCount() <= 14);
    }

    void gridSteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        // 10 cells, 4 columns: rows 0-3, 4-7, 8-9.
        QTest::newRow("right") << 1 << int(Qt::Key_Right) << 2;
        // In the rows named "leaves" the grid does not use the key, and as the window has nothing
        // else to focus, the index stays. Right from 3 must not wrap round to 4.
        QTest::newRow("right at the row end leaves") << 3 << int(Qt::Key_Right) << 3;
        QTest::newRow("left at the row start leaves") << 4 << int(Qt::Key_Left) << 4;
        QTest::newRow("down") << 1 << int(Qt::Key_Down) << 5;
        // The cell below 6 would be 10, one past the end, so the step lands on the last cell, 9,
        // although that is in another column.
        QTest::newRow("down into the short row") << 6 << int(Qt::Key_Down) << 9;
        QTest::newRow("down from the last row leaves") << 9 << int(Qt::Key_Down) << 9;
        QTest::newRow("up") << 9 << int(Qt::Key_Up) << 5;
        QTest::newRow("right past the last cell leaves") << 9 << int(Qt::Key_Right) << 9;
    }
    void gridSteps()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        VirtualGrid grid;
        useLabels(grid);
        grid.setCellSize(QSize(90, 60));
        grid.setSpacing(10);
        grid.setCount(10);
        grid.resize(395, 300); // 4 columns of 100 fit in 395 + 10
        activate(&grid);
        // Four cells and the three gaps between them need 390 pixels. The last column has no gap
        // after it, which is why one spacing is added to the width before dividing.
        QCOMPARE(grid.columns(), 4);
        grid.setCurrentIndex(from, true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(focusedIndex(grid), to);
    }

    void gridOfThousandsStaysBounded()
    {
        VirtualGrid grid;
        useLabels(grid);
        grid.setCellSize(QSize(150, 100));
        grid.setSpacing(10);
        grid.setCount(10'000);
        grid.resize(800, 500); // 5 columns, about 3 rows in view
        activate(&grid);
        grid.setCurrentIndex(7777, true);
        QCOMPARE(focusedIndex(grid), 7777);
        // Waits for the scrolling, as the focus is on the cell before the view has followed.
        QTRY_VERIFY(grid.visibleRange().first <= 7777 && grid.visibleRange().second >= 7777);
        QVERIFY2(grid.builtCount() <= 5 * 10, qPrintable(QString::number(grid.builtCount())));
        // Content position less the scrolled distance must give the place of the tile, across as
        // well as down.
        QCOMPARE(grid.tileAt(7777)->geometry().topLeft(),
                 grid.itemRect(7777).topLeft() - QPoint(0, grid.verticalScrollBar()->value()));
    }

    void shrinkingKeepsFocusInTheView()
    {
        VirtualList list;
        useLabels(list);
        list.setUniformExtent(50);
        list.setCount(100);
        list.resize(300, 300);
        activate(&list);
        list.setCurrentIndex(80, true);
        // The focused item 80 no longer exists. The current index falls back to the last item
        // left, and the focus has to follow to that item's tile instead of leaving the view.
        list.setCount(10);
        QCOMPARE(list.currentIndex(), 9);
        QCOMPARE(focusedIndex(list), 9);
        QCOMPARE(textOf(list.tileAt(9)), QStringLiteral("item 9"));
        // With no items there is no current index, which is written as -1, and even the tile that
        // had the focus is given up.
        list.setCount(0);
        QCOMPARE(list.currentIndex(), -1);
        QCOMPARE(list.builtCount(), 0);
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestVirtualList)

#include "tst_virtual_list.moc"
