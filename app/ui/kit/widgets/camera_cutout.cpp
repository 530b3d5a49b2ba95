/*
 * Picks out a camera cutout at the left screen edge and moves a column of buttons past it by a gap
 * slot, which slotsHeight() counts at its own size.
 */
#include "ui/kit/widgets/camera_cutout.h"

std::optional<QRectF> leftCameraCutout(const QList<DisplayFeature> &features, QSizeF screen)
{
    for (const DisplayFeature &f : features) {
        if (!f.cutout)
            continue;
        const QRectF &b = f.bounds;
        if (b.left() <= 1 && b.width() > 0 && b.width() < screen.width() / 4 && b.height() < screen.height() * 0.6)
            return b;
    }
    return std::nullopt;
}

QList<RailSlot> stepAroundCamera(const QList<int> &items, const std::optional<QRectF> &cutout, double startY,
                                 double pitch)
{
    QList<RailSlot> steps;
    steps.reserve(items.size() + 1);
    double y = startY;
    bool stepped = false;
    for (int item : items) {
        if (cutout && !stepped) {
            const double below = cutout->bottom() + 6;
            // With startY 0, pitch 50 and a cutout from 60 to 90, the item at 0 stays (50 is not
            // above 54); the one at 50 would overlap, so a gap of 46 moves it to 96.
            if (y < below && y + pitch > cutout->top() - 6) {
                steps.append(RailSlot{-1, below - y});
                y = below;
                stepped = true;
            }
        }
        steps.append(RailSlot{item, 0});
        y += pitch;
    }
    return steps;
}

double slotsHeight(const QList<RailSlot> &steps, double pitch)
{
    double h = 0;
    for (const RailSlot &s : steps)
        h += s.isGap() ? s.gap : pitch;
    return h;
}
