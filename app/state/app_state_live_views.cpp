// What the simple and list channel views ask of the state beyond the live groups: playing from a
// chosen row and the Top picks choices of the channel menu.
#include "state/app_state.h"

#include "services/settings/guide_preferences.h"
#include "services/settings/settings_store.h"

#include <QPointer>

QCoro::Task<QPair<QList<Playable>, int>> AppState::resolveLivePlaylistAt(QList<MediaItem> channels, int index)
{
    if (index < 0 || index >= channels.size())
        index = 0;
    QList<Playable> playlist;
    playlist.reserve(channels.size());
    for (const MediaItem &channel : std::as_const(channels))
        playlist << livePlayable(channel);
    if (!playlist.isEmpty()) {
        auto resolve = resolveLivePlayable(channels[index]);
        playlist[index] = co_await std::move(resolve);
    }
    co_return qMakePair(playlist, index);
}

QCoro::Task<bool> AppState::pickChannelForTopPicks(MediaItem channel)
{
    // The state may go while a write is under way (the program closing).
    QPointer<AppState> self(this);
    GuidePreferences &guide = m_settings->guide();
    TextSet channels = guide.picksChannels();
    channels.insert(channel.key());
    auto storeChannels = guide.setPicksChannels(channels);
    bool stored = co_await std::move(storeChannels);
    if (!self)
        co_return false;
    auto storeSource = guide.setPicksSource(QStringLiteral("channels"));
    stored = co_await std::move(storeSource) && stored;
    if (!self)
        co_return false;
    notifyListeners();
    co_return stored;
}

QCoro::Task<bool> AppState::pickGroupForTopPicks(QString groupId)
{
    // The state may go while a write is under way (the program closing).
    QPointer<AppState> self(this);
    GuidePreferences &guide = m_settings->guide();
    TextSet groups = guide.picksCategories();
    groups.insert(groupId);
    auto storeGroups = guide.setPicksCategories(groups);
    bool stored = co_await std::move(storeGroups);
    if (!self)
        co_return false;
    auto storeSource = guide.setPicksSource(QStringLiteral("categories"));
    stored = co_await std::move(storeSource) && stored;
    if (!self)
        co_return false;
    notifyListeners();
    co_return stored;
}
