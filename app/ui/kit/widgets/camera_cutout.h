#pragma once

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// One feature of the display that the window reports: a camera cutout or another kind (a fold,
// a hinge). Desktop platforms report none.
struct DisplayFeature
{
    QRectF bounds;
    bool cutout = false;
};

// The first cutout at the left screen edge that is small enough to be a camera: left edge at
// most 1, width above 0 and below a quarter of the screen width, height below 0.6 of the
// screen height. None otherwise.
std::optional<QRectF> leftCameraCutout(const QList<DisplayFeature> &features, QSizeF screen);

// One slot of the side rail's button column: a button (its position in the column's list) or
// the one gap that keeps the buttons clear of a camera.
struct RailSlot
{
    int item = -1;
    double gap = 0;

    bool isGap() const { return item < 0; }
    bool operator==(const RailSlot &) const = default;
};

// The items laid out from startY at pitch, with one gap inserted before the first item that
// would come within 6 pixels of the cutout, moving it and every later item to 6 below it.
// Without a cutout the items alone.
QList<RailSlot> stepAroundCamera(const QList<int> &items, const std::optional<QRectF> &cutout, double startY,
                                 double pitch);
// The height the steps take at the pitch.
double slotsHeight(const QList<RailSlot> &steps, double pitch);
