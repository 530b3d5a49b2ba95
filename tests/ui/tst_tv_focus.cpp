/*
 * Checks how arrow keys move the focus between widgets by their geometry, where focus starts when
 * no widget has it, and how an item is scrolled into view. The focus tests place named widgets at
 * fixed rectangles, activate the window, send a key or call the navigation function directly, and
 * compare the focused widget's name. The scrolling tests compare scroll bar values instead. A
 * data-driven test reads its rows from the matching _data slot, and each row builds its own
 * widgets, so no focus or scroll position carries over to the next.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using Boxes = QList<QPair<QString, QRect>>;

namespace {

// The parent owns the returned widget. Create boxes before the window is shown: Qt keeps a child
// added to an already visible parent hidden until show() is called on it. The name is what
// findChild() and focusedName() go by, so it must be unique within a test.
QWidget *box(QWidget *parent, const QRect &r, const QString &name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    // A plain QWidget starts with Qt::NoFocus; StrongFocus accepts focus both by Tab and by click.
    w->setFocusPolicy(Qt::StrongFocus);
    w->setGeometry(r);
    return w;
}

using KitTest::activate;

QString focusedName()
{
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QStringLiteral("<none>");
}

} // namespace

// The slots focusFromNothing() and revealGently() hide the global functions of the same names
// inside this class, so the functions under test are called with a leading "::".
class TestTvFocus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row: the boxes (name, rect), the start, the arrow, the widget focused afterwards.
    void geometricRule_data()
    {
        QTest::addColumn<Boxes>("boxes");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");

        const Boxes grid{
            {"a", {0, 0, 100, 60}}, {"b", {120, 0, 100, 60}}, {"c", {240, 0, 100, 60}},
            {"d", {0, 80, 100, 60}}, {"e", {120, 80, 100, 60}}, {"f", {240, 80, 100, 60}}};
        QTest::newRow("right in a row") << grid << "a" << int(Qt::Key_Right) << "b";
        QTest::newRow("down in a column") << grid << "b" << int(Qt::Key_Down) << "e";
        QTest::newRow("up") << grid << "f" << int(Qt::Key_Up) << "c";
        QTest::newRow("left at the edge stays") << grid << "d" << int(Qt::Key_Left) << "d";

        // "x" lies lower, but it spans x 150 to 250 while "a" spans 0 to 100. With no shared
        // columns, Down must leave the focus where it is.
        QTest::newRow("down needs overlap")
            << Boxes{{"a", {0, 0, 100, 60}}, {"x", {150, 100, 100, 60}}} << "a"
            << int(Qt::Key_Down) << "a";
        // "near" is 50 px to the right but ends at y 60, above "a" (y 100 to 160). "far" is 200 px
        // away yet shares y 120 to 160 with "a", and that must count for more than distance.
        QTest::newRow("overlapping beats nearer")
            << Boxes{{"a", {0, 100, 100, 60}}, {"near", {150, 0, 60, 60}},
                                             {"far", {300, 120, 60, 60}}}
            << "a" << int(Qt::Key_Right) << "far";
        // The same layout without "far": unlike Down in the row "down needs overlap", Right may
        // pick an item that shares no rows with the start.
        QTest::newRow("right accepts no overlap")
            << Boxes{{"a", {0, 100, 100, 60}}, {"only", {150, 0, 60, 60}}} << "a"
            << int(Qt::Key_Right) << "only";
        // "first" and "second" mirror each other about the centre of "a" at y 130: both are 50 px
        // to the right and overlap it by 10 px. Only creation order is left to decide, so the
        // order of this list matters.
        QTest::newRow("tie goes to the first")
            << Boxes{{"a", {100, 100, 100, 60}}, {"up", {100, 0, 100, 60}},
                                             {"down", {100, 200, 100, 60}}, {"first", {250, 50, 60, 60}},
                                             {"second", {250, 150, 60, 60}}}
            << "a" << int(Qt::Key_Right) << "first";
        // "tall" starts at y 20, above the bottom of "a" at 100, but ends lower at 140. It must
        // count as below although the two rectangles intersect.
        QTest::newRow("edge rule lets an overlapping item qualify")
            << Boxes{{"a", {0, 0, 100, 100}}, {"tall", {50, 20, 100, 120}}} << "a"
            << int(Qt::Key_Down) << "tall";
    }
    void geometricRule()
    {
        QFETCH(Boxes, boxes);
        QFETCH(QString, start);
        QFETCH(int, key);
        QFETCH(QString, expected);

        QWidget window;
        window.resize(500, 400);
        auto *content = new QWidget;
        content->setMinimumSize(480, 380);
        for (const auto &[name, r] : boxes)
            box(content, r, name);
        auto *group = new TvGroup(content, &window);
        group->setGeometry(0, 0, 500, 400);
        activate(&window);
        auto *from = window.findChild<QWidget *>(start);
        from->setFocus();
        QCOMPARE(focusedName(), start);
        // A plain QWidget ignores arrow keys, so Qt passes the event on to its parents, which is
        // how the group gets to see it.
        QTest::keyClick(from, Qt::Key(key));
        QCOMPARE(focusedName(), expected);
    }

    // QPushButton handles arrow keys itself by stepping through the tab order: Down on "a" would
    // give "far", and Left on "below" would go back to "far". Both checks fail if that built-in
    // handling gets the key first.
    void buttonsFollowTheRuleNotTheirTabOrder()
    {
        QWidget window;
        window.resize(400, 300);
        auto *content = new QWidget;
        content->setMinimumSize(380, 280);
        // Tab order: a, far, below; geometry puts "below" under "a".
        auto *a = new QPushButton(QStringLiteral("a"), content);
        a->setGeometry(0, 0, 100, 40);
        auto *far = new QPushButton(QStringLiteral("far"), content);
        far->setObjectName(QStringLiteral("far"));
        far->setGeometry(250, 200, 100, 40);
        auto *below = new QPushButton(QStringLiteral("below"), content);
        below->setObjectName(QStringLiteral("below"));
        below->setGeometry(0, 80, 100, 40);
        auto *group = new TvGroup(content, &window);
        group->setGeometry(0, 0, 400, 300);
        activate(&window);
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("below"));
        QTest::keyClick(below, Qt::Key_Left); // nothing to the left: focus stays
        QCOMPARE(focusedName(), QStringLiteral("below"));
    }

    void containersAreNeverChosen()
    {
        QWidget window;
        window.resize(400, 400);
        // "outer" surrounds the other boxes and "child" lies wholly inside "inner", so both are
        // focusable and near the reference without being sensible targets. There is no TvGroup
        // here; the policy is called directly.
        auto *outer = box(&window, QRect(0, 0, 400, 300), "outer");
        auto *inner = box(outer, QRect(10, 10, 100, 60), "inner");
        box(outer, QRect(10, 100, 100, 60), "below");
        auto *child = box(inner, QRect(5, 5, 20, 20), "child");
        child->setFocusPolicy(Qt::StrongFocus);
        activate(&window);
        inner->setFocus();
        QVERIFY(TvFocusPolicy::inDirection(inner, TvDirection::down));
        QCOMPARE(focusedName(), QStringLiteral("below"));
        // Up from "below": "inner" wins, never its container "outer" nor its child.
        QVERIFY(TvFocusPolicy::inDirection(QApplication::focusWidget(), TvDirection::up));
        QCOMPARE(focusedName(), QStringLiteral("inner"));
    }

    void emptyReferenceFallsBackToReadingOrder()
    {
        QWidget window;
        window.resize(400, 200);
        auto *a = box(&window, QRect(0, 0, 100, 60), "a");
        // A 0 x 0 rectangle has no edges or overlap to compare. In reading order "a" comes before
        // it in the same row and "next" follows in the row below, so Right is expected to reach
        // "next" although that lies to the left.
        auto *empty = box(&window, QRect(200, 0, 0, 0), "empty");
        box(&window, QRect(0, 100, 100, 60), "next");
        Q_UNUSED(a);
        activate(&window);
        empty->setFocus();
        QCOMPARE(focusedName(), QStringLiteral("empty"));
        QVERIFY(TvFocusPolicy::inDirection(empty, TvDirection::right));
        QCOMPARE(focusedName(), QStringLiteral("next"));
    }

    void focusFromNothing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("right starts in the content") << int(Qt::Key_Right) << "c1";
        QTest::newRow("down starts in the content") << int(Qt::Key_Down) << "c1";
        QTest::newRow("left starts at the top left") << int(Qt::Key_Left) << "rail1";
        QTest::newRow("up starts at the top left") << int(Qt::Key_Up) << "rail1";
        QTest::newRow("other keys do nothing") << int(Qt::Key_A) << "<none>";
    }
    void focusFromNothing()
    {
        QFETCH(int, key);
        QFETCH(QString, expected);
        QWidget window;
        window.resize(1000, 600);
        // Chain order differs from reading order on purpose; tops within 8 px are one row.
        box(&window, QRect(400, 106, 100, 60), "c2");
        box(&window, QRect(0, 100, 80, 40), "rail2");
        box(&window, QRect(0, 10, 80, 40), "rail1");
        // For Right and Down the target is "c1": it shares a row with "c2" (tops 100 and 106) and
        // is further left. "rail2" in that row and the higher "rail1" are passed over, while Left
        // and Up do start at "rail1".
        box(&window, QRect(200, 100, 100, 60), "c1");
        box(&window, QRect(200, 300, 100, 60), "c3");
        activate(&window);
        // clearFocus() only takes the focus from the widget that holds it, so the window takes it
        // first from whichever box activation may have focused.
        window.setFocus();
        window.clearFocus();
        QCOMPARE(QApplication::focusWidget(), nullptr);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        const bool handled = ::focusFromNothing(&press, &window);
        QCOMPARE(handled, expected != QLatin1String("<none>"));
        QCOMPARE(focusedName(), expected);

        // With something focused it leaves the key to the policy.
        if (handled)
            QVERIFY(!::focusFromNothing(&press, &window));
    }

    void focusFromNothingThroughTheApplicationFilter()
    {
        QWidget window;
        window.resize(600, 300);
        box(&window, QRect(0, 0, 50, 50), "side");
        box(&window, QRect(300, 0, 100, 60), "content");
        FocusFromNothingFilter filter;
        // A filter on the application object sees events before their receiver does, so the key
        // sent to the window below passes through it first.
        qApp->installEventFilter(&filter);
        activate(&window);
        window.setFocus();
        window.clearFocus();
        QTest::keyClick(&window, Qt::Key_Down);
        qApp->removeEventFilter(&filter);
        QCOMPARE(focusedName(), QStringLiteral("content"));
    }

    void revealGently_data()
    {
        QTest::addColumn<int>("itemY");
        QTest::addColumn<int>("scrollBefore");
        QTest::addColumn<int>("scrollAfter");
        // Viewport 200 high, item 50 high, content 1000 high.
        QTest::newRow("visible with room: no scroll") << 60 << 0 << 0;
        // The item ends at 190, and the expected values keep a 24 px margin: 190 + 24 - 200 = 14.
        QTest::newRow("10 px from the trailing edge") << 140 << 0 << 14;
        // Scrolls just far enough to show the bottom edge with its margin: 550 + 24 - 200 = 374.
        QTest::newRow("below the view") << 500 << 0 << 374;
        // Coming from below, the top edge gets the margin: 100 - 24 = 76.
        QTest::newRow("above the view") << 100 << 300 << 76;
        // 10 - 24 would be -14, which is limited to the scroll bar's minimum of 0.
        QTest::newRow("clamped at the start") << 10 << 50 << 0;
    }
    void revealGently()
    {
        QFETCH(int, itemY);
        QFETCH(int, scrollBefore);
        QFETCH(int, scrollAfter);
        QScrollArea area;
        // Without a frame or scroll bars the viewport is the full 200 px height that the expected
        // values assume.
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->resize(300, 1000);
        auto *item = box(content, QRect(0, itemY, 100, 50), "item");
        // The area takes ownership of the content and, not being widgetResizable, leaves its
        // height at 1000, so the scroll range is 0 to 800.
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.verticalScrollBar()->setValue(scrollBefore);
        ::revealGently(item, std::chrono::milliseconds(0));
        // Read without returning to the event loop, so a zero duration must take effect within the
        // call.
        QCOMPARE(area.verticalScrollBar()->value(), scrollAfter);
    }

    void revealGentlyAnimates()
    {
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        content->resize(300, 1000);
        auto *item = box(content, QRect(0, 500, 100, 50), "item");
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        ::revealGently(item);
        // The default duration needs the event loop to make progress, so the value is still 0
        // here; the next check runs the loop until 374 is reached or 2 seconds pass.
        QCOMPARE(area.verticalScrollBar()->value(), 0); // not at once
        QTRY_COMPARE_WITH_TIMEOUT(area.verticalScrollBar()->value(), 374, 2000);
    }
};
// The .moc include below has to stay: a Q_OBJECT class defined in a .cpp file gets its meta-object
// code from there.
LURO_TEST(TestTvFocus)

#include "tst_tv_focus.moc"
