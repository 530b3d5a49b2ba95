/*
 * Paints the hologram room one layer at a time: the still room, the moving emitter with half of
 * the dust, the other half of the dust, or the light at the box's lower edge. Each paint has
 * derive turn the size, the optional placement in a scene and the animation's value into one
 * Derived, from which the layer's painters take their geometry. bounds and drawnNow repeat the
 * painters' extents to tell which area a layer touches, so a change in what is drawn must be
 * carried over to them. Random details come from fixed seeds, so a repaint at the same size shows
 * the same picture.
 */
#include "ui/screens/cabinet/cabinet_holo_scene.h"

#include "ui/kit/theme/shadow.h"
#include "ui/screens/cabinet/cabinet_holo_draw.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QRegion>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

using Projector = CabinetScene::Projector;

// A radial gradient centred in the rectangle, radius half its shorter side.
QRadialGradient holoRadial(const QRectF &r, std::initializer_list<std::pair<double, QColor>> stops)
{
    // Beyond the radius Qt goes on with the last stop's colour, so a list that ends at alpha 0
    // leaves the rest of a flat oval untouched, and one that ends opaque fills it.
    QRadialGradient g(r.center(), std::min(r.width(), r.height()) / 2);
    for (const auto &[at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

// Leaves the painter without a pen and with this brush, so an outline drawn next has to set both.
void holoFillOval(QPainter &p, const QRectF &r, const QBrush &brush)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    p.drawEllipse(r);
}

// Takes a brush and not just a colour, so that a gradient can run along the line. Flat caps end it
// exactly at a and b, where round ones would reach past the canvas edge or into the pad.
void holoFlatLine(QPainter &p, QPointF a, QPointF b, const QBrush &brush, double width)
{
    p.setPen(QPen(brush, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
}

// The next uniform double (0 up to 1) and the next uniform integer below 3 of a seeded generator.
struct HoloRandom
{
    QRandomGenerator g;
    explicit HoloRandom(quint32 seed) : g(seed) {}
    double r() { return g.generateDouble(); }
    int n() { return int(g.bounded(3)); }
};

} // namespace

// Each field used here must also count in the equality of HoloAt, or two equal placements could
// get different hashes.
size_t qHash(const HoloAt &at, size_t seed) noexcept
{
    return qHashMulti(seed, at.padCentreX, at.boxCentreY, at.padCentreY, at.padRadius, at.padSquash, at.ownPad,
                      at.emitterInPlate, at.plinth, int(at.projector));
}

// Built once, on the first call, and shared by both dust layers, which take alternate entries.
const std::array<HoloDust, 46> &holoDust()
{
    static const std::array<HoloDust, 46> table = [] {
        std::array<HoloDust, 46> dust;
        // The seed and the order of the draws fix the table: one more draw in the loop would
        // change the specks that follow.
        HoloRandom random(11);
        for (HoloDust &d : dust) {
            d.spread = 2 * random.r() - 1;
            // Whole speeds of 1, 2 or 3 rises a turn bring each speck back to its phase at t = 1,
            // so the loop shows no jump.
            d.speed = 1 + random.n();
            d.phase = random.r();
            d.size = 0.8 + 1.6 * random.r();
        }
        return dust;
    }();
    return table;
}

// Draws the shape into a small image of its own, blurs that and lays it on the painter. A width
// above 0 blurs the outline stroked at that width, otherwise the filled shape. Sigma and width are
// in the painter's units; the painter's state is kept, and a sigma of 0 or less draws nothing.
void holoBlurred(QPainter &p, const QPainterPath &shape, const QColor &colour, double sigma, double width)
{
    if (sigma <= 0)
        return;
    const QTransform device = p.deviceTransform();
    // The root of the determinant is the mean scale from the painter's units to device pixels.
    const double scale = std::sqrt(std::abs(device.determinant()));
    // Wide blurs are made at a lower resolution: nothing of a wide Gaussian is lost.
    const double down = std::max(1.0, sigma * scale / 6);
    const double k = scale / down;
    // A Gaussian has all but faded at three sigmas, so the box grows by that and by half the
    // stroke.
    const QRectF box = shape.boundingRect().adjusted(-width / 2 - 3 * sigma, -width / 2 - 3 * sigma, width / 2 + 3 * sigma,
                                                     width / 2 + 3 * sigma);
    const QRectF clip = p.hasClipping() ? p.clipBoundingRect() : box;
    // The clip is widened by three sigmas as well, because parts of the shape just outside it
    // still bleed into the visible area.
    const QRectF drawn = box.intersected(clip.adjusted(-3 * sigma, -3 * sigma, 3 * sigma, 3 * sigma));
    if (drawn.isEmpty())
        return;
    const QSize pixels(std::max(1, int(std::ceil(drawn.width() * k))), std::max(1, int(std::ceil(drawn.height() * k))));
    QImage coverage(pixels, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter q(&coverage);
        q.setRenderHint(QPainter::Antialiasing);
        // Qt applies the later call first to a point: drawn's corner moves to the origin, then k
        // scales to pixels.
        q.scale(k, k);
        q.translate(-drawn.topLeft());
        if (width > 0) {
            q.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            q.setBrush(Qt::NoBrush);
        } else {
            q.setPen(Qt::NoPen);
            q.setBrush(Qt::black);
        }
        q.drawPath(shape);
    }
    const QImage blurred = Shadow::colourBlur(coverage, sigma * k, colour);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The target size comes from the rounded-up pixel count and not from drawn, so the image is
    // not squeezed by the fraction of a pixel that was added.
    p.drawImage(QRectF(drawn.topLeft(), QSizeF(pixels) / k), blurred);
    p.restore();
}

// The one place where the layers' geometry is worked out, so that they line up. A placement gives
// the pad and the box centre directly; without one they follow from the canvas and box size. The
// order matters: ry needs rx, cy needs ry, and ey and d need drawPad.
HoloScene::Derived HoloScene::derive(QSizeF size) const
{
    Derived v;
    v.W = size.width();
    v.H = size.height();
    const double bw = boxWidth, bh = boxHeight;
    v.cx = at ? at->padCentreX : v.W / 2;
    // Without a placement, three eighths of the free height go above the box: with H = 1000 and bh
    // = 600 that is 150 above and 250 below, and by = 450.
    v.by = at ? at->boxCentreY : (v.H - bh) * 0.375 + bh / 2;
    // The horizon stays at least 0.4 bh below the box centre, so the box hides its middle: in the
    // same example 690 wins over 660.
    v.hz = std::max(0.66 * v.H, v.by + 0.4 * bh);
    v.rx = at ? at->padRadius : std::min(0.3 * v.W, 1.05 * bw);
    v.ry = at ? v.rx * at->padSquash : 0.3 * v.rx;
    // Leaves 0.15 ry between the pad's front edge and the bottom of the canvas.
    v.cy = at ? at->padCentreY : v.H - 1.15 * v.ry;
    v.drawPad = !at || !at->ownPad;
    v.ey = at && !v.drawPad ? v.cy - 0.16 * v.ry : v.cy;
    v.kind = at ? at->projector : Projector::pad;
    // d is half the width of the beam where it leaves the emitter, matched to what each projector
    // shows: 0.88 rx nearly fills the bar's slit, 0.46 rx the slot's box.
    if (v.drawPad)
        v.d = v.rx * (v.kind == Projector::bar ? 0.88 : v.kind == Projector::cube ? 0.46 : 0.55);
    else
        v.d = 0.46 * v.rx;
    // Dims the beams and the box light when the box has no focus; the pad and the dust do not use
    // it.
    v.c = focused ? 1.0 : 0.55;
    v.bb = v.by + bh / 2;
    v.bt = v.by - bh / 2;
    v.s = 0.8 * bw;
    // Without an animation the moving parts stand at the start of the turn.
    v.t = turn ? turn->currentValue().toDouble() : 0;
    return v;
}

// Compares the animation itself and not its current value, so a tick alone does not count as a
// change here.
bool HoloScene::shouldRepaint(const HoloScene &old) const
{
    return old.boxWidth != boxWidth || old.boxHeight != boxHeight || old.unit != unit || old.moving != moving
           || old.layer != layer || old.turn != turn || old.at != at || old.focused != focused
           || old.accent != accent;
}

// The extents mirror the painters, with a margin for pens and dots. For the box light, 0.66 of the
// box width and 0.62 of its height are half of the 1.32 and 1.24 in paintBoxLight. An extent that
// is too small would leave stale pixels or cut the drawing.
QRectF HoloScene::bounds(QSizeF size) const
{
    const QRectF canvas(QPointF(), size);
    const Derived v = derive(size);
    const double u = unit;
    switch (layer) {
    case backMotion: {
        // The emitter's animation around the pad and the dust between the emitter and the box top;
        // without a scene also the moving floor lines.
        const double half = std::max({1.1 * v.rx, v.s, v.d}) + 8 * u;
        const double top = std::min(v.bt, v.ey - 1.6 * v.ry) - 8 * u;
        const double bottom = std::max(v.cy + v.ry, v.ey) + 8 * u;
        QRectF moving(v.cx - half, top, 2 * half, bottom - top);
        if (!at)
            moving = moving.united(QRectF(0, v.hz - u, v.W, v.H - v.hz + 2 * u));
        return canvas.intersected(moving);
    }
    case frontDust: {
        // A speck's distance from the centre goes from d to s as it rises, so the larger of the
        // two bounds it; the 4 units cover its radius of at most 2.4.
        const double half = std::max(v.s, v.d) + 4 * u;
        const double top = std::min(v.bt, v.ey) - 4 * u;
        const double bottom = std::max(v.bt, v.ey) + 4 * u;
        return canvas.intersected(QRectF(v.cx - half, top, 2 * half, bottom - top));
    }
    case boxLight: {
        const double half = 0.66 * boxWidth + u;
        const double flare = std::max(3 * u, 0.022 * boxHeight);
        return canvas.intersected(QRectF(v.cx - half, v.bb - 0.62 * boxHeight - u, 2 * half, 0.62 * boxHeight + flare + 2 * u));
    }
    default:
        return canvas;
    }
}

// Narrower than bounds for the moving floor: the lines are thin, so strips spare the floor between
// them. The region holds for the animation's current value only.
QRegion HoloScene::drawnNow(QSizeF size) const
{
    if (layer != backMotion || at)
        return QRegion(bounds(size).toAlignedRect());
    const Derived v = derive(size);
    const double u = unit;
    // The emitter and the dust around the pad, then a strip along each floor line.
    const double half = std::max({1.1 * v.rx, v.s, v.d}) + 8 * u;
    const double top = std::min(v.bt, v.ey - 1.6 * v.ry) - 8 * u;
    const double bottom = std::max(v.cy + v.ry, v.ey) + 8 * u;
    const QRectF canvas(QPointF(), size);
    QRegion drawn(canvas.intersected(QRectF(v.cx - half, top, 2 * half, bottom - top)).toAlignedRect());
    const double phase = holoFrac(6 * v.t);
    for (int k = 1; k <= 16; ++k) {
        // Phase and height must be computed as in floorLines, or the strips would miss the lines.
        // The strip adds 2 above and below for smoothed edges.
        const double y = v.hz + (v.H - v.hz) / (k - phase);
        if (y > v.H)
            continue;
        drawn += canvas.intersected(QRectF(0, y - u / 2 - 2, v.W, u + 4)).toAlignedRect();
    }
    return drawn;
}

// The painter's state is saved around the layer, and the clip is intersected, so a clip set by the
// caller still counts.
void HoloScene::paint(QPainter &p, QSizeF size) const
{
    const Derived v = derive(size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(QRectF(0, 0, v.W, v.H), Qt::IntersectClip);
    switch (layer) {
    case room:
        paintRoom(p, v);
        break;
    case backMotion:
        paintBackMotion(p, v);
        break;
    case frontDust:
        paintDust(p, v, 1);
        break;
    case boxLight:
        paintBoxLight(p, v);
        break;
    default:
        break;
    }
    p.restore();
}

// Both lights are added to what lies beneath, so they can only brighten it. The large glow is
// clipped at the box's lower edge and shows its upper half alone; the restore lifts that clip, and
// the narrow flare spreads to both sides of the edge.
void HoloScene::paintBoxLight(QPainter &p, const Derived &v) const
{
    const double bw = boxWidth, bh = boxHeight, u = unit;
    p.save();
    p.setClipRect(QRectF(0, 0, v.W, v.bb), Qt::IntersectClip);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const QRectF glow = holoOval(v.cx, v.bb, 1.32 * bw, 1.24 * bh);
    holoFillOval(p, glow, holoRadial(glow, {{0, holoAlpha(cyan, 0.4 * v.c)}, {0.5, holoAlpha(cyan, 0.13 * v.c)}, {1, holoAlpha(cyan, 0)}}));
    p.restore();
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const QRectF flare = holoOval(v.cx, v.bb, 1.2 * bw, 2 * std::max(3 * u, 0.022 * bh));
    holoFillOval(p, flare, holoRadial(flare, {{0, holoAlpha(0xFFFFFFFF, 0.85 * v.c)}, {0.55, holoAlpha(cyan, 0.55 * v.c)}, {1, holoAlpha(cyan, 0)}}));
    p.restore();
}

// The floor lines belong to the painted room, so a scene goes without them. Where the emitter is
// in the plate the dust is still drawn.
void HoloScene::paintBackMotion(QPainter &p, const Derived &v) const
{
    if (!at)
        floorLines(p, v, holoFrac(6 * v.t), true);
    if (!(at && at->emitterInPlate))
        emitter(p, v);
    paintDust(p, v, 0);
}

// Takes every second speck from first on: 0 gives the 23 even ones for the back, 1 the 23 odd ones
// for the front. Stepping by 2 still goes through all three colours, in the order 0, 2, 1.
void HoloScene::paintDust(QPainter &p, const Derived &v, int first) const
{
    const std::array<HoloDust, 46> &dust = holoDust();
    p.setPen(Qt::NoPen);
    const QRgb colours[3] = {accent, cyan, 0xFFFFFFFF};
    for (int i = first; i < int(dust.size()); i += 2) {
        const HoloDust &d = dust[std::size_t(i)];
        const double q = holoFrac(d.phase + d.speed * v.t);
        // The sine is 0 at both ends of the rise, so a speck fades in at the emitter and out at
        // the box top, and its return to the start goes unseen.
        p.setBrush(holoAlpha(colours[i % 3], 0.85 * std::sin(M_PI * q)));
        // The path widens with the beam, from d at the emitter to s at the top.
        const QPointF centre(v.cx + d.spread * (v.d + (v.s - v.d) * q), v.ey + (v.bt - v.ey) * q);
        const double r = d.size * unit;
        p.drawEllipse(centre, r, r);
    }
}

void HoloScene::floorLines(QPainter &p, const Derived &v, double phase, bool clipped) const
{
    // Clipped, a line leaves out the part inside the pad's oval: drawn as the two pieces beside
    // it, which spares a clip path over the whole floor on every tick.
    const double rx = 1.04 * v.rx, ry = 1.04 * v.ry;
    for (int k = 1; k <= 16; ++k) {
        const double y = v.hz + (v.H - v.hz) / (k - phase);
        if (y > v.H)
            continue;
        double alpha = std::clamp(0.5 / (k - phase) + 0.08, 0.0, 0.55);
        // The farthest line fades in with the phase, so that none pops up when the cycle starts
        // over.
        if (k == 16)
            alpha *= phase;
        const QColor colour = holoAlpha(accent, alpha);
        // dy is the line's height within the oval, from -1 to 1. An oval without height gets 2,
        // which counts as outside and avoids the division.
        const double dy = ry > 0 ? (y - v.cy) / ry : 2;
        if (!clipped || std::abs(dy) >= 1) {
            holoFlatLine(p, QPointF(0, y), QPointF(v.W, y), colour, unit);
            continue;
        }
        // Half the oval's width at that height: dy = 0.6 leaves out 0.8 rx on each side of the
        // centre.
        const double half = rx * std::sqrt(1 - dy * dy);
        holoFlatLine(p, QPointF(0, y), QPointF(std::max(0.0, v.cx - half), y), colour, unit);
        holoFlatLine(p, QPointF(std::min(v.W, v.cx + half), y), QPointF(v.W, y), colour, unit);
    }
}

// Paints from back to front: room or plinth, pad glow, the glows around the box, beams, then the
// projector, which has to come last to cover the beam's foot. Nothing here reads v.t, so this
// layer stays the same from tick to tick. The costly blurs are left out when the scene does not
// move.
void HoloScene::paintRoom(QPainter &p, const Derived &v) const
{
    const double bw = boxWidth, bh = boxHeight, u = unit;
    if (!at)
        paintedRoom(p, v);
    if (at && at->plinth)
        plinthOf(p, v);
    const QRectF pad = holoOval(v.cx, v.cy, 4.2 * v.rx, 4.8 * v.ry);
    holoFillOval(p, pad, holoRadial(pad, {{0, holoAlpha(cyan, 0.34)}, {0.55, holoAlpha(accent, 0.12)}, {1, holoAlpha(accent, 0)}}));
    if (moving) {
        QPainterPath glow;
        glow.addEllipse(holoOval(v.cx, v.by, 1.9 * bw, 1.1 * bh));
        holoBlurred(p, glow, holoAlpha(cyan, 0.17), 44 * u);
        QPainterPath under;
        under.addEllipse(holoOval(v.cx, v.by + 0.2 * bh, 1.4 * bw, 0.8 * bh));
        holoBlurred(p, under, holoAlpha(accent, 0.13), 40 * u);
    }
    beams(p, v);
    if (v.drawPad) {
        if (v.kind == Projector::bar)
            bar(p, v);
        else if (v.kind == Projector::cube)
            cube(p, v);
        else
            padDisc(p, v);
    } else if (at && !at->emitterInPlate) {
        slot(p, v);
    }
}

// Two trapezia per pass: the lower one from the emitter to the box's lower edge, the upper one
// from there to its top, fading out. The second pass, at 0.45 of the width, lies over the first
// and makes the core brighter.
void HoloScene::beams(QPainter &p, const Derived &v) const
{
    const double bw = boxWidth, u = unit;
    // Keeps the lower trapezium and its gradient at least one unit high, also when the emitter
    // lies above the box's lower edge.
    const double eb = std::max(v.ey, v.bb + u);
    p.setPen(Qt::NoPen);
    for (const auto &[k, a] : {std::pair{1.0, 1.0}, std::pair{0.45, 0.8}}) {
        QPainterPath lower;
        lower.moveTo(v.cx - k * v.d, eb);
        lower.lineTo(v.cx + k * v.d, eb);
        lower.lineTo(v.cx + 0.52 * k * bw, v.bb);
        lower.lineTo(v.cx - 0.52 * k * bw, v.bb);
        lower.closeSubpath();
        QLinearGradient up(0, eb, 0, v.bb);
        up.setColorAt(0, holoAlpha(0xFFFFFFFF, 0.42 * a * v.c));
        up.setColorAt(1, holoAlpha(cyan, 0.38 * a * v.c));
        p.fillPath(lower, up);

        QPainterPath upper;
        upper.moveTo(v.cx - 0.52 * k * bw, v.bb);
        upper.lineTo(v.cx + 0.52 * k * bw, v.bb);
        upper.lineTo(v.cx + k * v.s, v.bt);
        upper.lineTo(v.cx - k * v.s, v.bt);
        upper.closeSubpath();
        QLinearGradient through(0, v.bb, 0, v.bt);
        through.setColorAt(0, holoAlpha(cyan, 0.42 * a * v.c));
        through.setColorAt(0.5, holoAlpha(accent, 0.1 * a * v.c));
        through.setColorAt(1, holoAlpha(accent, 0));
        p.fillPath(upper, through);
    }
}

// The horizon glow comes before the skyline, which stands dark against it, and the horizon line
// after it, over the feet of the buildings. A still scene gets a plain gradient band in place of
// the two blurs.
void HoloScene::paintedRoom(QPainter &p, const Derived &v) const
{
    const double W = v.W, H = v.H, hz = v.hz, u = unit;
    QLinearGradient sky(0, 0, 0, hz);
    sky.setColorAt(0, QColor::fromRgba(0xFF03040A));
    sky.setColorAt(0.6, QColor::fromRgba(0xFF0B0720));
    sky.setColorAt(1, QColor::fromRgba(0xFF2A0F45));
    p.fillRect(QRectF(0, 0, W, hz), sky);
    QLinearGradient floor(0, hz, 0, H);
    floor.setColorAt(0, QColor::fromRgba(0xFF12082A));
    floor.setColorAt(1, QColor::fromRgba(0xFF05040C));
    p.fillRect(QRectF(0, hz, W, H - hz), floor);
    if (moving) {
        QPainterPath wide;
        wide.addEllipse(holoOval(v.cx, hz, 1.24 * W, 0.24 * H));
        holoBlurred(p, wide, holoAlpha(accent, 0.34), 36 * u);
        QPainterPath narrow;
        narrow.addEllipse(holoOval(v.cx, hz, 0.52 * W, 0.14 * H));
        holoBlurred(p, narrow, holoAlpha(cyan, 0.3), 26 * u);
    } else {
        QLinearGradient band(0, hz - 0.14 * H, 0, hz);
        band.setColorAt(0, holoAlpha(accent, 0));
        band.setColorAt(1, holoAlpha(accent, 0.28));
        p.fillRect(QRectF(0, hz - 0.14 * H, W, 0.14 * H), band);
    }
    skyline(p, v);
    p.setPen(QPen(holoAlpha(cyan, 0.75), 1.5 * u, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, hz), QPointF(W, hz));
    QLinearGradient rays(0, hz, 0, H);
    rays.setColorAt(0, holoAlpha(accent, 0.05));
    rays.setColorAt(1, holoAlpha(accent, 0.55));
    // The rays are 0.022 W apart at the horizon and 0.21 W at the bottom, so they seem to meet at
    // a point above the horizon. The outermost end far off the canvas, which fills the lower
    // corners.
    for (int i = -14; i <= 14; ++i)
        holoFlatLine(p, QPointF(v.cx + 0.022 * W * i, hz), QPointF(v.cx + 0.21 * W * i, H), rays, u);
    // The still lines need no gap for the pad, as paintRoom draws it over them later. With motion
    // the back layer draws them instead.
    if (!moving)
        floorLines(p, v, 0, false);
}

// Each building takes its draws from one seeded sequence, and the number of window draws depends
// on its size, so another canvas size gives another skyline. The loop needs a unit above 0 to move
// on.
void HoloScene::skyline(QPainter &p, const Derived &v) const
{
    const double W = v.W, H = v.H, hz = v.hz, u = unit;
    HoloRandom random(7);
    const QRgb windows[3] = {cyan, accent, 0xFFFFC46B};
    const QColor body = QColor::fromRgba(0xFF06040E);
    const QPen roof(holoAlpha(accent, 0.22), u, Qt::SolidLine, Qt::RoundCap);
    const QPen mast(body, 1.5 * u, Qt::SolidLine, Qt::RoundCap);
    double x = -8 * u;
    while (x < W) {
        const double w = (14 + 34 * random.r()) * u;
        // 0 at the pad's centre and 1 half a canvas away, so the buildings behind the box stay
        // low: with H = 1000 at most 75 high there and 205 at the far ends.
        const double q = std::min(1.0, std::abs(x + w / 2 - v.cx) / (W / 2));
        const double h = (0.025 + random.r() * (0.05 + 0.13 * q)) * H;
        const double yt = hz - h;
        p.fillRect(QRectF(x, yt, w, h), body);
        p.setPen(roof);
        p.drawLine(QPointF(x, yt), QPointF(x + w, yt));
        if (random.r() < 0.3) {
            const double ax = x + (0.3 + 0.4 * random.r()) * w;
            const double tip = yt - h * (0.2 + 0.4 * random.r());
            p.setPen(mast);
            p.drawLine(QPointF(ax, yt), QPointF(ax, tip));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(0xFFFF5A5A));
            p.drawEllipse(QPointF(ax, tip), 1.4 * u, 1.4 * u);
        }
        for (double y = yt + 5 * u; y < hz - 5 * u; y += 5 * u) {
            for (double wx = x + 3 * u; wx < x + w - 3 * u; wx += 5 * u) {
                if (random.r() < 0.22) {
                    // Drawn ahead of the call below, so the colour always takes its number before
                    // the brightness does.
                    const int n = random.n();
                    p.fillRect(QRectF(wx, y, 1.8 * u, 1.8 * u), holoAlpha(windows[n], 0.35 + 0.45 * random.r()));
                }
            }
        }
        x += w + 3 * u * random.r();
    }
}

void HoloScene::darkSide(QPainter &p, const QPainterPath &shape, double left, double right, const std::array<QRgb, 4> &colours)
{
    QLinearGradient across(left, 0, right, 0);
    const double stops[4] = {0, 0.3, 0.7, 1};
    for (std::size_t i = 0; i < 4; ++i)
        across.setColorAt(stops[i], QColor::fromRgba(colours[i]));
    p.fillPath(shape, across);
}

// Start points are spread over a rectangle, and the clip cuts off what falls outside the shape.
// The offset of 0.3 makes the strokes lean to the right: from -0.3 to 0.7 of the reach. alphaSpan
// comes on top of a base alpha of 0.05.
void HoloScene::scratches(QPainter &p, const QPainterPath &shape, int count, QPointF origin, QSizeF spread, QSizeF reach,
                          double alphaSpan) const
{
    p.save();
    p.setClipPath(shape, Qt::IntersectClip);
    HoloRandom random(19);
    for (int i = 0; i < count; ++i) {
        const QPointF start(origin.x() + spread.width() * random.r(), origin.y() + spread.height() * random.r());
        const double across = (random.r() - 0.3) * reach.width();
        const double down = (random.r() - 0.5) * reach.height();
        p.setPen(stroke(holoAlpha(0xFFFFFFFF, 0.05 + alphaSpan * random.r()), unit));
        p.drawLine(start, start + QPointF(across, down));
    }
    p.restore();
}

// A low cylinder under the pad, 1.24 times as wide. The top oval is painted last because it covers
// the straight upper edge of the wall.
void HoloScene::plinthOf(QPainter &p, const Derived &v) const
{
    const double u = unit, cx = v.cx, cy = v.cy;
    const double h = 0.26 * v.rx, yb = cy + h, a = 1.24 * v.rx, b = 1.24 * v.ry;
    const QRectF bottom(cx - a, yb - b, 2 * a, 2 * b);
    const QRectF glow = holoOval(cx, yb + 0.2 * b, 2.5 * a, 3 * b);
    holoFillOval(p, glow, holoRadial(glow, {{0.55, holoAlpha(accent, 0.55)}, {0.8, holoAlpha(accent, 0.16)}, {1, holoAlpha(accent, 0)}}));

    QPainterPath wall;
    wall.moveTo(cx - a, cy);
    wall.lineTo(cx - a, yb);
    // From 180 with a sweep of 180 the arc runs through the bottom to the right side, the near
    // half of the lower oval.
    wall.arcTo(bottom, 180, 180);
    wall.lineTo(cx + a, cy);
    wall.closeSubpath();
    darkSide(p, wall, cx - a, cx + a, {0xFF050506, 0xFF24242B, 0xFF101014, 0xFF030304});
    scratches(p, wall, 9, QPointF(cx - a, cy), QSizeF(2 * a, b + h), QSizeF(0.5 * a, h), 0.09);

    QPainterPath rim;
    rim.arcMoveTo(bottom, 0);
    // The accent follows the near half alone, from the right through the bottom to the left.
    rim.arcTo(bottom, 0, -180);
    p.setPen(stroke(QColor::fromRgba(accent), 2.5 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPath(rim);

    const QRectF top(cx - a, cy - b, 2 * a, 2 * b);
    holoFillOval(p, top, holoRadial(top, {{0, QColor::fromRgba(0xFF2A2A32)}, {1, QColor::fromRgba(0xFF0C0C10)}}));
    p.setPen(stroke(holoAlpha(0xFFFFFFFF, 0.28), u));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(top);
}
