#pragma once

#include "ui/screens/cabinet/cabinet_scenes.h"

#include <QRectF>
#include <QRgb>
#include <QSizeF>

#include <array>
#include <cstddef>
#include <optional>

class QPainter;
class QPainterPath;
class QRegion;
class QVariantAnimation;

// Where the hologram's pad and box stand on the stage area, in its pixels, with the scene's
// flags. Two placements are equal when all nine fields are. Immutable value.
struct HoloAt
{
    double padCentreX = 0;
    double boxCentreY = 0;
    double padCentreY = 0;
    double padRadius = 0;
    double padSquash = 0.3;
    bool ownPad = false;
    bool emitterInPlate = false;
    bool plinth = false;
    CabinetScene::Projector projector = CabinetScene::Projector::pad;

    bool operator==(const HoloAt &) const = default;
};
size_t qHash(const HoloAt &at, size_t seed = 0) noexcept;

// One dust particle of the hologram's beam: where across the beam, rises per turn, start of its
// rise and radius in units.
struct HoloDust
{
    double spread = 0;
    int speed = 1;
    double phase = 0;
    double size = 1;
};
// The 46 particles, made once in the process from the generator seeded 11.
const std::array<HoloDust, 46> &holoDust();

// The painter of the hologram room: everything of it but the scene picture and the title box.
// One painter serves four layers: 0 the room (painted room or plinth, glows, beams and the
// projector), 1 the back motion (floor lines, the emitter's animation, half the dust), 2 the
// front dust, 3 the light where the beam meets the box. Without a placement it paints a room of
// its own. Blurred shapes only while moving. A plain value, made anew on every rebuild.
struct HoloScene
{
    enum Layer { room = 0, backMotion = 1, frontDust = 2, boxLight = 3 };

    bool focused = false;
    std::optional<HoloAt> at;
    QRgb cyan = 0xFF3DF2FF;
    QRgb accent = 0xFFFF3DBD;
    double boxWidth = 0;
    double boxHeight = 0;
    double unit = 1;
    bool moving = false;
    // The stage's turn, read for its value t (0 without); layers 1 and 2 repaint on its ticks.
    const QVariantAnimation *turn = nullptr;
    int layer = room;

    // The values every layer works from, for a canvas of that size.
    struct Derived
    {
        double W = 0, H = 0;
        double cx = 0, by = 0, hz = 0, rx = 0, ry = 0, cy = 0, ey = 0, d = 0;
        bool drawPad = true;
        CabinetScene::Projector kind = CabinetScene::Projector::pad;
        double c = 1;
        double bb = 0, bt = 0, s = 0;
        double t = 0;
    };
    Derived derive(QSizeF size) const;

    void paint(QPainter &p, QSizeF size) const;
    // Compares every input that the picture shows, the accent included.
    bool shouldRepaint(const HoloScene &old) const;
    // The part of the canvas this layer can draw in.
    QRectF bounds(QSizeF size) const;
    // What this layer draws at the turn's value now: its bounds, less the floor between the
    // moving floor lines of the room without a scene.
    QRegion drawnNow(QSizeF size) const;

private:
    void paintRoom(QPainter &p, const Derived &v) const;
    void paintBackMotion(QPainter &p, const Derived &v) const;
    void paintBoxLight(QPainter &p, const Derived &v) const;
    void paintDust(QPainter &p, const Derived &v, int first) const;
    void paintedRoom(QPainter &p, const Derived &v) const;
    void skyline(QPainter &p, const Derived &v) const;
    void floorLines(QPainter &p, const Derived &v, double phase, bool clipped) const;
    void plinthOf(QPainter &p, const Derived &v) const;
    void beams(QPainter &p, const Derived &v) const;
    // A dark side of the plinth or the cube: the shape filled across from left to right through
    // the four colours at 0, 0.3, 0.7 and 1.
    static void darkSide(QPainter &p, const QPainterPath &shape, double left, double right, const std::array<QRgb, 4> &colours);
    // Faint scratches clipped to the shape, from a generator seeded 19 made afresh: each starts at
    // origin + spread × r, runs (r − 0.3) × reach across and (r − 0.5) × reach down, white at
    // alpha 0.05 + alphaSpan × r.
    void scratches(QPainter &p, const QPainterPath &shape, int count, QPointF origin, QSizeF spread, QSizeF reach,
                   double alphaSpan) const;
    // The projectors and their animations.
    void padDisc(QPainter &p, const Derived &v) const;
    void bar(QPainter &p, const Derived &v) const;
    void cube(QPainter &p, const Derived &v) const;
    void slot(QPainter &p, const Derived &v) const;
    void emitter(QPainter &p, const Derived &v) const;
    // A point of the cube's top face, e from left −1 to right 1, f from back −1 to front 1.
    static QPointF onTop(const Derived &v, double e, double f);
    // The top face's square of half-size h.
    static QPainterPath square(const Derived &v, double h);
    // The outline in the colour and width; while moving over a blurred glow of it.
    void glowOutline(QPainter &p, const QPainterPath &outline, const QColor &colour, double width) const;
    // A stroke of that colour and width with round caps.
    static QPen stroke(const QColor &colour, double width);
};

// The shape filled (width 0) or outlined in the colour, blurred with that sigma, through the
// project's blur; drawn at the painter's device resolution.
void holoBlurred(QPainter &p, const QPainterPath &shape, const QColor &colour, double sigma, double width = 0);
