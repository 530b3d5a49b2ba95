/*
 * Pure calculations behind the cascade view. The text functions gather the parts that have a value
 * and join them, so a missing fact leaves no stray separator; the metric functions work from the
 * sizes passed in and keep nothing between calls. A null metadata pointer leaves the item's own
 * values in use. Results are unrounded lengths, so the caller decides how they fall on whole
 * pixels.
 */
#include "ui/screens/films/vod_cascade_rules.h"

#include "i18n.h"
#include "services/sources/title_cleaner.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace VodCascadeRules {

namespace {

QString ratingText(double rating)
{
    return QStringLiteral("★ ") + QString::number(rating, 'f', 1);
}

// Blank text counts as missing, so a caller can go on to its next source. Text that passes comes
// back untrimmed.
std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

QString rowFacts(const MediaItem &item)
{
    QStringList parts;
    if (const std::optional<QString> year = nonEmpty(item.year()))
        parts << *year;
    else if (const std::optional<QString> named = cleanTitle(item.name()).year)
        parts << *named;
    if (const std::optional<double> rating = item.rating())
        parts << ratingText(*rating);
    return parts.join(kFactSeparator);
}

QString detailsFacts(const MediaItem &item, const TmdbInfo *info, bool maxLook)
{
    QStringList parts;
    // Each fact falls back by itself: metadata with a rating but a blank year gives the item's
    // year beside the metadata's rating. Unlike heroFacts, a year found only in the name isn't
    // used.
    const std::optional<QString> year = info && nonEmpty(info->year) ? info->year : nonEmpty(item.year());
    if (year)
        parts << *year;
    const std::optional<double> rating = info && info->rating ? info->rating : item.rating();
    if (rating)
        parts << ratingText(*rating);
    if (maxLook && info && info->runtimeMinutes && *info->runtimeMinutes > 0)
        parts << QString::number(*info->runtimeMinutes) + QStringLiteral(" min");
    if (info)
        parts << info->genres.mid(0, 2);
    return parts.join(kFactSeparator);
}

QString heroFacts(const MediaItem &item, const TmdbInfo *info)
{
    QStringList parts;
    std::optional<QString> year = info && nonEmpty(info->year) ? info->year : nonEmpty(item.year());
    if (!year)
        year = cleanTitle(item.name()).year;
    if (year)
        parts << *year;
    const std::optional<double> rating = info && info->rating ? info->rating : item.rating();
    if (rating)
        parts << ratingText(*rating);
    if (info)
        parts << info->genres.mid(0, 2);
    return parts.join(kFactSeparator);
}

int plotLines(double height, double scale)
{
    // At scale 1 a height of 60 leaves 51 for text, and 51 / 18.9 is about 2.7, so two whole lines
    // fit.
    const double lines = (height - 9 * scale) / (1.4 * 13.5 * scale);
    // Written as a negation so that NaN, as from 0 / 0, also gives 0 lines.
    if (!(lines > 0))
        return 0;
    return std::clamp(int(std::floor(lines)), 0, 3);
}

QString creditsLine(const TmdbInfo &info)
{
    QStringList parts;
    if (const std::optional<QString> director = nonEmpty(info.director))
        parts << Luro::tr(QStringLiteral("Director")) + QStringLiteral(": ") + director->trimmed();
    if (!info.cast.isEmpty()) {
        QStringList names;
        for (const CastMember &member : info.cast.mid(0, 3))
            names << member.name;
        parts << Luro::tr(QStringLiteral("Cast")) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    return parts.join(kFactSeparator);
}

CascadeInformation seriesInformation(const TmdbInfo *info, const QList<Episode> *episodes)
{
    CascadeInformation out;
    // A count of 0 or less is treated as unknown and worked out from the episodes instead.
    if (info && info->seasonCount && *info->seasonCount > 0) {
        out.seasons = info->seasonCount;
    } else if (episodes) {
        QSet<int> seasons;
        for (const Episode &episode : *episodes) {
            if (episode.season > 0)
                seasons.insert(episode.season);
        }
        out.seasons = int(seasons.size());
    }
    if (episodes)
        out.episodes = int(episodes->size());
    return out;
}

Shelf shelfOf(double frameHeight, double scale)
{
    Shelf s;
    // The cap comes before the minimum, and the 96 isn't scaled. A frame 500 high at scale 1 gives
    // a strip of 180, a cover of 151 by about 100.7 and a slot of about 112.7.
    s.strip = std::max(96.0, std::min(0.36 * frameHeight, 190 * scale));
    s.coverHeight = s.strip - 29 * scale;
    s.coverWidth = s.coverHeight * 2 / 3;
    s.slot = s.coverWidth + 12 * scale;
    return s;
}

double titleExtent(bool cards, bool phonePortrait)
{
    return (cards ? 164.0 : 112.0) * (phonePortrait ? 0.94 : 1.0);
}

Columns columnsOf(double width, double scale, const QString &presentation, bool phonePortrait, bool shelfShown)
{
    Columns c;
    c.wide = width >= 980 * scale;
    const bool max = presentation == QLatin1String("max");
    if (shelfShown) {
        c.browse = width * (c.wide ? 0.205 : phonePortrait ? 0.36 : 0.28);
        return c;
    }
    c.browse = width * (c.wide ? (max ? 0.19 : 0.205) : phonePortrait ? 0.36 : 0.32);
    // One unit goes to the divider in front of this column: at width 1000 and scale 1 browse is
    // 205 and titles 289, so the next divider lands at 205 + 1 + 289 = 495.
    if (c.wide)
        c.titles = width * (max ? 0.25 : 0.29) - scale;
    return c;
}

QString lookName(const QString &presentation)
{
    if (presentation == QLatin1String("cards"))
        return QStringLiteral("Zodovad Cards");
    if (presentation == QLatin1String("max"))
        return QStringLiteral("Zodovad Max");
    if (presentation == QLatin1String("shelf"))
        return QStringLiteral("Zodovad Shelf");
    return QStringLiteral("Zodovad");
}

} // namespace VodCascadeRules
