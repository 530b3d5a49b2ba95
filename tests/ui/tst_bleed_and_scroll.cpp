/*
 * Tests the TV bleed, the still backdrop and the scroll behaviour on real widgets, judging them by
 * grabbed pixels, geometry, scroll bar values and the focused widget. init() builds the
 * environment that a test works in and cleanup() drops it again. The form factor is pretended
 * through that environment, and this has to come before TvBleed::wrap(), whose result depends on
 * it.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_bleed.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QScroller>
#include <QScrollerProperties>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <optional>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// A plain child widget does not paint its palette's background by itself, hence the auto fill. It
// comes without a parent, so the caller owns it until it is placed in another widget.
QWidget *solidPanel(const QColor &c)
{
    auto *w = new QWidget;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    return w;
}

// Sends one wheel event directly, so its effect can be read as soon as this returns. The pixel
// delta stays null and only the angle counts: 120 is one notch, negative y is down.
void wheel(QWidget *target, QPoint angle)
{
    QWheelEvent e(QPointF(10, 10), target->mapToGlobal(QPointF(10, 10)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
}

} // namespace

class TestBleedAndScroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void offTvTheBackgroundIsUnchanged()
    {
        m_env->ui().pretend(FormFactor::desktop, 1, QSizeF(1920, 1080));
        QWidget *bg = solidPanel(Qt::red);
        // The same pointer comes back with nothing wrapped around it, so the panel still has no
        // parent and the test deletes it.
        QCOMPARE(TvBleed::wrap(bg), bg);
        delete bg;
    }

    void bleedsWhereTheBoxTouchesTheSafeEdge_data()
    {
        // The box is in window coordinates, the painted rectangle in the box's own: -48 means 48
        // px to the left of the box.
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRectF>("painted");
        // 1920 × 1080: margin 48 left and right, 27 top and bottom.
        QTest::newRow("full safe area") << QRect(48, 27, 1824, 1026) << QRectF(-48, -27, 1920, 1080);
        QTest::newRow("inside a panel") << QRect(300, 300, 400, 200) << QRectF(0, 0, 400, 200);
        // One pixel off the safe edge still counts as touching. The overhang is the full 48 px, so
        // painting starts at window x = 49 - 48 = 1 and is 48 + 400 px wide.
        QTest::newRow("left edge only") << QRect(49, 300, 400, 200) << QRectF(-48, 0, 448, 200);
    }
    void bleedsWhereTheBoxTouchesTheSafeEdge()
    {
        QFETCH(QRect, box);
        QFETCH(QRectF, painted);
        m_env->ui().pretend(FormFactor::tv, 1, QSizeF(1920, 1080));
        QCOMPARE(Ui::tvSafe(), QMarginsF(48, 27, 48, 27));
        QWidget window;
        window.resize(1920, 1080);
        auto *safe = new QWidget(&window); // the safe-margin padding of the root
        safe->setGeometry(48, 27, 1824, 1026);
        // The cast gives null if the panel comes back unwrapped, as it does on desktop.
        auto *bleed = qobject_cast<TvBleed *>(TvBleed::wrap(solidPanel(Qt::red), safe));
        QVERIFY(bleed);
        // From window coordinates to those of the safe area, which starts at (48, 27): a box at x
        // = 49 lands at 1.
        bleed->setGeometry(box.translated(-48, -27));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // What is painted depends on the edges touched, the background's size below does not:
        // "inside a panel" paints 400 × 200 of a background laid out at 496 × 254.
        QCOMPARE(bleed->paintedRect(), painted);
        // Laid out at the box plus the whole margin.
        QCOMPARE(bleed->background()->size(), box.size() + QSize(96, 54));
        const QImage img = window.grab().toImage();
        // Back to window coordinates: for the full safe area (-48, -27) becomes (0, 0).
        // bottomRight() of a QRect is its last pixel, here (1919, 1079), so it can be read from
        // the image.
        const QRect onScreen = painted.translated(box.topLeft()).toRect();
        QCOMPARE(img.pixelColor(onScreen.topLeft()), QColor(Qt::red));
        QCOMPARE(img.pixelColor(onScreen.bottomRight()), QColor(Qt::red));
        // Only where a column is left of the painted part: with "left edge only" that is column 0,
        // with the full safe area there is none.
        if (onScreen.left() > 0)
            QVERIFY(img.pixelColor(onScreen.left() - 1, onScreen.top()) != QColor(Qt::red));
        // The overhang takes no pointer input.
        QVERIFY(window.findChild<QWidget *>(QStringLiteral("TvBleed.layer"))->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    // A still backdrop whose picture is missing is its scrim alone, over the whole layer and
    // after a repaint of one part.
    void stillBackdropWithoutItsPictureIsTheScrim()
    {
        QWidget *page = solidPanel(QColor(200, 100, 40));
        page->resize(300, 200);
        auto *backdrop = new StillBackdrop(QStringLiteral("assets/none/missing.png"), Qt::AlignCenter,
                                           QGradientStops{{0.0, QColor::fromRgba(0x26000000)}, {1.0, QColor::fromRgba(0x52000000)}}, page);
        backdrop->placed()->setGeometry(page->rect());
        page->show();
        // Black at this alpha over an opaque channel: 200 under 0x26 (38) gives 200 * 217 / 255 =
        // 170, under 0x52 (82) it gives 135. The margin of 2 below allows for rounding and for
        // pixel rows lying just inside the gradient's ends.
        const auto darkened = [](int channel, int alpha) { return channel * (255 - alpha) / 255; };
        // A QVERIFY that fails in here leaves only the lambda, so the page is still deleted at the
        // end.
        const auto check = [&](const QImage &shot) {
            const QColor top = shot.pixelColor(150, 0);
            const QColor bottom = shot.pixelColor(150, 199);
            QVERIFY(std::abs(top.red() - darkened(200, 0x26)) <= 2);
            QVERIFY(std::abs(bottom.red() - darkened(200, 0x52)) <= 2);
            QVERIFY(std::abs(bottom.green() - darkened(100, 0x52)) <= 2);
            QCOMPARE(shot.pixelColor(0, 100), shot.pixelColor(299, 100));
        };
        check(page->grab().toImage());
        // Covers x 100 to 149 and y 150 to 199. A gradient fitted to this part and then kept would
        // show in the second shot.
        backdrop->repaint(QRect(100, 150, 50, 50));
        check(page->grab().toImage());
        delete page;
    }

    void wheelScrollsAHorizontalRow()
    {
        QScrollArea page;
        page.setFrameShape(QFrame::NoFrame);
        auto *pageContent = new QWidget;
        // Both areas have room to move, the page downwards and the 1000 px strip sideways in its
        // 400 px row, so the bars tell which of them took the wheel.
        pageContent->resize(400, 1200);
        auto *row = new QScrollArea(pageContent);
        row->setFrameShape(QFrame::NoFrame);
        row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *strip = solidPanel(Qt::blue);
        strip->resize(1000, 100);
        row->setWidget(strip);
        row->setGeometry(0, 0, 400, 120);
        page.setWidget(pageContent);
        page.resize(420, 300);
        LuroScrollBehavior::apply(row);
        LuroScrollBehavior::apply(&page);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = row->horizontalScrollBar();
        QVERIFY(LuroScrollBehavior::isHorizontal(row));
        // A fixed step makes the expected value independent of the area's own: with three lines
        // per notch, one notch moves 60 px.
        bar->setSingleStep(20);
        wheel(row->viewport(), QPoint(0, -120)); // one notch down
        QCOMPARE(bar->value(), 20 * QApplication::wheelScrollLines());
        QCOMPARE(page.verticalScrollBar()->value(), 0); // the row took it, not the page
        // Far more notches than the strip is long, so the bar has to stop at its end; the same
        // number then brings it back to 0.
        for (int i = 0; i < 50; ++i)
            wheel(row->viewport(), QPoint(0, -120));
        QCOMPARE(bar->value(), bar->maximum());
        for (int i = 0; i < 50; ++i)
            wheel(row->viewport(), QPoint(0, 120));
        QCOMPARE(bar->value(), 0);
        // A diagonal scroll is left to the standard handling, which sends this mostly vertical one
        // to the row's vertical axis, where there is nothing to scroll.
        wheel(row->viewport(), QPoint(30, -120));
        // Turned sideways like the notches above, this one would have moved the bar off 0.
        QCOMPARE(bar->value(), 0);
    }

    void arrowsGoToTheFocusPolicy()
    {
        QWidget window;
        auto *area = new QScrollArea;
        auto *content = new QWidget;
        // Taller than the window, so the area could use Down for scrolling; the test expects the
        // key to move the focus instead.
        content->resize(300, 1000);
        auto *a = new QWidget(content);
        a->setFocusPolicy(Qt::StrongFocus);
        a->setGeometry(0, 0, 100, 50);
        auto *b = new QWidget(content);
        b->setFocusPolicy(Qt::StrongFocus);
        b->setGeometry(0, 100, 100, 50);
        area->setWidget(content);
        LuroScrollBehavior::apply(area);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new TvGroup(area));
        window.resize(320, 200);
        window.show();
        // QApplication::focusWidget() reports a widget only in the active window, so the window
        // has to be active before the focus is set.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        a->setFocus();
        QTest::keyClick(a, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), b);
        // Physics: no overshoot off touch devices.
        const auto props = QScroller::scroller(area->viewport())->scrollerProperties();
        QCOMPARE(props.scrollMetric(QScrollerProperties::VerticalOvershootPolicy).value<QScrollerProperties::OvershootPolicy>(),
                 QScrollerProperties::OvershootAlwaysOff);
    }

private:
    // Optional so that init() and cleanup() decide its lifetime, not the test object, which lives
    // through all the tests.
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestBleedAndScroll)

#include "tst_bleed_and_scroll.moc"
