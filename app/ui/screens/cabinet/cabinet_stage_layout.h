#pragma once

#include "ui/screens/cabinet/cabinet_holo_scene.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QSizeF>

#include <optional>

struct CabinetScene;

// The footer under the stage's covers: 76 units, 50 more with the about line.
double cabinetStageFoot(bool aboutShown, double u);

// Where a child of that size lies in an area at an alignment (x, y), each −1 to 1.
QPointF cabinetAligned(double x, double y, QSizeF child, QSizeF area);

// The flip style's row of covers for an area W × H. Immutable value.
struct FlipLayout
{
    struct Slot
    {
        int offset = 0;      // from the current title
        double width = 0;    // the cover's width
        bool gap = false;    // outside the list: an empty gap of width plus 6 units
    };
    double foot = 0;
    double coverWidth = 0;
    bool wide = false;
    QList<Slot> covers; // in reading order

    static FlipLayout of(QSizeF area, double foot, int at, int count, double u);
};

// The hologram style's values of one layout pass for an area W × H. Immutable value.
struct HoloLayout
{
    bool isShort = false;
    double L = 0; // the room's height
    QRgb accent = 0xFFFF3DBD;
    bool hasScene = false;
    QPointF padCentre;
    double padRadius = 0;
    double padTop = 0;
    double bh = 0, bw = 0, bd = 0;
    double boxCentreY = 0;
    bool ghosts = false;
    std::optional<HoloAt> at;
    QRectF plate;       // where the scene picture is drawn
    QPointF boxAlign;   // the box's alignment in the stage area
    // The neighbours when there are no ghosts: shown, and their width.
    bool sideCovers = false;
    double sideWidth = 0;

    static HoloLayout of(QSizeF area, double foot, const std::optional<CabinetScene> &scene);
    // The ghost of neighbour k (−1 or 1): its box in the stage area.
    QRectF ghost(int k) const;
    // The side cover of neighbour k in a stage area of width W.
    QRectF sideCover(int k, double W) const;
    // The box's faces' area (bw + bd by bh) in the stage area of width W.
    QRectF box(double W) const;
};
