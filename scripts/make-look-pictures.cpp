// Draws the pictures of the looks from the theme's colours:
//   assets/look/glass/<name>.webp            the 14 destination icons of the glass look (192 x 192)
//   assets/look/glass/backdrop.webp          the glass look's backdrop (1920 x 1080)
//   assets/textures/carbon.png               the carbon fibre weave, a seamless tile (32 x 32)
//   assets/textures/brushed.png              brushed metal, a seamless grey tile (512 x 512)
//   assets/cascade/cascade-master-background.png   the live cascade's still backdrop (1280 x 720: it is
//                                            soft, and covering a larger screen scales it smoothly)
// Build and run once after changing the drawing:
//   g++ -std=c++20 -fPIC scripts/make-look-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-look-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-look-pictures assets
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace {

// The theme's colours the pictures are drawn from (the glass schemes, the cascade's accent).
const QColor kCobaltBg(0x06112A);
// A colour made from a single RGB number is fully opaque. Where a drawing needs it see-through,
// alpha() makes a changed copy.
const QColor kCobaltSurface2(0x15366F);
const QColor kCobaltAccent(0x70D7FF);
const QColor kCobaltDeep(0x2A68C7);
const QColor kCarbonAccent(0x5BD6C2);
const QColor kCarbonDeep(0x24766D);
const QColor kDanger(0xFF5A5F);
const QColor kGold(0xFFC94D);
const QColor kCascadeAccent(0x62E0D0);

// Only the canvas and the plate follow this size. The symbols are drawn at fixed positions round
// (96, 96), so another value would leave them off centre.
constexpr int kIcon = 192;

// Works on its own copy, so the shared colour constants stay as they are. The value, from 0 to 1,
// replaces the old opacity and does not multiply it.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// A soft picture: drawn small, then scaled up smoothly twice, which blurs it.
QImage soft(const QImage &small, QSize size)
{
    // The aspect ratio is ignored so that the result has exactly the requested size. A 480 x 270
    // picture goes through 960 x 540 to 1920 x 1080. When the input already has the target size,
    // the first step shrinks it, and that loss of detail is the blur.
    return small.scaled(size / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Film grain against banding of the large gradients.
void grain(QImage &img, int amount, quint32 seed)
{
    // The seed fixes the noise, so the same picture comes out on each run. Pixels are read as
    // 32-bit values, so the image must be in such a format. Both callers convert theirs first.
    QRandomGenerator random(seed);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // The draw from 0 to 2 * amount is moved down to -amount to +amount: for 3, bounded(7)
            // gives 0 to 6 and n is -3 to 3. All three channels get the same n, so the grain
            // changes brightness and not hue.
            const int n = int(random.bounded(2 * amount + 1)) - amount;
            const QRgb p = line[x];
            line[x] = qRgba(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255), qBound(0, qBlue(p) + n, 255),
                            qAlpha(p));
        }
    }
}

// ---- destination icons ----

// The glass plate every icon sits on: a rounded square of frosted glass tinted by the accent,
// lit from the top, with a bright rim.
void plate(QPainter &p, const QColor &tint)
{
    const QRectF box(14, 14, kIcon - 28, kIcon - 28);
    const double r = 42;
    // Soft shadow below the plate.
    for (int i = 0; i < 10; ++i) {
        // Ten faint layers, each about 4 percent black, grow by a pixel at a time. All ten overlap
        // in the middle and add up to about 33 percent, while the outermost edge has just one,
        // which makes the soft fall-off.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 10));
        p.drawRoundedRect(box.translated(0, 6).adjusted(-i, -i + 2, i, i), r + i, r + i);
    }
    QLinearGradient body(box.topLeft(), box.bottomRight());
    // Every stop is partly see-through, so the shadow and whatever lies behind the icon show
    // through the plate. lighter(130) raises the brightness by 1.3 and darker(180) divides it by
    // 1.8.
    body.setColorAt(0, alpha(tint.lighter(130), 0.62));
    body.setColorAt(0.55, alpha(tint, 0.42));
    body.setColorAt(1, alpha(tint.darker(180), 0.55));
    p.setBrush(body);
    p.drawRoundedRect(box, r, r);
    // The light on the upper half.
    QPainterPath upper;
    upper.addRoundedRect(box, r, r);
    QPainterPath cut;
    // The oval is wider than the plate and mostly above it. With a 164 px box starting at 14 its
    // lowest point is at y = 14 - 123 + 196.8, about 88, so the light ends in a curve just above
    // the middle. Intersecting it with the plate keeps it inside the rounded corners.
    cut.addEllipse(QRectF(box.left() - box.width() * 0.3, box.top() - box.height() * 0.75, box.width() * 1.6,
                          box.height() * 1.2));
    QLinearGradient shine(box.topLeft(), QPointF(box.left(), box.center().y()));
    shine.setColorAt(0, QColor(255, 255, 255, 96));
    shine.setColorAt(1, QColor(255, 255, 255, 8));
    p.setBrush(shine);
    p.drawPath(upper.intersected(cut));
    // Rim: bright at the top left, fading round to the bottom right.
    QLinearGradient rim(box.topLeft(), box.bottomRight());
    rim.setColorAt(0, QColor(255, 255, 255, 200));
    rim.setColorAt(0.5, QColor(255, 255, 255, 40));
    rim.setColorAt(1, QColor(255, 255, 255, 110));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(rim), 3));
    // The inset of 1.5 is half the pen width, so the whole rim lies within the plate. The corner
    // radius shrinks by the same amount to stay parallel to the edge.
    p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), r - 1.5, r - 1.5);
}

// The symbol: a white-to-ice gradient with a faint drop shadow.
void symbol(QPainter &p, const QPainterPath &path, const QColor &glow)
{
    // The path is drawn twice, first as a shadow 4 px lower and then in the gradient. The gradient
    // is fixed to y = 40 to 152 of the picture and not to the path, so all symbols are lit alike.
    // An empty path draws nothing.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 20, 40, 70));
    p.drawPath(path.translated(0, 4));
    QLinearGradient fill(0, 40, 0, 152);
    fill.setColorAt(0, QColor(255, 255, 255));
    fill.setColorAt(1, glow.lighter(150));
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

// A closed polygon through the points.
QPainterPath closed(std::initializer_list<QPointF> points)
{
    // addPolygon leaves the last side open. Closing it matters when the result is stroked, as the
    // roof of the home symbol is: the final corner then gets a join and not two loose ends.
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath stroked(const QPainterPath &path, double width)
{
    // Turns a line into the area its stroke would cover, so that it can be united with or cut from
    // other shapes. The round caps add half the width at each end, and simplified() merges
    // overlapping parts into one outline.
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(path).simplified();
}

QPainterPath star(QPointF c, double outer, double inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        // Ten corners at steps of 36 degrees, starting straight up, with even ones on the outer
        // radius and odd ones on the inner.
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        const QPointF pt(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        i ? path.lineTo(pt) : path.moveTo(pt);
    }
    path.closeSubpath();
    return path;
}

QPainterPath tvShape(QRectF screen)
{
    QPainterPath frame;
    frame.addRoundedRect(screen, 12, 12);
    QPainterPath inner;
    // Cutting out a rectangle 9 px smaller on each side leaves a hollow frame, through which the
    // plate shows. The foot hangs 6 px below the screen, so callers must leave 14 px of room under
    // it.
    inner.addRoundedRect(screen.adjusted(9, 9, -9, -9), 6, 6);
    QPainterPath foot;
    foot.addRoundedRect(QRectF(screen.center().x() - 22, screen.bottom() + 6, 44, 8), 4, 4);
    return frame.subtracted(inner).united(foot);
}

QPainterPath homePath()
{
    const QPainterPath roof = closed({{96, 46}, {146, 92}, {46, 92}});
    QPainterPath body;
    body.addRoundedRect(QRectF(60, 86, 72, 58), 6, 6);
    QPainterPath door;
    door.addRoundedRect(QRectF(86, 110, 20, 34), 5, 5);
    // The 10 px stroke rounds the roof's corners and widens it by 5 px. The door is subtracted
    // after everything is joined, so nothing added earlier can fill it again.
    return stroked(roof, 10).united(roof).united(body).subtracted(door);
}

QPainterPath liveTvPath()
{
    QPainterPath antenna;
    antenna.moveTo(76, 44);
    antenna.lineTo(96, 62);
    antenna.lineTo(116, 44);
    const QPainterPath play = closed({{86, 88}, {112, 103}, {86, 118}});
    // The antenna's lower point touches the top of the screen at y = 62, so it merges with the
    // frame. The triangle stands free in the hollow middle.
    return tvShape(QRectF(44, 62, 104, 74)).united(stroked(antenna, 8)).united(play);
}

QPainterPath sportPath()
{
    const QPointF c(96, 96);
    QPainterPath ball;
    ball.addEllipse(c, 50, 50);
    QPainterPath inside;
    inside.addEllipse(c, 42, 42);
    QPainterPath patches = star(c, 17, 14);
    for (int i = 0; i < 5; ++i) {
        const double a = -M_PI / 2 + i * 2 * M_PI / 5;
        // The seams run from radius 16, within the central patch, to 36, the centre of each outer
        // patch. An outer patch reaches 36 + 9 = 45, so it is trimmed to 42, where the ring of the
        // ball begins.
        const QPointF at(c.x() + 36 * std::cos(a), c.y() + 36 * std::sin(a));
        QPainterPath seam;
        seam.moveTo(c.x() + 16 * std::cos(a), c.y() + 16 * std::sin(a));
        seam.lineTo(at);
        patches = patches.united(stroked(seam, 6));
        QPainterPath patch;
        patch.addEllipse(at, 9, 9);
        patches = patches.united(patch.intersected(inside));
    }
    return ball.subtracted(inside).united(patches);
}

QPainterPath searchPath()
{
    QPainterPath lens;
    lens.addEllipse(QPointF(86, 86), 34, 34);
    QPainterPath handle;
    handle.moveTo(112, 112);
    handle.lineTo(144, 144);
    // The stroke makes the lens a ring from radius 27 to 41. The handle starts about 37 from the
    // lens centre and its round cap reaches back 9, to about 28, so the two join without the
    // handle showing inside the glass.
    return stroked(lens, 14).united(stroked(handle, 18));
}

QPainterPath moviesPath()
{
    QPainterPath board;
    board.addRoundedRect(QRectF(48, 82, 96, 62), 8, 8);
    const QPainterPath clap = closed({{46, 62}, {140, 44}, {144, 64}, {50, 82}});
    QPainterPath stripes;
    for (int i = 0; i < 4; ++i) {
        QPainterPath s;
        const double x = 62 + i * 22;
        s.moveTo(x, 76);
        s.lineTo(x + 12, 52);
        stripes = stripes.united(stroked(s, 6));
    }
    // The stripes are cut from the clapper before it is joined to the board, so the board stays
    // whole.
    return board.united(clap.subtracted(stripes));
}

QPainterPath tvShowsPath()
{
    const QPainterPath play = closed({{84, 80}, {114, 98}, {84, 116}});
    return tvShape(QRectF(40, 50, 112, 84)).united(play);
}

QPainterPath favouritesPath()
{
    // A star reaches further up than down from its centre. Centred at y = 100 it spans about 46 to
    // 144, which looks level on the plate.
    return star(QPointF(96, 100), 54, 23);
}

QPainterPath kidsPath()
{
    const QPointF c(96, 98);
    QPainterPath face;
    face.addEllipse(c, 48, 48);
    QPainterPath features;
    QPainterPath eye;
    eye.addEllipse(QPointF(78, 88), 7, 8);
    eye.addEllipse(QPointF(114, 88), 7, 8);
    QPainterPath smile;
    smile.moveTo(74, 112);
    smile.quadTo(96, 134, 118, 112);
    QPainterPath curl;
    curl.moveTo(90, 52);
    curl.quadTo(96, 40, 106, 46);
    // Eyes and smile are holes that let the plate show through. The curl is added last and starts
    // at (90, 52), just within the top of the head, so it grows out of the face.
    return face.subtracted(eye).subtracted(stroked(smile, 8)).united(stroked(curl, 7));
}

QPainterPath settingsPath()
{
    const QPointF c(96, 96);
    QPainterPath gear;
    gear.addEllipse(c, 40, 40);
    for (int i = 0; i < 8; ++i) {
        QPainterPath tooth;
        // A tooth is drawn above the origin, from 54 to 30 px out. It sinks 10 px into the wheel
        // of radius 40, which leaves no gap at the curve, and sticks out 14 px.
        tooth.addRoundedRect(QRectF(-10, -54, 20, 24), 4, 4);
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 45);
        // The transform turns the tooth about the origin first and then moves it to the centre.
        // The eight turns of 45 degrees space the teeth evenly.
        gear = gear.united(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(c, 17, 17);
    return gear.subtracted(hole);
}

QPainterPath remotePath()
{
    QPainterPath body;
    body.addRoundedRect(QRectF(70, 36, 52, 122), 20, 20);
    QPainterPath holes;
    holes.addEllipse(QPointF(96, 66), 12, 12);
    for (int row = 0; row < 3; ++row) {
        holes.addEllipse(QPointF(84, 98 + row * 18), 5, 5);
        holes.addEllipse(QPointF(108, 98 + row * 18), 5, 5);
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(96, 66), 6, 6);
    // The small disc is put back into the 12 px hole after the cut, which leaves a ring-shaped gap
    // 6 px wide. Uniting it before the cut would remove it again.
    return body.subtracted(holes).united(ring);
}

QPainterPath guidePath()
{
    QPainterPath grid;
    // Each row adds up to 86, which with two gaps of 6 makes 98, so all rows end at x = 44 + 98 =
    // 142. Keep the sums equal when changing a width, or the right edge becomes ragged.
    const double widths[3][3] = {{30, 22, 34}, {18, 40, 28}, {26, 30, 30}};
    for (int row = 0; row < 3; ++row) {
        double x = 44;
        for (int col = 0; col < 3; ++col) {
            grid.addRoundedRect(QRectF(x, 52 + row * 32, widths[row][col], 24), 5, 5);
            x += widths[row][col] + 6;
        }
    }
    return grid;
}

QPainterPath catchUpPath()
{
    const QPointF c(98, 98);
    QPainterPath arc;
    // arcMoveTo places the start without drawing. A bare arcTo would first draw a line from (0,
    // 0). Angles count anticlockwise from three o'clock, so the span of -300 runs clockwise from
    // 160 and leaves a 60 degree gap at the left, with the arrow head at the arc's start.
    arc.arcMoveTo(QRectF(c.x() - 46, c.y() - 46, 92, 92), 160);
    arc.arcTo(QRectF(c.x() - 46, c.y() - 46, 92, 92), 160, -300);
    const QPainterPath head = closed({{28, 86}, {66, 82}, {44, 56}});
    QPainterPath hands;
    hands.moveTo(98, 70);
    hands.lineTo(98, 100);
    hands.lineTo(118, 112);
    return stroked(arc, 12).united(head).united(stroked(hands, 10));
}

QPainterPath multiviewPath()
{
    QPainterPath tiles;
    // The four tiles keep a gap of 8 px both ways: 44 + 48 = 92 to 100 across, and 50 + 40 = 90 to
    // 98 down.
    tiles.addRoundedRect(QRectF(44, 50, 48, 40), 7, 7);
    tiles.addRoundedRect(QRectF(100, 50, 48, 40), 7, 7);
    tiles.addRoundedRect(QRectF(44, 98, 48, 40), 7, 7);
    tiles.addRoundedRect(QRectF(100, 98, 48, 40), 7, 7);
    return tiles;
}

QImage icon(const QColor &tint, const QPainterPath &path, const QColor &glow,
            std::function<void(QPainter &)> extra = {})
{
    QImage img(kIcon, kIcon, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    plate(p, tint);
    symbol(p, path, glow);
    // The extra step paints over the finished symbol, for parts that need colours of their own. It
    // is optional, and calling an empty std::function would throw.
    if (extra)
        extra(p);
    return img;
}

// The recording dot: a lit red lamp in a white ring.
void recordingLamp(QPainter &p)
{
    const QPointF c(96, 96);
    // The 10 px pen centred on radius 44 covers 39 to 49, which leaves 9 px of plate between the
    // ring and the lamp of radius 30.
    p.setPen(QPen(QColor(255, 255, 255, 235), 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 44, 44);
    // The light's centre is moved up and left. The far edge of the lamp is about 46 px from it,
    // beyond the gradient's 40, and there the last and darkest colour simply continues.
    QRadialGradient lamp(c - QPointF(10, 12), 40);
    lamp.setColorAt(0, kDanger.lighter(150));
    lamp.setColorAt(0.6, kDanger);
    lamp.setColorAt(1, kDanger.darker(160));
    p.setPen(Qt::NoPen);
    p.setBrush(lamp);
    p.drawEllipse(c, 30, 30);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(80, 74, 16, 11));
}

// ---- textures and backdrops ----

// Twill weave of carbon fibre: 2 x 2 tows of 16 px, each a bundle of fine fibres lit across.
QImage carbon()
{
    constexpr int tile = 32;
    QImage img(tile, tile, QImage::Format_RGB32);
    for (int y = 0; y < tile; ++y) {
        for (int x = 0; x < tile; ++x) {
            // The tile is a checkerboard of four 16 px squares with the tow direction alternating.
            // Opposite edges therefore continue the pattern when the tile repeats. Dividing by 15
            // makes a position run from 0 to 1 inclusive across each square.
            const int cx = x / 16, cy = y / 16;
            const bool across = (cx + cy) % 2 == 0;
            const double along = across ? (x % 16) / 15.0 : (y % 16) / 15.0;
            const double side = across ? (y % 16) / 15.0 : (x % 16) / 15.0;
            // A tow is brightest in its middle, darker where it dives under its neighbour.
            const double arch = std::sin(M_PI * side);
            const double lit = 0.55 + 0.45 * std::sin(M_PI * along);
            const double fibre = (across ? y : x) % 2 ? 0.92 : 1.0;
            // A tow's sides get arch = 0 and so the base value 13. At x = 8, y = 8 the tow runs
            // across, arch is about 0.995, lit about 0.998 and fibre 1, which gives 13 + 33.7,
            // rounded to 47. Nothing exceeds that, so no clamping is needed. Upright tows are
            // dimmed by 0.78 to tell the directions apart.
            const int v = int(std::lround(13 + 34 * arch * lit * fibre * (across ? 1.0 : 0.78)));
            img.setPixel(x, y, qRgb(v, v, v + 2));
        }
    }
    return img;
}

// Brushed metal: long horizontal streaks of grey around the middle, seamless both ways.
QImage brushed()
{
    constexpr int side = 512;
    QImage img(side, side, QImage::Format_RGB32);
    QRandomGenerator random(1287);
    std::vector<double> row(side);
    for (int y = 0; y < side; ++y) {
        // One random tone per row, from -20 to 20, sets neighbouring rows apart. Rows do not
        // depend on each other, so the step from the last row to the first looks like any other.
        const double lineTone = (random.generateDouble() - 0.5) * 40;
        // Streaks: noise smoothed along x by a running average that wraps round.
        std::vector<double> noise(side);
        for (double &n : noise)
            n = (random.generateDouble() - 0.5) * 60;
        for (int x = 0; x < side; ++x) {
            double sum = 0;
            // Averages 25 neighbours. At x = 0 and k = -12 the index is (0 - 12 + 512) % 512 =
            // 500, so the window wraps and the left and right edges match. Adding side is needed
            // because % of a negative number is negative in C++.
            for (int k = -12; k <= 12; ++k)
                sum += noise[(x + k + side) % side];
            // Averaging flattens the noise, and the factor 1.6 brings back some contrast. The
            // extremes are 128 plus or minus 20 plus or minus 48, that is 60 to 196.
            row[x] = 128 + lineTone + sum / 25 * 1.6;
        }
        for (int x = 0; x < side; ++x) {
            const int v = qBound(0, int(std::lround(row[x])), 255);
            img.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return img;
}

// Frosted glass: soft cobalt and teal light behind large panes with bright edges.
QImage glassBackdrop()
{
    const QSize full(1920, 1080);
    // The light is painted at a quarter of the final size, so a blob at (110, 60) ends up round
    // (440, 240). The inner block ends its painter before the small picture is scaled.
    QImage small(480, 270, QImage::Format_ARGB32_Premultiplied);
    small.fill(kCobaltBg);
    {
        QPainter p(&small);
        p.setRenderHint(QPainter::Antialiasing);
        auto blob = [&](QPointF c, double r, QColor colour) {
            QRadialGradient g(c, r);
            g.setColorAt(0, colour);
            // Beyond its radius a gradient continues its last colour. Since that is fully clear
            // here, filling the whole picture changes only the area of the blob.
            g.setColorAt(1, alpha(colour, 0));
            p.fillRect(small.rect(), g);
        };
        blob(QPointF(110, 60), 170, alpha(kCobaltDeep, 0.85));
        blob(QPointF(390, 210), 190, alpha(kCobaltSurface2, 0.9));
        blob(QPointF(300, 40), 120, alpha(kCarbonDeep, 0.6));
        blob(QPointF(60, 240), 120, alpha(kCobaltSurface2, 0.6));
        blob(QPointF(240, 140), 90, alpha(kCobaltAccent, 0.18));
    }
    // The conversion makes sure of a 32-bit format after scaling, which grain() relies on when it
    // reads the pixels directly.
    QImage img = soft(small, full).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Tilted panes of glass, each a faint fill with a lit edge.
    struct Pane { QRectF box; double turn; double light; };
    const Pane panes[] = {
        {{260, 120, 720, 460}, -12, 0.10}, {{1020, 420, 760, 520}, 9, 0.08},
        {{640, 640, 520, 340}, -4, 0.06},  {{1300, 60, 480, 300}, 16, 0.07},
    };
    for (const Pane &pane : panes) {
        p.save();
        // Each pane is drawn round its own middle, so its turn does not shift it. The first box,
        // 720 x 460 at (260, 120), has its centre at (620, 350) and becomes a local rectangle from
        // (-360, -230).
        p.translate(pane.box.center());
        p.rotate(pane.turn);
        const QRectF local(-pane.box.width() / 2, -pane.box.height() / 2, pane.box.width(), pane.box.height());
        QLinearGradient fill(local.topLeft(), local.bottomRight());
        // light is the opacity at the top left corner, and a fifth of it remains at the bottom
        // right. For 0.10 the two alpha values are 25 and 5.
        fill.setColorAt(0, QColor(255, 255, 255, int(255 * pane.light)));
        fill.setColorAt(1, QColor(255, 255, 255, int(255 * pane.light * 0.2)));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(local, 48, 48);
        QLinearGradient edge(local.topLeft(), local.bottomRight());
        edge.setColorAt(0, alpha(kCobaltAccent, 0.45));
        edge.setColorAt(0.5, QColor(255, 255, 255, 20));
        edge.setColorAt(1, alpha(kCarbonAccent, 0.3));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QBrush(edge), 2));
        p.drawRoundedRect(local, 48, 48);
        p.restore();
    }
    // The painter is ended before grain() writes to the same pixels directly. The grain goes on
    // last so that it covers both the soft light and the panes.
    p.end();
    grain(img, 3, 9);
    return img;
}

// The cascade's night: deep teal, a glow of the cascade accent at the top left, violet far right,
// and the faint sweep of three light curves behind where the columns stand.
QImage cascadeBackground()
{
    const QSize full(1280, 720);
    QImage small(480, 270, QImage::Format_ARGB32_Premultiplied);
    small.fill(QColor(0x061318));
    {
        QPainter p(&small);
        auto blob = [&](QPointF c, double r, QColor colour) {
            QRadialGradient g(c, r);
            g.setColorAt(0, colour);
            g.setColorAt(1, alpha(colour, 0));
            p.fillRect(small.rect(), g);
        };
        // Blobs are laid over each other in this order. They are nearly opaque in the middle, so a
        // later one largely replaces an earlier one where they overlap.
        blob(QPointF(70, 40), 220, alpha(QColor(0x145A5C), 0.95));
        blob(QPointF(430, 230), 210, alpha(QColor(0x2B2160), 0.85));
        blob(QPointF(250, 150), 140, alpha(QColor(0x0B2B36), 0.9));
        blob(QPointF(20, 260), 140, alpha(QColor(0x03080C), 0.9));
    }
    QImage img = soft(small, full).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QImage curves(full / 4, QImage::Format_ARGB32_Premultiplied);
        curves.fill(Qt::transparent);
        QPainter p(&curves);
        p.setRenderHint(QPainter::Antialiasing);
        // The curves are given in 1920 x 1080 coordinates but painted on 320 x 180. The factor is
        // 0.25 * 1280 / 1920, one sixth, and it is the same for the height, so the shapes are not
        // distorted.
        p.scale(0.25 * full.width() / 1920, 0.25 * full.height() / 1080);
        for (int i = 0; i < 3; ++i) {
            QPainterPath sweep;
            // The curves start and end 40 or more units outside the picture, so their ends stay
            // out of sight. For i = 0, 1, 2 the opacity falls from 0.35 to 0.27 and 0.19, and the
            // width from 26 to 20 and 14.
            sweep.moveTo(-40, 820 - i * 70);
            sweep.cubicTo(520, 560 - i * 90, 1100, 980 - i * 60, 1980, 380 + i * 80);
            p.setPen(QPen(alpha(kCascadeAccent, 0.35 - i * 0.08), 26 - i * 6));
            p.drawPath(sweep);
        }
        p.end();
        QPainter q(&img);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        // The curves are blurred at their own small size and then enlarged four times, which turns
        // them into wide glows. The painter on them has to be finished before they are read here.
        q.drawImage(QRect(QPoint(0, 0), full), soft(curves, full / 4).scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // One sharp, faint line along the brightest sweep.
        q.setRenderHint(QPainter::Antialiasing);
        // The scale is set after the image is drawn, since the image is placed in real pixels
        // while the line uses 1920 x 1080 coordinates.
        q.scale(full.width() / 1920.0, full.height() / 1080.0);
        QPainterPath line;
        // These are the points of the first sweep, i = 0 in the loop above. If one of them
        // changes, the other must follow, or the line leaves its glow.
        line.moveTo(-40, 820);
        line.cubicTo(520, 560, 1100, 980, 1980, 380);
        q.setPen(QPen(alpha(kCascadeAccent, 0.22), 2));
        q.drawPath(line);
    }
    grain(img, 1, 21);
    return img.convertToFormat(QImage::Format_RGB32);
}

bool save(const QImage &img, const QString &path, const char *format, int quality)
{
    // Creates the target folder with all its parents, so the output directory can start empty. If
    // that does not work, the write below fails and is reported there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const bool ok = img.save(path, format, quality);
    if (!ok)
        qWarning("could not write %s", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go to assets below the current directory, so the program is
    // then meant to run from the folder that holds it.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets");
    const QString glass = out + QStringLiteral("/look/glass/");
    struct Icon { const char *name; QColor tint; QPainterPath path; QColor glow; std::function<void(QPainter &)> extra; };
    // Each row gives the file name, plate tint, symbol, the colour its gradient leans to, and an
    // optional extra step. The recordings row passes an empty path, because recordingLamp paints
    // the whole symbol in its own colours.
    const Icon icons[] = {
        {"home", kCobaltDeep, homePath(), kCobaltAccent, {}},
        {"live_tv", kCarbonDeep, liveTvPath(), kCarbonAccent, {}},
        {"sport", QColor(0x2E8A57), sportPath(), kCarbonAccent, {}},
        {"search", kCobaltDeep, searchPath(), kCobaltAccent, {}},
        {"movies", QColor(0x6A3FB5), moviesPath(), kCobaltAccent, {}},
        {"tv_shows", kCobaltDeep, tvShowsPath(), kCobaltAccent, {}},
        {"favourites", QColor(0xB8862B), favouritesPath(), kGold, {}},
        {"kids", QColor(0xC8527A), kidsPath(), kGold, {}},
        {"settings", QColor(0x4C5B70), settingsPath(), kCobaltAccent, {}},
        {"remote", kCarbonDeep, remotePath(), kCarbonAccent, {}},
        {"tv_guide", kCobaltDeep, guidePath(), kCobaltAccent, {}},
        {"catch_up", kCarbonDeep, catchUpPath(), kCarbonAccent, {}},
        {"multiview", QColor(0x3555A8), multiviewPath(), kCobaltAccent, {}},
        {"recordings", QColor(0x8A2F3C), QPainterPath(), kDanger, recordingLamp},
    };
    bool ok = true;
    for (const Icon &i : icons)
        ok &= save(icon(i.tint, i.path, i.glow, i.extra), glass + QLatin1String(i.name) + QStringLiteral(".webp"), "WEBP", 90);
    ok &= save(glassBackdrop(), glass + QStringLiteral("backdrop.webp"), "WEBP", 80);
    // The tiles are stored as PNG, which loses nothing, so their matching edges stay exact. The
    // quality of -1 selects Qt's default setting.
    ok &= save(carbon(), out + QStringLiteral("/textures/carbon.png"), "PNG", -1);
    ok &= save(brushed(), out + QStringLiteral("/textures/brushed.png"), "PNG", -1);
    ok &= save(cascadeBackground(), out + QStringLiteral("/cascade/cascade-master-background.png"), "PNG", -1);
    return ok ? 0 : 1;
}
