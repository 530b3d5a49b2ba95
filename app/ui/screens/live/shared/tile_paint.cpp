/*
 * Stateless painting and measuring helpers that work on the caller's painter, box and font.
 * Heights are counted in whole-pixel line steps, computed alike when measuring and when drawing,
 * so a box sized by one fits the other. Right-to-left layouts are handled by mirroring boxes or by
 * filling and aligning from the right.
 */
#include "ui/screens/live/shared/tile_paint.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace TilePaint {

QRectF flip(const QRectF &box, qreal width, bool rightToLeft)
{
    if (!rightToLeft)
        return box;
    // The old distance from the right edge becomes the new left: in a width of 100, a box from 10
    // to 40 moves to 60 to 90.
    return QRectF(width - box.right(), box.top(), box.width(), box.height());
}

qreal linesHeight(const QFont &font, int lines, qreal lineHeight)
{
    const QFontMetricsF metrics(font);
    // Rounded up per line before multiplying, as text() does: a height of 17.2 gives 18 a line and
    // 36 for two, not 35.
    return std::ceil(metrics.height() * lineHeight) * std::max(1, lines);
}

qreal text(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &colour,
           int maxLines, bool rightToLeft, qreal lineHeight)
{
    if (text.isEmpty() || box.width() <= 0)
        return 0;
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    const qreal step = std::ceil(metrics.height() * lineHeight);
    const Qt::Alignment side = rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    if (maxLines <= 1) {
        // One line needs no line breaking: cut and drawn at once, centred in the box's height.
        const qreal top = box.top() + std::max<qreal>(0, (box.height() - step) / 2);
        painter.drawText(QRectF(box.left(), top, box.width(), step), int(side | Qt::AlignVCenter),
                         metrics.elidedText(text, Qt::ElideRight, box.width()));
        painter.restore();
        return step;
    }
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    qreal y = box.top();
    const qreal first = y;
    while (lines < std::max(1, maxLines)) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before textLength() is read, since it decides where the line
        // breaks.
        line.setLineWidth(box.width());
        const bool last = lines + 1 >= std::max(1, maxLines);
        // The last allowed line takes all the remaining text, not just its wrapped part, so that
        // eliding shows an ellipsis when more follows. Shorter text ends the loop earlier, and the
        // returned height counts only the lines drawn.
        QString piece = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last)
            piece = metrics.elidedText(piece.trimmed(), Qt::ElideRight, box.width());
        painter.drawText(QRectF(box.left(), y, box.width(), step), int(side | Qt::AlignVCenter), piece.trimmed());
        y += step;
        ++lines;
        if (last)
            break;
    }
    layout.endLayout();
    painter.restore();
    return y - first;
}

qreal textWidth(const QString &text, const QFont &font, qreal limit)
{
    return std::min(limit, QFontMetricsF(font).horizontalAdvance(text));
}

void bar(QPainter &painter, const QRectF &box, double share, qreal radius, bool rightToLeft)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(N3::line());
    painter.drawRoundedRect(box, radius, radius);
    // A share outside 0 to 1 is clamped; 0.25 of a 200 wide bar fills 50.
    const qreal filled = box.width() * std::clamp(share, 0.0, 1.0);
    if (filled > 0) {
        QRectF done(box.left(), box.top(), filled, box.height());
        if (rightToLeft)
            done.moveRight(box.right());
        painter.setBrush(N3::accent());
        // The horizontal radius is at most half the filled width, so a sliver 4 wide with radius 4
        // is rounded by 2.
        painter.drawRoundedRect(done, std::min(radius, filled / 2), radius);
    }
    painter.restore();
}

void star(QPainter &painter, const QRectF &box)
{
    IconGlyphs::paint(painter, box, Glyph{QStringLiteral("star"), GlyphStyle::rounded}, N3::accent());
}

} // namespace TilePaint
