/*
 * Paints the room behind the flip stage from back to front: wall, panel seams, skirting, floor,
 * side shadows and then the lamp's light, each laid over what came before. Lengths follow the size
 * passed in or the unit, so the painter holds no state between calls. The layer keeps that
 * painting as a picture, and its paint event only copies the exposed part through the opaque copy
 * helper.
 */
#include "ui/screens/cabinet/cabinet_stage_room.h"

#include "ui/kit/theme/n3.h"
#include "ui/screens/cabinet/cabinet_painters.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace {

QColor roomLerp(QRgb a, QRgb b, double t)
{
    return N3::mix(cabinetColour(a), cabinetColour(b), t);
}

void roomLine(QPainter &p, QPointF from, QPointF to, const QColor &colour, double width)
{
    // Flat caps end the stroke exactly at its end points, so a seam stops at the wall's lower
    // edge.
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(from, to);
}

} // namespace

void StageRoom::paint(QPainter &p, QSizeF size) const
{
    // Without a skin nothing is drawn, not even the lamp's light.
    if (!skin)
        return;
    const double W = size.width();
    const double H = size.height();
    const double u = unit;
    // The wall takes the top four fifths: at a height of 500 it is 400 high and the floor 100.
    const double yf = 0.8 * H;
    constexpr QRgb black = 0xFF000000;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Wall, lit from the middle.
    const QRectF wall(0, 0, W, yf);
    QRadialGradient light(QPointF(W / 2, 0.45 * yf), 0.9 * std::min(W, yf));
    light.setColorAt(0, roomLerp(skin->back, skin->glow, 0.1));
    light.setColorAt(0.5, cabinetColour(skin->back));
    light.setColorAt(1, roomLerp(skin->backShade, black, 0.35));
    p.fillRect(wall, light);

    // Seven panels, each seam with a light edge to its right.
    for (int i = 1; i <= 6; ++i) {
        const double x = i * W / 7;
        roomLine(p, QPointF(x, 0), QPointF(x, yf), cabinetColour(0x66000000), 1.5 * u);
        // The centres lie one stroke width apart, so the dark and light strokes touch without
        // overlapping.
        roomLine(p, QPointF(x + 1.5 * u, 0), QPointF(x + 1.5 * u, yf), cabinetColour(0x12FFFFFF), 1.5 * u);
    }

    // Skirting and its top.
    fade(p, QRectF(0, yf - 12 * u, W, 12 * u), cabinetColour(skin->board), roomLerp(skin->board, black, 0.5));
    p.fillRect(QRectF(0, yf - 12 * u, W, 1.5 * u), cabinetColour(skin->edge));

    // Floor.
    const QRectF floor(0, yf, W, H - yf);
    fade(p, floor, roomLerp(skin->board, black, 0.42), roomLerp(skin->board, black, 0.88));
    p.save();
    // The clip is needed by the boards, whose outer lines run past both sides, and by the pool:
    // with a floor 100 high its top is at yf + 42 - 45, 3 above the floor.
    p.setClipRect(floor, Qt::IntersectClip);
    for (int i = -12; i <= 12; ++i)
        roomLine(p, QPointF(W / 2 + 0.055 * W * i, yf), QPointF(W / 2 + 0.115 * W * i, H), cabinetColour(0x55000000), 1.2 * u);
    const QRectF pool(W / 2 - 0.31 * W, yf + 0.42 * (H - yf) - 0.45 * (H - yf), 0.62 * W, 0.9 * (H - yf));
    QRadialGradient glow(pool.center(), std::min(pool.width(), pool.height()) / 2);
    glow.setColorAt(0, N3::withOpacity(cabinetColour(skin->glow), 0.3));
    glow.setColorAt(0.6, N3::withOpacity(cabinetColour(skin->glow), 0.08));
    glow.setColorAt(1, N3::withOpacity(cabinetColour(skin->glow), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(pool);
    // Drawn after the pool, so the shadow under the skirting darkens the glow too.
    fade(p, QRectF(0, yf, W, 8 * u), cabinetColour(0x99000000), Qt::transparent);
    p.restore();

    // Side shadows.
    fade(p, QRectF(0, 0, 0.22 * W, H), cabinetColour(0x8C000000), Qt::transparent, true);
    fade(p, QRectF(0.78 * W, 0, 0.22 * W, H), Qt::transparent, cabinetColour(0x8C000000), true);
    p.restore();

    // The lamp comes after the side shadows, so they don't dim it, and the clip keeps its light
    // within lampHeight.
    if (lamp && lampHeight > 0) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(QRectF(0, 0, W, lampHeight), Qt::IntersectClip);
        lamp->paint(p, QSizeF(W, lampHeight));
        p.restore();
    }
}

StageRoomLayer::StageRoomLayer(StageRoom room, QWidget *parent) : PainterLayer<StageRoom>(room, parent)
{
    setObjectName(QStringLiteral("cabinet-stage-room"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the background before painting, so the paint event has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void stageCopyOpaque(QWidget *widget, const QPixmap &picture, const QRect &r)
{
    if (picture.isNull())
        return;
    QPainter p(widget);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = picture.devicePixelRatioF();
    // The source is in the picture's device pixels: at a ratio of 1.5, a part at (10, 20) sized
    // 100 by 50 is read from (15, 30), sized 150 by 75.
    p.drawPixmap(r, picture, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
}

void StageRoomLayer::paintEvent(QPaintEvent *event)
{
    stageCopyOpaque(this, layer(), event->rect());
}
