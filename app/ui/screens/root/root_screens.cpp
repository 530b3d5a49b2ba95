#include "ui/screens/root/root_screens.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/first_run.h"
#include "state/viewers.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/films/detail_screen.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/root/reminder_host.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/settings/guide_screens.h"
#include "ui/screens/settings/language_ask_screen.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QPointer>

namespace {

// The root's pages whose screens are not built yet are pending pages with plain titles and just
// the buttons that move the start on. Like every root page each bounds the arrow keys' search.
QWidget *rootPending(QString name, QString title, QString text, QList<PendingPage::Action> actions, QWidget *parent)
{
    auto *page = new PendingPage(std::move(name), std::move(title), std::move(text), std::move(actions), parent);
    TvFocusPolicy::markScope(page);
    return page;
}

QWidget *pendingWhoIsWatching(const RootScreenArgs &args)
{
    AppState &state = AppScope::read(args.parent);
    QList<PendingPage::Action> picks;
    QPointer<QWidget> at(args.parent);
    for (const Profile &profile : state.profiles().all()) {
        picks << PendingPage::Action{profile.name(), QStringLiteral("profile-") + profile.id(), [at, profile] {
                                         if (at)
                                             detach(AppScope::read(at).viewers().pickProfile(profile),
                                                    QStringLiteral("Profile"));
                                     }};
    }
    return rootPending(QStringLiteral("WhoIsWatchingScreen"), Luro::tr(QStringLiteral("Who's watching?")), QString(),
                       picks, args.parent);
}

} // namespace

void registerRootScreens(ScreenRegistry &screens)
{
    screens.add(RootScreen::languageQuestion,
                [](const RootScreenArgs &args) { return new LanguageAskScreen(AppScope::read(args.parent), args.parent); });
    screens.add(RootScreen::whoIsWatching, pendingWhoIsWatching);
    screens.add(RootScreen::helpGuide,
                [](const RootScreenArgs &args) { return makeHelpGuidePage(args.guideId, args.parent); });
}

RootScreens programRootScreens(ShellServices &shell, SignInServices &signIn)
{
    const ScreenRegistry &registry = programScreens();
    const auto page = [&registry, &shell, &signIn](RootScreen key) -> RootScreens::Page {
        return [&registry, &shell, &signIn, key](QWidget *parent) {
            return registry.make(key, {.shell = shell, .signIn = signIn, .parent = parent});
        };
    };
    RootScreens screens;
    const RootScreens::Layer nothing = [](QWidget *content) { return content; };
    screens.languageQuestion = page(RootScreen::languageQuestion);
    screens.firstRunNotice = [&registry, &shell, &signIn](RootScreens::Accept accept, QWidget *parent) {
        return registry.make(RootScreen::firstRunNotice,
                             {.shell = shell, .signIn = signIn, .parent = parent, .accept = std::move(accept)});
    };
    screens.signIn = page(RootScreen::signIn);
    screens.whoIsWatching = page(RootScreen::whoIsWatching);
    screens.shell = page(RootScreen::shell);
    screens.updateNotices = nothing;
    screens.helpGuide = [&registry, &shell, &signIn](QString guideId, QWidget *parent) {
        return registry.make(RootScreen::helpGuide,
                             {.shell = shell, .signIn = signIn, .parent = parent, .guideId = std::move(guideId)});
    };
    screens.reminderHost = [](QWidget *content) { return new ReminderHost(content, content->parentWidget()); };
    screens.linkHost = nothing;
    screens.guideKey = [](QWidget *content) { return new TvGuideKey(content, content->parentWidget()); };
    screens.pages.message = [&signIn](QWidget *host, QString text) { signIn.showSnack(host, text); };
    screens.pages.detail = [](QWidget *host, MediaItem item) {
        if (auto *pages = qobject_cast<PlayerPageHost *>(host))
            DetailScreen::open(pages->navigator(), std::move(item));
    };
    return screens;
}
