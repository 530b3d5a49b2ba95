// The three projectors of the hologram room, the slot of scenes with their own pad and each
// kind's emitter animation: the parts of HoloScene that draw them.
#include "ui/screens/cabinet/cabinet_holo_scene.h"

#include "ui/screens/cabinet/cabinet_holo_draw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// Gives an oval the form that glowOutline and holoBlurred take, which is a path and not a
// rectangle.
QPainterPath ovalPath(const QRectF &r)
{
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

// The corners of the cube's travelling light: back left, back right, front right, front left.
constexpr double kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

} // namespace

// Round caps reach half the width past a line's end points, so an area computed for repainting has
// to leave room for the pen.
QPen HoloScene::stroke(const QColor &colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// With a moving scene the blurred copy goes down first and the sharp line over it; a still scene
// gets the sharp line alone. The alpha of 0.8 replaces the one the colour came with, so a faint
// ring glows as strongly as a full one. The painter is left with this pen and no brush.
void HoloScene::glowOutline(QPainter &p, const QPainterPath &outline, const QColor &colour, double width) const
{
    if (moving) {
        QColor glow = colour;
        glow.setAlphaF(0.8f);
        holoBlurred(p, outline, glow, 7 * unit, 2.6 * width);
    }
    p.setPen(stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

// Maps a point of the cube's top face to the canvas, e across and f from back to front, both from
// -1 to 1. The width grows towards the front to give depth: at f = -1 the factor is 0.9 and the
// corner lies 0.774 rx from the centre, at f = 1 it is 1 and the corner lies at 0.86 rx.
QPointF HoloScene::onTop(const Derived &v, double e, double f)
{
    return QPointF(v.cx + e * 0.86 * v.rx * (0.9 + 0.05 * (1 + f)), v.cy + 0.95 * f * v.ry);
}

// Each corner goes through onTop, so a smaller square keeps the perspective of the whole face,
// which is h = 1.
QPainterPath HoloScene::square(const Derived &v, double h)
{
    QPainterPath path;
    path.moveTo(onTop(v, -h, -h));
    path.lineTo(onTop(v, h, -h));
    path.lineTo(onTop(v, h, h));
    path.lineTo(onTop(v, -h, h));
    path.closeSubpath();
    return path;
}

// Paints from the dark disc up to the white core, each step over the one before. paintRoom has
// drawn the beams by then, so the disc covers their foot.
void HoloScene::padDisc(QPainter &p, const Derived &v) const
{
    const double u = unit, cx = v.cx, cy = v.cy, rx = v.rx, ry = v.ry;
    const auto oval = [cx](double y, double hw, double hh) { return QRectF(cx - hw, y - hh, 2 * hw, 2 * hh); };
    const auto ring = [&](double k, const QColor &colour, double w) { glowOutline(p, ovalPath(oval(cy, k * rx, k * ry)), colour, w); };
    const QRectF disc = oval(cy, rx, ry);
    QRadialGradient fill(disc.center(), std::min(disc.width(), disc.height()) / 2);
    fill.setColorAt(0, QColor::fromRgba(0xFF14283A));
    fill.setColorAt(1, QColor::fromRgba(0xFF070A12));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(disc);
    ring(1, QColor::fromRgba(cyan), 2 * u);
    // Every fourth tick is a major one: 12 of the 48 start at 0.84 of the radius, the others at
    // 0.9, and both kinds end at 0.95. The cosine is scaled by rx and the sine by ry, which lays
    // the ticks flat with the disc.
    for (int j = 0; j < 48; ++j) {
        const double theta = 2 * M_PI * j / 48;
        const bool major = j % 4 == 0;
        const double inner = major ? 0.84 : 0.9;
        p.setPen(stroke(holoAlpha(cyan, major ? 0.9 : 0.45), u));
        p.drawLine(QPointF(cx + std::cos(theta) * rx * inner, cy + std::sin(theta) * ry * inner),
                   QPointF(cx + std::cos(theta) * 0.95 * rx, cy + std::sin(theta) * 0.95 * ry));
    }
    ring(0.58, QColor::fromRgba(accent), 2.2 * u);
    ring(0.34, holoAlpha(cyan, 0.8), 1.4 * u);
    if (moving)
        holoBlurred(p, ovalPath(holoOval(cx, cy, 0.6 * rx, 0.84 * ry)), QColor::fromRgba(cyan), 12 * u);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(holoOval(cx, cy, 0.4 * rx, 0.4 * ry));
}

// Here g is half the bar's width, th the height of its front, yf the front edge of its top face
// and yk the back edge. The front is filled before the top, and the light line along yf then
// covers the seam between them.
void HoloScene::bar(QPainter &p, const Derived &v) const
{
    const double u = unit, cx = v.cx, cy = v.cy, rx = v.rx, ry = v.ry, bb = v.bb, bw = boxWidth;
    const double g = 0.98 * rx, th = 0.085 * rx, yf = cy + 0.36 * ry, yk = cy - 0.36 * ry;
    // The 17 guide lines fan from the slit's height up to the box's lower edge, those with odd i
    // fainter. They come before the body, which paints over their feet.
    for (int i = -8; i <= 8; ++i) {
        p.setPen(stroke(holoAlpha(cyan, i % 2 == 0 ? 0.16 : 0.08), u));
        p.drawLine(QPointF(cx + i / 8.0 * 0.9 * g, cy), QPointF(cx + i / 8.0 * 0.55 * bw, bb));
    }
    const QRectF glow(QPointF(cx - 1.1 * g, yf + 0.4 * th), QPointF(cx + 1.1 * g, yf + 3.2 * th));
    QRadialGradient floor(glow.center(), std::min(glow.width(), glow.height()) / 2);
    floor.setColorAt(0, holoAlpha(cyan, 0.42));
    floor.setColorAt(1, holoAlpha(cyan, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawEllipse(glow);

    const double r = 0.3 * th;
    QPainterPath body;
    // The lower corners alone are rounded, as the upper ones meet the top face. Qt counts angles
    // counter-clockwise from the right, so 0 with a sweep of -90 runs from the right side to the
    // bottom, and 270 with -90 from the bottom to the left side.
    body.moveTo(cx - g, yf);
    body.lineTo(cx + g, yf);
    body.lineTo(cx + g, yf + th - r);
    body.arcTo(QRectF(cx + g - 2 * r, yf + th - 2 * r, 2 * r, 2 * r), 0, -90);
    body.lineTo(cx - g + r, yf + th);
    body.arcTo(QRectF(cx - g, yf + th - 2 * r, 2 * r, 2 * r), 270, -90);
    body.closeSubpath();
    QLinearGradient bodyFill(0, yf, 0, yf + th);
    bodyFill.setColorAt(0, QColor::fromRgba(0xFF2E3642));
    bodyFill.setColorAt(1, QColor::fromRgba(0xFF0A0C11));
    p.fillPath(body, bodyFill);

    p.setPen(stroke(QColor::fromRgba(0xB3000000), 1.6 * u));
    for (const double side : {-1.0, 1.0}) {
        // Nine strokes a side run from 0.6 g to 0.888 g, clear of the accent line that ends at 0.5
        // g and of the dot at 0.95 g.
        for (int j = 0; j <= 8; ++j) {
            const double x = cx + side * g * (0.6 + 0.036 * j);
            p.drawLine(QPointF(x, yf + 0.28 * th), QPointF(x, yf + 0.7 * th));
        }
    }
    p.setPen(stroke(QColor::fromRgba(accent), 1.8 * u));
    p.drawLine(QPointF(cx - 0.5 * g, yf + 0.84 * th), QPointF(cx + 0.5 * g, yf + 0.84 * th));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(cyan));
    p.drawEllipse(QPointF(cx + 0.95 * g, yf + 0.5 * th), 1.8 * u, 1.8 * u);

    QPainterPath top;
    top.moveTo(cx - 0.95 * g, yk);
    top.lineTo(cx + 0.95 * g, yk);
    top.lineTo(cx + g, yf);
    top.lineTo(cx - g, yf);
    top.closeSubpath();
    QLinearGradient topFill(0, yk, 0, yf);
    topFill.setColorAt(0, QColor::fromRgba(0xFF0E1218));
    topFill.setColorAt(1, QColor::fromRgba(0xFF3A4452));
    p.fillPath(top, topFill);
    p.setPen(stroke(QColor::fromRgba(0x66FFFFFF), u));
    p.drawLine(QPointF(cx - g, yf), QPointF(cx + g, yf));

    // The slit lies at cy, which equals ey for a bar drawn here, so the emitter's light runs along
    // it. A level line has a box without height; the width given to holoBlurred is what gives its
    // glow an area.
    QPainterPath slit;
    slit.moveTo(cx - 0.9 * g, cy);
    slit.lineTo(cx + 0.9 * g, cy);
    if (moving)
        holoBlurred(p, slit, QColor::fromRgba(cyan), 10 * u, 10 * u);
    p.setPen(stroke(QColor::fromRgba(cyan), 5 * u));
    p.drawPath(slit);
    p.setPen(stroke(Qt::white, 2 * u));
    p.drawPath(slit);
}

// Everything hangs on the front corners FL and FR: the front face drops from them by 0.36 rx to
// yb. The floor glow comes first and the top face with its squares last, so the glow of the lower
// edge cannot lie over the top.
void HoloScene::cube(QPainter &p, const Derived &v) const
{
    const double u = unit, rx = v.rx, ry = v.ry;
    const QPointF FL = onTop(v, -1, 1), FR = onTop(v, 1, 1);
    const double fw = FR.x() - FL.x(), fh = 0.36 * rx, yb = FL.y() + fh;
    const auto sq = [&](double h, const QColor &colour, double w) { glowOutline(p, square(v, h), colour, w); };

    const QRectF glow(QPointF(FL.x() - 0.3 * rx, yb - 0.5 * ry), QPointF(FR.x() + 0.3 * rx, yb + 0.9 * ry));
    QRadialGradient floor(glow.center(), std::min(glow.width(), glow.height()) / 2);
    floor.setColorAt(0.45, holoAlpha(accent, 0.6));
    floor.setColorAt(0.8, holoAlpha(accent, 0.16));
    floor.setColorAt(1, holoAlpha(accent, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(floor);
    p.drawEllipse(glow);

    const QRectF front(FL, QPointF(FR.x(), yb));
    QPainterPath frontFace;
    frontFace.addRect(front);
    darkSide(p, frontFace, front.left(), front.right(), {0xFF060607, 0xFF26262D, 0xFF121216, 0xFF040405});
    scratches(p, frontFace, 10, FL, QSizeF(fw, fh), QSizeF(0.3 * fw, 1.2 * fh), 0.1);

    QPainterPath edge;
    edge.moveTo(FL.x(), yb);
    edge.lineTo(FR.x(), yb);
    if (moving)
        holoBlurred(p, edge, QColor::fromRgba(accent), 8 * u, 7 * u);
    p.setPen(stroke(QColor::fromRgba(accent), 3 * u));
    p.drawPath(edge);

    // The front edge of this square is the line from FL to FR, as both come from onTop; the two
    // faces therefore meet without a gap.
    const QPainterPath topFace = square(v, 1);
    const QRectF tb = topFace.boundingRect();
    QLinearGradient topFill(0, tb.top(), 0, tb.bottom());
    topFill.setColorAt(0, QColor::fromRgba(0xFF0D0D11));
    topFill.setColorAt(1, QColor::fromRgba(0xFF32323C));
    p.fillPath(topFace, topFill);
    p.setPen(stroke(QColor::fromRgba(0x73FFFFFF), u));
    p.drawLine(FL, FR);

    // The emitter's squares grow as far as the 0.86 outline, and its travelling light runs at
    // 0.72, between this one and the next at 0.58.
    sq(0.86, QColor::fromRgba(cyan), 2 * u);
    sq(0.58, QColor::fromRgba(accent), 2.2 * u);
    sq(0.34, holoAlpha(cyan, 0.8), 1.4 * u);
    if (moving)
        holoBlurred(p, square(v, 0.24), QColor::fromRgba(cyan), 12 * u);
    p.fillPath(square(v, 0.15), Qt::white);
}

// Stands in for a projector where the scene has its own pad and the emitter is not in the plate.
// Its half width of 0.46 rx equals v.d in that case, so the beam rises from the slot's full width.
void HoloScene::slot(QPainter &p, const Derived &v) const
{
    const double u = unit;
    // On a flat pad the floor of 5 units takes over: with ry = 20 units, 0.13 ry would be 2.6
    // units.
    const double h = std::max(5 * u, 0.13 * v.ry);
    const QRectF box(v.cx - 0.46 * v.rx, v.ey - h / 2, 0.92 * v.rx, h);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xE6041018));
    p.drawRoundedRect(box, 3 * u, 3 * u);
    p.setPen(stroke(holoAlpha(cyan, 0.75), 1.4 * u));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 3 * u, 3 * u);
    p.setPen(stroke(holoAlpha(0xFFFFFFFF, 0.72), 1.2 * u));
    p.drawLine(QPointF(v.cx - 0.37 * v.rx, v.ey), QPointF(v.cx + 0.37 * v.rx, v.ey));
}

// Draws one frame from v.t alone and keeps nothing between ticks. The cycles per turn are whole
// numbers, so t = 0 and t = 1 give the same picture and the loop has no seam. Its reach is allowed
// for in bounds and drawnNow; a wider or higher movement needs new numbers there.
void HoloScene::emitter(QPainter &p, const Derived &v) const
{
    const double u = unit, cx = v.cx, cy = v.cy, rx = v.rx, ry = v.ry, ey = v.ey, d = v.d, t = v.t;
    // The growing squares and ovals below are closed shapes, which a leftover brush would fill.
    p.setBrush(Qt::NoBrush);
    if (v.kind == CabinetScene::Projector::bar) {
        // Two sweeps there and back a turn. The stroke's half length is taken off the swing, so
        // its end stops at d: for d = 0.88 rx the centre reaches 0.81 rx and the end stays within
        // the slit, which reaches 0.882 rx.
        const double sx = cx + (d - 0.07 * rx) * std::sin(4 * M_PI * t);
        p.setPen(stroke(Qt::white, 3.4 * u));
        p.drawLine(QPointF(sx - 0.07 * rx, ey), QPointF(sx + 0.07 * rx, ey));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(sx, ey), 3.6 * u, 3.6 * u);
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 2; ++i) {
            // Two lines half a cycle apart rise by 1.6 ry. Each has faded out when q nears 1,
            // which hides its jump back to the bottom.
            const double q = holoFrac(0.5 * i + 4 * t);
            const double y = ey - 1.6 * ry * q;
            p.setPen(stroke(holoAlpha(cyan, 0.6 * (1 - q)), 1.4 * u));
            p.drawLine(QPointF(cx - (1 - 0.12 * q) * d, y), QPointF(cx + (1 - 0.12 * q) * d, y));
        }
        return;
    }
    if (v.kind == CabinetScene::Projector::cube) {
        for (int i = 0; i < 2; ++i) {
            const double q = holoFrac(3 * t + 0.5 * i);
            p.setPen(stroke(holoAlpha(cyan, 0.75 * (1 - q)), 1.6 * u));
            p.drawPath(square(v, 0.14 + 0.72 * q));
        }
        const double q = holoFrac(2 * t);
        // Each quarter of q is one side of the square: q = 0.3 gives 4q = 1.2, so side 1, a fifth
        // of the way from back right to front right. The limit of 3 keeps the index within
        // kCorners if q came out as 1.
        const int side = std::min(3, int(std::floor(4 * q)));
        p.setPen(Qt::NoPen);
        for (int i = 0; i <= 4; ++i) {
            // Each following dot lags by 0.05 of a side. The clamp holds the tail at the corner
            // just passed until its turn comes, so it never runs back beyond the side's start.
            const double along = std::clamp(4 * q - side - 0.05 * i, 0.0, 1.0);
            const double *from = kCorners[side];
            const double *to = kCorners[(side + 1) % 4];
            const double e = from[0] + (to[0] - from[0]) * along;
            const double f = from[1] + (to[1] - from[1]) * along;
            p.setBrush(holoAlpha(0xFFFFFFFF, 1 - 0.2 * i));
            const double r = (3.4 - 0.5 * i) * u;
            p.drawEllipse(onTop(v, 0.72 * e, 0.72 * f), r, r);
        }
        return;
    }
    for (int i = 0; i < 2; ++i) {
        const double q = holoFrac(3 * t + 0.5 * i);
        const double k = 0.22 + 0.76 * q;
        p.setPen(stroke(holoAlpha(cyan, 0.7 * (1 - q)), 1.6 * u));
        p.drawEllipse(holoOval(cx, cy, 2 * k * rx, 2 * k * ry));
    }
    const QRectF arcs = holoOval(cx, cy, 1.48 * rx, 1.48 * ry);
    p.setPen(stroke(holoAlpha(accent, 0.95), 3 * u));
    for (int i = 0; i < 3; ++i) {
        // Three arcs a third of a turn apart, each 0.7 radians or about 40 degrees long, go round
        // once a turn.
        const double start = 2 * M_PI * t + 2 * M_PI * i / 3;
        // Clockwise on screen is the negative direction of Qt's angles.
        QPainterPath arc;
        // Without this move the arc would be joined to the path's origin by a straight line.
        arc.arcMoveTo(arcs, -start * 180 / M_PI);
        arc.arcTo(arcs, -start * 180 / M_PI, -0.7 * 180 / M_PI);
        p.drawPath(arc);
    }
}
