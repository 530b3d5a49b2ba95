/*
 * Gives the player its stored start values and writes volume and picture size changes back. Reads
 * come straight from the settings store; writes run as detached tasks, so the caller does not wait
 * for the store.
 */
#include "state/app_state.h"

#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"

namespace {
// The text is taken by value so that the coroutine frame holds its own copy across the wait.
QCoro::Task<void> writeFit(SettingsStore *settings, QString fit)
{
    auto set = settings->playback().setVideoFit(std::move(fit));
    co_await std::move(set);
}
} // namespace

PlayerStartSettings AppState::playerStartSettings() const
{
    const PlaybackPreferences &p = m_settings->playback();
    PlayerStartSettings s;
    s.playback = p.playbackSettings();
    s.flatLook = m_settings->looks().flatMode();
    s.autoBackup = p.autoBackup();
    s.audioDelay = p.audioDelay();
    s.subtitlesAuto = p.subtitlesAuto();
    s.videoFit = p.videoFit();
    return s;
}

PlayerVolumePreferences AppState::playerVolume() const
{
    return m_settings->playback().playerVolume();
}

void AppState::storePlayerVolume(double volume, bool muted)
{
    detach(m_settings->playback().setPlayerVolume(volume, muted), QStringLiteral("Player volume"));
}

void AppState::storeVideoFit(QString fit)
{
    detach(writeFit(m_settings.get(), std::move(fit)), QStringLiteral("Picture size"));
}
