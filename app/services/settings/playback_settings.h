#pragma once

#include <QString>

#include <optional>

// The settings the engine tuning reads, as plain values. The settings store fills one; until
// it exists, callers build it themselves. The defaults are the settings' own.
struct PlaybackSettings
{
    bool hardwareDecoding = true;             // "hwdec"
    bool monoAudio = false;                   // "a11yMono"
    bool clearSpeech = false;                 // "a11yClearSpeech"
    double audioBalance = 0;                  // "a11yBalance", -1..1
    QString userAgent;                        // "userAgent"
    int bufferSeconds = 30;                   // "bufferSecs"
    int liveRewindMinutes = 0;                // "liveRewindMins"
    std::optional<QString> recordFolder;      // "recordFolder"; none: the recorder's default
    bool allowInvalidHomeCertificates = false; // "allowInvalidHomeCertificates"
};

// The two preferences behind the volume the full-screen player remembers.
struct PlayerVolumePreferences
{
    std::optional<double> playerVolume; // "playerVolume", 0..100
    std::optional<bool> playerMuted;    // "playerMuted"
};
