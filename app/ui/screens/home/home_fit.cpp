/*
 * Works out from measured boxes how much height the first screen has left and which row must move
 * down to avoid being cut, and tells which layouts show pictures. measureHomeFit keeps nothing
 * itself: the caller passes the earlier result as current, and none means the layout has settled.
 */
#include "ui/screens/home/home_fit.h"

#include <algorithm>
#include <cmath>

std::optional<HomeFit> measureHomeFit(const HomeFitBoxes &boxes, const HomeFit &current, double unit)
{
    const double s = boxes.scroll;
    const double h = boxes.visibleHeight;
    const double headerBottom = boxes.headerTop + s + boxes.headerHeight;
    const double firstRow = !boxes.rows.isEmpty() && boxes.rows.first() ? boxes.rows.first()->height : 0;
    const double room = std::max(0.0, h - headerBottom - firstRow - 28 * unit);
    const bool changed = !current.fitHeight || std::abs(room - *current.fitHeight) > 1;

    std::optional<int> spacerIndex;
    double spacerHeight = 0;
    for (int i = 1; i < boxes.rows.size(); ++i) {
        const std::optional<HomeFitRow> &row = boxes.rows[i];
        if (!row)
            continue;
        double top = row->top + s;
        // These rows already sit lower by the current gap. Without taking it off, the pushed row
        // would no longer look cut and the gap would vanish on the next pass.
        if (current.spacerIndex && i >= *current.spacerIndex)
            top -= current.spacerHeight;
        const double bottom = top + row->height;
        // With a height of 1000, a row from 900 to 1100 gets a gap of 100. Measured again at 1000,
        // it counts as 900 and gives the same gap.
        if (top < h && h < bottom) {
            spacerIndex = i;
            spacerHeight = h - top;
            break;
        }
        if (top >= h)
            break;
    }
    if (spacerIndex == current.spacerIndex && std::abs(spacerHeight - current.spacerHeight) <= 1 && !changed)
        return std::nullopt;
    return HomeFit{room, spacerIndex, spacerHeight};
}

namespace HomeLayouts {

bool isPicture(const QString &layout)
{
    return layout == QLatin1String("hero") || layout == QLatin1String("classic") || layout == QLatin1String("split");
}

bool showsPictures(const QString &layout, bool compact)
{
    return !compact && isPicture(layout);
}

} // namespace HomeLayouts
