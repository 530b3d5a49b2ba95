#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the home's measuring keeps: the height left on the first screen for the tiles or the
// pictures, and the row pushed down to start at the first screen's bottom edge with its gap.
struct HomeFit
{
    std::optional<double> fitHeight;
    std::optional<int> spacerIndex;
    double spacerHeight = 0;
};

// One row of the home list as laid out now: its top relative to the list's box (the scroll
// offset not added) and its height; none while it is not laid out.
struct HomeFitRow
{
    double top = 0;
    double height = 0;
};

// The measured boxes of the home list.
struct HomeFitBoxes
{
    double scroll = 0;        // the list's scroll offset
    double visibleHeight = 0; // of the list
    double headerTop = 0;     // the header block's top relative to the list's box
    double headerHeight = 0;
    QList<std::optional<HomeFitRow>> rows; // by position; row 0 is never moved
};

// The new values after a frame, or none when they stay: the room (visible height less the
// header block, the first row and a margin of 28 units, at least 0) is kept when it moved by
// more than one pixel, and the first row cut by the bottom edge is pushed down to start on it.
// `unit` is the interface scale.
std::optional<HomeFit> measureHomeFit(const HomeFitBoxes &boxes, const HomeFit &current, double unit);

// The home layouts: the value of "dashboardLayout" as the screen shows it.
namespace HomeLayouts {

// "hero", "classic" and "split".
bool isPicture(const QString &layout);
// Whether the screen shows the pictures: a picture layout on a screen that is not compact.
bool showsPictures(const QString &layout, bool compact);

} // namespace HomeLayouts
