/*
 * Forwards the shell's requests to the places that carry them out: the application state, handed
 * in with the call, or the screens and the navigation. The one thing kept here is the back
 * controller of the settings page, which makePage lends to the page and settingsBack asks later.
 * Many methods are plain functions that return the callee's task as it is; the coroutines among
 * them move their arguments on and await the result.
 */
#include "ui/screens/root/program_shell_services.h"

#include "state/app_state.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/films/vod_cascade_view.h"
#include "ui/screens/kids/kids_mode_entry.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/screens/multiview/multiview_routes.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/sign_in/film_step.h"

#include <QCoreApplication>

QList<MediaItem> ProgramShellServices::liveChannels(AppState &state)
{
    return state.liveLists().liveChannels();
}

bool ProgramShellServices::cascadeBack(MediaKind kind)
{
    return VodCascadeView::handleShellBack(kind);
}

bool ProgramShellServices::isLockedGroup(AppState &state, const std::optional<QString> &groupId)
{
    return state.liveLists().isLockedGroup(groupId);
}

QCoro::Task<LivePlaylist> ProgramShellServices::resolveLivePlaylist(AppState &state, QList<MediaItem> channels,
                                                                    MediaItem channel)
{
    // An empty channel list skips the state and yields an empty playlist, for which openPlayer
    // opens nothing.
    if (channels.isEmpty())
        co_return LivePlaylist{};
    auto resolving = state.playables().resolveLivePlaylist(std::move(channels), std::move(channel));
    QPair<QList<Playable>, int> resolved = co_await std::move(resolving);
    // The pair holds the playable items and the index of the one to start with.
    co_return LivePlaylist{std::move(resolved.first), resolved.second};
}

std::optional<int> ProgramShellServices::guideTimeOffer(AppState &state)
{
    return state.guideAccess().guideTimeOffer();
}

QCoro::Task<void> ProgramShellServices::acceptGuideTimeOffer(AppState &state, int minutes)
{
    return state.guideAccess().acceptGuideTimeOffer(minutes);
}

QCoro::Task<void> ProgramShellServices::declineGuideTimeOffer(AppState &state, int minutes)
{
    return state.guideAccess().declineGuideTimeOffer(minutes);
}

QCoro::Task<bool> ProgramShellServices::dropGuideCorrectionIfMended(AppState &state)
{
    return state.guideAccess().dropGuideCorrectionIfMended();
}

QCoro::Task<void> ProgramShellServices::exitKidsMode(AppState &state)
{
    return state.kids().exitKidsMode();
}

// The settings page is built here because it needs the address of m_settingsBack, so this object
// has to outlive that page. Other pages come from the registry, which is given this object as
// their services.
QWidget *ProgramShellServices::makePage(DestPage page, const ShellPageOps &ops)
{
    if (page == DestPage::settings)
        return makeSettingsPage(SettingsScreenArgs{ops.goHome, &m_settingsBack, {}, {}});
    return programScreens().make(page, *this, ops);
}

QWidget *ProgramShellServices::makeKidsShell(std::function<void()> leave)
{
    // Made without a parent, so the widget belongs to the caller until it is placed in a widget
    // tree.
    return new KidsShell(std::move(leave));
}

QCoro::Task<void> ProgramShellServices::openPlayer(QWidget *context, LivePlaylist playlist)
{
    if (playlist.items.isEmpty())
        co_return;
    PlayerPage page;
    page.startIndex = playlist.index;
    page.playlist = std::move(playlist.items);
    auto opening = Nav::openPlayer(context, std::move(page));
    co_await std::move(opening);
}

QCoro::Task<bool> ProgramShellServices::vodLogin(QWidget *context)
{
    // The sign-in step's result is passed on unchanged.
    auto opening = openFilmStep(context, {});
    co_return co_await std::move(opening);
}

QCoro::Task<void> ProgramShellServices::startKidsMode(QWidget *context)
{
    return KidsModeEntry::startKidsMode(context);
}

QCoro::Task<void> ProgramShellServices::openMultiview(QWidget *context, QList<MediaItem> channels)
{
    auto opening = MultiviewRoutes::openMultiview(context, std::move(channels));
    co_await std::move(opening);
}

QCoro::Task<bool> ProgramShellServices::confirmExitKids(QWidget *context)
{
    // The leading :: selects the free function. Without it the name would resolve to this method,
    // which would call itself.
    return ::confirmExitKids(context);
}

QCoro::Task<void> ProgramShellServices::openRemote(QWidget *)
{
    co_return;
}

void ProgramShellServices::exitProgram()
{
    // This only asks the event loop to end with code 0; the call returns, and code after it still
    // runs.
    QCoreApplication::exit(0);
}
