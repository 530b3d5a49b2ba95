/*
 * Puts one run of the program together over a KidsWorld and takes it down again in a fixed order.
 * The constructor only builds the state, the scope on top of it and the page stack inside; open()
 * or openPlain() then shows the window and sets the first page. Moving time or telling listeners
 * ends in settle(), so a test can look at the result straight away.
 */
#include "kids_rig.h"

#include "support/test_state.h"

#include "services/backup/profile_backup.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "ui/screens/kids/kids_shell.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>
#include <QLayout>

KidsRig::KidsRig(KidsWorld &world, QSizeF window, FormFactor form) : kit(form, window), timers(world.clock)
{
    state = makeTestState(world.preferences(), world.secure, world.clock, timers);
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    nav = new Navigator(scope.get());
    scope->layout()->addWidget(nav);
}

KidsRig::~KidsRig()
{
    // A minute being counted finishes its writes while the settings are there.
    (void)QTest::qWaitFor([this] { return !shell || shell->usageWritesPending() == 0; }, 10000);
    // The scope was built on the state, so it goes first and takes the page stack, its child
    // widget, along. The state goes only once its backup saves have ended.
    scope.reset();
    ManualTimers::settle();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

SettingsStore &KidsRig::settings() const
{
    return state->settings();
}

namespace {

void activateWindow(AppScope *scope)
{
    scope->show();
    KitTest::activate(scope);
    // The window's activation settles first: a change of the application's state clears the
    // shell's PIN grace.
    (void)QTest::qWaitFor([] { return qApp->applicationState() == Qt::ApplicationActive; }, 5000);
}

} // namespace

void KidsRig::open()
{
    activateWindow(scope.get());
    settle();
    shell = new KidsShell([this] { ++exits; });
    nav->setRoot(shell);
    settle();
}

QWidget *KidsRig::openPlain()
{
    activateWindow(scope.get());
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("plain-page"));
    nav->setRoot(page);
    settle();
    return page;
}

void KidsRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void KidsRig::tick(std::chrono::milliseconds by)
{
    timers.advance(by);
    settle();
}

void KidsRig::setPin(const QString &pin)
{
    awaitTask(state->settings().grownUpsPin().setPin(pin));
}

void KidsRig::notify()
{
    state->notifyListeners();
    settle();
}
