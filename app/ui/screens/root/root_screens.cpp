#include "ui/screens/root/root_screens.h"

#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/root/root_stand_ins.h"
#include "ui/screens/shell/shell.h"
#include "ui/screens/sign_in/first_run_notice.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_services.h"

RootScreens programRootScreens(ShellServices &shell, SignInServices &signIn)
{
    RootScreens screens;
    const RootScreens::Layer nothing = [](QWidget *content) { return content; };
    screens.languageQuestion = RootStandIns::languageQuestion;
    screens.firstRunNotice = [](RootScreens::Accept accept, QWidget *parent) {
        return new FirstRunNotice(std::move(accept), parent);
    };
    screens.signIn = [&signIn](QWidget *parent) { return new LoginScreen(signIn, {}, parent); };
    screens.whoIsWatching = RootStandIns::whoIsWatching;
    screens.shell = [&shell](QWidget *parent) {
        auto *page = new Shell(shell, parent);
        // A page like every other: it bounds the arrow keys' search, so the first arrow key
        // finds a control inside it, never the shell itself.
        TvFocusPolicy::markScope(page);
        return page;
    };
    screens.updateNotices = nothing;
    screens.helpGuide = RootStandIns::helpGuide;
    screens.reminderHost = nothing;
    screens.linkHost = nothing;
    screens.guideKey = [](QWidget *content) { return new TvGuideKey(content, content->parentWidget()); };
    screens.pages.message = [&signIn](QWidget *host, QString text) { signIn.showSnack(host, text); };
    return screens;
}
