/*
 * Carries out the workspace buttons: watching a channel, toggling a favourite, opening the guide
 * and opening multiview. run() turns a grid position into an action and starts the longer ones as
 * detached coroutines. Those may still be waiting when the view, which owns this object, is
 * destroyed, so they test a QPointer after a wait before using members again. The preview gives
 * way before the player or multiview opens and is started again afterwards.
 */
#include "ui/screens/live/cascade/cascade_workspace_actions.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/library_store.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/live_lists.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/live/shared/guide_preview.h"
#include "ui/screens/live/shared/live_notice.h"
#include "ui/screens/shell/shell_services.h"

#include <QTimer>

namespace {

// Reports completion whether the task succeeded or threw, so a failed suspend does not make
// watch() sit out the full time limit.
QCoro::Task<void> cascadeFinishInto(QCoro::Task<void> task, SharedOutcome<> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    outcome.succeed();
}

} // namespace

CascadeWorkspaceActions::CascadeWorkspaceActions(LiveCascadeView *view, AppState *state, ShellServices &services,
                                                 Hooks hooks)
    : QObject(view), m_view(view), m_state(state), m_services(services), m_hooks(std::move(hooks))
{
}

void CascadeWorkspaceActions::run(int row, int column)
{
    const QList<MediaItem> &channels = m_view->channels();
    if (channels.isEmpty())
        return;
    // A copy, because the coroutines outlast this call and the view's list can change meanwhile.
    const MediaItem channel = channels.at(m_view->currentChannel());
    if (row == 0) {
        detach(watch(m_view->currentChannel()), QStringLiteral("Watching a channel"));
    } else if (column == 0) {
        detach(toggleFav(channel), QStringLiteral("Favourite"));
    } else if (column == 1) {
        if (m_hooks.openGuide)
            m_hooks.openGuide();
    } else {
        detach(multiview(channel), QStringLiteral("Multiview"));
    }
}

QCoro::Task<void> CascadeWorkspaceActions::watch(int index)
{
    // One start at a time: a second OK while a link resolves or the player is open is ignored.
    if (m_watching || !m_state || index < 0 || index >= m_view->channels().size() || m_view->groups().isEmpty())
        co_return;
    // Set before the first wait, so a second press during it is turned away above.
    m_watching = true;
    QPointer<CascadeWorkspaceActions> self = this;
    AppState &state = *m_state;
    ShellServices &services = m_services;
    // The list and group id are copied now, so index keeps its meaning through the waits below.
    const QList<MediaItem> list = m_view->channels();
    const MediaItem channel = list[index];
    const QString groupId = m_view->groups().at(m_view->groupIndex()).id;

    if (LivePreview *p = m_view->preview()) {
        // The suspend runs detached and only the wait for it is limited, so a slow preview cannot
        // hold up playback.
        SharedOutcome<> suspended;
        detach(cascadeFinishInto(p->suspend(), suspended), QStringLiteral("Preview suspend"));
        auto waiting = waitAtMost(state, suspended, LiveCascadeView::kPreviewWait);
        co_await std::move(waiting);
    }
    if (!self)
        co_return;
    m_hooks.remember(groupId, channel.key());

    std::optional<QString> failure;
    try {
        auto resolving = state.liveLists().resolveLivePlaylistAt(list, index);
        const QPair<QList<Playable>, int> playlist = co_await std::move(resolving);
        if (!self)
            co_return;
        auto playing = services.openPlayer(self->m_view, LivePlaylist{playlist.first, playlist.second});
        co_await std::move(playing);
    } catch (...) {
        // Kept as text so that the selection is restored first, on failure as on success, and the
        // notice is shown after it.
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    self->m_hooks.restore(groupId, channel.key(), index);
    // The focus the closing player hands back arrives on a later turn: it must not choose a group.
    QTimer::singleShot(0, self, [self] {
        if (self)
            self->m_watching = false;
    });
    if (failure)
        showLiveNotice(self->m_view, *failure);
    // Asked for again, since the preview may have changed while the player was open. It resumes
    // after a failed start too, and an error here is dropped because the preview is only an extra.
    if (LivePreview *p = self->m_view->preview()) {
        try {
            auto resuming = p->resume(channel);
            co_await std::move(resuming);
        } catch (...) {
        }
    }
}

QCoro::Task<void> CascadeWorkspaceActions::toggleFav(MediaItem channel)
{
    if (!m_state)
        co_return;
    LibraryStore &library = m_state->library();
    // Keep the selected group by id: the favourites group may come or go before it.
    const QList<LiveGroup> &groups = m_view->groups();
    const QString groupId = groups.isEmpty() ? QString() : groups.at(m_view->groupIndex()).id;
    library.toggleFavouriteChannel(channel.key());
    // Read back from the library so that the notice tells the stored state.
    const bool now = library.isFavouriteChannel(channel.key());
    showLiveNotice(m_view, Luro::tr(now ? QStringLiteral("{0} added to Favourites") : QStringLiteral("{0} removed from Favourites"),
                                    {channel.name()}));
    // Runs after the toggle, when the groups may have shifted: if a favourites group appears in
    // front, the group at index 2 is now at 3, and only its id still finds it.
    m_hooks.keepGroup(groupId);
    co_return;
}

QCoro::Task<void> CascadeWorkspaceActions::multiview(MediaItem channel)
{
    QPointer<CascadeWorkspaceActions> self = this;
    if (LivePreview *p = m_view->preview()) {
        // Awaited in full, with no time limit, so the preview has stopped before multiview opens.
        auto stopping = p->stop();
        co_await std::move(stopping);
    }
    if (!self)
        co_return;
    auto opening = m_hooks.openMultiview(channel);
    co_await std::move(opening);
    if (!self)
        co_return;
    // Reached once the multiview task has finished; the preview then starts afresh on the same
    // channel.
    if (LivePreview *p = self->m_view->preview()) {
        auto playing = p->play(channel);
        co_await std::move(playing);
    }
}
