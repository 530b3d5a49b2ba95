/*
 * Builds the table of functions through which the root makes its screens. Pages are made by the
 * screen registry when their function is called, not when the table is built; the layers over the
 * content are constructed directly. The page functions hold the registry and both services by
 * reference, so those must outlive the table.
 */
#include "ui/screens/root/root_screens.h"

#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/first_run.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/films/detail_screen.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/root/reminder_host.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/settings/guide_screens.h"
#include "ui/screens/settings/language_ask_screen.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/updates/update_notices.h"

#include <QPointer>

void registerRootScreens(ScreenRegistry &screens)
{
    // AppScope::read starts at the parent, so the parent has to be within an AppScope.
    screens.add(RootScreen::languageQuestion,
                [](const RootScreenArgs &args) { return new LanguageAskScreen(AppScope::read(args.parent), args.parent); });
    screens.add(RootScreen::helpGuide,
                [](const RootScreenArgs &args) { return makeHelpGuidePage(args.guideId, args.parent); });
}

RootScreens programRootScreens(ShellServices &shell, SignInServices &signIn)
{
    const ScreenRegistry &registry = programScreens();
    // Makes the function for one screen. The key is captured by copy, because the parameter is
    // gone by the time the function runs.
    const auto page = [&registry, &shell, &signIn](RootScreen key) -> RootScreens::Page {
        return [&registry, &shell, &signIn, key](QWidget *parent) {
            return registry.make(key, {.shell = shell, .signIn = signIn, .parent = parent});
        };
    };
    RootScreens screens;
    const RootScreens::Layer nothing = [](QWidget *content) { return content; };
    screens.languageQuestion = page(RootScreen::languageQuestion);
    // Written out instead of using page because it also passes on the accept callback, as
    // helpGuide does with its guide id.
    screens.firstRunNotice = [&registry, &shell, &signIn](RootScreens::Accept accept, QWidget *parent) {
        return registry.make(RootScreen::firstRunNotice,
                             {.shell = shell, .signIn = signIn, .parent = parent, .accept = std::move(accept)});
    };
    screens.signIn = page(RootScreen::signIn);
    screens.whoIsWatching = page(RootScreen::whoIsWatching);
    screens.shell = page(RootScreen::shell);
    screens.updateNotices = [](QWidget *content) { return new UpdateNotices(content, content->parentWidget()); };
    screens.helpGuide = [&registry, &shell, &signIn](QString guideId, QWidget *parent) {
        return registry.make(RootScreen::helpGuide,
                             {.shell = shell, .signIn = signIn, .parent = parent, .guideId = std::move(guideId)});
    };
    // The content's parent is read before the constructor runs, which then moves the content under
    // the new host. The host thus takes the content's former place in the widget tree.
    screens.reminderHost = [](QWidget *content) { return new ReminderHost(content, content->parentWidget()); };
    screens.linkHost = [](QWidget *content) { return new LinkHost(content, content->parentWidget()); };
    screens.guideKey = [](QWidget *content) { return new TvGuideKey(content, content->parentWidget()); };
    screens.pages.message = [&signIn](QWidget *host, QString text) { signIn.showSnack(host, text); };
    screens.pages.detail = [](QWidget *host, MediaItem item) {
        // A host of another type, or none, has no navigator to offer here, so the request does
        // nothing.
        if (auto *pages = qobject_cast<PlayerPageHost *>(host))
            DetailScreen::open(pages->navigator(), std::move(item));
    };
    return screens;
}
