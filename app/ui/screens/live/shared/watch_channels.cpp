/*
 * Resolves one channel of a list to a playlist and then runs the player on it, turning an
 * exception from either step into a notice on the widget.
 */
#include "ui/screens/live/shared/watch_channels.h"

#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/live_lists.h"
#include "ui/screens/live/shared/live_notice.h"
#include "ui/screens/shell/shell_services.h"

#include <QPointer>
#include <QWidget>

QCoro::Task<bool> watchChannels(QWidget *context, AppState &state, ShellServices &services, QList<MediaItem> channels,
                                int index)
{
    // The widget can be destroyed during either wait, so it is held weakly and tested before it is
    // used again.
    QPointer<QWidget> view = context;
    LivePlaylist playlist;
    try {
        auto resolving = state.liveLists().resolveLivePlaylistAt(std::move(channels), index);
        const QPair<QList<Playable>, int> resolved = co_await std::move(resolving);
        playlist = LivePlaylist{resolved.first, resolved.second};
    } catch (...) {
        if (view)
            showLiveNotice(view, friendlyError(std::current_exception()));
        co_return false;
    }
    // Without its screen there is nowhere to open the player, even though the link was resolved.
    if (!view)
        co_return false;
    try {
        auto playing = services.openPlayer(view, std::move(playlist));
        co_await std::move(playing);
    } catch (...) {
        if (view)
            showLiveNotice(view, friendlyError(std::current_exception()));
    }
    co_return true;
}
