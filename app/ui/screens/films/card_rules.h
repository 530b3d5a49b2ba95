#pragma once

#include "models/media.h"

#include <QColor>
#include <QString>

#include <optional>
#include <utility>

struct ResumeEntry;

// What the poster and continue cards show, worked out from their records. Any thread.
namespace CardRules {

// The badge is shown from this rating up.
inline constexpr double kBadgeFrom = 7.5;

// The hue (0..359) of a generated title tile: the same cleaned title, the same hue.
int titleHue(const QString &cleanedTitle);
// The two opaque stops of the tile's gradient, top-left first.
std::pair<QColor, QColor> titleTileColours(const QString &cleanedTitle);

// The text of the rating badge ("7.5"), or none: the metadata rating, else the item's, for an
// item that is not upcoming, from 7.5 up.
std::optional<QString> badgeText(const MediaItem &item, const TmdbInfo *info);

// The whole minutes left of a resume point, never below 0; none when the duration is under 1 ms.
std::optional<qint64> minutesLeft(qint64 positionMs, qint64 durationMs);
// The continue card's second line: the subtitle up to its first " · ", and "{0} min left".
QString continueLine(const ResumeEntry &entry);

} // namespace CardRules
