#pragma once

#include "models/media.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// Drawing helpers shared by the guide's painted parts. UI thread only.
namespace GuidePaint {

// The interface font at a nominal size, scaled by the interface and text scale.
QFont font(double size, int weight = QFont::Normal);
// A box with the given corner radius on its left and on its right side.
QPainterPath roundedBox(const QRectF &box, double leftRadius, double rightRadius);
// The accent focus ring around a box.
void ring(QPainter &painter, const QRectF &box, double radius);
// The channel's logo square: its initials on a tinted plate (framed: with an outline).
void badge(QPainter &painter, const QRectF &box, const MediaItem &channel, bool framed);
// Text wrapped over at most maxLines lines, the last one elided; returns the height used.
double textLines(QPainter &painter, const QRectF &box, const QString &text, int maxLines,
                 Qt::Alignment vertical = Qt::AlignVCenter, double lineHeight = 1.15);

} // namespace GuidePaint
