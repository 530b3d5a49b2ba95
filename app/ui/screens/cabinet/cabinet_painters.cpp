/*
 * Paints the cabinet's furniture from plain values: each painter gets a QPainter and a size, works
 * out its edges in that size and lays down opaque base colours first, then light, shade and trim
 * over them, so the order of the fills is part of the picture. Most shapes are two-colour fades,
 * and u scales the fixed measures where a painter has it. Grain and stars come from a seeded
 * number sequence, so repainting the same values gives the same picture. Painter state is saved
 * wherever pen, brush or clip changes, and left as it was found.
 */
#include "ui/screens/cabinet/cabinet_painters.h"

#include "ui/kit/theme/n3.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdint>

namespace {

const QColor kBlack = QColor::fromRgba(0xFF000000);
const QColor kWhite = QColor::fromRgba(0xFFFFFFFF);
const QColor kClear = QColor::fromRgba(0x00000000);
const QColor kBlack45 = QColor::fromRgba(0x73000000);

// The colour with its opacity replaced.
QColor at(QRgb c, double opacity)
{
    // Puts the colour into QColor form first; any opacity already in c is replaced, not
    // multiplied.
    return N3::withOpacity(cabinetColour(c), opacity);
}

QColor at(const QColor &c, double opacity)
{
    return N3::withOpacity(c, opacity);
}

QColor mix(QRgb a, const QColor &b, double t)
{
    return N3::mix(cabinetColour(a), b, t);
}

// Takes the four edges instead of a size, so neighbouring strips can share an edge value and meet
// without a gap.
QRectF rectLtrb(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Uniform numbers from 0 up to 1 from a fixed seed (mulberry32), the same on every platform.
class Draws
{
public:
    explicit Draws(uint32_t seed) : m_state(seed) {}
    double next()
    {
        // The state steps by a fixed odd constant, and unsigned overflow wraps by definition,
        // which the sequence relies on. Signed or wider arithmetic would give other numbers, and
        // so other grain and stars.
        uint32_t z = (m_state += 0x6D2B79F5u);
        z = (z ^ (z >> 15)) * (z | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        return double(z ^ (z >> 14)) / 4294967296.0;
    }

private:
    uint32_t m_state;
};

// Fills r top to bottom through several stops, each a position from 0 to 1 with its colour. Inside
// the loop the name at is the stop's position and hides the function at().
void vertical(QPainter &p, const QRectF &r, std::initializer_list<std::pair<double, QColor>> stops)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    for (const auto &[at, colour] : stops)
        g.setColorAt(at, colour);
    p.fillRect(r, g);
}

// Strokes of wood grain across the width: odd strokes in trim, even ones in black.
void grain(QPainter &p, Draws &draws, int strokes, double top, double height, double width, const CabinetSkin &skin,
           double baseOpacity, double opacityRange, double bend)
{
    p.save();
    // Without this a brush left in the painter would fill the area under each open curve.
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < strokes; ++i) {
        // Each stroke takes three numbers in a fixed order: height, opacity, bend. The bend lies
        // within half of bend either way, so with bend 9 it is between -4.5 and 4.5. Adding or
        // reordering draws changes each later stroke, and the stars too when they share the
        // sequence.
        const double y = top + draws.next() * height;
        const double opacity = baseOpacity + opacityRange * draws.next();
        const double v = (draws.next() - 0.5) * bend;
        QPainterPath path(QPointF(0, y));
        path.quadTo(QPointF(width / 2, y + v), QPointF(width, y + v / 3));
        p.setPen(QPen(at(i % 2 ? cabinetColour(skin.trim) : kBlack, opacity), 1));
        p.drawPath(path);
    }
    p.restore();
}

} // namespace

void fade(QPainter &painter, const QRectF &rect, const QColor &first, const QColor &second, bool across)
{
    QLinearGradient g(rect.topLeft(), across ? rect.topRight() : rect.bottomLeft());
    g.setColorAt(0, first);
    g.setColorAt(1, second);
    painter.fillRect(rect, g);
}

// The room left under 92 u becomes the floor strip, at most 30 u, plus a 7 u gap below the unit; 6
// u or less is dropped. With u = 1, a height of 97 leaves 5 and gives 0, 110 leaves 18 and gives
// 25, and 200 is capped at 30 and gives 37.
double cabinetUnitFoot(double unitHeight, double u)
{
    const double c = std::clamp(unitHeight - 92 * u, 0.0, 30 * u);
    return c > 6 * u ? c + 7 * u : 0;
}

void ShelfPainter::paint(QPainter &p, QSizeF size) const
{
    // The skin is a borrowed pointer that may be null; then nothing is painted.
    if (!skin)
        return;
    const CabinetSkin &s = *skin;
    const double W = size.width(), H = size.height();
    const double b = 14 * u;
    const bool cyber = s.isCyber();
    const QColor glow = cabinetColour(s.glow);

    vertical(p, rectLtrb(0, 0, W, H), {{0, mix(s.back, glow, cyber ? 0.02 : 0.16)}, {0.45, cabinetColour(s.back)}, {1, cabinetColour(s.backShade)}});

    // The seed differs between rows and between the two bays of a row: row 0 right adds 1, row 1
    // left adds 2. Of the skin only the length of its id counts. Grain and stars draw from this
    // one sequence, grain first.
    Draws draws(uint32_t(2 * row + (left ? 0 : 1) + 97 * s.id.size()));
    if (s.grain)
        grain(p, draws, 26, 0, H - b, W, s, 0.05, 0.07, 9 * u);

    if (s.isWalnut()) {
        const QRectF panel(18 * u, 20 * u, W - 36 * u, H - 48 * u);
        // On a small shelf the subtracted margins can leave no width or height, and the inlay is
        // then skipped.
        if (panel.width() > 0 && panel.height() > 0) {
            p.save();
            p.setPen(QPen(at(s.trim, 0.72), 2.5 * u));
            p.setBrush(at(s.back, 0.3));
            p.drawRoundedRect(panel, 10 * u, 10 * u);
            // The inner line sits 7 u inside the outer one, and its corner radius shrinks by the
            // same 7 u to 3 u, so the two corners stay concentric.
            const QRectF inner = panel.adjusted(7 * u, 7 * u, -7 * u, -7 * u);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(at(s.edge, 0.55), 1.5 * u));
            if (inner.width() > 0 && inner.height() > 0)
                p.drawRoundedRect(inner, qMax(0.0, 10 * u - 7 * u), qMax(0.0, 10 * u - 7 * u));
            p.restore();
        }
    }

    if (s.stars) {
        p.save();
        p.setPen(Qt::NoPen);
        // Four numbers per star, in this order: opacity 0.25 to 0.75, x, y, and radius 0.5 u to
        // 1.3 u. The y range ends at H - b, which keeps the centres above the board.
        for (int i = 0; i < 16; ++i) {
            const double opacity = 0.25 + 0.5 * draws.next();
            const double x = draws.next() * W;
            const double y = draws.next() * (H - b);
            const double r = (0.5 + 0.8 * draws.next()) * u;
            p.setBrush(at(kWhite, opacity));
            p.drawEllipse(QPointF(x, y), r, r);
        }
        p.restore();
    }

    fade(p, rectLtrb(0, 0, W, 0.55 * H), at(glow, cyber ? 0.08 : 0.42), at(glow, 0));
    p.fillRect(rectLtrb(10 * u, 0, W - 10 * u, 2.5 * u), at(glow, cyber ? 0.5 : 0.95));

    const QColor shade = cabinetColour(0x8C000000);
    {
        // Both side shadows are darkest at the post's inner edge, 10 u in, and clear 34 u further
        // on; the right-hand gradient therefore runs from right to left.
        QLinearGradient g(10 * u, 0, 44 * u, 0);
        g.setColorAt(0, shade);
        g.setColorAt(1, kClear);
        p.fillRect(rectLtrb(10 * u, 0, 44 * u, H - b), g);
        QLinearGradient h(W - 10 * u, 0, W - 44 * u, 0);
        h.setColorAt(0, shade);
        h.setColorAt(1, kClear);
        p.fillRect(rectLtrb(W - 44 * u, 0, W - 10 * u, H - b), h);
    }
    fade(p, rectLtrb(10 * u, H - b - 30 * u, W - 10 * u, H - b), kClear, cabinetColour(0x80000000));

    {
        QLinearGradient posts(0, 0, 10 * u, 0);
        posts.setSpread(QGradient::ReflectSpread);
        posts.setColorAt(0, mix(s.post, kBlack, 0.45));
        posts.setColorAt(0.55, cabinetColour(s.post));
        posts.setColorAt(1, mix(s.post, cabinetColour(s.trim), 0.45));
        p.fillRect(rectLtrb(0, 0, 10 * u, H), posts);
        p.fillRect(rectLtrb(W - 10 * u, 0, W, H), posts);
    }

    // The board comes after the posts and covers their lower ends across the full width. The last
    // fade lies above it, as its shadow on the back panel.
    fade(p, rectLtrb(0, H - b, W, H), cabinetColour(s.board), mix(s.board, kBlack, 0.45));
    p.fillRect(rectLtrb(0, H - b, W, H - b + 2.5 * u), mix(s.edge, kWhite, 0.18));
    p.fillRect(rectLtrb(0, H - 2 * u, W, H), shade);
    fade(p, rectLtrb(10 * u, H - b - 7 * u, W - 10 * u, H - b), kClear, cabinetColour(0x66000000));
}

void CentrePainter::paint(QPainter &p, QSizeF size) const
{
    if (!skin)
        return;
    const CabinetSkin &s = *skin;
    const double W = size.width(), H = size.height();
    const double h = unitHeight;
    // T is the top edge of the unit; the wall is painted over the full height first and the unit
    // covers its lower part.
    const double T = H - h;
    const bool cyber = s.isCyber();
    const QColor glow = cabinetColour(s.glow);
    const QRectF all = rectLtrb(0, 0, W, H);

    if (!cyber) {
        // The gradient spans one slat of 20 u and repeats: the first 6 u are gap, then a steep
        // rise to a lit edge at 6.8 u and a slow darkening to the far side.
        QLinearGradient slats(0, 0, 20 * u, 0);
        slats.setSpread(QGradient::RepeatSpread);
        slats.setColorAt(0, cabinetColour(s.slatGap));
        slats.setColorAt(0.3, cabinetColour(s.slatGap));
        slats.setColorAt(0.34, mix(s.slat, kWhite, 0.26));
        slats.setColorAt(0.5, cabinetColour(s.slat));
        slats.setColorAt(0.88, mix(s.slat, kBlack, 0.38));
        slats.setColorAt(1, mix(s.slat, kBlack, 0.7));
        p.fillRect(all, slats);
    }
    fade(p, all, kClear, cabinetColour(0x99000000));
    fade(p, rectLtrb(0, 0, 0.2 * W, H), cabinetColour(0x80000000), kClear, true);
    fade(p, rectLtrb(0.8 * W, 0, W, H), kClear, cabinetColour(0x80000000), true);

    {
        // The glow is centred on the middle of a 16:9 box W - 44 u wide whose top is at 26 u,
        // since half its height is 9/32 of its width, but no lower than 0.32 H. With u = 1, W =
        // 684 and H = 600 the box gives 206 and the cap gives 192, so 192 is used.
        const double y0 = std::min(0.32 * H, (W - 44 * u) * 9 / 32 + 26 * u);
        QRadialGradient g(QPointF(W / 2, y0), 0.72 * W);
        g.setColorAt(0, at(glow, cyber ? 0.06 : 0.34));
        g.setColorAt(0.55, at(glow, cyber ? 0.02 : 0.1));
        g.setColorAt(1, at(glow, 0));
        p.fillRect(all, g);
    }

    vertical(p, rectLtrb(0, 0, W, 15 * u),
             {{0, mix(s.board, kBlack, 0.25)}, {0.22, mix(s.edge, kWhite, 0.12)}, {0.6, cabinetColour(s.board)}, {1, mix(s.board, kBlack, 0.5)}});
    p.fillRect(rectLtrb(0, 15 * u, W, 17.5 * u), mix(s.glow, kWhite, 0.35));
    fade(p, rectLtrb(0, 17.5 * u, W, 17.5 * u + 0.34 * H), at(glow, cyber ? 0.05 : 0.3), at(glow, 0));

    if (h <= 0)
        return;

    const double f = cabinetUnitFoot(h, u);
    // k is the same 7 u that cabinetUnitFoot() adds, so the two must change together. D is the
    // bottom of the unit's body and D + k the start of the floor: with u = 1 and h = 110 the foot
    // is 25, the gap 7 and the floor 18.
    const double k = f > 0 ? 7 * u : 0;
    const double D = H - f;

    fade(p, rectLtrb(0, T - 26 * u, W, T), kClear, cabinetColour(0x8C000000));

    if (f > 0) {
        const double F = D + k;
        p.fillRect(rectLtrb(0, D, W, F), cabinetColour(0xFF040404));
        p.fillRect(rectLtrb(0.06 * W, D, 0.94 * W, D + 1.5 * u), at(glow, 0.85));
        fade(p, rectLtrb(0, F, W, H), mix(s.board, kBlack, 0.45), mix(s.board, kBlack, 0.86));
        p.save();
        // The floor lines spread from the middle as they come forward and run past the sides: for
        // i = 5 the offset grows from about 0.4 W to 0.575 W. The clip holds them and the fades to
        // the floor strip.
        p.setClipRect(rectLtrb(0, F, W, H));
        p.setPen(QPen(cabinetColour(0x59000000), 1.2 * u));
        for (int i = -9; i <= 9; ++i)
            p.drawLine(QPointF(W / 2 + 0.6875 * 0.115 * i * W, F), QPointF(W / 2 + 0.115 * i * W, H));
        fade(p, rectLtrb(0.03 * W, F, 0.97 * W, F + 0.8 * (H - F)), at(s.unitTop, 0.42), at(s.unitTop, 0));
        fade(p, rectLtrb(0.1 * W, F, 0.9 * W, F + 0.55 * (H - F)), at(glow, 0.3), at(glow, 0));
        fade(p, rectLtrb(0, F, W, F + 5 * u), cabinetColour(0xB3000000), kClear);
        p.restore();
        // The legs start above the floor and reach 2 u onto it, so they are drawn only after the
        // floor's clip is lifted.
        for (double x : {0.07, 0.36, 0.64, 0.93})
            fade(p, rectLtrb(x * W - 3 * u, D, x * W + 3 * u, D + k + 2 * u), mix(s.metal, kWhite, 0.3), mix(s.metal, kBlack, 0.45), true);
    }

    fade(p, rectLtrb(0, T, W, D), cabinetColour(s.unitTop), cabinetColour(s.unitBottom));
    if (s.grain) {
        // The seed is fixed, so the grain pattern does not depend on the skin; its colours do.
        Draws draws(41);
        grain(p, draws, 18, T, D - T, W, s, 0.06, 0.08, 8 * u);
    }
    fade(p, rectLtrb(0, T, 0.07 * W, D), kBlack45, kClear, true);
    fade(p, rectLtrb(0.93 * W, T, W, D), kClear, kBlack45, true);
    vertical(p, rectLtrb(0, T, W, T + 8 * u), {{0, mix(s.edge, kWhite, 0.4)}, {0.2, cabinetColour(s.edge)}, {1, mix(s.board, kBlack, 0.2)}});
    fade(p, rectLtrb(0, T + 8 * u, W, T + 17 * u), cabinetColour(0x80000000), kClear);

    p.save();
    p.setPen(QPen(at(kBlack, 0.4), 1.5 * u));
    for (int i = 1; i <= 2; ++i)
        p.drawLine(QPointF(i * W / 3, T + 10 * u), QPointF(i * W / 3, D));
    if (handles) {
        QPen pen(cabinetColour(s.metal), 3 * u);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        for (int i = 0; i < 3; ++i) {
            // The middle of each third: with W = 600 the handles are centred on 100, 300 and 500,
            // between the dividing lines at 200 and 400.
            const double mid = i * W / 3 + W / 6;
            p.drawLine(QPointF(mid - 22 * u, T + 24 * u), QPointF(mid + 22 * u, T + 24 * u));
        }
    }
    p.restore();
}

void LampPainter::paint(QPainter &p, QSizeF size) const
{
    const double W = size.width(), H = size.height();
    // Both are half-widths about the middle. With W = 200 a spot lamp opens from 12 to 68 each
    // side, any other lamp from 68 to the full 100.
    const double top = (spot ? 0.06 : 0.34) * W;
    const double bottom = (spot ? 0.34 : 0.5) * W;
    QPainterPath cone;
    cone.moveTo(W / 2 - top, 0);
    cone.lineTo(W / 2 + top, 0);
    cone.lineTo(W / 2 + bottom, H);
    cone.lineTo(W / 2 - bottom, H);
    cone.closeSubpath();
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, at(glow, spot ? 0.3 : 0.2));
    g.setColorAt(1, at(glow, 0));
    p.fillPath(cone, g);

    // The bar overhangs the cone's top by 6 on each side and is painted last, over the cone's
    // bright upper edge. Its measures are plain painter units that do not grow with the size.
    const double fixture = 2 * top + 12;
    QPainterPath bar;
    bar.addRoundedRect(QRectF(W / 2 - fixture / 2, 3 - 2.5, fixture, 5), 3, 3);
    p.fillPath(bar, cabinetColour(metal));
}

void WallPainter::paint(QPainter &p, QSizeF size) const
{
    const double W = size.width(), H = size.height();
    const QColor g = cabinetColour(glass);
    QLinearGradient back(0, 0, 0, H);
    back.setColorAt(0, mix(0xFF0C1017, g, 0.07));
    back.setColorAt(0.5, cabinetColour(0xFF080A10));
    back.setColorAt(1, mix(0xFF06080C, g, 0.04));
    p.fillRect(rectLtrb(0, 0, W, H), back);
    // One groove every 9 u: a dark line u wide and a faint light one of 0.6 u beside it. u must be
    // above 0, or x would never reach W.
    for (double x = 9 * u; x < W; x += 9 * u) {
        p.fillRect(rectLtrb(x, 0, x + u, H), cabinetColour(0x40000000));
        p.fillRect(rectLtrb(x + u, 0, x + 1.6 * u, H), cabinetColour(0x0DFFFFFF));
    }
    p.fillRect(rectLtrb(0, 0, 1.5 * u, H), at(g, 0.38));
}

// Built from the outside in, each layer covering the one before: sheen, rim, hub at 0.3 R, hub
// rim, then the hole at 0.11 R. A box that is not square gets a centred circle fitted to its
// shorter side.
void DiscFace::paint(QPainter &p, QSizeF size) const
{
    const QPointF c(size.width() / 2, size.height() / 2);
    const double R = std::min(size.width(), size.height()) / 2;
    if (R <= 0)
        return;
    // The sheen turns clockwise from 3 o'clock; QConicalGradient runs the other way, so each
    // colour at a fraction s of the clockwise turn stands at 1 - s.
    static const QRgb sweep[] = {0x40FFFFFF, 0x00FFFFFF, 0x339FD8FF, 0x00FFFFFF, 0x33FFD9A0, 0x00FFFFFF, 0x40FFFFFF};
    QConicalGradient g(c, 0);
    // Seven colours stand a sixth of a turn apart, so i = 1 lands at 5/6. The first and last
    // colours are equal, which leaves no seam at 3 o'clock.
    for (int i = 0; i < 7; ++i)
        g.setColorAt(1.0 - i / 6.0, cabinetColour(sweep[i]));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, R, R);
    const QPen rim(cabinetColour(0x55FFFFFF), 1.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(rim);
    // Drawn one unit in, so the 1.5 wide stroke stays within the disc's radius.
    p.drawEllipse(c, R - 1, R - 1);
    p.setPen(Qt::NoPen);
    p.setBrush(cabinetColour(0xCCE8ECF2));
    p.drawEllipse(c, 0.3 * R, 0.3 * R);
    p.setBrush(Qt::NoBrush);
    p.setPen(rim);
    p.drawEllipse(c, 0.3 * R, 0.3 * R);
    p.setPen(Qt::NoPen);
    p.setBrush(cabinetColour(0xFF0B0D12));
    p.drawEllipse(c, 0.11 * R, 0.11 * R);
    p.restore();
}
