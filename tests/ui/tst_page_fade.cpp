/*
 * Checks the navigator's page fades by stepping a manual animation clock, so that each frame is
 * reached at a chosen time. A rig places a black root page in a navigator; tests push coloured
 * pages over it, advance the clock and read one pixel, whose blend shows how far the fade has
 * come. Pushing returns a task that ends with the page's pop, and settled() gives one that ends
 * with the fade out. Focus and key counts show which page takes the input meanwhile.
 */
#include "support/await.h"
#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/navigator_observer.h"
#include "ui/kit/navigation/player_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// A page of one colour with a button that records the keys it is given.
class ColourPage final : public QWidget
{
public:
    explicit ColourPage(const QColor &colour, bool asksFocus = false) : m_asks(asksFocus)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        setAutoFillBackground(true);
        auto *column = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("go"), this);
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button, 0, Qt::AlignBottom | Qt::AlignRight);
        button->installEventFilter(this);
    }

    QPushButton *button;
    int keys = 0;

protected:
    // The request is made while the page is being shown, which during a fade is too early: the
    // focus tests rely on the navigator holding it back until the fade ends.
    void showEvent(QShowEvent *) override
    {
        if (m_asks)
            focusWhenShown(this, button);
    }
    // Sees each key before the button does and lets it through by returning false, so counting
    // changes nothing in how the button reacts.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keys;
        return false;
    }

private:
    bool m_asks;
};

// Kept apart from the observer because the navigator takes ownership of that; the shared pointer
// lets the test go on reading the log.
struct Events
{
    QStringList seen;
};

class RecordingObserver final : public NavigatorObserver
{
public:
    explicit RecordingObserver(std::shared_ptr<Events> events) : m_events(std::move(events)) {}
    void didPush(QWidget *page, QWidget *previous) override
    {
        m_events->seen << QStringLiteral("push %1 over %2").arg(page->objectName(), previous ? previous->objectName() : QString());
    }
    void didPop(QWidget *page, QWidget *previous) override
    {
        m_events->seen << QStringLiteral("pop %1 to %2").arg(page->objectName(), previous ? previous->objectName() : QString());
    }

private:
    std::shared_ptr<Events> m_events;
};

struct FadeRig
{
    // First member, so that the environment exists before any widget is built and goes only after
    // the window.
    KitTest::Environment env;
    MotionPreference motion{MotionPreference::Source::none}; // the platform lets things move
    QWidget window;
    Navigator *nav = new Navigator;
    ColourPage *root = new ColourPage(Qt::black);

    FadeRig()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(nav);
        root->setObjectName(QStringLiteral("root"));
        nav->setRoot(root);
        window.resize(320, 200);
        KitTest::activate(&window);
        root->button->setFocus();
    }

    // The point (100, 60) lies in the open area of the 320 by 200 page, away from the button in
    // the lower right corner, so it shows the page colour alone.
    QColor middle() { return nav->grab().toImage().pixelColor(100, 60); }
};

bool focusInside(const QWidget *page)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == page || page->isAncestorOf(f));
}

} // namespace

class TestPageFade : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The page fades in over the slow animation time and gets the focus only once it is shown in
    // full; popped, it fades out over 180 ms, and settled() ends with that.
    void fadeEndsWithFocusOnTheNewPage()
    {
        FadeRig rig;
        ManualAnimationClock clock;
        auto events = std::make_shared<Events>();
        rig.nav->setObserver(std::make_unique<RecordingObserver>(events));
        const FadeRoute route = fadeRoute(QStringLiteral("ColourPage"));
        QCOMPARE(route.forward, 220ms); // desktop
        auto *page = new ColourPage(Qt::white, true);
        page->setObjectName(QStringLiteral("white"));
        auto pushed = startTask(rig.nav->push(page, route));
        QCOMPARE(page->property("route").toString(), QStringLiteral("ColourPage"));
        QCOMPARE(rig.nav->top(), page);
        QVERIFY(rig.nav->isFading());
        QVERIFY(!focusInside(page));
        QCOMPARE(events->seen, QStringList{QStringLiteral("push white over root")});

        clock.advance(60ms);
        QVERIFY(rig.nav->isFading());
        QVERIFY(!focusInside(page));
        const QColor mid = rig.middle();
        // Black has red 0 and white 255, so a value in between proves a blend; the wide bounds
        // leave the easing curve free.
        QVERIFY2(mid.red() > 30 && mid.red() < 250, qPrintable(mid.name()));

        // 60 + 180 = 240 ms, past the 220 ms of the route.
        clock.advance(180ms);
        QVERIFY(!rig.nav->isFading());
        QTRY_COMPARE(QApplication::focusWidget(), page->button);
        QCOMPARE(rig.middle(), QColor(Qt::white));

        rig.nav->pop(7);
        QVERIFY(rig.nav->isFading());
        QTRY_VERIFY(pushed->finished); // the push completes at the pop, not after the fade
        QCOMPARE(pushed->value->toInt(), 7);
        auto settled = startTask(rig.nav->settled());
        clock.advance(90ms);
        QVERIFY(!settled->finished);
        const QColor leaving = rig.middle();
        QVERIFY2(leaving.red() > 30 && leaving.red() < 250, qPrintable(leaving.name()));
        // 90 + 100 = 190 ms, just past the 180 ms of the fade out.
        clock.advance(100ms);
        QTRY_VERIFY(settled->finished);
        QCOMPARE(rig.middle(), QColor(Qt::black));
        QCOMPARE(events->seen.last(), QStringLiteral("pop white to root"));
    }

    // A key pressed during the fade ends it and reaches the new page's focus.
    void keyDuringTheFadeGoesToTheNewPage()
    {
        FadeRig rig;
        ManualAnimationClock clock;
        auto *page = new ColourPage(Qt::white, true);
        auto pushed = startTask(rig.nav->push(page, fadeRoute(QStringLiteral("ColourPage"))));
        clock.advance(30ms);
        QVERIFY(rig.nav->isFading());
        // Sent to whatever holds the focus, which is not yet the new page; the navigator has to
        // end the fade and pass the key on, so that it is counted once there and not at all on the
        // root.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(!rig.nav->isFading());
        QCOMPARE(QApplication::focusWidget(), page->button);
        QCOMPARE(page->keys, 1);
        QCOMPARE(rig.root->keys, 0);
        rig.nav->pop();
        QTRY_VERIFY(pushed->finished);
    }

    // A page pushed while another still fades in fades in over that page in full, never over the
    // half-faded frame on screen; a pop during a fade fades out the page itself.
    void fadeOverAFadeStartsFromThePageInFull()
    {
        FadeRig rig;
        ManualAnimationClock clock;
        auto *white = new ColourPage(Qt::white, true);
        auto first = startTask(rig.nav->push(white, fadeRoute(QStringLiteral("ColourPage"))));
        clock.advance(60ms);
        // Puts the half-faded frame on the screen, so that a push which built on that frame would
        // show up below as grey instead of white.
        rig.window.repaint();
        const QColor blended = rig.middle();
        QVERIFY2(blended.red() > 30 && blended.red() < 250, qPrintable(blended.name()));

        auto *red = new ColourPage(Qt::red, true);
        auto second = startTask(rig.nav->push(red, fadeRoute(QStringLiteral("ColourPage"))));
        QVERIFY(rig.nav->isFading());
        QCOMPARE(rig.middle(), QColor(Qt::white)); // the new page at opacity 0 over the white one

        clock.advance(60ms);
        rig.window.repaint();
        // Red is only 60 ms into its 220 ms here, yet the fade out must begin from the full page
        // and not from that partial blend.
        rig.nav->pop();
        QVERIFY(rig.nav->isFading());
        QCOMPARE(rig.middle(), QColor(Qt::red)); // the leaving page at opacity 1, itself alone
        clock.advance(300ms);
        QTRY_VERIFY(!rig.nav->isFading());
        QCOMPARE(rig.middle(), QColor(Qt::white));
        rig.nav->pop();
        QTRY_VERIFY(first->finished);
        QVERIFY(second->finished);
    }

    // The flat look, and a platform that asks for reduced motion, push and pop at once.
    void flatLookPushesAtOnce_data()
    {
        QTest::addColumn<bool>("flat");
        QTest::newRow("flat look") << true;
        QTest::newRow("reduced motion") << false;
    }
    void flatLookPushesAtOnce()
    {
        QFETCH(bool, flat);
        FadeRig rig;
        if (flat)
            rig.env.theme().setFlat(true);
        else
            rig.motion.set(true);
        auto *page = new ColourPage(Qt::white, true);
        auto pushed = startTask(rig.nav->push(page, fadeRoute(QStringLiteral("ColourPage"))));
        QVERIFY(!rig.nav->isFading());
        // With no fade to wait for, the focus is inside the page as soon as push has returned; the
        // button itself may get it a little later.
        QVERIFY(focusInside(page));
        QTRY_COMPARE(QApplication::focusWidget(), page->button);
        QCOMPARE(rig.middle(), QColor(Qt::white));
        rig.nav->pop();
        QVERIFY(!rig.nav->isFading());
        QCOMPARE(rig.middle(), QColor(Qt::black));
        QTRY_VERIFY(pushed->finished);
    }
};

LURO_TEST(TestPageFade)
#include "tst_page_fade.moc"
