// What the simple and list channel views ask of the state beyond the live groups: playing from a
// chosen row and the Top picks choices of the channel menu.
#include "state/app_state.h"

#include "services/settings/guide_preferences.h"
#include "services/settings/settings_store.h"
#include "state/playables.h"

#include <QPointer>

QCoro::Task<QPair<QList<Playable>, int>> AppState::resolveLivePlaylistAt(QList<MediaItem> channels, int index)
{
    if (index < 0 || index >= channels.size())
        index = 0;
    QList<Playable> playlist;
    playlist.reserve(channels.size());
    for (const MediaItem &channel : std::as_const(channels))
        playlist << m_playables->livePlayable(channel);
    if (!playlist.isEmpty()) {
        auto resolve = m_playables->resolveLivePlayable(channels[index]);
        playlist[index] = co_await std::move(resolve);
    }
    co_return qMakePair(playlist, index);
}

QCoro::Task<bool> AppState::pickChannelForTopPicks(MediaItem channel)
{
    GuidePreferences &guide = m_settings->guide();
    TextSet channels = guide.picksChannels();
    channels.insert(channel.key());
    return finishTopPicksWrite(guide.setPicksChannels(channels), QStringLiteral("channels"));
}

QCoro::Task<bool> AppState::pickGroupForTopPicks(QString groupId)
{
    GuidePreferences &guide = m_settings->guide();
    TextSet groups = guide.picksCategories();
    groups.insert(groupId);
    return finishTopPicksWrite(guide.setPicksCategories(groups), QStringLiteral("categories"));
}

QCoro::Task<bool> AppState::finishTopPicksWrite(QCoro::Task<bool> listWrite, QString source)
{
    // The state may go while a write is under way (the program closing).
    QPointer<AppState> self(this);
    bool stored = co_await std::move(listWrite);
    if (!self)
        co_return false;
    auto storeSource = m_settings->guide().setPicksSource(source);
    stored = co_await std::move(storeSource) && stored;
    if (!self)
        co_return false;
    notifyListeners();
    co_return stored;
}
