#pragma once

#include "services/settings/preference_access.h"

struct PlaybackSettings;
struct PlayerVolumePreferences;

// The player's preferences: playback, subtitles and sound, and the recordings folder. Part of
// the settings store; getters apply their defaults, setters complete with the preferences
// store's outcome (true: stored). UI thread only.
class PlaybackPreferences final : public PreferenceGroup
{
public:
    using PreferenceGroup::PreferenceGroup;

    // ---- Playback ----------------------------------------------------------------------------
    bool hardwareDecoding() const;
    QCoro::Task<bool> setHardwareDecoding(bool on);
    int bufferSeconds() const;
    QCoro::Task<bool> setBufferSeconds(int seconds);
    int liveRewindMinutes() const;
    QCoro::Task<bool> setLiveRewindMinutes(int minutes);
    bool matchFrameRate() const;
    QCoro::Task<bool> setMatchFrameRate(bool on);
    bool audioPassthrough() const;
    QCoro::Task<bool> setAudioPassthrough(bool on);
    QString videoFit() const;
    QCoro::Task<bool> setVideoFit(QString fit);
    double audioDelay() const; // -2..2
    QCoro::Task<bool> setAudioDelay(double seconds);
    bool pipOnLeave() const;
    QCoro::Task<bool> setPipOnLeave(bool on);
    QString externalPlayer() const;
    QCoro::Task<bool> setExternalPlayer(QString player);
    QString userAgent() const;
    QCoro::Task<bool> setUserAgent(QString agent);
    QString liveFormat() const;
    QCoro::Task<bool> setLiveFormat(QString format);
    bool allowInvalidHomeCertificates() const;
    QCoro::Task<bool> setAllowInvalidHomeCertificates(bool on);
    bool autoBackup() const;
    QCoro::Task<bool> setAutoBackup(bool on);
    bool carryOn() const;
    QCoro::Task<bool> setCarryOn(bool on);
    std::optional<QString> lastChannel() const;
    QCoro::Task<bool> setLastChannel(QString itemKey);
    QString startup() const;
    QCoro::Task<bool> setStartup(QString startup);

    // The settings the engine tuning reads, from the keys of this part.
    PlaybackSettings playbackSettings() const;
    // The Xtream source's default User-Agent, the default of userAgent().
    static QString defaultUserAgent();

    // ---- Subtitles and sound -----------------------------------------------------------------
    bool subtitlesAuto() const;
    QCoro::Task<bool> setSubtitlesAuto(bool on);
    QString subtitleSize() const;
    QCoro::Task<bool> setSubtitleSize(QString size);
    bool subtitleBox() const;
    QCoro::Task<bool> setSubtitleBox(bool on);
    bool subtitleYellow() const;
    QCoro::Task<bool> setSubtitleYellow(bool on);
    bool monoAudio() const;
    QCoro::Task<bool> setMonoAudio(bool on);
    bool clearSpeech() const;
    QCoro::Task<bool> setClearSpeech(bool on);
    double audioBalance() const; // -1..1
    QCoro::Task<bool> setAudioBalance(double balance);
    // The sound the full-screen player remembers, as stored (no defaults applied).
    PlayerVolumePreferences playerVolume() const;
    // Stores the volume and the mute together; true when both are stored.
    QCoro::Task<bool> setPlayerVolume(double volume, bool muted);

    // ---- Recording ---------------------------------------------------------------------------
    std::optional<QString> recordFolder() const;
    // Nothing removes the key.
    QCoro::Task<bool> setRecordFolder(std::optional<QString> folder);
};
