/*
 * Works out which destinations the side rail shows and how big its buttons are. A first size comes
 * from sharing the free height among the shown entries, then it shrinks one pixel at a time until
 * the top column, the camera gap and the pinned entries fit. Nothing is kept between calls.
 */
#include "ui/screens/shell/rail_layout.h"

#include <algorithm>

namespace {

bool leftOutWhenTight(const Destination &d)
{
    return d.label == QLatin1String("Favourites") || d.label == QLatin1String("Kids");
}

} // namespace

double railFloatingWidth(double edge, double scale)
{
    return edge + 76 * scale + 2 * 14 * scale;
}

RailLayout railLayout(const QList<Destination> &dests, const RailInput &in)
{
    const double u = in.scale;
    RailLayout out;
    out.small = in.screenHeight < 500;
    out.wordmark = out.small ? 0 : 44 * u;
    const double camera = in.cutout ? in.cutout->height() + 12 : 0;
    const double avail = in.height - out.wordmark - 28 * u - 8 - camera;
    const int all = int(dests.size());
    // Counts every destination, hidden ones too. With u = 1, 432 left and 12 entries, 432 / 12 - 6
    // = 30 is below 34, so the rail is tight.
    out.tight = all > 0 && avail / all - 6 * u < 34;

    int shown = 0;
    for (int i = 0; i < all; ++i) {
        const Destination &d = dests[i];
        if (d.pinned) {
            out.pinned.append(i); // Settings stays whatever its condition says
            if (d.visible)
                ++shown;
            continue;
        }
        if (!d.visible || (out.tight && leftOutWhenTight(d)))
            continue;
        out.top.append(i);
        ++shown;
    }

    double s = shown > 0 ? avail / shown - 6 * u : 50 * u;
    s = std::clamp(s, 30 * u, 50 * u);
    out.edge = out.small ? 6 * u : 14 * u;
    out.firstTop = in.topInset + 14 * u + out.edge + out.wordmark;

    QList<int> column;
    for (int i = 0; i < out.top.size(); ++i)
        column.append(i);
    const double room = in.height - 2 * out.edge - out.wordmark;
    // The camera gap depends on the pitch, so it is worked out afresh for each size. The search
    // stops at about 26 even without a fit, and the column then has to scroll.
    while (s > 26) {
        const double pitch = s + 6 * u;
        const double topHeight = in.cutout ? slotsHeight(stepAroundCamera(column, in.cutout, out.firstTop, pitch), pitch)
                                           : out.top.size() * pitch;
        const double needed = topHeight + out.pinned.size() * pitch + (out.small ? 10 : 0);
        if (needed <= room)
            break;
        s -= 1;
    }
    out.size = s;
    out.pitch = s + 6 * u;
    out.steps = stepAroundCamera(column, in.cutout, out.firstTop, out.pitch);
    return out;
}
