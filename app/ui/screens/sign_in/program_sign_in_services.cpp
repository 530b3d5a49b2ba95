/*
 * Connects the sign-in page to the program's own screens and functions. Most methods just forward
 * their arguments and await the result. makePhoneSetupPanel() does more: it fills in the platform
 * parts left empty and gives the panel handlers that hold the page weakly, since a phone may
 * answer after the page has closed.
 */
#include "ui/screens/sign_in/sign_in_services.h"

#include "i18n.h"
#include "platform/ocr/text_recognizer.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/settings/connection_health_screen.h"
#include "ui/screens/settings/setup_presets.h"
#include "ui/screens/sign_in/film_step.h"
#include "ui/screens/sign_in/first_setup.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/welcome_restore.h"
#include "ui/screens/sign_in/welcome_view.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

constexpr std::chrono::milliseconds kSnackShown{4000};

} // namespace

// The leading :: is needed: a plain askPin would find this method again and recurse without end.
QCoro::Task<bool> ProgramSignInServices::askPin(QWidget *context, QString pin)
{
    auto asking = ::askPin(context, std::move(pin));
    co_return co_await std::move(asking);
}

// Naming the class fixes the call to this version of showSnackFor(), even if a derived class
// overrides it.
void ProgramSignInServices::showSnack(QWidget *context, const QString &text)
{
    ProgramSignInServices::showSnackFor(context, text, kSnackShown);
}

void ProgramSignInServices::showSnackFor(QWidget *context, const QString &text, std::chrono::milliseconds shown)
{
    SnackBar::show(context, text, shown);
}

// Only tells the event loop to end with code 0; the call returns, and the caller's remaining code
// still runs.
void ProgramSignInServices::exitProgram()
{
    QCoreApplication::exit(0);
}

QWidget *ProgramSignInServices::makeWelcomeView(LoginScreen &page, std::function<void()>)
{
    return new WelcomeView(page, *this);
}

QCoro::Task<void> ProgramSignInServices::loadMasterProfile(LoginScreen &page)
{
    auto loading = WelcomeRestore::of(page, *this).loadMaster();
    co_await std::move(loading);
}

namespace {

// The page is checked when the details arrive; if it has closed, false tells the panel that the
// sign-in did not work.
QCoro::Task<bool> phoneOverWifi(QPointer<LoginScreen> page, SetupCode code)
{
    if (!page)
        co_return false;
    auto taking = LoginInputs::fromPhoneOverWifi(*page, std::move(code));
    co_return co_await std::move(taking);
}

QCoro::Task<bool> phoneOverRelay(QPointer<LoginScreen> page, SentLogin login)
{
    if (!page)
        co_return false;
    // login is copied, not moved, because name and more are read from it right afterwards.
    PhoneLogin sent{.login = login, .name = login.name, .more = login.more};
    auto signing = LoginInputs::fromPhone(*page, std::move(sent));
    co_return co_await std::move(signing);
}

} // namespace

// Works on a copy of m_phone, so the defaults filled in for one page are not kept for the next.
// The panel is made without a parent, so the caller has to place it.
QWidget *ProgramSignInServices::makePhoneSetupPanel(LoginScreen &page, bool featured, bool offerHomeWifi)
{
    QPointer<LoginScreen> at(&page);
    PhoneSetupPanelPlatform platform = m_phone;
    if (!platform.timers)
        platform.timers = &AppScope::read(&page).timers();
    // Comes after the panel's own timers are settled, because it falls back to them: manual timers
    // given for the panel alone also drive the local page.
    if (!platform.local.timers)
        platform.local.timers = platform.timers;
    // The order is the platform's recognizer, then the one in m_inputs, then a new one.
    if (!platform.local.recognizer)
        platform.local.recognizer =
            m_inputs.recognizer ? m_inputs.recognizer : std::make_shared<ProcessTextRecognizer>();
    // The handlers capture the weak pointer and pass it on by value, so a running coroutine does
    // not depend on the lambda that started it.
    return new PhoneSetupPanel(
        featured, offerHomeWifi, [at](SetupCode code) { return phoneOverWifi(at, std::move(code)); },
        [at](SentLogin login) { return phoneOverRelay(at, std::move(login)); }, std::move(platform));
}

// Uses the same m_inputs as pickPlaylist() and the panel's recognizer fallback, so a replacement
// put there reaches them too.
QCoro::Task<void> ProgramSignInServices::chooseCodePicture(LoginScreen &page)
{
    auto choosing = LoginInputs::chooseCodePicture(page, *this, m_inputs);
    co_await std::move(choosing);
}

QCoro::Task<void> ProgramSignInServices::pickPlaylist(LoginScreen &page)
{
    auto picking = LoginInputs::pickPlaylist(page, *this, m_inputs);
    co_await std::move(picking);
}

QCoro::Task<void> ProgramSignInServices::openConnectionHealth(QWidget *context, ConnectionChecker::Limits limits,
                                                               ProviderConfig config)
{
    auto opening = ConnectionHealthScreen::open(context, ConnectionChecker(limits), std::move(config));
    co_await std::move(opening);
}

// The step becomes two flags of which at most one is true; a step other than these two leaves both
// false.
QCoro::Task<bool> ProgramSignInServices::vodLogin(QWidget *context, VodStep step)
{
    auto opening = openFilmStep(context, {.afterSignIn = step == VodStep::afterSignIn,
                                          .libraryOnly = step == VodStep::libraryOnly});
    co_return co_await std::move(opening);
}

// As in askPin(), :: reaches the free function of the same name; showProfileEditor() below needs
// it too.
QCoro::Task<void> ProgramSignInServices::applyFirstRunHome(AppState &state)
{
    auto applying = ::applyFirstRunHome(state);
    co_await std::move(applying);
}

QCoro::Task<void> ProgramSignInServices::firstSetupSteps(QWidget *context)
{
    auto steps = finishProfileSetup(context, *this);
    co_await std::move(steps);
}

QCoro::Task<void> ProgramSignInServices::showProfileEditor(QWidget *context, std::optional<Profile> profile, bool firstRun)
{
    auto editing = ::showProfileEditor(context, std::move(profile), firstRun);
    co_await std::move(editing);
}

std::optional<QString> ProgramSignInServices::bootError(const AppState &state)
{
    return state.bootError();
}
