/*
 * Computes the geometry of the home's tile grid as numbers, without touching a tile widget.
 * dashGridPlan() takes columns and tile width from DashGrid::of(), limits the tile count, derives
 * the row count and tile height, and has tileLayout() turn them into boxes. The plan's height is
 * then read back from those boxes.
 */
#include "ui/screens/home/dash_grid.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// The lines flow: a box that does not fit the rest of its line starts the next one. Rounding
// of the column widths is forgiven by half a pixel.
struct Flow
{
    double left;
    double width;
    double gap;
    double x = 0;
    double y = 0;
    double lineHeight = 0;
    bool lineEmpty = true;

    QRectF place(double w, double h)
    {
        // A box wider than the line is cut to it, such as the three-column "hero" box on the
        // two-column compact grid.
        w = std::min(w, width);
        // x already includes the gap after the previous box, so x + w is the new box's right edge.
        if (!lineEmpty && x + w > width + 0.5) {
            y += lineHeight + gap;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        const QRectF box(left + x, y, w, h);
        x += w + gap;
        lineHeight = std::max(lineHeight, h);
        lineEmpty = false;
        return box;
    }
    double bottom() const { return lineEmpty ? std::max(0.0, y - gap) : y + lineHeight; }
};

} // namespace

DashGridMetrics DashGrid::of(bool compact, double width)
{
    const double gap = Ui::u(10);
    // n columns need n tiles and n - 1 gaps, hence the gap added to the width. With a scale of 1,
    // a width of 600 gives 610 / 150, so 4 columns of (600 - 30) / 4 = 142.5 each.
    const int columns = compact ? 2 : std::clamp(int(std::floor((width + gap) / (Ui::u(140) + gap))), 3, 6);
    return {columns, (width - (columns - 1) * gap) / columns, gap};
}

double DashGrid::tileHeight(bool compact)
{
    return Ui::u(compact ? 96 : 100) * Ui::textScale();
}

double DashGrid::minTileHeight()
{
    return Ui::u(50) * Ui::textScale();
}

PanelDecoration DashGrid::cardDecoration(const QWidget *context, bool focused)
{
    if (FocusTile::pressedOf(context)) {
        PanelDecoration flash;
        flash.fill = {{0, N3::accentDeep()}};
        flash.radius = Ui::u(14);
        return flash;
    }
    return N3::panel(focused);
}

double DashGrid::pad(const QWidget *context)
{
    return Ui::u(Layout::compact(context) ? 11 : 13);
}

QList<QRectF> tileLayout(bool compact, double gap, const QString &layout, qsizetype shown, double tileWidth,
                         double tileHeight, double width)
{
    QList<QRectF> boxes;
    if (shown <= 0)
        return boxes;
    const double standard = DashGrid::tileHeight(compact);
    if (layout == QLatin1String("split")) {
        // The first tile spans two standard rows even when the other tiles are fitted lower.
        const double firstWidth = std::min(1.35 * tileWidth, width);
        boxes << QRectF(0, 0, firstWidth, 2 * standard + gap);
        const double left = firstWidth + gap;
        // With two columns just 0.65 of a tile width is left here, so the other tiles are narrowed
        // to that and stack one per line.
        Flow rest{left, std::max(0.0, width - left), gap};
        for (qsizetype i = 1; i < shown; ++i)
            boxes << rest.place(tileWidth, tileHeight);
        return boxes;
    }
    Flow flow{0, width, gap};
    qsizetype i = 0;
    if (layout == QLatin1String("classic")) {
        boxes << flow.place(2 * tileWidth + gap, 1.12 * standard);
        i = 1;
    } else if (layout == QLatin1String("hero")) {
        boxes << flow.place(3 * tileWidth + 2 * gap, 1.35 * standard);
        i = 1;
    }
    for (; i < shown; ++i)
        boxes << flow.place(tileWidth, tileHeight);
    return boxes;
}

DashGridPlan dashGridPlan(bool compact, double width, const QString &layout, qsizetype available,
                          std::optional<double> fitHeight)
{
    const DashGridMetrics m = DashGrid::of(compact, width);
    const qsizetype shown = std::min<qsizetype>(available, compact ? 8 : 2 * m.columns);
    // Rounds up: 5 tiles in 4 columns make (5 + 3) / 4 = 2 rows. The lower limit of 1 keeps the
    // division by rows below valid when no tile is available.
    const int rows = std::clamp(int((shown + m.columns - 1) / m.columns), 1, compact ? 4 : 2);
    double h = DashGrid::tileHeight(compact);
    // At a scale of 1, a fit height of 170 with 2 rows and a gap of 10 gives tiles of 80. A fit
    // height of 90 would give 40, which is raised to 50, so the grid can end up taller than the
    // room measured for it.
    if (fitHeight)
        h = std::clamp((*fitHeight - m.gap * (rows - 1)) / rows, DashGrid::minTileHeight(), DashGrid::tileHeight(compact));
    DashGridPlan plan;
    plan.tileHeight = h;
    plan.boxes = tileLayout(compact, m.gap, layout, shown, m.tileWidth, h, width);
    // Measured from the boxes because an enlarged first tile can push the grid past rows times
    // tile height.
    for (const QRectF &box : std::as_const(plan.boxes))
        plan.height = std::max(plan.height, box.bottom());
    return plan;
}
