/*
 * Sets up an application state with test storage, clock and timers, shows a LoginScreen in a
 * navigator on top of it, and drives it with key presses. The free helpers act on the widget that
 * has focus, so a page must be shown and activated first. After most steps settle runs the pending
 * timers and events, so that the next check sees their result.
 */
#include "sign_in_rig.h"

#include "support/screenshots.h"
#include "support/test_state.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "state/accounts.h"
#include "state/first_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTest>

// The form and scale are set before any widget exists. The state must be there before the scope,
// which is built on a reference to it.
SignInRig::SignInRig(FormFactor form, QSize window, const std::function<void(AppStateParts &)> &parts)
    : kit(form, QSizeF(window))
{
    kit.ui().pretend(form, window.width() >= 1920 ? 1.5 : 1.0, QSizeF(window));
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), secure, clock, timers, parts);
    awaitTask(state->accounts().loadAccounts()); // as the boot does before anything signs in
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window);
    nav = new Navigator(scope.get());
    scope->layout()->addWidget(nav);
}

// The limit of 8 keeps a page that will not pop from hanging the test. The scope and its widgets
// go before the state they refer to, and pending saves finish while the state still exists.
SignInRig::~SignInRig()
{
    // Pushed pages are popped one by one so that their pushes end.
    for (int i = 0; i < 8 && nav->depth() > 1; ++i) {
        nav->pop();
        settle();
    }
    scope.reset();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    settle();
}

void SignInRig::showEmptyStack()
{
    nav->setRoot(new QWidget);
    scope->show();
    KitTest::activate(scope.get());
}

LoginScreen *SignInRig::openPage(LoginScreen::Flags flags)
{
    const bool pushed = flags.addingSource || flags.addingLiveAccount;
    auto *page = new LoginScreen(services, flags, nav);
    // An adding page is pushed above a blank root, so that closing it leaves a page to return to.
    if (pushed) {
        auto *root = new QWidget;
        nav->setRoot(root);
        // The test reads the page's closing from the navigator.
        detach(nav->push(page), QStringLiteral("test page"));
    } else {
        nav->setRoot(page);
    }
    scope->show();
    KitTest::activate(scope.get());
    settle();
    return page;
}

// The condition is tested before the time, so one that already holds succeeds even with ms at 0.
// This clock measures real time and hides the rig's own.
bool SignInRig::waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void SignInRig::settle()
{
    for (int i = 0; i < 3; ++i) {
        ManualTimers::settle();
        QCoreApplication::processEvents();
    }
}

void typeInto(QWidget *field, const QString &text)
{
    QWidget *target = field;
    if (auto *tv = qobject_cast<TvTextField *>(field))
        target = tv->editor();
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target, text);
}

namespace {

// The text field that has focus, or holds it; opened first when it is a closed TV field.
TvTextField *openFocusedField()
{
    QWidget *focus = QApplication::focusWidget();
    TvTextField *field = nullptr;
    for (QWidget *w = focus; w && !field; w = w->parentWidget())
        field = qobject_cast<TvTextField *>(w);
    if (field && field->isTv() && !field->isOpen()) {
        QTest::keyClick(focus, Qt::Key_Return);
        SignInRig::settle();
    }
    return field;
}

} // namespace

// A failed check returns from this helper only; the calling test runs on. Focus is read again
// after the field opens, as opening may move it.
void typeHere(const QString &text)
{
    QVERIFY2(openFocusedField(), "no text field has focus");
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// On a closed TV field this sends Return twice: once to open it, once as the action.
void actionKey()
{
    QVERIFY2(openFocusedField(), "no text field has focus");
    press(Qt::Key_Return);
}

void press(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key);
    SignInRig::settle();
}

bool focusIsIn(const QString &key)
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == key)
            return true;
    }
    return false;
}

bool colourInside(const QImage &shot, const QWidget *window, const QWidget *widget, const QColor &colour, int tolerance)
{
    // The box is in logical pixels and the image in device pixels: at a ratio of 2, point (10, 5)
    // reads pixel (20, 10).
    const qreal dpr = shot.devicePixelRatio();
    const QRect box(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (Screenshots::near(shot.pixelColor(QPoint(x, y) * dpr), colour, tolerance))
                return true;
        }
    }
    return false;
}

QImage shoot(QWidget *window, const QString &name)
{
    SignInRig::settle();
    QTest::qWait(120);
    const QImage shot = window->grab().toImage();
    const QString file = Screenshots::dir() + QStringLiteral("/") + name + QStringLiteral(".png");
    // A failed save only warns, and the caller still gets the picture.
    if (!shot.save(file))
        qWarning("cannot save %s", qPrintable(file));
    return shot;
}

// The task keeps a reference to state, which must outlive it.
QCoro::Task<void> acceptNotice(AppState &state)
{
    auto accept = state.firstRun().acceptFirstRunNotice();
    co_await std::move(accept);
}

bool noticeAccepted(const AppState &state)
{
    return state.firstRun().noticeAccepted();
}
