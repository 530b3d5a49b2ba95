#pragma once

#include "models/media.h"
#include "ui/kit/cascade/cascade_information.h"

#include <QList>
#include <QString>

// What the Zodovad view of films and series works out from its records and its space: the fact
// lines, the plot's line count, the shelf strip's metrics and the columns' widths. Lengths are
// logical pixels; `scale` is the interface scale. Any thread.
namespace VodCascadeRules {

// The separator of fact lines: two blanks, a middle dot, two blanks.
inline const QString kFactSeparator = QStringLiteral("  ·  ");
// The separator of the header's trail.
inline const QString kTrailSeparator = QStringLiteral("  ›  ");

// A row's facts: the year (the item's, else the one in its name) and "★ " with the rating.
QString rowFacts(const MediaItem &item);
// The details column's facts: year and rating (the metadata's, else the item's), in the max
// look the runtime in minutes, then the first two genres.
QString detailsFacts(const MediaItem &item, const TmdbInfo *info, bool maxLook);
// The shelf hero's facts: as the details' without runtime, the year last from the name.
QString heroFacts(const MediaItem &item, const TmdbInfo *info);
// The plot lines that fit a space of that height: (h − 9u) ÷ (1.4 × 13.5u), 0 to 3.
int plotLines(double height, double scale);
// The credits line of the max look ("Director: …  ·  Cast: a, b, c"); empty without either.
QString creditsLine(const TmdbInfo &info);
// The season and episode counts of a series: the metadata's season count, else the distinct
// seasons above 0 among the loaded episodes; the episode count only when they are loaded.
CascadeInformation seriesInformation(const TmdbInfo *info, const QList<Episode> *episodes);

// The shelf strip of a frame H high: strip height S (0.36 H, at least 96, at most 190u), cover
// height C = S − 29u, cover width 2C/3 and the slot extent E = width + 12u.
struct Shelf
{
    double strip = 0;
    double coverHeight = 0;
    double coverWidth = 0;
    double slot = 0;
};
Shelf shelfOf(double frameHeight, double scale);

// The title row's extent in units: 164 (cards) or 112, times 0.94 in phone portrait.
double titleExtent(bool cards, bool phonePortrait);

// The column widths of the frame for its width W: browse and title column (0 when not shown).
struct Columns
{
    bool wide = false;
    double browse = 0;
    double titles = 0; // wide frames without the shelf
};
Columns columnsOf(double width, double scale, const QString &presentation, bool phonePortrait, bool shelfShown);

// The header's name of a look: "Zodovad", "Zodovad Cards", "Zodovad Max" or "Zodovad Shelf".
QString lookName(const QString &presentation);

} // namespace VodCascadeRules
