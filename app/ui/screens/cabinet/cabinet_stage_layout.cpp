/*
 * Computes the sizes and positions of a stage's two styles from its area. The flip style gets a
 * row of cover slots around the current index. The hologram style gets a box placed over the
 * scene's pad when there is a scene, and by fixed shares of the area when there is none. The
 * rectangle methods read what HoloLayout::of filled in, so they need a layout made by it.
 */
#include "ui/screens/cabinet/cabinet_stage_layout.h"

#include "ui/screens/cabinet/cabinet_scenes.h"

#include <algorithm>

double cabinetStageFoot(bool aboutShown, double u)
{
    return (76 + (aboutShown ? 50 : 0)) * u;
}

QPointF cabinetAligned(double x, double y, QSizeF child, QSizeF area)
{
    return QPointF((x + 1) / 2 * (area.width() - child.width()), (y + 1) / 2 * (area.height() - child.height()));
}

FlipLayout FlipLayout::of(QSizeF area, double foot, int at, int count, double)
{
    FlipLayout f;
    f.foot = foot;
    const double W = area.width(), H = area.height();
    // A cover is 1.5 times as high as it is wide and takes at most 86% of the height above the
    // foot. The outer max keeps a foot taller than the area from giving a negative width.
    f.coverWidth = std::max(0.0, std::min((H - foot) * 0.86 / 1.5, 0.34 * W));
    // Five slots take 1 + 2 × 0.62 + 2 × 0.46 = 3.16 cover widths, so 3.4 leaves some room for
    // gaps.
    f.wide = W > 3.4 * f.coverWidth;
    for (int k = f.wide ? -2 : -1; k <= (f.wide ? 2 : 1); ++k) {
        const double factor = k == 0 ? 1 : std::abs(k) == 1 ? 0.62 : 0.46;
        const int position = at + k;
        f.covers.append({k, factor * f.coverWidth, position < 0 || position >= count});
    }
    return f;
}

HoloLayout HoloLayout::of(QSizeF area, double foot, const std::optional<CabinetScene> &scene)
{
    HoloLayout h;
    const double W = area.width(), H = area.height();
    h.isShort = H < 340;
    h.L = h.isShort ? H : H - foot;
    const QSizeF room(W, h.L);
    h.hasScene = scene.has_value();
    h.accent = scene && scene->accent ? *scene->accent : 0xFFFF3DBD;
    if (scene) {
        const CabinetScene::Pad pad = scene->padOn(room);
        h.padCentre = pad.centre;
        h.padRadius = std::min(pad.radius, 0.42 * W);
        h.padTop = h.padCentre.y() - h.padRadius * scene->padSquash;
        h.plate = scene->plateOn(room);
    }
    h.bh = h.isShort ? 0.58 * h.L : (scene ? 0.39 : 0.56) * h.L;
    h.bh = std::min(h.bh, 0.5 * W);
    if (scene)
        h.bh = std::min(h.bh, (h.isShort ? 0.86 : 0.74) * h.padTop);
    h.bh = std::max(0.0, h.bh);
    h.bw = h.bh * 2 / 3;
    h.bd = 0.17 * h.bw;
    // Holds the box's bottom edge 0.18 bh above the pad's top, unless that would leave less than
    // 0.12 bh free above the box.
    h.boxCentreY = std::max(0.62 * h.bh, h.padTop - 0.68 * h.bh);
    h.ghosts = scene && W > 3.3 * h.bw && 0.58 * h.bw >= 44;
    if (scene) {
        h.at = HoloAt{h.padCentre.x(), h.boxCentreY, h.padCentre.y(), h.padRadius, scene->padSquash, scene->ownPad,
                      scene->emitterInPlate, scene->plinth, scene->projector};
        const double x = std::clamp(h.padCentre.x() / W * 2 - 1, -1.0, 1.0);
        // Inverts cabinetAligned for the box's height. A box that fills the room leaves no slack
        // to divide by, hence 0.
        const double y = h.L > h.bh ? std::clamp((h.boxCentreY - h.bh / 2) / (h.L - h.bh) * 2 - 1, -1.0, 1.0) : 0.0;
        h.boxAlign = QPointF(x, y);
    } else {
        h.boxAlign = QPointF(0, -0.25);
    }
    h.sideWidth = 0.42 * h.bw;
    h.sideCovers = !h.ghosts && (!scene || h.sideWidth >= 38);
    return h;
}

QRectF HoloLayout::ghost(int k) const
{
    const double gw = 0.58 * bw;
    return QRectF(padCentre.x() + k * 1.08 * bw - 0.29 * bw, padTop - 1.5 * gw, gw, 1.5 * gw);
}

QRectF HoloLayout::sideCover(int k, double W) const
{
    const QSizeF size(sideWidth, 1.5 * sideWidth);
    return QRectF(cabinetAligned(k * 0.86, 0.5, size, QSizeF(W, L)), size);
}

QRectF HoloLayout::box(double W) const
{
    const QSizeF size(bw + bd, bh);
    return QRectF(cabinetAligned(boxAlign.x(), boxAlign.y(), size, QSizeF(W, L)), size);
}
