#pragma once

#include "services/settings/playback_settings.h"

#include <QString>

// The settings a full-screen player page reads when it starts. A value.
struct PlayerStartSettings
{
    PlaybackSettings playback;
    bool flatLook = false;
    bool autoBackup = true;          // "autoBackup": move a dropped channel to another copy
    double audioDelay = 0;           // "audioDelay", seconds -2..2
    bool subtitlesAuto = false;      // "a11ySubsAuto"
    QString videoFit = QStringLiteral("contain"); // "videoFit"
};
