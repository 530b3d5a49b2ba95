/*
 * Checks how an overlay enters, is dismissed and hands its answer back, using a small overlay with
 * one button over a page in a navigator. An answer passes through dismiss, which takes the first
 * one and refuses a later one; a cancelling key or a click beside the panel reaches the same path
 * through cancel, with an empty value. The overlay is deleted some time after its dismissal, from
 * the event loop, so tests that look at it afterwards hold it in a QPointer.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// The smallest overlay: a panel with one button; it answers a number, or none when cancelled.
class NumberOverlay final : public OverlayBase
{
    Q_OBJECT
public:
    explicit NumberOverlay(bool returnFocus) : OverlayBase(20)
    {
        if (returnFocus)
            returnFocusOnDismiss();
        auto *column = new QVBoxLayout(this);
        column->addWidget(panel(), 0, Qt::AlignCenter);
        panel()->setFixedSize(200, 120);
        button = new QPushButton(QStringLiteral("inside"), panel());
    }

    using OverlayBase::enter;
    // Passes on what dismiss reports: true for the call that ends the overlay, false for a later
    // one. The signal sits in the lambda, so dismiss decides whether and when it goes out.
    bool answer(std::optional<int> value)
    {
        return dismiss([&] { Q_EMIT answered(value); });
    }

    QPushButton *button = nullptr;
    int cancels = 0;

Q_SIGNALS:
    void answered(std::optional<int> value);

protected:
    void cancel() override
    {
        ++cancels;
        answer(std::nullopt);
    }
};

struct SeenAnswer
{
    bool done = false;
    std::optional<int> value;
};

// Waits for the overlay's answer the way the dialogs' callers do: qCoro on the answer signal.
QCoro::Task<void> awaitAnswer(NumberOverlay *overlay, std::shared_ptr<SeenAnswer> out)
{
    // The coroutine's frame holds its own share of out, so the result can be written even if the
    // caller has let go of its copy.
    const std::optional<int> value = co_await qCoro(overlay, &NumberOverlay::answered);
    out->value = value;
    out->done = true;
}

struct Page
{
    QWidget window;
    Navigator *nav;
    QPushButton *outside;

    Page()
    {
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator;
        column->addWidget(nav);
        auto *root = new QWidget;
        outside = new QPushButton(QStringLiteral("outside"), root);
        nav->setRoot(root);
        window.resize(800, 600);
        KitTest::activate(&window);
        // Gives the focus tests a known widget to return to, and works only once the window is
        // active.
        outside->setFocus();
    }
};

} // namespace

class TestOverlayBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void theAnswerReachesItsWaiterBeforeTheOverlayGoes()
    {
        Page page;
        QPointer<NumberOverlay> overlay = new NumberOverlay(false);
        overlay->enter(page.outside, overlay->button);
        QVERIFY(page.nav->hasOverlay());
        QCOMPARE(overlay->parentWidget(), page.nav);
        QCOMPARE(overlay->geometry(), page.nav->rect());
        QVERIFY(overlay->button->hasFocus());

        auto awaited = std::make_shared<SeenAnswer>();
        // The waiter must be connected before the answer goes out, since a signal is not kept for
        // later listeners.
        QCoro::Task<void> waiting = awaitAnswer(overlay, awaited);
        // Answered from inside the event loop, as a key or a click does: a deletion posted there
        // before the answer would be delivered first and drop it.
        bool answered = false;
        bool again = true;
        bool hidden = false;
        QTimer::singleShot(0, overlay, [&] {
            answered = overlay->answer(7);
            // Read inside the same call, before the event loop runs again: the overlay has to be
            // out of view at once, although it is deleted later.
            hidden = !overlay->isVisible() && overlay->isDismissed();
            again = overlay->answer(8);
            // A loop that delivers deferred deletions before the other events (a test's wait,
            // a nested loop) still lets the answer through.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        QTRY_VERIFY(answered);
        QVERIFY(hidden);
        QVERIFY(!again); // once
        QVERIFY(!page.nav->hasOverlay());
        QTRY_VERIFY(awaited->done);
        QCOMPARE(awaited->value, std::optional<int>(7));
        QTRY_VERIFY(!overlay);
    }

    void backEscapeAndAClickOutsideCancel_data()
    {
        // A key of 0 means that the row sends a mouse click instead, and clickInside says where.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("clickInside");
        QTest::addColumn<int>("cancels");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false << 1;
        QTest::newRow("Back") << int(Qt::Key_Back) << false << 1;
        QTest::newRow("OK does not") << int(Qt::Key_Return) << false << 0;
        QTest::newRow("click outside") << 0 << false << 1;
        QTest::newRow("click on the panel does not") << 0 << true << 0;
    }

    void backEscapeAndAClickOutsideCancel()
    {
        QFETCH(int, key);
        QFETCH(bool, clickInside);
        QFETCH(int, cancels);
        Page page;
        QPointer<NumberOverlay> overlay = new NumberOverlay(false);
        overlay->enter(page.outside);
        overlay->setFocus();
        if (key != 0) {
            QTest::keyClick(overlay, Qt::Key(key));
        } else {
            // The panel of 200 by 120 sits centred in 800 by 600, so its corner is near (300, 240)
            // and the inner click lands near (304, 244). Both clicks go to the overlay itself in
            // its own coordinates, which leaves it to judge them by position.
            const QPoint at = clickInside ? overlay->panel()->geometry().topLeft() + QPoint(4, 4) : QPoint(4, 4);
            QTest::mouseClick(overlay, Qt::LeftButton, {}, at);
        }
        QCOMPARE(overlay->cancels, cancels);
        QCOMPARE(overlay->isDismissed(), cancels > 0);
    }

    void theFocusGoesBackWhereItWasWhenAsked()
    {
        Page page;
        QVERIFY(page.outside->hasFocus());
        auto *overlay = new NumberOverlay(true);
        overlay->enter(page.outside, overlay->button);
        QVERIFY(overlay->button->hasFocus());
        // The focus is compared right after the answer with no event loop in between, so it has to
        // return within the dismissal and not with the later deletion.
        overlay->answer(1);
        QVERIFY(page.outside->hasFocus());
    }

    void withoutAPageStackItCoversTheWindow()
    {
        QWidget window;
        auto *inside = new QPushButton(QStringLiteral("inside"), &window);
        window.resize(640, 480);
        KitTest::activate(&window);
        QPointer<NumberOverlay> overlay = new NumberOverlay(false);
        overlay->enter(inside);
        QCOMPARE(overlay->parentWidget(), &window);
        QCOMPARE(overlay->geometry(), window.rect());
        QVERIFY(overlay->isVisible());
        overlay->answer(std::nullopt);
        QTRY_VERIFY(!overlay);
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestOverlayBase)

#include "tst_overlay_base.moc"
