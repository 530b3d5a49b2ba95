#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The small drawing steps the channel tiles, the showcase panel and the list rows share.
// UI thread only (fonts).
namespace TilePaint {

// The box mirrored inside a width for a right-to-left interface; unchanged otherwise.
QRectF flip(const QRectF &box, qreal width, bool rightToLeft);
// The height of that many lines of the font (with the line height factor).
qreal linesHeight(const QFont &font, int lines, qreal lineHeight = 1.0);
// The text in the box on at most maxLines lines, the last cut with an ellipsis, from the start
// side (the right in a right-to-left interface): one line centred in the box's height, more from
// its top. Answers the height drawn.
qreal text(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &colour,
           int maxLines = 1, bool rightToLeft = false, qreal lineHeight = 1.0);
// The width the text takes on one line, at most `limit`.
qreal textWidth(const QString &text, const QFont &font, qreal limit);
// A progress bar: the track in the line colour, the elapsed share in the accent, rounded ends.
void bar(QPainter &painter, const QRectF &box, double share, qreal radius, bool rightToLeft = false);
// The favourite star in the accent colour.
void star(QPainter &painter, const QRectF &box);

} // namespace TilePaint
