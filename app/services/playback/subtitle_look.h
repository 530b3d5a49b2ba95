#pragma once

#include <QColor>
#include <QMargins>

#include <optional>

class PlaybackPreferences;

// How the player's own subtitle line is drawn (the engine draws none).
struct SubtitleLook
{
    QColor text = Qt::white;
    std::optional<QColor> background; // a box behind the text, or none
    int textSize = 34;
    int weight = 600;
    bool shadow = true;    // one black shadow, blur radius 6, no offset
    int shadowBlur = 6;
    QMargins insets{16, 0, 16, 24};

    bool operator==(const SubtitleLook &) const = default;
};

// The look from the subtitle settings (size, yellow text, boxed background). UI thread only.
SubtitleLook subtitleLook(const PlaybackPreferences &settings);
SubtitleLook subtitleLook(const QString &size, bool yellow, bool box);
