/*
 * Opens the home header's account dialogs and its page for adding a source. Each entry point first
 * gets the sign-in services from a holder object that is looked up among the direct children of
 * the context's window and made on first use. The same services therefore serve whatever is opened
 * from that window, and they go when the window does.
 */
#include "ui/screens/home/home_header_dialogs.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/screens/home/users_dialog.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/live_accounts_dialog.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <memory>

namespace {

// The sign-in services of the pages the header opens, one per window and as long-lived, since the
// sign-in page an accounts dialog pushes outlives the dialog.
class HeaderSignIn final : public QObject
{
public:
    explicit HeaderSignIn(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("home-header-sign-in")); }
    ProgramSignInServices services;

    static SignInServices &of(QWidget *context)
    {
        // The object name is what identifies the holder, since the class declares no meta-object
        // of its own; no other direct child of the window may carry this name.
        QWidget *window = context->window();
        auto *held = window->findChild<HeaderSignIn *>(QStringLiteral("home-header-sign-in"), Qt::FindDirectChildrenOnly);
        if (!held)
            held = new HeaderSignIn(window);
        return held->services;
    }
};

} // namespace

QCoro::Task<void> showUsersDialog(QWidget *context)
{
    return UsersDialog::show(context, HeaderSignIn::of(context));
}

QCoro::Task<void> showLiveAccountsDialog(QWidget *context)
{
    return LiveAccountsDialog::show(context, HeaderSignIn::of(context));
}

QCoro::Task<void> addTvService(QWidget *context)
{
    // A context with no navigator completes the task at once, before a page is made.
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return;
    LoginScreen::Flags flags;
    flags.addingSource = true;
    auto *page = new LoginScreen(HeaderSignIn::of(context), flags, nav);
    auto pushing = nav->push(page, fadeRoute(QStringLiteral("LoginScreen")));
    co_await std::move(pushing);
}
