// What the live cascade view asks of the state beyond the channel groups.
#include "state/app_state.h"

#include <algorithm>

QCoro::Task<QPair<QList<Playable>, int>> AppState::resolveLivePlaylistAt(QList<MediaItem> channels, int start)
{
    QList<Playable> playlist;
    if (channels.isEmpty())
        co_return qMakePair(playlist, 0);
    const int index = std::clamp(start, 0, int(channels.size()) - 1);
    playlist.reserve(channels.size());
    for (const MediaItem &channel : std::as_const(channels))
        playlist << livePlayable(channel);
    auto resolve = resolveLivePlayable(channels[index]);
    playlist[index] = co_await std::move(resolve);
    co_return qMakePair(playlist, index);
}
