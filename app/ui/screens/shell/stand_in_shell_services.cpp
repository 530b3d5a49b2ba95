/*
 * Answers the shell's requests in one of three ways. State queries and the guide and Kids mode
 * operations go to the matching part of AppState, destinations become widgets, and flows either
 * push a titled page on the navigator or finish at once. Live TV gets its own screen, while the
 * other destinations get a StandInPage. The functions here keep nothing between calls.
 */
#include "ui/screens/shell/stand_in_shell_services.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/live/live_screen.h"
#include "ui/screens/shell/stand_in_page.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Waits until the pushed page has closed and passes on the navigator's result. Without a navigator
// above the context nothing is shown and the result is an invalid QVariant, which vodLogin reads
// as false.
QCoro::Task<QVariant> pushStandIn(QWidget *context, const QString &name)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return QVariant();
    co_return co_await nav->push(new StandInPage(name));
}

} // namespace

// Keeps the two homes and the two searches apart by objectName, although pageTitle gives each pair
// the same heading.
QString StandInShellServices::pageName(DestPage page)
{
    switch (page) {
    case DestPage::dashboard: return QStringLiteral("Home dashboard");
    case DestPage::filmHome: return QStringLiteral("Film home");
    case DestPage::live: return QStringLiteral("Live TV");
    case DestPage::sport: return QStringLiteral("Sport");
    case DestPage::movies: return QStringLiteral("Movies");
    case DestPage::series: return QStringLiteral("Series");
    case DestPage::search: return QStringLiteral("Search");
    case DestPage::filmSearch: return QStringLiteral("Search films and series");
    case DestPage::settings: return QStringLiteral("Settings");
    case DestPage::none: break;
    }
    return {};
}

// The result is the untranslated text; makePage translates it.
QString StandInShellServices::pageTitle(DestPage page)
{
    switch (page) {
    case DestPage::dashboard:
    case DestPage::filmHome: return QStringLiteral("Home");
    case DestPage::live: return QStringLiteral("Live TV");
    case DestPage::sport: return QStringLiteral("Sport");
    case DestPage::movies: return QStringLiteral("Movies");
    case DestPage::series: return QStringLiteral("Series");
    case DestPage::search:
    case DestPage::filmSearch: return QStringLiteral("Search");
    case DestPage::settings: return QStringLiteral("Settings");
    case DestPage::none: break;
    }
    return {};
}

QList<MediaItem> StandInShellServices::liveChannels(AppState &state)
{
    return state.liveLists().liveChannels();
}

bool StandInShellServices::isLockedGroup(AppState &state, const std::optional<QString> &groupId)
{
    return state.liveLists().isLockedGroup(groupId);
}

QCoro::Task<LivePlaylist> StandInShellServices::resolveLivePlaylist(AppState &state, QList<MediaItem> channels,
                                                                    MediaItem channel)
{
    // With no channels there is nothing to resolve: the caller gets an empty list with index 0 and
    // the playables are not asked.
    if (channels.isEmpty())
        co_return LivePlaylist{};
    auto resolving = state.playables().resolveLivePlaylist(std::move(channels), std::move(channel));
    QPair<QList<Playable>, int> resolved = co_await std::move(resolving);
    co_return LivePlaylist{std::move(resolved.first), resolved.second};
}

std::optional<int> StandInShellServices::guideTimeOffer(AppState &state)
{
    return state.guideAccess().guideTimeOffer();
}

QCoro::Task<void> StandInShellServices::acceptGuideTimeOffer(AppState &state, int minutes)
{
    // Hands back the guide's own task, so the caller awaits that work directly; the functions
    // below do the same.
    return state.guideAccess().acceptGuideTimeOffer(minutes);
}

QCoro::Task<void> StandInShellServices::declineGuideTimeOffer(AppState &state, int minutes)
{
    return state.guideAccess().declineGuideTimeOffer(minutes);
}

QCoro::Task<bool> StandInShellServices::dropGuideCorrectionIfMended(AppState &state)
{
    return state.guideAccess().dropGuideCorrectionIfMended();
}

QCoro::Task<void> StandInShellServices::exitKidsMode(AppState &state)
{
    return state.kids().exitKidsMode();
}

QWidget *StandInShellServices::makePage(DestPage page, const ShellPageOps &ops)
{
    // Of all the operations in ops, goHome is the only one a page receives here.
    if (page == DestPage::live)
        return new LiveScreen(*this, ops.goHome);
    return new StandInPage(pageName(page), Luro::tr(pageTitle(page)));
}

QWidget *StandInShellServices::makeKidsShell(std::function<void()>)
{
    return new StandInPage(QStringLiteral("Kids"));
}

QCoro::Task<void> StandInShellServices::openPlayer(QWidget *context, LivePlaylist)
{
    co_await pushStandIn(context, QStringLiteral("Player"));
}

QCoro::Task<bool> StandInShellServices::vodLogin(QWidget *context)
{
    const QVariant done = co_await pushStandIn(context, QStringLiteral("Film and series set-up"));
    // True only when the result converts to true; a page closed without a value counts as nothing
    // set up.
    co_return done.toBool();
}

QCoro::Task<void> StandInShellServices::startKidsMode(QWidget *)
{
    co_return;
}

QCoro::Task<bool> StandInShellServices::confirmExitKids(QWidget *)
{
    // Agrees at once, without showing a dialog.
    co_return true;
}

QCoro::Task<void> StandInShellServices::openRemote(QWidget *)
{
    co_return;
}

void StandInShellServices::exitProgram()
{
    // Asks the event loop to return with code 0. The call itself comes back, so code after it in
    // the caller still runs.
    QCoreApplication::exit(0);
}
