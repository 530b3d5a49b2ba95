#include "state/app_state.h"

#include "platform/detach.h"
#include "platform/prefs/preferences_store.h"
#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"

namespace {
const QString kPlayerVolume = QStringLiteral("playerVolume");
const QString kPlayerMuted = QStringLiteral("playerMuted");

QCoro::Task<void> writeVolume(std::shared_ptr<PreferencesStore> prefs, double volume, bool muted)
{
    auto v = prefs->setDouble(kPlayerVolume, volume);
    co_await std::move(v);
    auto m = prefs->setBool(kPlayerMuted, muted);
    co_await std::move(m);
}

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
    PlayerVolumePreferences v;
    if (const auto prefs = m_settings->preferences()) {
        v.playerVolume = prefs->getDouble(kPlayerVolume);
        v.playerMuted = prefs->getBool(kPlayerMuted);
    }
    return v;
}

void AppState::storePlayerVolume(double volume, bool muted)
{
    if (auto prefs = m_settings->preferences())
        detach(writeVolume(std::move(prefs), volume, muted), QStringLiteral("Player volume"));
}

void AppState::storeVideoFit(QString fit)
{
    detach(writeFit(m_settings.get(), std::move(fit)), QStringLiteral("Picture size"));
}
