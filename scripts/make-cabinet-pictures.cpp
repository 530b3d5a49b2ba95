// Draws the cabinet's pictures and its room list into assets/cabinet/:
//   scenes.json          the hologram rooms, one for each cabinet skin
//   room-<skin>.webp     each room (1920 x 1080) with a projector pad on its floor
//   cyber-wall.webp      the neon city wall behind the cyber skin's centre unit (1920 x 1080)
//   city-5k.webp         the night skyline behind the opened case without a room (5120 x 2880)
//   walnut-reference-4k.png  the walnut wall unit of the reference wall (3840 x 2160): the eight
//                        sample cases printed at their slots, the screen, soundbar, page plate
//                        and drawers where the wall lays its targets
// Build and run once after changing the drawing:
//   g++ -std=c++20 -fPIC scripts/make-cabinet-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-cabinet-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-cabinet-pictures assets/cabinet
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>

namespace {

// The size of the rooms and of the cyber wall; main also writes it into scenes.json, so picture
// and list change together. The skyline and the walnut wall set their own sizes.
constexpr int kW = 1920;
constexpr int kH = 1080;

// One room: the colours that room() paints with, and the texts that main copies into scenes.json.
struct Room
{
    const char *key;
    const char *name;
    // Names the output file, so two rooms with the same skin would overwrite each other. The
    // values "space" and "cyber" also switch on extra drawing in room().
    const char *skin;
    QRgb wall;
    QRgb wallLow;
    QRgb floor;
    // Tints the panels, the spot and the pad. The accent below is a separate text for scenes.json
    // and need not match: the walnut room paints with FFC98A but lists FFB870.
    QRgb light;
    const char *accent;
    // Centre of the pad as a fraction of the width: 0.5 gives x = 960. The light from above is
    // centred on it too.
    double padX;
    const char *projector;
};

// The order matters for the random numbers. Only the space room draws any, 4 for each of 40 stars
// in 7 windows, 1120 in all, and the cyber wall goes on from there with the same generator.
const Room kRooms[] = {
    {"walnut-den", "Walnut den", "walnut", 0xFF3A2618, 0xFF1C120B, 0xFF4A3020, 0xFFFFC98A, "FFB870", 0.5, "pad"},
    {"modern-lounge", "Modern lounge", "modern", 0xFF4C585C, 0xFF273135, 0xFF5C6668, 0xFFF2D8AB, "F2D8AB", 0.5, "bar"},
    {"cyber-alley", "Neon alley", "cyber", 0xFF121E33, 0xFF070C18, 0xFF101A2A, 0xFF52E7F2, "52E7F2", 0.5, "cube"},
    {"carbon-studio", "Carbon studio", "carbon", 0xFF1A1E25, 0xFF0A0B0E, 0xFF20242C, 0xFF5BD6C2, "5BD6C2", 0.5, "pad"},
    {"space-deck", "Observation deck", "space", 0xFF0C1224, 0xFF03050B, 0xFF151B2A, 0xFF7FB2FF, "7FB2FF", 0.5, "pad"},
};

// The alpha, from 0 to 1, replaces the one in the colour, so the leading FF of the table values
// has no effect here.
QColor at(QRgb c, double alpha)
{
    QColor out = QColor::fromRgba(c);
    out.setAlphaF(alpha);
    return out;
}

// Back wall, floor in perspective, a soft light from above and the projector pad.
QImage room(const Room &r, QRandomGenerator &random)
{
    // The format has no alpha and starts uninitialised; the wall and floor fills together cover
    // every pixel.
    QImage image(kW, kH, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The line where wall meets floor, at 1080 * 0.66 = 712.8.
    const double horizon = kH * 0.66;
    QLinearGradient wall(0, 0, 0, horizon);
    wall.setColorAt(0, QColor::fromRgba(r.wallLow));
    wall.setColorAt(0.55, QColor::fromRgba(r.wall));
    wall.setColorAt(1, QColor::fromRgba(r.wallLow));
    p.fillRect(QRectF(0, 0, kW, horizon), wall);

    // Panels or windows along the wall.
    for (int i = 0; i < 7; ++i) {
        // Seven panels, 200 wide and 260 apart: the first spans x 90 to 290, the last 1650 to
        // 1850. They end 100 above the floor line, at 612.8.
        const QRectF panel(90 + i * 260, 120, 200, horizon - 220);
        QLinearGradient g(panel.topLeft(), panel.bottomLeft());
        if (QString::fromLatin1(r.skin) == QLatin1String("space")) {
            p.fillRect(panel, QColor(3, 5, 12));
            for (int s = 0; s < 40; ++s) {
                p.setPen(Qt::NoPen);
                p.setBrush(at(0xFFFFFFFF, 0.3 + 0.6 * random.generateDouble()));
                // Used as a radius, so a star is 2 to 6 pixels across.
                const double d = 1 + 2 * random.generateDouble();
                p.drawEllipse(QPointF(panel.left() + random.generateDouble() * panel.width(),
                                      panel.top() + random.generateDouble() * panel.height()), d, d);
            }
            // Drawn after the stars. The pen of 6 reaches 3 pixels to either side of the edge,
            // which covers stars that stick out of the window, as their radius stays below 3.
            p.setPen(QPen(QColor(90, 110, 140), 6));
            p.setBrush(Qt::NoBrush);
            p.drawRect(panel);
            continue;
        }
        g.setColorAt(0, at(r.light, 0.10));
        g.setColorAt(1, at(r.light, 0.02));
        p.fillRect(panel, g);
        p.setPen(QPen(at(r.light, 0.18), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(panel);
    }
    if (QString::fromLatin1(r.skin) == QLatin1String("cyber")) {
        for (int i = 0; i < 5; ++i) {
            // Odd tubes are pink and even ones take the room's light. Their heights cycle through
            // 80, 110 and 140, so the fourth tube (i = 3) is pink at 80.
            p.setPen(QPen(at(i % 2 ? 0xFFFF3EA5 : r.light, 0.8), 5));
            p.drawLine(QPointF(140 + i * 380, 80 + (i % 3) * 30), QPointF(340 + i * 380, 80 + (i % 3) * 30));
        }
    }

    QLinearGradient floor(0, horizon, 0, kH);
    floor.setColorAt(0, QColor::fromRgba(r.floor).darker(160));
    floor.setColorAt(1, QColor::fromRgba(r.floor));
    p.fillRect(QRectF(0, horizon, kW, kH - horizon), floor);
    p.setPen(QPen(QColor(0, 0, 0, 70), 2));
    // The perspective comes from the spacing: the lines stand 60 apart at the horizon and 260
    // apart at the lower edge. For i = 12 a line runs from x = 1680 to x = 4080, and the part
    // outside the picture is cut off.
    for (int i = -12; i <= 12; ++i)
        p.drawLine(QPointF(kW / 2 + i * 60, horizon), QPointF(kW / 2 + i * 260, kH));
    // A dark strip over the seam, painted after the floor lines so that it also softens their
    // upper ends.
    p.fillRect(QRectF(0, horizon - 4, kW, 8), QColor(0, 0, 0, 120));

    // Painted over wall and floor alike but before the pad, so the pad's own colours are not
    // tinted by it.
    QRadialGradient spot(QPointF(kW * r.padX, kH * 0.3), kW * 0.45);
    spot.setColorAt(0, at(r.light, 0.22));
    spot.setColorAt(1, at(r.light, 0));
    p.fillRect(image.rect(), spot);

    // The projector pad: an ellipse 0.34 of the width across, squashed to 0.3.
    const QPointF pad(kW * r.padX, kH * 0.84);
    // Gives rx = 326.4 and ry = 97.92. The factors 0.34 and 0.3, like the 0.84 above, appear again
    // in main as padWidth, padSquash and padY; change both places together, or scenes.json no
    // longer describes the painted pad.
    const double rx = kW * 0.34 / 2, ry = rx * 0.3;
    QRadialGradient glow(pad, rx * 1.3);
    glow.setColorAt(0, at(r.light, 0.35));
    glow.setColorAt(1, at(r.light, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(pad, rx * 1.3, ry * 1.3);
    p.setBrush(QColor(20, 22, 28));
    p.drawEllipse(pad, rx, ry);
    p.setBrush(QColor(44, 48, 58));
    // The top face sits 6 pixels higher and is a little smaller than the body. About 16 pixels of
    // the darker body show at the front but only about 4 at the back, which reads as thickness.
    p.drawEllipse(pad - QPointF(0, 6), rx * 0.96, ry * 0.9);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(at(r.light, 0.85), 4));
    // The ring shares the raised centre of the top face, so it lies on that face and not on the
    // body.
    p.drawEllipse(pad - QPointF(0, 6), rx * 0.8, ry * 0.74);
    p.end();
    return image;
}

// A night city of lit towers seen through glass, cyan and magenta.
QImage cyberWall(QRandomGenerator &random)
{
    QImage image(kW, kH, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kH);
    sky.setColorAt(0, QColor(6, 10, 24));
    sky.setColorAt(0.6, QColor(24, 14, 48));
    sky.setColorAt(1, QColor(8, 12, 26));
    p.fillRect(image.rect(), sky);
    // Layers go from back to front, later ones painting over earlier ones. Shade rises from 0.35
    // through 0.65 to 0.95 while the height factor falls from 1 through 0.8 to 0.6, so near towers
    // are brighter and lower and leave the far ones visible above them.
    for (int layer = 0; layer < 3; ++layer) {
        const double shade = 0.35 + 0.3 * layer;
        // Starting left of the picture lets the first tower be cut by the edge instead of
        // beginning exactly on it.
        double x = -40;
        while (x < kW) {
            const double w = 60 + random.generateDouble() * 140;
            const double h = kH * (0.25 + 0.5 * random.generateDouble()) * (1 - 0.2 * layer);
            const QRectF tower(x, kH - h, w, h);
            p.fillRect(tower, QColor(int(10 * shade), int(16 * shade), int(34 * shade) + 10));
            for (double wy = tower.top() + 12; wy < kH - 8; wy += 18) {
                for (double wx = tower.left() + 8; wx < tower.right() - 8; wx += 14) {
                    // About 35 in 100 windows are lit, and 30 in 100 of those are pink. The colour
                    // is drawn only for a lit window, so changing the first chance shifts every
                    // random number that follows.
                    if (random.generateDouble() < 0.35) {
                        const bool pink = random.generateDouble() < 0.3;
                        p.fillRect(QRectF(wx, wy, 6, 8), pink ? QColor(255, 62, 165, int(120 * shade))
                                                             : QColor(82, 231, 242, int(140 * shade)));
                    }
                }
            }
            x += w + 8;
        }
    }
    p.end();
    return image;
}

// A night skyline under a deep blue sky with a haze of light along the horizon, drawn large so
// that it stays sharp when a 4K page is covered with it.
QImage citySkyline(QRandomGenerator &random)
{
    constexpr int w = 5120;
    constexpr int h = 2880;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(4, 8, 22));
    sky.setColorAt(0.55, QColor(14, 26, 58));
    // The brightest stop, at 0.72 of the height, is also the centre of the haze below; move the
    // two together.
    sky.setColorAt(0.72, QColor(40, 44, 86));
    sky.setColorAt(1, QColor(6, 8, 18));
    p.fillRect(image.rect(), sky);
    for (int i = 0; i < 420; ++i) {
        const QPointF star(random.generateDouble() * w, random.generateDouble() * h * 0.45);
        p.setPen(Qt::NoPen);
        // bounded() excludes its limit, so the alpha runs from 60 to 179.
        p.setBrush(QColor(220, 230, 255, 60 + random.bounded(120)));
        p.drawEllipse(star, 2.0, 2.0);
    }
    QRadialGradient haze(QPointF(w / 2.0, h * 0.72), w * 0.5);
    haze.setColorAt(0, QColor(61, 242, 255, 60));
    haze.setColorAt(1, QColor(61, 242, 255, 0));
    p.fillRect(image.rect(), haze);
    for (int layer = 0; layer < 3; ++layer) {
        const double shade = 0.4 + 0.3 * layer;
        // The base only sets where a tower's top is measured from: 2304 for the first layer, then
        // about 2477 and 2650.
        const double base = h * (0.8 + 0.06 * layer);
        double x = -60;
        while (x < w) {
            const double tw = 120 + random.generateDouble() * 260;
            const double th = h * (0.18 + 0.34 * random.generateDouble()) * (1 - 0.22 * layer);
            // The height is chosen so that a tower reaches the lower edge whatever its base. In
            // the first layer, th = 1000 gives a top at 1304 and a height of 1576, which add up to
            // 2880.
            const QRectF tower(x, base - th, tw, h - base + th);
            p.fillRect(tower, QColor(int(8 * shade), int(12 * shade) + 4, int(26 * shade) + 12));
            for (double wy = tower.top() + 24; wy < h - 16; wy += 34) {
                for (double wx = tower.left() + 14; wx < tower.right() - 14; wx += 26) {
                    // About 30 in 100 windows are lit, 35 in 100 of them in the warm colour. Their
                    // alpha grows with the shade of the layer.
                    if (random.generateDouble() < 0.3) {
                        const bool warm = random.generateDouble() < 0.35;
                        p.fillRect(QRectF(wx, wy, 12, 16), warm ? QColor(255, 196, 110, int(150 * shade))
                                                               : QColor(120, 226, 255, int(130 * shade)));
                    }
                }
            }
            x += tw + 14;
        }
    }
    p.end();
    return image;
}


// ---- The walnut wall unit ----
//
// Places are given on the reference grid (a 1376 x 768 reduction of the picture), as the wall
// reads them.
QRectF ref(double l, double t, double r, double b)
{
    // The arguments are edges, not a size, and the two scales differ slightly: about 2.791 across
    // and 2.8125 down. So ref(140, 110, 1370, 760) runs from about (390.7, 309.4) to (3823.3,
    // 2137.5).
    const double sx = 3840.0 / 1376, sy = 2160.0 / 768;
    return QRectF(QPointF(l * sx, t * sy), QPointF(r * sx, b * sy));
}

// Fills the area with a gradient that darkens downwards, then draws wavy lines over it, clipped to
// the area. Clip, pen and brush are put back at the end, so callers keep their painter state.
void walnutGrain(QPainter &p, const QRectF &area, QRandomGenerator &random, QRgb base, QRgb dark)
{
    QLinearGradient g(area.topLeft(), area.bottomLeft());
    g.setColorAt(0, QColor::fromRgba(base).lighter(112));
    g.setColorAt(0.5, QColor::fromRgba(base));
    g.setColorAt(1, QColor::fromRgba(base).darker(125));
    p.fillRect(area, g);
    p.save();
    p.setClipRect(area);
    p.setBrush(Qt::NoBrush);
    // One line for each 9 pixels of width: 426 on the full wall, 41 on a drawer. Each line takes
    // six random numbers, so a change to one area's width alters the grain of all areas painted
    // after it.
    const int lines = int(area.width() / 9);
    for (int i = 0; i < lines; ++i) {
        const double x = area.left() + random.generateDouble() * area.width();
        const double sway = 4 + random.generateDouble() * 14;
        // A full sway takes 2 * pi * wave pixels, about 1005 to 2388, so short pieces such as
        // drawers show only a slight bend.
        const double wave = 160 + 220 * random.generateDouble();
        const double phase = random.generateDouble() * 6.28;
        QPainterPath grain;
        grain.moveTo(x + sway * std::sin(phase), area.top());
        // Running up to 20 pixels past the bottom makes the last point land beyond the edge; the
        // clip cuts off the rest. Stopping at the edge would leave lines ending short when the
        // height is no multiple of 20.
        for (double y = area.top() + 20; y <= area.bottom() + 20; y += 20)
            grain.lineTo(x + sway * std::sin(phase + (y - area.top()) / wave), y);
        p.setPen(QPen(at(dark, 0.08 + 0.12 * random.generateDouble()), 1 + 2 * random.generateDouble()));
        p.drawPath(grain);
    }
    p.restore();
}

// One printed box-set case: a dark shell, the band, a cover of two colours and the title.
void printedCase(QPainter &p, const QRectF &slot, const QString &title, QColor a, QColor b, int motif)
{
    // The sizes below derive from the slot. Slot 0 is about 421 x 627; the box takes 6 off each
    // side, the cover area is about 383 wide, the band 50 high with 21 pixel text, and the title
    // is set at 38 pixels.
    const QRectF box = slot.adjusted(6, 6, -6, -6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    p.drawRoundedRect(box.translated(10, 14), 16, 16);
    p.setBrush(QColor(0x25, 0x20, 0x1D));
    p.drawRoundedRect(box, 16, 16);
    // The margin is 18 on the left against 8 on the right, so a wider strip of the dark shell
    // shows there like a spine.
    const QRectF inner = box.adjusted(18, 11, -8, -11);
    // Saved for the clip and fonts, which would otherwise stay in force for the next case. The pen
    // and brush set above are outside the pair and remain changed for the caller.
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(inner, 8, 8);
    p.setClipPath(clip);
    const QRectF band(inner.left(), inner.top(), inner.width(), inner.height() * 0.085);
    p.fillRect(band, QColor(0x14, 0x17, 0x1D));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(band.height() * 0.42));
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, QStringLiteral("BOX SET"));
    const QRectF cover(inner.left(), band.bottom(), inner.width(), inner.bottom() - band.bottom());
    QLinearGradient g(cover.topLeft(), cover.bottomRight());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(cover, g);
    // A simple motif per title: a lamp, circles, stripes, a star, a crown, masts, arches, rows.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    // Raised to 38% of the cover's height, because the title block painted later hides the lowest
    // 30%.
    const QPointF c = cover.center() - QPointF(0, cover.height() * 0.12);
    const double r = cover.width() * 0.22;
    // Four shapes serve all cases, so slots 0 and 4 both get the circle, 1 and 5 the stripes, and
    // so on.
    switch (motif % 4) {
    case 0:
        p.drawEllipse(c, r, r);
        break;
    case 1:
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(cover.left(), c.y() - r + i * r * 0.8, cover.width(), r * 0.35));
        break;
    case 2: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners, 36 degrees apart, alternate between the full radius and 0.45 of it. The
            // first angle is -90 degrees, which points up because y grows downwards.
            const double rad = (i % 2 ? 0.45 : 1.0) * r, angle = -M_PI / 2 + i * M_PI / 5;
            star << c + QPointF(rad * std::cos(angle), rad * std::sin(angle));
        }
        p.drawPolygon(star);
        break;
    }
    default:
        p.drawRoundedRect(QRectF(c.x() - r, c.y() - r * 0.7, 2 * r, 1.4 * r), r * 0.3, r * 0.3);
        break;
    }
    const QRectF block(cover.left(), cover.bottom() - cover.height() * 0.3, cover.width(), cover.height() * 0.3);
    p.fillRect(block, QColor(0x0C, 0x10, 0x16));
    QFont t(QStringLiteral("DejaVu Sans"));
    t.setPixelSize(int(cover.width() * 0.1));
    t.setWeight(QFont::ExtraBold);
    p.setFont(t);
    p.setPen(Qt::white);
    p.drawText(block.adjusted(12, 8, -12, -8), Qt::AlignCenter | Qt::TextWordWrap, title.toUpper());
    p.restore();
}

// The stroke is centred on the edge of the box, so half its width falls outside. The brass pen and
// the empty brush stay set on return; a caller that fills something next must set both again.
void brassFrame(QPainter &p, const QRectF &box, double radius, double width)
{
    QLinearGradient brass(box.topLeft(), box.bottomLeft());
    brass.setColorAt(0, QColor(0xE8, 0xC6, 0x86));
    brass.setColorAt(1, QColor(0x9A, 0x74, 0x3C));
    p.setPen(QPen(QBrush(brass), width));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, radius, radius);
}

QImage walnutReference(QRandomGenerator &random)
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The wall behind, the unit's walnut carcass, its plinth.
    walnutGrain(p, QRectF(0, 0, 3840, 2160), random, 0xFF3A2618, 0xFF120A05);
    const QRectF carcass = ref(140, 110, 1370, 760);
    walnutGrain(p, carcass, random, 0xFF6B4427, 0xFF2A170A);
    // Overlaps the lowest part of the carcass, from 740 to 760 on the grid, so it has to come
    // after the carcass grain. The outline is then drawn over both.
    p.fillRect(ref(140, 740, 1370, 768), QColor(0x1C, 0x12, 0x0B));
    p.setPen(QPen(QColor(0x24, 0x17, 0x0D), 10));
    p.setBrush(Qt::NoBrush);
    p.drawRect(carcass);

    // The two blocks of four case bays, each bay a dark recess with a shelf lip.
    for (const QRectF &block : {ref(160, 160, 505, 755), ref(990, 155, 1350, 755)}) {
        p.fillRect(block, QColor(0x2A, 0x1A, 0x0F));
        // Upper half first, then lower. The 40 pixel shelf lip under the upper bay reaches 12
        // pixels into the lower bay, whose recess then paints over that part, leaving 28 visible.
        for (const double top : {block.top(), block.top() + block.height() * 0.5}) {
            const QRectF bay(block.left() + 14, top + 14, block.width() - 28, block.height() * 0.5 - 28);
            QLinearGradient recess(bay.topLeft(), bay.bottomLeft());
            recess.setColorAt(0, QColor(0x0E, 0x09, 0x06));
            recess.setColorAt(1, QColor(0x22, 0x16, 0x0D));
            p.fillRect(bay, recess);
            walnutGrain(p, QRectF(bay.left() - 14, bay.bottom(), bay.width() + 28, 40), random, 0xFF7A4E2C, 0xFF2A170A);
        }
    }
    // Colours, titles and places are parallel lists joined by index: entry k of each makes case k.
    // Adding or moving a case means changing all three and the limit of the loop below.
    const struct
    {
        QColor a, b;
    } colours[8] = {
        {QColor(0x1F, 0x3B, 0x5C), QColor(0xE8, 0xB0, 0x4A)}, {QColor(0x14, 0x2A, 0x3A), QColor(0x3F, 0x8F, 0xA8)},
        {QColor(0x7A, 0x1E, 0x12), QColor(0xF0, 0x8A, 0x2C)}, {QColor(0x0B, 0x0F, 0x2A), QColor(0x6C, 0x5C, 0xD8)},
        {QColor(0x3E, 0x2C, 0x0E), QColor(0xD9, 0xB8, 0x4C)}, {QColor(0x0F, 0x3A, 0x4A), QColor(0x8C, 0xC8, 0xD0)},
        {QColor(0x2B, 0x2B, 0x2E), QColor(0x9B, 0x3A, 0x3A)}, {QColor(0x23, 0x41, 0x1C), QColor(0xA8, 0xC8, 0x5A)},
    };
    const QStringList samples{QStringLiteral("Last Light"),   QStringLiteral("Night Shift"),    QStringLiteral("Kitchen Fire"),
                              QStringLiteral("Starfall"),     QStringLiteral("Paper Crown"),    QStringLiteral("Harbour Street"),
                              QStringLiteral("Westgate"),     QStringLiteral("The Allotment")};
    // Left, top, right and bottom on the reference grid: upper pair then lower pair of the left
    // block, followed by the same for the right block.
    const double places[8][4] = {
        {177, 185, 328, 408}, {335, 185, 490, 408}, {176, 514, 331, 738}, {337, 514, 490, 738},
        {1004, 183, 1157, 414}, {1165, 173, 1333, 417}, {1004, 514, 1158, 738}, {1165, 514, 1333, 738},
    };
    for (int k = 0; k < 8; ++k)
        printedCase(p, ref(places[k][0], places[k][1], places[k][2], places[k][3]), samples[k], colours[k].a, colours[k].b, k);

    // The screen on the centre, showing the case of slot 5 as the selected title.
    const QRectF tv = ref(547, 133, 949, 344);
    // The bezel is a larger black rectangle under the screen, showing 26 pixels on each side.
    p.fillRect(tv.adjusted(-26, -26, 26, 26), QColor(0x0A, 0x0A, 0x0A));
    // Starts with the first colour of case 5. That colour and the title "Harbour Street" are
    // repeated here by hand, so a change to that case must be made here as well.
    QLinearGradient sea(tv.topLeft(), tv.bottomLeft());
    sea.setColorAt(0, QColor(0x0F, 0x3A, 0x4A));
    sea.setColorAt(0.6, QColor(0x2E, 0x6E, 0x82));
    sea.setColorAt(1, QColor(0x10, 0x1C, 0x24));
    p.fillRect(tv, sea);
    p.setBrush(QColor(0, 0, 0, 90));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        // Seven upright bars between 0.55 and 0.91 of the width, to the right of the description
        // text. They come before the shade, which dims them less towards the right.
        const double x = tv.left() + tv.width() * (0.55 + i * 0.06);
        p.drawRect(QRectF(x, tv.top() + tv.height() * (0.2 + 0.05 * (i % 3)), 10, tv.height() * 0.5));
    }
    // Nearly opaque on the left and clear on the right, so the light text stands on a dark ground
    // while the picture stays visible beside it.
    QLinearGradient shade(tv.topLeft(), tv.topRight());
    shade.setColorAt(0, QColor(0x11, 0x10, 0x0F, 240));
    shade.setColorAt(0.6, QColor(0x11, 0x10, 0x0F, 120));
    shade.setColorAt(1, QColor(0x11, 0x10, 0x0F, 0));
    p.fillRect(tv, shade);
    QFont kind(QStringLiteral("DejaVu Sans"));
    kind.setPixelSize(36);
    kind.setWeight(QFont::Bold);
    kind.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(kind);
    p.setPen(Qt::white);
    // The text rows start at fractions of the screen's height but have fixed heights in pixels. On
    // the present screen, about 593 high, they just fit one under another, from 154 to 542; a
    // lower screen would make them run into each other.
    p.drawText(QRectF(tv.left() + 48, tv.top() + tv.height() * 0.26, tv.width() * 0.6, 50), Qt::AlignLeft, QStringLiteral("BOX SET"));
    QFont name(QStringLiteral("DejaVu Sans"));
    name.setPixelSize(66);
    name.setWeight(QFont::Bold);
    p.setFont(name);
    p.drawText(QRectF(tv.left() + 48, tv.top() + tv.height() * 0.35, tv.width() * 0.7, 100), Qt::AlignLeft, QStringLiteral("Harbour Street"));
    QFont facts(QStringLiteral("DejaVu Sans"));
    facts.setPixelSize(40);
    facts.setWeight(QFont::Bold);
    p.setFont(facts);
    p.setPen(QColor(0xE1, 0xBA, 0x79));
    p.drawText(QRectF(tv.left() + 48, tv.top() + tv.height() * 0.56, tv.width() * 0.6, 60), Qt::AlignLeft,
               QStringLiteral("2021  ·  ★ 8.1"));
    QFont about(QStringLiteral("DejaVu Sans"));
    about.setPixelSize(34);
    p.setFont(about);
    p.setPen(QColor(0xC9, 0xCE, 0xD6));
    p.drawText(QRectF(tv.left() + 48, tv.top() + tv.height() * 0.66, tv.width() * 0.58, 150), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Four generations of one family, one fishing boat, and the street that has opinions about all of them."));

    // The soundbar under the screen: a dark bar with its grille.
    const QRectF bar = ref(618.8, 369.1, 878.3, 400.4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0x15, 0x14));
    p.drawRoundedRect(bar, 40, 40);
    p.setBrush(QColor(0x3A, 0x38, 0x35));
    // The inset of 40 equals the corner radius, which keeps the dots off the rounded ends. At the
    // present size this gives 47 columns of 4 dots.
    for (double x = bar.left() + 40; x < bar.right() - 40; x += 14)
        for (double y = bar.top() + 22; y < bar.bottom() - 18; y += 14)
            p.drawEllipse(QPointF(x, y), 3.2, 3.2);

    // The credenza under the soundbar: the page plate between its doors, the three drawers below.
    const QRectF credenza = ref(515, 420, 985, 745);
    // Painted before the plate, drawers and door line, since its grain fills the whole front.
    walnutGrain(p, credenza, random, 0xFF7B4D2A, 0xFF2A170A);
    const QRectF plate = ref(548, 527, 887, 581);
    QLinearGradient plateFill(plate.topLeft(), plate.bottomLeft());
    plateFill.setColorAt(0, QColor(0x2E, 0x26, 0x20));
    plateFill.setColorAt(1, QColor(0x1A, 0x15, 0x11));
    p.setPen(Qt::NoPen);
    p.setBrush(plateFill);
    p.drawRoundedRect(plate, 30, 30);
    brassFrame(p, plate, 30, 6);
    for (const double left : {531.4, 682.6, 834.6}) {
        // Each drawer is 133 grid units wide, about 371 pixels, which leaves gaps of 18 to 19
        // units between the three.
        const QRectF drawer = ref(left, 669.5, left + 133, 718.9);
        walnutGrain(p, drawer, random, 0xFF8A5A33, 0xFF2A170A);
        brassFrame(p, drawer, 8, 4);
        const QRectF handle(drawer.center().x() - 70, drawer.top() + 26, 140, 18);
        // brassFrame left its brass pen and an empty brush behind; without these two lines the
        // handle would be an outline instead of a filled bar.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xD8, 0xB2, 0x6E));
        p.drawRoundedRect(handle, 9, 9);
    }
    // Doors of the credenza between the plate and the drawers.
    p.setPen(QPen(QColor(0x2A, 0x17, 0x0A), 6));
    // A rectangle of no width serves to turn two grid points into pixels: the line runs down x =
    // 2093 from about 1659 to 1856.
    p.drawLine(ref(750, 590, 750, 660).topLeft(), ref(750, 590, 750, 660).bottomLeft());
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Text drawing and fonts need a running QGuiApplication, so it exists before the first picture
    // is made.
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/cabinet");
    // Fixed seeds make a repeated run draw the same numbers. Rooms and cyber wall share this
    // generator, while the skyline and the walnut wall have their own and do not change when a
    // room does.
    QRandomGenerator random(2027);
    bool ok = true;
    QJsonArray scenes;
    for (const Room &r : kRooms) {
        const QString file = QStringLiteral("room-%1.webp").arg(QString::fromLatin1(r.skin));
        // The &= does not stop at a failure: the remaining pictures are still drawn, and one
        // failed save is enough for exit code 1. save() does not create the folder, so it must
        // exist, and Qt needs its WebP plugin.
        ok &= room(r, random).save(out + u'/' + file, "WEBP", 78);
        // Added whether or not the save succeeded, so after a failed run the list can name a
        // picture that was not written.
        scenes.append(QJsonObject{{"key", r.key},
                                  {"name", r.name},
                                  {"file", file},
                                  {"width", kW},
                                  {"height", kH},
                                  {"padX", r.padX},
                                  {"padY", 0.84},
                                  {"padWidth", 0.34},
                                  {"padSquash", 0.3},
                                  {"ownPad", true},
                                  {"skin", r.skin},
                                  {"accent", r.accent},
                                  {"projector", r.projector}});
    }
    ok &= cyberWall(random).save(out + QStringLiteral("/cyber-wall.webp"), "WEBP", 78);
    QRandomGenerator cityRandom(5120);
    ok &= citySkyline(cityRandom).save(out + QStringLiteral("/city-5k.webp"), "WEBP", 78);
    QRandomGenerator walnutRandom(1376);
    // PNG is lossless, so the 9 affects only the compression: a low number asks Qt for a smaller
    // file, not for a poorer picture.
    ok &= walnutReference(walnutRandom).save(out + QStringLiteral("/walnut-reference-4k.png"), "PNG", 9);
    QFile json(out + QStringLiteral("/scenes.json"));
    ok &= json.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // A failed open makes write return -1, which counts as a failure here as well.
    ok &= json.write(QJsonDocument(QJsonObject{{"scenes", scenes}}).toJson(QJsonDocument::Indented)) > 0;
    return ok ? 0 : 1;
}
