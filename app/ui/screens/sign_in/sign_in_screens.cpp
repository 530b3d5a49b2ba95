/*
 * Registers how the first-run notice and the sign-in page are made: each entry builds a new widget
 * from the arguments it is given.
 */
#include "ui/screens/screen_registry.h"
#include "ui/screens/sign_in/first_run_notice.h"
#include "ui/screens/sign_in/login_screen.h"

void registerSignInScreens(ScreenRegistry &screens)
{
    screens.add(RootScreen::firstRunNotice,
                [](const RootScreenArgs &args) { return new FirstRunNotice(args.accept, args.parent); });
    // Sign-in with every flag off.
    screens.add(RootScreen::signIn,
                [](const RootScreenArgs &args) { return new LoginScreen(args.signIn, {}, args.parent); });
}
