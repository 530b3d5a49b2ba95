// Draws the twelve Kids mode pictures into assets/kids/:
//   scenes/<world>_glass_16x9.jpg  the scene behind each world's pages (1920 x 1080)
//   ui/marker_<world>.png          the marker that moves along the time bar (128 x 128, clear ground)
//   ui/buddy_<world>.png           the world's buddy (256 x 256, clear ground)
// for the worlds space, storybook, dinosaur and adventure.
// Build and run once after changing the drawing:
//   g++ -std=c++20 -fPIC scripts/make-kids-pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-kids-pictures
//   QT_QPA_PLATFORM=offscreen /tmp/make-kids-pictures assets/kids
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QtMath>

namespace {

// Scene drawings use literal pixel positions measured for this size. Changing kW or kH stretches
// the sky and the hills, but leaves the planet at (1500, 300) or the castle at x = 1450 where they
// are.
constexpr int kW = 1920;
constexpr int kH = 1080;

// A new QImage holds undefined pixels, so the fill is needed before any painting. The markers and
// buddies ask for a clear ground. The scenes start black and then cover the whole canvas with
// their sky.
QImage canvas(int w, int h, bool clear)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(clear ? Qt::transparent : Qt::black);
    return image;
}

// The gradient runs from the top left to the bottom left corner, so the colour changes with y only
// and each row has a single tone.
void verticalSky(QPainter &p, QRectF box, QColor top, QColor bottom)
{
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(box, g);
}

// Returns a closed area: up from the bottom left corner, along a sine wave, then down to the
// bottom right. The wave is subtracted because y grows downwards, so a positive sine raises the
// ground. hills(820, 40, 2.2, 0.4, ...) starts at y = 820 - 40 * sin(0.4), about 804, and stays
// between 780 and 860.
QPainterPath hills(qreal base, qreal amplitude, qreal waves, qreal phase, qreal width, qreal height)
{
    QPainterPath path;
    path.moveTo(0, height);
    // The wave is sampled every 8 px. The width of 1920 is a multiple of 8, so the last sample
    // lies exactly on the right edge and the side of the area drops straight down. With another
    // width the last piece would slant to the corner.
    for (int x = 0; x <= int(width); x += 8)
        path.lineTo(x, base - amplitude * std::sin(x / width * waves * 2 * M_PI + phase));
    path.lineTo(width, height);
    path.closeSubpath();
    return path;
}

// Places points * 2 corners round c, alternating between the outer and inner radius. The first
// angle is -90 degrees, which is straight up, so a tip points upwards: the marker's star, centred
// at (64, 66) with outer radius 56, begins at (64, 10). Five points give a step of 36 degrees.
QPainterPath star(QPointF c, qreal outer, qreal inner, int points = 5)
{
    QPainterPath path;
    for (int i = 0; i < points * 2; ++i) {
        const qreal r = i % 2 ? inner : outer;
        const qreal a = -M_PI / 2 + i * M_PI / points;
        const QPointF at = c + QPointF(r * std::cos(a), r * std::sin(a));
        // The first corner has to be a moveTo. A lineTo on an empty path would start from (0, 0)
        // and add a stray edge from the canvas corner.
        i == 0 ? path.moveTo(at) : path.lineTo(at);
    }
    path.closeSubpath();
    return path;
}

// ---- space ----

void rocket(QPainter &p, QPointF c, qreal s, qreal tilt)
{
    // The rocket is designed round the origin in units of a hundredth of s, with its nose up. The
    // painter applies scale first, then rotation, then translation, so the tilt turns the rocket
    // about c. With s = 64 the body, from -80 to 62, becomes about 91 px tall. A positive tilt
    // turns the nose clockwise.
    p.save();
    p.translate(c);
    p.rotate(tilt);
    p.scale(s / 100, s / 100);
    // The flame goes first so that the body, which ends at y = 62, covers its flat top at y = 60.
    // The curve's control point at 120 is not reached: the tip lies at (60 + 2 * 120 + 60) / 4 =
    // 90.
    QPainterPath flame;
    flame.moveTo(-14, 60);
    flame.quadTo(0, 120, 14, 60);
    flame.closeSubpath();
    p.fillPath(flame, QColor(0xFF, 0xB0, 0x30));
    QPainterPath body;
    body.moveTo(0, -80);
    body.cubicTo(34, -50, 30, 30, 22, 62);
    body.lineTo(-22, 62);
    body.cubicTo(-30, 30, -34, -50, 0, -80);
    p.fillPath(body, QColor(0xF2, 0xF4, 0xFF));
    QPainterPath finL;
    finL.moveTo(-24, 20);
    finL.lineTo(-48, 66);
    finL.lineTo(-20, 56);
    finL.closeSubpath();
    p.fillPath(finL, QColor(0xE8, 0x3A, 0x5A));
    // The right fin is the left one mirrored about x = 0, the axis of the body, so a change to
    // finL shapes both sides.
    p.fillPath(finL * QTransform::fromScale(-1, 1), QColor(0xE8, 0x3A, 0x5A));
    // fillPath takes its colour as an argument and ignores pen and brush, so they are first set
    // here for the window. The pen width scales with the rocket: 5 units are 3.2 px at s = 64. The
    // restore at the end gives the caller back its own pen, brush and transform.
    p.setBrush(QColor(0x4F, 0xD8, 0xFF));
    p.setPen(QPen(QColor(0x24, 0x2B, 0x81), 5));
    p.drawEllipse(QPointF(0, -18), 14, 14);
    p.restore();
}

// Painted from back to front: sky, stars, planet with ring, moon, rocket, ground. Each step covers
// what lies below it, so the order decides what hides what.
QImage spaceScene()
{
    QImage image = canvas(kW, kH, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalSky(p, image.rect(), QColor(0x05, 0x07, 0x20), QColor(0x1B, 0x1F, 0x6B));
    // A fixed seed gives the same number sequence on each run, so the stars do not move when the
    // pictures are made again. An extra draw inside the loop would shift all the stars after it.
    QRandomGenerator rng(7);
    for (int i = 0; i < 420; ++i) {
        const QPointF at(rng.bounded(kW), rng.bounded(kH));
        // The floating-point bounded() yields 0 up to but not including 2.2, so radii run from 0.6
        // to just under 2.8. The opacity below uses the integer form and runs from 120 to 254.
        const qreal r = 0.6 + rng.bounded(2.2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 120 + rng.bounded(135)));
        p.drawEllipse(at, r, r);
    }
    // A ringed planet on the right, a small moon on the left.
    QRadialGradient planet(QPointF(1500, 300), 260, QPointF(1420, 220));
    planet.setColorAt(0, QColor(0xFF, 0x9E, 0xC8));
    planet.setColorAt(1, QColor(0x8A, 0x3F, 0xD8));
    // The gradient's focal point (1420, 220) lies up and left of the centre, which puts the light
    // there. Its radius of 260 exceeds the disc's 200, so the rim stops short of the final purple.
    // The pen is still off from the star loop.
    p.setBrush(planet);
    p.drawEllipse(QPointF(1500, 300), 200, 200);
    p.save();
    p.translate(1500, 300);
    // The ring is drawn round a moved and turned origin, here 18 degrees anticlockwise. Its half
    // width of 330 reaches 130 px beyond the planet on either side before the tilt. The save and
    // restore keep the moon and rocket from being turned too.
    p.rotate(-18);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xFF, 0xDA, 0x59, 200), 18));
    p.drawEllipse(QPointF(0, 0), 330, 70);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0xDC, 0xF0));
    p.drawEllipse(QPointF(300, 200), 80, 80);
    p.setBrush(QColor(0xB4, 0xB9, 0xD6));
    p.drawEllipse(QPointF(270, 180), 18, 18);
    p.drawEllipse(QPointF(330, 240), 12, 12);
    rocket(p, QPointF(420, 760), 260, 30);
    // The ground of a small planet at the foot.
    QRadialGradient ground(QPointF(kW / 2.0, 2200), 1400);
    // Gradient positions count from (960, 2200), far below the picture. On the middle line the
    // ground's top at y = 950 is 1250 / 1400 = 0.89 of the way out and the picture's bottom edge
    // is 0.8, so only a part of the blend from 0.7 to 1 shows.
    ground.setColorAt(0.7, QColor(0x3A, 0x2E, 0x8C));
    ground.setColorAt(1, QColor(0x24, 0x1C, 0x66));
    p.setBrush(ground);
    p.drawEllipse(QPointF(kW / 2.0, 2250), 1500, 1300);
    return image;
}

QImage spaceMarker()
{
    QImage image = canvas(128, 128, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // At this size and a tilt of 45 degrees the nose ends near (100, 24) and the flame near (23,
    // 101), so the whole rocket stays inside the 128 px square.
    rocket(p, QPointF(64, 60), 64, 45);
    return image;
}

QImage spaceBuddy()
{
    QImage image = canvas(256, 256, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A round astronaut helmet with a friendly face.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xF4, 0xFF));
    // The shoulders come before the helmet, whose lower edge at y = 210 overlaps them from y = 170
    // and so hides the join.
    p.drawRoundedRect(QRectF(58, 170, 140, 76), 30, 30);
    p.drawEllipse(QPointF(128, 118), 92, 92);
    QLinearGradient visor(60, 60, 200, 180);
    visor.setColorAt(0, QColor(0x4F, 0xD8, 0xFF));
    visor.setColorAt(1, QColor(0x0B, 0x3E, 0xCB));
    p.setBrush(visor);
    p.drawEllipse(QPointF(128, 118), 70, 62);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(104, 110), 12, 14);
    p.drawEllipse(QPointF(152, 110), 12, 14);
    p.setBrush(QColor(0x07, 0x0A, 0x26));
    // The pupils sit 2 px right of and 3 px below the middle of the whites, which gives the face
    // its glance. Both pupils need the same shift.
    p.drawEllipse(QPointF(106, 113), 6, 7);
    p.drawEllipse(QPointF(154, 113), 6, 7);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock. Starting at
    // 200 and sweeping 140 degrees passes 270, the bottom of the oval, which makes a smile.
    p.drawArc(QRectF(104, 120, 48, 30), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE8, 0x3A, 0x5A));
    p.drawEllipse(QPointF(128, 22), 12, 12);
    p.fillRect(QRectF(125, 24, 6, 16), QColor(0xB4, 0xB9, 0xD6));
    return image;
}

// ---- storybook ----

void castle(QPainter &p, QPointF base, qreal s)
{
    // The base point is the middle of the castle's foot, and heights are negative y. At scale 1.2
    // the highest roof, at -350, ends 420 px above the base, and the tower roofs span 384 px.
    p.save();
    p.translate(base);
    p.scale(s, s);
    const QColor wall(0xFF, 0xF4, 0xFB);
    const QColor roof(0xFD, 0x80, 0xB1);
    p.setPen(Qt::NoPen);
    p.setBrush(wall);
    p.drawRect(QRectF(-120, -140, 240, 140));
    // The values are the left edges of the side towers. At 40 wide they cover -150 to -110 and 110
    // to 150, even about the middle. fillPath leaves the brush alone, so the second tower and the
    // keep below are still painted in the wall colour.
    for (qreal x : {-150.0, 110.0}) {
        p.drawRect(QRectF(x, -230, 40, 230));
        QPainterPath cone;
        cone.moveTo(x - 10, -230);
        cone.lineTo(x + 20, -300);
        cone.lineTo(x + 50, -230);
        cone.closeSubpath();
        p.fillPath(cone, roof);
    }
    p.drawRect(QRectF(-30, -260, 60, 120));
    QPainterPath top;
    top.moveTo(-44, -260);
    top.lineTo(0, -350);
    top.lineTo(44, -260);
    top.closeSubpath();
    p.fillPath(top, roof);
    p.setBrush(QColor(0x6A, 0x4F, 0xC4));
    p.drawRoundedRect(QRectF(-26, -70, 52, 70), 26, 26);
    p.drawEllipse(QPointF(0, -200), 12, 12);
    p.restore();
}

QImage storybookScene()
{
    QImage image = canvas(kW, kH, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalSky(p, image.rect(), QColor(0xC9, 0xB6, 0xF5), QColor(0xFF, 0xE3, 0xF1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF6, 0xC9));
    p.drawEllipse(QPointF(1620, 190), 110, 110);
    p.setBrush(QColor(255, 255, 255, 220));
    // Each cloud is three overlapping ovals. The brush is slightly see-through, so the overlaps
    // look a little denser than the edges.
    for (const QPointF c : {QPointF(300, 200), QPointF(820, 150), QPointF(1250, 260)}) {
        p.drawEllipse(c, 110, 50);
        p.drawEllipse(c + QPointF(-70, 15), 70, 40);
        p.drawEllipse(c + QPointF(80, 12), 80, 42);
    }
    // The far hills come before the castle and the near hills after it, so the near hills would
    // cover the castle wherever the two meet.
    p.fillPath(hills(820, 40, 2.2, 0.4, kW, kH), QColor(0xB7, 0xE8, 0xB9));
    castle(p, QPointF(1450, 820), 1.2);
    p.fillPath(hills(900, 30, 3, 1.8, kW, kH), QColor(0x9A, 0xDB, 0xA0));
    // An open book at the foot, left.
    p.save();
    // From here x = 0 is the spine of the book. The cover reaches 250 to each side and the pages
    // 240, which leaves a 10 px border.
    p.translate(420, 930);
    p.setBrush(QColor(0x6A, 0x4F, 0xC4));
    p.drawRoundedRect(QRectF(-250, -40, 500, 90), 20, 20);
    QPainterPath left;
    left.moveTo(0, -20);
    left.cubicTo(-80, -90, -180, -80, -240, -50);
    left.lineTo(-240, 30);
    left.cubicTo(-180, 0, -80, 0, 0, 40);
    left.closeSubpath();
    p.fillPath(left, QColor(0xFF, 0xFB, 0xF0));
    // The right page is the left one mirrored about the spine, in a slightly darker cream so that
    // the two pages stand apart.
    p.fillPath(left * QTransform::fromScale(-1, 1), QColor(0xFF, 0xF4, 0xE0));
    p.restore();
    p.setBrush(QColor(0xFF, 0xDA, 0x59));
    for (const QPointF c : {QPointF(560, 560), QPointF(700, 420), QPointF(380, 470)})
        p.drawPath(star(c, 26, 11));
    return image;
}

QImage storybookMarker()
{
    QImage image = canvas(128, 128, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Half of the 6 px outline falls outside the path. The round join keeps the tips from growing
    // into long spikes, so the top tip ends at y = 10 - 3 = 7, still inside the picture.
    p.setPen(QPen(QColor(0x6A, 0x4F, 0xC4), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xFF, 0xDA, 0x59));
    p.drawPath(star(QPointF(64, 66), 56, 24));
    return image;
}

QImage storybookBuddy()
{
    QImage image = canvas(256, 256, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A round owl with big eyes.
    p.setPen(Qt::NoPen);
    QPainterPath ears;
    ears.moveTo(54, 70);
    ears.lineTo(70, 18);
    ears.lineTo(110, 52);
    // The second moveTo starts a separate triangle in the same path. Filling closes both by
    // itself, and the body painted next covers their lower edges.
    ears.moveTo(202, 70);
    ears.lineTo(186, 18);
    ears.lineTo(146, 52);
    p.fillPath(ears, QColor(0x8C, 0x70, 0xD8));
    p.setBrush(QColor(0x8C, 0x70, 0xD8));
    p.drawEllipse(QRectF(36, 36, 184, 210));
    p.setBrush(QColor(0xF0, 0xCD, 0xFE));
    p.drawEllipse(QRectF(78, 130, 100, 104));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(96, 106), 34, 34);
    p.drawEllipse(QPointF(160, 106), 34, 34);
    p.setBrush(QColor(0x2A, 0x1A, 0x4A));
    p.drawEllipse(QPointF(100, 110), 15, 15);
    p.drawEllipse(QPointF(156, 110), 15, 15);
    QPainterPath beak;
    beak.moveTo(116, 136);
    beak.lineTo(140, 136);
    beak.lineTo(128, 158);
    beak.closeSubpath();
    p.fillPath(beak, QColor(0xFF, 0xB0, 0x30));
    return image;
}

// ---- dinosaur ----

QPainterPath dinoShape()
{
    // A long-necked dinosaur facing right, about 400 x 260, feet on y = 0.
    QPainterPath body;
    // The outline starts at the tail tip and runs over the back, neck and head, down the front
    // leg, along the belly, round the back leg and back to the tail. The points must stay in this
    // order, or the fill would cross itself.
    body.moveTo(-200, -60);
    body.cubicTo(-120, -70, -80, -150, 0, -150);
    body.cubicTo(60, -150, 90, -120, 110, -150);
    body.cubicTo(130, -230, 150, -260, 190, -262);
    body.cubicTo(230, -262, 236, -230, 206, -222);
    body.cubicTo(170, -214, 160, -150, 150, -90);
    body.lineTo(130, -60);
    body.lineTo(120, 0);
    body.lineTo(84, 0);
    body.lineTo(80, -50);
    body.lineTo(-40, -50);
    body.lineTo(-44, 0);
    body.lineTo(-80, 0);
    body.lineTo(-84, -56);
    body.cubicTo(-120, -50, -160, -44, -200, -60);
    body.closeSubpath();
    return body;
}

QImage dinosaurScene()
{
    QImage image = canvas(kW, kH, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalSky(p, image.rect(), QColor(0x0E, 0x4D, 0x44), QColor(0xF5, 0xB8, 0x6B));
    p.setPen(Qt::NoPen);
    // A volcano with a puff of smoke.
    QPainterPath volcano;
    volcano.moveTo(1100, 820);
    volcano.lineTo(1420, 360);
    volcano.lineTo(1520, 360);
    volcano.lineTo(1840, 820);
    volcano.closeSubpath();
    p.fillPath(volcano, QColor(0x5A, 0x3A, 0x2E));
    p.setBrush(QColor(0xEA, 0x70, 0x0E));
    p.drawEllipse(QPointF(1470, 364), 52, 14);
    p.setBrush(QColor(255, 255, 255, 120));
    p.drawEllipse(QPointF(1500, 280), 70, 50);
    p.drawEllipse(QPointF(1560, 200), 90, 60);
    p.fillPath(hills(860, 50, 1.6, 0.2, kW, kH), QColor(0x1F, 0x6B, 0x4A));
    // Palm trees.
    for (const QPointF base : {QPointF(220, 900), QPointF(900, 880)}) {
        // The trunk is a line and needs a pen, while the leaves need a brush and no pen. Both are
        // therefore set again for each tree.
        p.setPen(QPen(QColor(0x6B, 0x45, 0x2A), 22, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(base, base + QPointF(30, -300));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x9E, 0x5E));
        const QPointF top = base + QPointF(30, -300);
        for (int i = 0; i < 6; ++i) {
            p.save();
            p.translate(top);
            // The six leaves stand at 10, 70, 130, 190, 250 and 310 degrees. Each oval begins at x
            // = 0, so it turns about its stalk end at the treetop and not about its middle.
            p.rotate(i * 60 + 10);
            p.drawEllipse(QRectF(0, -18, 150, 36));
            p.restore();
        }
    }
    p.save();
    p.translate(560, 930);
    // Because the shape's feet are on y = 0, scaling keeps them on y = 930. The head then rises
    // 262 * 1.3, about 341 px, above them.
    p.scale(1.3, 1.3);
    p.fillPath(dinoShape(), QColor(0x02, 0x92, 0x7C));
    p.restore();
    p.fillPath(hills(960, 20, 4, 2, kW, kH), QColor(0x0B, 0x2A, 0x24));
    return image;
}

QImage dinosaurMarker()
{
    QImage image = canvas(128, 128, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A footprint.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5F, 0xE6, 0xC4));
    p.drawEllipse(QRectF(34, 52, 60, 64));
    for (int i = 0; i < 3; ++i) {
        p.save();
        p.translate(64, 76);
        // The toes fan out at -35, 0 and 35 degrees about (64, 76). Each lies 26 to 66 px from
        // that point, so the middle one ends at y = 10 and all of them run into the sole.
        p.rotate(-35 + i * 35);
        p.drawEllipse(QRectF(-11, -66, 22, 40));
        p.restore();
    }
    return image;
}

QImage dinosaurBuddy()
{
    QImage image = canvas(256, 256, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A round green dinosaur with back plates.
    p.setBrush(QColor(0xEA, 0x70, 0x0E));
    for (int i = 0; i < 4; ++i) {
        QPainterPath plate;
        // The plates are centred at x = 70, 106, 142 and 178, with tips at y = 30 and 38 in turn.
        // The body is painted later and overlaps their bases.
        const qreal x = 70 + i * 36;
        plate.moveTo(x - 18, 70);
        plate.lineTo(x, 30 + (i % 2) * 8);
        plate.lineTo(x + 18, 70);
        plate.closeSubpath();
        p.fillPath(plate, QColor(0xEA, 0x70, 0x0E));
    }
    p.setBrush(QColor(0x02, 0x92, 0x7C));
    p.drawEllipse(QRectF(34, 54, 188, 170));
    p.setBrush(QColor(0xFD, 0xD8, 0x88));
    p.drawEllipse(QRectF(82, 140, 92, 70));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(98, 112), 20, 22);
    p.drawEllipse(QPointF(158, 112), 20, 22);
    p.setBrush(QColor(0x0B, 0x2A, 0x24));
    p.drawEllipse(QPointF(101, 116), 9, 10);
    p.drawEllipse(QPointF(155, 116), 9, 10);
    p.setPen(QPen(QColor(0x0B, 0x2A, 0x24), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(104, 150, 48, 28), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x02, 0x92, 0x7C));
    p.drawRoundedRect(QRectF(62, 206, 36, 40), 14, 14);
    p.drawRoundedRect(QRectF(158, 206, 36, 40), 14, 14);
    return image;
}

// ---- adventure ----

void compass(QPainter &p, QPointF c, qreal r)
{
    p.save();
    // The rim is drawn half inside and half outside radius r, so the compass really reaches r *
    // 1.07. The marker's 54 becomes about 58, which fits the 64 px available.
    p.setPen(QPen(QColor(0x80, 0x59, 0x2F), r * 0.14));
    p.setBrush(QColor(0xFF, 0xF1, 0xD0));
    p.drawEllipse(c, r, r);
    QPainterPath north;
    north.moveTo(c + QPointF(0, -r * 0.78));
    north.lineTo(c + QPointF(r * 0.2, 0));
    north.lineTo(c + QPointF(-r * 0.2, 0));
    north.closeSubpath();
    p.fillPath(north, QColor(0xF7, 0x3E, 0x54));
    // The transform works from right to left: move c to the origin, turn half round, move back.
    // For c = (64, 64) and r = 54 the north tip at y = 21.9 lands at y = 106.1. The hub, painted
    // afterwards, covers the seam between the needles.
    p.fillPath(north * QTransform().translate(c.x(), c.y()).rotate(180).translate(-c.x(), -c.y()), QColor(0x31, 0x65, 0xFC));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x80, 0x59, 0x2F));
    p.drawEllipse(c, r * 0.1, r * 0.1);
    p.restore();
}

QImage adventureScene()
{
    QImage image = canvas(kW, kH, false);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    verticalSky(p, image.rect(), QColor(0x1F, 0x3B, 0x6B), QColor(0xF0, 0xA8, 0x5A));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xD6, 0x6B));
    p.drawEllipse(QPointF(kW / 2.0, 700), 150, 150);
    // Mountains with snow tops.
    for (const auto &[x, h, colour] : {std::tuple{300.0, 520.0, QColor(0x4A, 0x3A, 0x5C)},
                                       std::tuple{900.0, 620.0, QColor(0x3B, 0x2F, 0x4E)},
                                       std::tuple{1560.0, 560.0, QColor(0x4A, 0x3A, 0x5C)}}) {
        // h is the height above the common foot line y = 860, so the peaks lie at y = 340, 240 and
        // 300. The mountains overlap, and a later entry in the list is painted over an earlier
        // one.
        QPainterPath m;
        m.moveTo(x - 520, 860);
        m.lineTo(x, 860 - h);
        m.lineTo(x + 520, 860);
        m.closeSubpath();
        p.fillPath(m, colour);
        QPainterPath snow;
        // The cap hangs from the peak, and its lower edge zigzags at 90, 70, 100, 70 and 90 px
        // below it, so it moves with the mountain when h changes.
        snow.moveTo(x - 90, 860 - h + 90);
        snow.lineTo(x, 860 - h);
        snow.lineTo(x + 90, 860 - h + 90);
        snow.lineTo(x + 30, 860 - h + 70);
        snow.lineTo(x, 860 - h + 100);
        snow.lineTo(x - 30, 860 - h + 70);
        snow.closeSubpath();
        p.fillPath(snow, QColor(0xF5, 0xF0, 0xE6));
    }
    p.fillPath(hills(860, 24, 2, 1, kW, kH), QColor(0x3B, 0x2A, 0x1C));
    // A tent and a camp fire.
    QPainterPath tent;
    tent.moveTo(1280, 940);
    tent.lineTo(1450, 700);
    tent.lineTo(1620, 940);
    tent.closeSubpath();
    p.fillPath(tent, QColor(0xE1, 0x8B, 0x02));
    QPainterPath door;
    door.moveTo(1410, 940);
    door.lineTo(1450, 800);
    door.lineTo(1490, 940);
    door.closeSubpath();
    p.fillPath(door, QColor(0x5A, 0x3A, 0x1E));
    p.setPen(QPen(QColor(0x80, 0x59, 0x2F), 14, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1040, 950), QPointF(1120, 920));
    p.drawLine(QPointF(1040, 920), QPointF(1120, 950));
    p.setPen(Qt::NoPen);
    QPainterPath fire;
    fire.moveTo(1080, 930);
    // The two curves mirror each other about x = 1080. Changing one side of the flame means
    // changing the other by the same distance.
    fire.cubicTo(1040, 900, 1060, 860, 1080, 830);
    fire.cubicTo(1100, 860, 1120, 900, 1080, 930);
    p.fillPath(fire, QColor(0xFF, 0x9F, 0x43));
    compass(p, QPointF(300, 900), 90);
    return image;
}

QImage adventureMarker()
{
    QImage image = canvas(128, 128, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    compass(p, QPointF(64, 64), 54);
    return image;
}

QImage adventureBuddy()
{
    QImage image = canvas(256, 256, true);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A fox explorer in a round hat.
    QPainterPath ears;
    ears.moveTo(50, 110);
    ears.lineTo(60, 40);
    ears.lineTo(110, 80);
    ears.moveTo(206, 110);
    ears.lineTo(196, 40);
    ears.lineTo(146, 80);
    p.fillPath(ears, QColor(0xE1, 0x6B, 0x1A));
    p.setBrush(QColor(0xF0, 0x7E, 0x26));
    p.drawEllipse(QRectF(40, 70, 176, 170));
    // This brush is for the round snout further down. The muzzle passes its own copy of the colour
    // to fillPath, so both have to be changed together.
    p.setBrush(QColor(0xFF, 0xF1, 0xE0));
    QPainterPath muzzle;
    muzzle.moveTo(60, 170);
    muzzle.cubicTo(80, 240, 176, 240, 196, 170);
    muzzle.cubicTo(170, 190, 86, 190, 60, 170);
    p.fillPath(muzzle, QColor(0xFF, 0xF1, 0xE0));
    p.drawEllipse(QRectF(86, 150, 84, 84));
    p.setBrush(QColor(0x2A, 0x1A, 0x10));
    p.drawEllipse(QPointF(100, 140), 11, 13);
    p.drawEllipse(QPointF(156, 140), 11, 13);
    p.drawEllipse(QPointF(128, 184), 13, 10);
    // The hat.
    p.setBrush(QColor(0xB6, 0x90, 0x50));
    // Brim, crown, then band: the crown covers the middle of the brim, and the band is as wide as
    // the crown and covers its lower part. The hat comes last so that it lies over the head.
    p.drawEllipse(QRectF(40, 72, 176, 36));
    p.drawRoundedRect(QRectF(74, 30, 108, 60), 26, 26);
    p.setBrush(QColor(0x80, 0x59, 0x2F));
    p.drawRect(QRectF(74, 72, 108, 12));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is created before the work begins because Qt finds its image format
    // plugins through it. No event loop is started.
    QGuiApplication app(argc, argv);
    // Without an argument the pictures go below the current directory. QImage::save makes no
    // folders, so scenes and ui must already exist there, or the writes fail.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // Each row ties a world's name, which becomes part of the three file names, to the functions
    // that draw its pictures. A new world needs one more row.
    const struct
    {
        const char *world;
        QImage (*scene)();
        QImage (*marker)();
        QImage (*buddy)();
    } worlds[] = {
        {"space", spaceScene, spaceMarker, spaceBuddy},
        {"storybook", storybookScene, storybookMarker, storybookBuddy},
        {"dinosaur", dinosaurScene, dinosaurMarker, dinosaurBuddy},
        {"adventure", adventureScene, adventureMarker, adventureBuddy},
    };
    bool ok = true;
    for (const auto &w : worlds) {
        const QString name = QString::fromLatin1(w.world);
        // JPEG stores no transparency, so the scene is first turned into a plain RGB image. The &=
        // always runs its right side, so one failed write does not stop the others, and a failure
        // still ends in exit code 1.
        ok &= w.scene().convertToFormat(QImage::Format_RGB32).save(out + QStringLiteral("/scenes/%1_glass_16x9.jpg").arg(name), "JPG", 80);
        ok &= w.marker().save(out + QStringLiteral("/ui/marker_%1.png").arg(name));
        ok &= w.buddy().save(out + QStringLiteral("/ui/buddy_%1.png").arg(name));
    }
    return ok ? 0 : 1;
}
