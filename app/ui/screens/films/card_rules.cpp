/*
 * Turns a title, a rating or a resume point into the colours and short texts a card paints.
 * titleTileColours builds on titleHue and continueLine on minutesLeft, and no state is kept
 * between calls.
 */
#include "ui/screens/films/card_rules.h"

#include "i18n.h"
#include "services/storage/library_store.h"

#include <QStringList>

namespace CardRules {

int titleHue(const QString &cleanedTitle)
{
    // FNV-1a over the UTF-16 units: stable across runs and platforms.
    quint32 hash = 2166136261u;
    for (const QChar c : cleanedTitle) {
        hash ^= c.unicode();
        hash *= 16777619u;
    }
    return int(hash % 360u);
}

std::pair<QColor, QColor> titleTileColours(const QString &cleanedTitle)
{
    const int hue = titleHue(cleanedTitle);
    // The second hue wraps round the circle: hue 350 gives 390 % 360 = 30.
    return {QColor::fromHslF(hue / 360.0, 0.35, 0.22), QColor::fromHslF(((hue + 40) % 360) / 360.0, 0.40, 0.10)};
}

std::optional<QString> badgeText(const MediaItem &item, const TmdbInfo *info)
{
    if (item.upcoming())
        return std::nullopt;
    // A metadata rating wins even when it is lower: 6.0 there hides the badge of an item rated
    // 8.0.
    const double rating = info && info->rating ? *info->rating : item.rating().value_or(0);
    if (rating < kBadgeFrom)
        return std::nullopt;
    return QString::number(rating, 'f', 1);
}

std::optional<qint64> minutesLeft(qint64 positionMs, qint64 durationMs)
{
    if (durationMs < 1)
        return std::nullopt;
    // Part minutes are dropped: 119,999 ms left gives 1.
    return std::max<qint64>(0, (durationMs - positionMs) / 60'000);
}

QString continueLine(const ResumeEntry &entry)
{
    QStringList parts;
    if (entry.subtitle)
        parts << Luro::tr(entry.subtitle->section(QStringLiteral(" · "), 0, 0));
    // The test is for a value, so 0 minutes still shows.
    if (const std::optional<qint64> minutes = minutesLeft(entry.positionMs, entry.durationMs))
        parts << Luro::tr(QStringLiteral("{0} min left"), {*minutes});
    return parts.join(QStringLiteral(" · "));
}

} // namespace CardRules
