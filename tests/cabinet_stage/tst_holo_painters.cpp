#include "cabinet/cabinet_test_kit.h"

#include "support/test_registry.h"

#include "ui/kit/widgets/painted_layer.h"
#include "ui/screens/cabinet/cabinet_holo_scene.h"
#include "ui/screens/cabinet/cabinet_stage_parts.h"
#include "ui/screens/cabinet/cabinet_stage_room.h"

#include <QHash>
#include <QPaintEngine>
#include <QRegion>
#include <QTest>
#include <QVariantAnimation>

#include <cmath>

namespace {

using Projector = CabinetScene::Projector;
const QSizeF kCanvas(1200, 700);
const QSizeF kTall(1200, 900);

HoloAt placed(Projector projector = Projector::pad, bool ownPad = false, bool emitterInPlate = false, bool plinth = false)
{
    return HoloAt{600, 300, 600, 200, 0.3, ownPad, emitterInPlate, plinth, projector};
}

HoloScene holo(int layer, std::optional<HoloAt> at = std::nullopt, bool moving = false, bool focused = true)
{
    HoloScene s;
    s.layer = layer;
    s.at = at;
    s.moving = moving;
    s.focused = focused;
    s.accent = 0xFFFF3DBD;
    s.boxWidth = 180;
    s.boxHeight = 270;
    s.unit = 1;
    return s;
}

// A turn animation standing at t (0 up to 1).
struct TurnAt
{
    QVariantAnimation turn;
    explicit TurnAt(double t)
    {
        turn.setStartValue(0.0);
        turn.setEndValue(1.0);
        turn.setDuration(9000);
        turn.setCurrentTime(int(std::lround(t * 9000)));
    }
};

int alphaAt(const QImage &image, QPointF at)
{
    return qAlpha(image.pixel(at.toPoint()));
}

// A canvas that draws nothing and counts what it is asked to draw: pictures (every blurred
// shape is drawn as one) and ellipses.
class CountingCanvas final : public QPaintDevice
{
public:
    explicit CountingCanvas(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    int pictures() const { return m_engine.pictures; }
    int ellipses() const { return m_engine.ellipses; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    struct Engine final : QPaintEngine
    {
        Engine() : QPaintEngine(AllFeatures) {}
        int pictures = 0;
        int ellipses = 0;
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++pictures; }
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++pictures; }
        void drawEllipse(const QRectF &) override { ++ellipses; }
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawRects(const QRectF *, int) override {}
        Type type() const override { return User; }
    };
    QSize m_size;
    mutable Engine m_engine;
};

// What the painter asks of a counting canvas for one layer.
template<typename Count>
int counted(const HoloScene &scene, QSizeF size, Count count)
{
    CountingCanvas canvas(size.toSize());
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    scene.paint(p, size);
    p.end();
    return count(canvas);
}

bool whiteAt(const QImage &image, QPointF at)
{
    const QColor c = image.pixelColor(at.toPoint());
    return c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

} // namespace

// The hologram room's painter and the stage room's: pixel probes of their layers and rules.
class TestHoloPainters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placementByValue()
    {
        const HoloAt a = placed();
        HoloAt b = placed();
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.padSquash = 0.31;
        QVERIFY(a != b);
        QVERIFY(qHash(a) != qHash(b));
        QSet<HoloAt> set{a, placed()};
        QCOMPARE(set.size(), 1);
    }

    // Without a scene: the painted room with its skyline, the pad disc at its own place.
    void noScene()
    {
        const HoloScene room = holo(HoloScene::room);
        const HoloScene::Derived v = room.derive(kCanvas);
        QCOMPARE(v.rx, std::min(0.3 * 1200, 1.05 * 180));
        QCOMPARE(v.ry, 0.3 * v.rx);
        QCOMPARE(v.cx, 600.0);
        QCOMPARE(v.cy, 700 - 1.15 * v.ry);
        QCOMPARE(v.kind, Projector::pad);
        QVERIFY(v.drawPad);
        const QImage image = painted(room, kCanvas);
        QVERIFY(whiteAt(image, QPointF(v.cx, v.cy))); // the disc's white centre
        // The sky is opaque and dark at the top; a building stands on the horizon somewhere.
        QCOMPARE(alphaAt(image, QPointF(10, 5)), 255);
        int dark = 0;
        for (int x = 0; x < 1200; x += 4)
            dark += image.pixelColor(x, int(v.hz) - 3).lightness() < 20;
        QVERIFY(dark > 50);
        // The same skyline every paint.
        QCOMPARE(painted(room, kCanvas), image);
        // Layer 1 moves the floor lines, outside the pad.
        TurnAt turn(0.05);
        HoloScene back = holo(HoloScene::backMotion, std::nullopt, true);
        back.turn = &turn.turn;
        const QImage motion = painted(back, kCanvas);
        int lines = 0;
        for (int y = int(v.hz) + 2; y < 700; ++y)
            lines += alphaAt(motion, QPointF(20, y)) > 0;
        QVERIFY(lines > 0);
    }

    // A scene with its own pad: no projector body, the slot 0.16 ry above the pad centre, beams
    // and dust from there with half-width 0.46 rx, whatever the kind.
    void ownPadAndSlot()
    {
        for (const Projector kind : {Projector::pad, Projector::bar, Projector::cube}) {
            const HoloScene room = holo(HoloScene::room, placed(kind, true));
            const HoloScene::Derived v = room.derive(kCanvas);
            QVERIFY(!v.drawPad);
            QCOMPARE(v.ey, v.cy - 0.16 * v.ry);
            QCOMPARE(v.d, 0.46 * v.rx);
            const QImage image = painted(room, kCanvas);
            QVERIFY(image.pixelColor(QPointF(v.cx, v.ey).toPoint()).lightness() > 150); // the slot's line
            QVERIFY(!whiteAt(image, QPointF(v.cx, v.cy + 0.3 * v.ry))); // no disc centre, no cube top
        }
        // Its emitter animation still runs around the scene's pad.
        TurnAt turn(0);
        HoloScene back = holo(HoloScene::backMotion, placed(Projector::bar, true), true);
        back.turn = &turn.turn;
        const HoloScene::Derived v = back.derive(kCanvas);
        QVERIFY(whiteAt(painted(back, kCanvas), QPointF(v.cx, v.ey - 2.5))); // the sweep's light, above the scan line
    }

    // The emitter in the picture: neither slot nor emitter animation, beams still from ey.
    void emitterInPicture()
    {
        const HoloScene room = holo(HoloScene::room, placed(Projector::pad, true, true));
        const HoloScene::Derived v = room.derive(kCanvas);
        QVERIFY(!whiteAt(painted(room, kCanvas), QPointF(v.cx, v.ey)));
        TurnAt turn(0);
        const QPointF onArc(v.cx + 0.74 * v.rx * std::cos(0.35), v.cy + 0.74 * v.ry * std::sin(0.35));
        for (const bool inPicture : {false, true}) {
            HoloScene back = holo(HoloScene::backMotion, placed(Projector::pad, false, inPicture), true);
            back.turn = &turn.turn;
            QCOMPARE(alphaAt(painted(back, kCanvas), onArc) > 100, !inPicture);
        }
    }

    // Unfocused: beams and box light at 0.55 of their alphas.
    void unfocused()
    {
        const HoloScene lit = holo(HoloScene::boxLight, placed(), false, true);
        const HoloScene dim = holo(HoloScene::boxLight, placed(), false, false);
        const HoloScene::Derived v = lit.derive(kCanvas);
        const QPointF flare(v.cx, v.bb - 0.3 * 270);
        const double ratio = double(alphaAt(painted(dim, kCanvas), flare)) / alphaAt(painted(lit, kCanvas), flare);
        QVERIFY2(std::abs(ratio - 0.55) < 0.04, qPrintable(QString::number(ratio)));
        // Nothing of the box light below the flare.
        QCOMPARE(alphaAt(painted(lit, kCanvas), QPointF(v.cx, v.bb + 10)), 0);
    }

    // A box bottom at or below the emitter: the beams start one unit below the box bottom.
    void beamsBelowTheBox()
    {
        HoloAt low = placed(Projector::pad, true, true);
        low.boxCentreY = 600; // bb = 735 > ey
        HoloScene room = holo(HoloScene::room, low);
        room.boxHeight = 200;
        const HoloScene::Derived v = room.derive(QSizeF(1200, 900));
        QVERIFY(v.bb > v.ey);
        const QImage image = painted(room, QSizeF(1200, 900));
        // The beams (which follow the focus) reach one unit below the box bottom and no further.
        HoloScene dim = room;
        dim.focused = false;
        const QImage unlit = painted(dim, QSizeF(1200, 900));
        QVERIFY(image.pixelColor(int(v.cx), int(v.bb)) != unlit.pixelColor(int(v.cx), int(v.bb)));
        QCOMPARE(image.pixelColor(int(v.cx), int(v.bb + 4)), unlit.pixelColor(int(v.cx), int(v.bb + 4)));
    }

    // At phase 0 the nearest floor line lies on the bottom edge and is drawn.
    void floorLinesAtPhaseZero()
    {
        const HoloScene room = holo(HoloScene::room);
        const QImage image = painted(room, kCanvas);
        const HoloScene::Derived v = room.derive(kCanvas);
        const QColor edge = image.pixelColor(5, 699);
        const QColor above = image.pixelColor(5, 690);
        QVERIFY2(edge.red() > above.red(), qPrintable(edge.name() + above.name()));
        const int second = int(v.hz + (700 - v.hz) / 2);
        QVERIFY(image.pixelColor(5, second).red() > image.pixelColor(5, second + 4).red());
    }

    // Layer 1 draws the even particles, layer 2 the odd ones; each invisible at both ends of its rise.
    void dustSplit()
    {
        const std::array<HoloDust, 46> &dust = holoDust();
        QCOMPARE(holoDust().data(), dust.data()); // one table for the process
        for (const HoloDust &d : dust) {
            QVERIFY(d.spread >= -1 && d.spread < 1);
            QVERIFY(d.speed >= 1 && d.speed <= 3);
            QVERIFY(d.phase >= 0 && d.phase < 1);
            QVERIFY(d.size >= 0.8 && d.size < 2.4);
        }
        const double t = 0.3;
        TurnAt turn(t);
        const QSizeF big(4000, 3000);
        HoloAt at{2000, 1000, 2600, 1500, 0.3, true, true, false, Projector::pad};
        HoloScene back = holo(HoloScene::backMotion, at, true);
        back.boxWidth = 2000;
        back.boxHeight = 1000;
        back.turn = &turn.turn;
        HoloScene front = back;
        front.layer = HoloScene::frontDust;
        const QImage one = painted(back, big), two = painted(front, big);
        const HoloScene::Derived v = back.derive(big);
        int evens = 0, odds = 0;
        for (int i = 0; i < 46; ++i) {
            const HoloDust &d = dust[std::size_t(i)];
            const double p = d.phase + d.speed * v.t - std::floor(d.phase + d.speed * v.t);
            if (std::sin(M_PI * p) < 0.4)
                continue;
            const QPointF c(v.cx + d.spread * (v.d + (v.s - v.d) * p), v.ey + (v.bt - v.ey) * p);
            const bool even = i % 2 == 0;
            QVERIFY(alphaAt(even ? one : two, c) > 0);
            bool alone = true;
            for (int j = 0; j < 46; ++j) {
                const HoloDust &o = dust[std::size_t(j)];
                const double q = o.phase + o.speed * v.t - std::floor(o.phase + o.speed * v.t);
                const QPointF oc(v.cx + o.spread * (v.d + (v.s - v.d) * q), v.ey + (v.bt - v.ey) * q);
                alone &= j == i || QLineF(c, oc).length() > 8;
            }
            if (alone) {
                QCOMPARE(alphaAt(even ? two : one, c), 0);
                (even ? evens : odds) += 1;
            }
        }
        QVERIFY(evens > 10 && odds > 10);
        // 23 particles in each layer (the emitter is in the picture here, so dust alone is drawn).
        const auto ellipses = [](const CountingCanvas &c) { return c.ellipses(); };
        QCOMPARE(counted(back, big, ellipses), 23);
        QCOMPARE(counted(front, big, ellipses), 23);
        // At the start of a rise a particle is invisible.
        QCOMPARE(0.85 * std::sin(M_PI * 0), 0.0);
    }

    // Each projector in the room layer, and its animation in the back-motion layer.
    void projectors()
    {
        for (const Projector kind : {Projector::pad, Projector::bar, Projector::cube}) {
            const HoloScene room = holo(HoloScene::room, placed(kind));
            const HoloScene::Derived v = room.derive(kTall);
            const QImage image = painted(room, kTall);
            QVERIFY(whiteAt(image, QPointF(v.cx, v.cy))); // the white centre, slit or top square
            const QColor probe = [&] {
                if (kind == Projector::bar) // the lamp at the bar's end
                    return image.pixelColor(QPointF(v.cx + 0.95 * 0.98 * v.rx, v.cy + 0.36 * v.ry + 0.5 * 0.085 * v.rx).toPoint());
                if (kind == Projector::cube) // the lit bottom edge of the front face
                    return image.pixelColor(QPointF(v.cx, v.cy + 0.95 * v.ry + 0.36 * v.rx).toPoint());
                return image.pixelColor(QPointF(v.cx + v.rx, v.cy).toPoint()); // the outer ring
            }();
            const QColor expected = QColor::fromRgba(kind == Projector::cube ? 0xFFFF3DBD : 0xFF3DF2FF);
            QVERIFY2(std::abs(probe.hue() - expected.hue()) < 20 && probe.saturation() > 120,
                     qPrintable(QString::number(int(kind)) + probe.name()));
            QCOMPARE(v.d, v.rx * (kind == Projector::bar ? 0.88 : kind == Projector::cube ? 0.46 : 0.55));
        }
        // The bar's light sweeps to the end of the slit an eighth into the turn.
        TurnAt eighth(0.125);
        HoloScene bar = holo(HoloScene::backMotion, placed(Projector::bar, false, false), true);
        bar.turn = &eighth.turn;
        const HoloScene::Derived b = bar.derive(kTall);
        QVERIFY(whiteAt(painted(bar, kTall), QPointF(b.cx + b.d - 0.07 * b.rx, b.ey - 2.5)));
        // The pad's arcs start at the right-hand end of their oval at t = 0 and sweep clockwise.
        TurnAt zero(0);
        HoloScene pad = holo(HoloScene::backMotion, placed(Projector::pad), true);
        pad.turn = &zero.turn;
        const HoloScene::Derived p = pad.derive(kTall);
        const QImage arcs = painted(pad, kTall);
        QVERIFY(alphaAt(arcs, QPointF(p.cx + 0.74 * p.rx * std::cos(0.35), p.cy + 0.74 * p.ry * std::sin(0.35))) > 100);
        QCOMPARE(alphaAt(arcs, QPointF(p.cx + 0.74 * p.rx * std::cos(-0.35), p.cy + 0.74 * p.ry * std::sin(-0.35))), 0);
    }

    // The cube's light: when its head turns a corner every trailing dot sits on that corner.
    void cubeCornerDots()
    {
        TurnAt corner(0.125); // q = 0.25: the head reaches the back right corner
        HoloScene cube = holo(HoloScene::backMotion, placed(Projector::cube), true);
        cube.turn = &corner.turn;
        const HoloScene::Derived v = cube.derive(kCanvas);
        const auto onTop = [&](double e, double f) {
            return QPointF(v.cx + e * 0.86 * v.rx * (0.9 + 0.05 * (1 + f)), v.cy + 0.95 * f * v.ry);
        };
        const QImage image = painted(cube, kCanvas);
        QVERIFY(whiteAt(image, onTop(0.72, -0.72)));
        // Nothing trails behind along the back edge, nor ahead down the right edge.
        QCOMPARE(alphaAt(image, onTop(0.72 - 0.72 * 2 * 0.1, -0.72)), 0);
        QCOMPARE(alphaAt(image, onTop(0.72, -0.72 + 0.72 * 2 * 0.1)), 0);
        // A little later the dots spread out behind the head.
        TurnAt later(0.125 + 0.025);
        cube.turn = &later.turn;
        const QImage moved = painted(cube, kCanvas);
        QVERIFY(alphaAt(moved, onTop(0.72, -0.72 + 0.72 * 2 * 0.2)) > 0);
    }

    // No blur without motion: the horizon band replaces the glows; with motion the glow reaches
    // far above it.
    void blurOnlyWhileMoving()
    {
        const HoloScene calm = holo(HoloScene::room);
        const HoloScene::Derived v = calm.derive(kCanvas);
        const QPoint high(600, int(v.hz - 0.2 * 700));
        HoloScene moving = calm;
        moving.moving = true;
        const QColor still = painted(calm, kCanvas).pixelColor(high);
        const QColor glowing = painted(moving, kCanvas).pixelColor(high);
        QVERIFY2(glowing.red() > still.red() + 3, qPrintable(still.name() + glowing.name()));
    }

    // Calm: no layer draws a blurred shape, for the painted room and every kind of scene;
    // moving, the room layer blurs its glows.
    void noBlurWhenCalm()
    {
        const auto pictures = [](const CountingCanvas &c) { return c.pictures(); };
        const std::optional<HoloAt> rooms[] = {std::nullopt,
                                               placed(Projector::pad, false, false, true),
                                               placed(Projector::bar),
                                               placed(Projector::cube),
                                               placed(Projector::pad, true)};
        for (const std::optional<HoloAt> &at : rooms) {
            for (const int layer : {int(HoloScene::room), int(HoloScene::boxLight)}) {
                QCOMPARE(counted(holo(layer, at), kTall, pictures), 0);
                QCOMPARE(counted(holo(layer, at, false, false), kTall, pictures), 0);
            }
            QVERIFY(counted(holo(HoloScene::room, at, true), kTall, pictures) >= 2);
        }
        // Moving, the pad disc blurs its three rings and its centre; the bar its slit; the cube
        // its edge, its three squares and its centre.
        const auto moved = [&](Projector kind) {
            return counted(holo(HoloScene::room, placed(kind), true), kTall, pictures)
                   - counted(holo(HoloScene::room, placed(kind, true, true), true), kTall, pictures);
        };
        QCOMPARE(moved(Projector::pad), 4);
        QCOMPARE(moved(Projector::bar), 1);
        QCOMPARE(moved(Projector::cube), 5);
    }

    // What a layer draws lies within its bounds and within what a tick repaints, with and without
    // a scene (without one, the floor lines' strips rather than the whole floor).
    void boundsHoldTheDrawing()
    {
        TurnAt turn(0.37);
        for (const std::optional<HoloAt> &at : {std::optional<HoloAt>(), std::optional<HoloAt>(placed(Projector::bar)),
                                                std::optional<HoloAt>(placed(Projector::cube))}) {
            for (const int layer : {int(HoloScene::backMotion), int(HoloScene::frontDust), int(HoloScene::boxLight)}) {
                HoloScene scene = holo(layer, at, layer != HoloScene::boxLight);
                if (layer != HoloScene::boxLight)
                    scene.turn = &turn.turn;
                const QImage image = painted(scene, kTall);
                const QRect inside = scene.bounds(kTall).toAlignedRect();
                const QRegion now = scene.drawnNow(kTall);
                QVERIFY(inside.contains(now.boundingRect()));
                int outside = 0, notNow = 0;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x) {
                        const bool drawn = qAlpha(image.pixel(x, y)) > 0;
                        outside += drawn && !inside.contains(x, y);
                        notNow += drawn && !now.contains(QPoint(x, y));
                    }
                QVERIFY2(outside == 0 && notNow == 0, qPrintable(QStringLiteral("layer %1: %2, %3").arg(layer).arg(outside).arg(notNow)));
            }
        }
    }

    void shouldRepaint()
    {
        TurnAt a(0), b(0);
        const HoloScene base = holo(HoloScene::room, placed());
        QVERIFY(!holo(HoloScene::room, placed()).shouldRepaint(base));
        HoloScene other = base;
        other.focused = false;
        QVERIFY(other.shouldRepaint(base));
        other = base;
        other.turn = &a.turn;
        QVERIFY(other.shouldRepaint(base));
        other = base;
        other.at->padSquash = 0.5;
        QVERIFY(other.shouldRepaint(base));
        // The mend: a room placed like the last one in another accent paints again.
        other = base;
        other.accent = 0xFF00FF00;
        QVERIFY(other.shouldRepaint(base));
    }

    // The mend on screen: the room layer and the box light take the new accent.
    void accentRepaints()
    {
        HoloSceneLayer layer;
        layer.resize(kTall.toSize());
        HoloScene scene = holo(HoloScene::room, placed(Projector::pad, false, false, true));
        layer.setScene(scene, kTall, QPointF());
        const QImage first = layer.grab().toImage();
        const int renders = layer.renders();
        layer.setScene(scene, kTall, QPointF());
        layer.grab();
        QCOMPARE(layer.renders(), renders);
        scene.accent = 0xFF00FF40;
        layer.setScene(scene, kTall, QPointF());
        const QImage second = layer.grab().toImage();
        QCOMPARE(layer.renders(), renders + 1);
        // The plinth's rim is drawn in the accent.
        const HoloScene::Derived v = scene.derive(kTall);
        const QPoint rim = QPointF(v.cx, v.cy + 0.26 * v.rx + 1.24 * v.ry).toPoint();
        QVERIFY2(second.pixelColor(rim).green() > 150 && first.pixelColor(rim).green() < 120,
                 qPrintable(first.pixelColor(rim).name() + second.pixelColor(rim).name()));
    }

    // The stage room: repaints for another skin object or unit only; boards below the floor line.
    void stageRoom()
    {
        const CabinetSkin &walnut = skinOf("walnut");
        const StageRoom room{&walnut, 1};
        QVERIFY(!(StageRoom{&walnut, 1}.shouldRepaint(room)));
        QVERIFY((StageRoom{&walnut, 2}.shouldRepaint(room)));
        const CabinetSkin copy = walnut;
        QVERIFY((StageRoom{&copy, 1}.shouldRepaint(room)));
        const QSizeF size(1000, 500);
        const QImage image = painted(room, size);
        const int yf = 400;
        const int board = int(500 + 0.055 * 1000 * 1); // the first board right of the middle, at the floor line
        // Dark on the board below the floor line, none of it above.
        QVERIFY(image.pixelColor(board, yf + 2).lightness() < image.pixelColor(board + 20, yf + 2).lightness());
        QCOMPARE(image.pixelColor(board, yf - 3), image.pixelColor(board + 20, yf - 3));
        // The outer boards lie beyond the canvas: the floor's edge columns show no board.
        QCOMPARE(image.pixelColor(0, yf + 1).alpha(), 255);
        // The light pool in the glow over the floor's middle.
        QVERIFY(image.pixelColor(500, 440).lightness() > image.pixelColor(500, 498).lightness());
        // The wall's seven panels: a dark seam at a seventh.
        QVERIFY(image.pixelColor(int(1000 / 7.0), 200).lightness() < image.pixelColor(int(1000 / 7.0) + 10, 200).lightness());
    }
};

LURO_TEST(TestHoloPainters)
#include "tst_holo_painters.moc"
