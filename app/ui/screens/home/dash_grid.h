#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QWidget;
struct PanelDecoration;

// The columns, tile width and gap of the home's tile grid.
struct DashGridMetrics
{
    int columns = 2;
    double tileWidth = 0;
    double gap = 0;
};

// The sizes of the home's tile grid, from the compact flag and the width available to it, in
// logical pixels of the interface scale and text factor in force.
class DashGrid
{
public:
    DashGrid() = delete;

    static DashGridMetrics of(bool compact, double width);
    static double tileHeight(bool compact);
    static double minTileHeight();

    // The fill of a home card inside a focus tile: the deep accent while the tile flashes its
    // press, else the theme's panel, lit when focused.
    static PanelDecoration cardDecoration(const QWidget *context, bool focused);
    // The inner margin of a pick or resume card.
    static double pad(const QWidget *context);
};

// The placed tiles of the grid: one box per shown tile, in the grid's coordinates.
struct DashGridPlan
{
    QList<QRectF> boxes;
    double tileHeight = 0; // the height of the tiles at the normal size
    double height = 0;     // of the whole grid

    qsizetype shown() const { return boxes.size(); }
};

// Places the tiles of the layout: tile 0 enlarged in "classic", "hero" and "split", the others
// flowing in lines of the width.
QList<QRectF> tileLayout(bool compact, double gap, const QString &layout, qsizetype shown, double tileWidth,
                         double tileHeight, double width);

// The grid for a width: the tiles shown of the available ones, their height (fitted to the
// measured height, between the smallest and the standard) and their boxes.
DashGridPlan dashGridPlan(bool compact, double width, const QString &layout, qsizetype available,
                          std::optional<double> fitHeight);
