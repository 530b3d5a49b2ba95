/*
 * Turns an area's size, a title count or an arrow key into plain numbers, with nothing kept
 * between calls. CabinetSides deals a flat list into rows that alternate left and right, and the
 * shelf moves use its counts to keep their target within a side. The key functions only answer
 * with a move: the caller applies it, and hands back the remembered column and last case on the
 * next key.
 */
#include "ui/screens/cabinet/cabinet_layout.h"

#include <algorithm>
#include <cmath>

CabinetWallGeometry CabinetWallGeometry::of(QSizeF area, bool walnut, double u)
{
    CabinetWallGeometry g;
    const double W = area.width(), H = area.height();
    g.centre = std::clamp(0.42 * W, 380 * u, 640 * u);
    g.side = (W - g.centre) / 2;
    g.perRow = walnut ? 2 : (g.side >= 340 * u ? 3 : 2);
    g.rowHeight = H / 2;
    // The tighter of width and row height decides, and a cramped area gives 0, not a negative
    // width. With u 1, 1200 × 700 and no walnut: centre 504, side 348, three per row, so min((348
    // − 44 − 36) / 3, (350 − 32) / 1.5) = 89.3.
    g.caseWidth = std::max(0.0, std::min((g.side - 2 * 22 * u - 18 * u * (g.perRow - 1)) / g.perRow,
                                         (g.rowHeight - 14 * u - 18 * u) / 1.5));
    g.drawerRoom = H > 560 * u ? std::clamp(0.17 * H, 70 * u, 130 * u) : 0.0;
    return g;
}

int CabinetWallGeometry::rows(int titles) const
{
    const CabinetSides sides{titles, perRow};
    // Rounds up, so a part-filled row counts as a row.
    const auto rowsOf = [this](int n) { return (n + perRow - 1) / perRow; };
    return std::max({rowsOf(sides.count(true)), rowsOf(sides.count(false)), 2});
}

CabinetStageGeometry CabinetStageGeometry::of(QSizeF area, double u)
{
    CabinetStageGeometry g;
    g.centre = std::clamp(0.33 * area.width(), 360 * u, 620 * u);
    g.drawerRoom = area.height() > 440 * u ? std::clamp(0.15 * area.height(), 70 * u, 92 * u) : 0.0;
    return g;
}

int CabinetSides::count(bool left) const
{
    // Each full pair of rows gives both sides perRow titles; the rest fills the left row first. 8
    // titles at 3 per row: left 3 + 2 = 5, right 3 + 0 = 3.
    const int pair = 2 * perRow;
    const int full = titles / pair, rest = titles % pair;
    return full * perRow + (left ? std::min(rest, perRow) : std::max(0, rest - perRow));
}

int CabinetSides::itemAt(bool left, int place) const
{
    // Inverse of placeOf: at 3 per row, right place 4 is row 1, column 1, so item (2 + 1) × 3 + 1
    // = 10. Neither checks against titles.
    const int row = place / perRow, column = place % perRow;
    return (2 * row + (left ? 0 : 1)) * perRow + column;
}

std::pair<bool, int> CabinetSides::placeOf(int item) const
{
    const int bandRow = item / perRow, column = item % perRow;
    return {bandRow % 2 == 0, (bandRow / 2) * perRow + column};
}

std::optional<int> cabinetCrossTo(const CabinetSides &sides, bool fromLeft, int at)
{
    const int other = sides.count(!fromLeft);
    if (other == 0)
        return std::nullopt;
    const int p = sides.perRow;
    // The first place of the same row; when the other side has no such row, its last case is
    // taken.
    const int t = (at / p) * p;
    if (t >= other)
        return other - 1;
    // Coming from the right, the left side is entered at its inner edge, the row's last column, or
    // its last case if the row is short.
    if (!fromLeft)
        return std::min(t + p - 1, other - 1);
    return t;
}

CabinetShelfMove cabinetShelfKey(CabinetArrow arrow, const CabinetSides &sides, bool onLeft, int at, int column)
{
    const int p = sides.perRow;
    const int length = sides.count(onLeft);
    const int r = at / p, c = at % p;
    CabinetShelfMove move;
    // An unset column tells the caller to keep the remembered one, as up and down do.
    const auto focus = [&](bool left, int place, std::optional<int> col) {
        move.kind = CabinetShelfMove::Kind::focus;
        move.left = left;
        move.place = place;
        move.column = col;
        return move;
    };
    const auto cross = [&] {
        const std::optional<int> target = cabinetCrossTo(sides, onLeft, at);
        if (!target) {
            move.kind = CabinetShelfMove::Kind::stay;
            return move;
        }
        return focus(!onLeft, *target, *target % p);
    };
    switch (arrow) {
    case CabinetArrow::right:
        // The second test ends a short last row early, so Right leaves it from its last case.
        if (c < p - 1 && at + 1 < length)
            return focus(onLeft, at + 1, (at + 1) % p);
        if (!onLeft) {
            move.kind = CabinetShelfMove::Kind::stay;
            return move;
        }
        return cross();
    case CabinetArrow::left:
        if (c > 0)
            return focus(onLeft, at - 1, (at - 1) % p);
        if (onLeft)
            return move; // passed on
        return cross();
    case CabinetArrow::up:
        if (r == 0) {
            move.kind = CabinetShelfMove::Kind::toBar;
            move.left = onLeft;
            return move;
        }
        return focus(onLeft, std::min((r - 1) * p + column, length - 1), std::nullopt);
    case CabinetArrow::down:
        if ((r + 1) * p >= length) {
            move.kind = CabinetShelfMove::Kind::stay;
            return move;
        }
        // At 3 per row with 5 cases, Down from place 2 aims at 5 and lands on 4; column 2 stays
        // remembered, so Up returns to place 2.
        return focus(onLeft, std::min((r + 1) * p + column, length - 1), std::nullopt);
    }
    return move;
}

std::optional<int> cabinetToTitles(const CabinetSides &sides, bool left, bool lastOnLeft, int lastAt)
{
    const int length = sides.count(left);
    if (length == 0)
        return std::nullopt;
    // The count may have dropped since that case had focus, hence the cap.
    if (left == lastOnLeft)
        return std::min(lastAt, length - 1);
    const int p = sides.perRow;
    const int r = lastAt / p;
    // Same row on the other side, at the edge by the centre: from place 4 at 3 per row, left gives
    // 5 and right gives 3, each capped to the side's last case.
    return std::min(left ? r * p + p - 1 : r * p, length - 1);
}

CabinetCentreMove cabinetCentreKey(CabinetArrow arrow, const QList<int> &rows, int e, int f, bool lastRowIsDrawers,
                                   bool stage, bool rtl)
{
    CabinetCentreMove move;
    // Swapped before the switch, so the cases below work in reading order: under rtl a pressed
    // Right on place 0 answers toTitles with left true.
    if (stage && rtl) {
        if (arrow == CabinetArrow::left)
            arrow = CabinetArrow::right;
        else if (arrow == CabinetArrow::right)
            arrow = CabinetArrow::left;
    }
    const int last = int(rows.size()) - 1;
    const auto focus = [&](int row, int place) {
        move.kind = CabinetCentreMove::Kind::focus;
        move.row = row;
        // A shorter row takes its last control. Rows must hold at least one control, or this gives
        // −1.
        move.place = std::min(place, rows[row] - 1);
        return move;
    };
    switch (arrow) {
    case CabinetArrow::left:
        if (f == 0) {
            move.kind = CabinetCentreMove::Kind::toTitles;
            move.left = true;
            return move;
        }
        return focus(e, f - 1);
    case CabinetArrow::right:
        if (f == rows[e] - 1) {
            if (stage) {
                move.kind = CabinetCentreMove::Kind::stay;
                return move;
            }
            move.kind = CabinetCentreMove::Kind::toTitles;
            move.left = false;
            return move;
        }
        return focus(e, f + 1);
    case CabinetArrow::down:
        if (e == last) {
            move.kind = CabinetCentreMove::Kind::stay;
            return move;
        }
        // From a lone control, Down goes to the middle drawer rather than the first. Reading row e
        // + 1 is in range because the last row has already returned.
        if (rows[e] == 1 && rows[e + 1] == 3 && e + 1 == last && lastRowIsDrawers)
            return focus(e + 1, 1);
        return focus(e + 1, f);
    case CabinetArrow::up:
        if (e > 0)
            return focus(e - 1, f);
        move.kind = CabinetCentreMove::Kind::toBar;
        return move;
    }
    return move;
}
