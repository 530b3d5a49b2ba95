/*
 * Turns the subtitle settings into drawing values; the first overload only unpacks the settings
 * and leaves the choices to the second.
 */
#include "services/playback/subtitle_look.h"

#include "services/settings/playback_preferences.h"

SubtitleLook subtitleLook(const PlaybackPreferences &settings)
{
    return subtitleLook(settings.subtitleSize(), settings.subtitleYellow(), settings.subtitleBox());
}

SubtitleLook subtitleLook(const QString &size, bool yellow, bool box)
{
    SubtitleLook look;
    // Any other word, the empty one included, gives 34.
    if (size == QLatin1String("larger"))
        look.textSize = 56;
    else if (size == QLatin1String("large"))
        look.textSize = 44;
    else
        look.textSize = 34;
    look.text = yellow ? QColor(255, 225, 77) : QColor(Qt::white);
    if (box) {
        // Alpha 217 of 255 is about 85 % opaque; the box takes the shadow's place.
        look.background = QColor(0, 0, 0, 217);
        look.shadow = false;
    }
    return look;
}
