#pragma once

#include "ui/kit/widgets/camera_cutout.h"
#include "ui/screens/shell/destinations.h"

#include <QList>

#include <optional>

// What the side rail's size search starts from. Lengths are logical pixels; scale is the
// interface scale (u).
struct RailInput
{
    double height = 0;       // the height available to the panel
    double screenHeight = 0;
    double topInset = 0;     // the system's top inset
    double scale = 1;
    std::optional<QRectF> cutout; // a camera at the left edge
};

// The side rail's layout: which destinations it shows, where and how big.
struct RailLayout
{
    bool small = false;      // a screen below 500 high: no word mark, small edge spaces
    bool tight = false;      // Favourites and Kids left out
    double wordmark = 0;     // the word mark's space
    double edge = 0;         // the space at both ends
    double firstTop = 0;     // the first button's top, in screen coordinates
    double size = 0;         // the button's side
    double pitch = 0;        // size plus the space between buttons
    QList<int> top;          // destination positions at the top, in list order
    QList<int> pinned;       // destination positions at the bottom
    QList<RailSlot> steps;   // the top column with the camera gap (items index into top)
};

// The size search of the side rail over the destination list.
RailLayout railLayout(const QList<Destination> &dests, const RailInput &input);

// The width the rail takes from the start edge: edge + 76 u + 2 × 14 u.
double railFloatingWidth(double edge, double scale);
