#pragma once

#include <QList>
#include <QSizeF>

#include <optional>

// The numbers of the cabinet's furniture layouts and its arrow-key moves, as plain values.
// Lengths are in pixels (design units times the interface scale u). Any thread.

// The shelves layout of an area W × H: the centre unit between two banks of shelf bays.
struct CabinetWallGeometry
{
    double centre = 0;    // C
    double side = 0;      // S
    int perRow = 2;       // cases per row on one side
    double rowHeight = 0; // R
    double caseWidth = 0;
    double drawerRoom = 0; // F

    static CabinetWallGeometry of(QSizeF area, bool walnut, double u);
    // Shelf rows the list holds for titles split over the two sides: at least 2.
    int rows(int titles) const;
};

// The stage layout of an area: the stage beside a glass centre unit.
struct CabinetStageGeometry
{
    double centre = 0;
    double drawerRoom = 0;

    static CabinetStageGeometry of(QSizeF area, double u);
};

// The two shelf sides over a list of n titles, perRow to a row: rows go to the left side, then
// the right one, in turn. Places are found by arithmetic; no title is copied.
struct CabinetSides
{
    int titles = 0;
    int perRow = 1;

    int count(bool left) const;
    // The position in the list of place i of a side.
    int itemAt(bool left, int place) const;
    // The side and place of a position in the list.
    std::pair<bool, int> placeOf(int item) const;
};

// Where an arrow key on a shelf case sends the focus.
struct CabinetShelfMove
{
    enum class Kind { pass, stay, focus, toBar };
    Kind kind = Kind::pass;
    bool left = true;  // focus: the side; toBar: whether the left side asked
    int place = 0;     // focus: the place on that side
    std::optional<int> column; // the new remembered column, when it changes
};

enum class CabinetArrow { left, right, up, down };

// The shelf rule for an arrow on the case at place `at` of a side, with the remembered column.
CabinetShelfMove cabinetShelfKey(CabinetArrow arrow, const CabinetSides &sides, bool onLeft, int at, int column);
// The place on the other side that crossing from place `at` lands on; none when it is empty.
std::optional<int> cabinetCrossTo(const CabinetSides &sides, bool fromLeft, int at);
// The place of the requested side that the centre unit's Left or Right goes to, from the
// last focused case; none when that side is empty.
std::optional<int> cabinetToTitles(const CabinetSides &sides, bool left, bool lastOnLeft, int lastAt);

// Where an arrow on a centre unit control sends the focus. rows: how many present controls
// each row holds; row e, place f has the focus.
struct CabinetCentreMove
{
    enum class Kind { pass, stay, focus, toTitles, toBar };
    Kind kind = Kind::pass;
    int row = 0;
    int place = 0;
    bool left = true; // toTitles: the direction
};
// lastRowIsDrawers: the last row is the three drawers. stage: the stage layout; rtl: right-to-left.
CabinetCentreMove cabinetCentreKey(CabinetArrow arrow, const QList<int> &rows, int e, int f, bool lastRowIsDrawers,
                                   bool stage, bool rtl);
