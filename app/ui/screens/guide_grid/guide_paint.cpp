/*
 * Paints small pieces of the guide with a QPainter the caller supplies, keeping no state between
 * calls. Boxes and radii are taken as given in the painter's coordinates; the font helper applies
 * the UI and text scales itself. The ring and badge save and restore the painter, while text
 * drawing relies on the font and pen already set on it.
 */
#include "ui/screens/guide_grid/guide_paint.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace GuidePaint {

QFont font(double size, int weight)
{
    QFont f;
    // Text scale counts only from 1 to 2: size 20 at UI scale 1.5 and text scale 2.5 gives 60
    // pixels. The floor of 1 is there because Qt rejects a pixel size of zero.
    f.setPixelSize(std::max(1, qRound(size * Ui::scale() * std::clamp(Ui::textScale(), 1.0, 2.0))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Traces the outline clockwise with radius l on the left corners and r on the right; a radius of 0
// leaves them square. Qt angles grow counter-clockwise, hence the sweeps of -90.
QPainterPath roundedBox(const QRectF &b, double l, double r)
{
    QPainterPath path;
    path.moveTo(b.left() + l, b.top());
    path.lineTo(b.right() - r, b.top());
    path.arcTo(QRectF(b.right() - 2 * r, b.top(), 2 * r, 2 * r), 90, -90);
    path.lineTo(b.right(), b.bottom() - r);
    path.arcTo(QRectF(b.right() - 2 * r, b.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    path.lineTo(b.left() + l, b.bottom());
    path.arcTo(QRectF(b.left(), b.bottom() - 2 * l, 2 * l, 2 * l), 270, -90);
    path.lineTo(b.left(), b.top() + l);
    path.arcTo(QRectF(b.left(), b.top(), 2 * l, 2 * l), 180, -90);
    path.closeSubpath();
    return path;
}

void ring(QPainter &painter, const QRectF &box, double radius)
{
    const double w = Layout::focusRing();
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(N3::accent(), w));
    // A pen straddles its outline, so insetting by half its width keeps the whole stroke inside
    // the box.
    painter.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    painter.restore();
}

void badge(QPainter &painter, const QRectF &box, const MediaItem &channel, bool framed)
{
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setPen(framed ? QPen(N3::line(), 1) : Qt::NoPen);
    painter.setBrush(N3::withOpacity(N3::accent(), 0.22));
    painter.drawRoundedRect(square, side * 0.2, side * 0.2);
    QString initials;
    for (const QString &word : channel.name().split(u' ', Qt::SkipEmptyParts)) {
        if (initials.size() == 2)
            break;
        // Words starting with a symbol are skipped, so "News & 24 Extra" gives "N2".
        if (word.at(0).isLetterOrNumber())
            initials += word.at(0).toUpper();
    }
    QFont f;
    f.setPixelSize(std::max(1, qRound(side * 0.42)));
    f.setWeight(QFont::Bold);
    painter.setFont(f);
    painter.setPen(N3::text());
    painter.drawText(square, Qt::AlignCenter, initials);
    painter.restore();
}

double textLines(QPainter &painter, const QRectF &box, const QString &text, int maxLines, Qt::Alignment vertical,
                 double lineHeight)
{
    const QFontMetricsF metrics(painter.font());
    const double step = metrics.height() * lineHeight;
    QStringList lines;
    QTextLayout layout(text, painter.font());
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        // The last permitted line takes all the remaining text, so the ellipsis appears only when
        // that text is too wide.
        if (lines.size() == maxLines - 1)
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
        else
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const double used = lines.size() * step;
    double y = box.top();
    // Text taller than the box gives a negative offset here and starts above its top.
    if (vertical & Qt::AlignVCenter)
        y = box.top() + (box.height() - used) / 2;
    else if (vertical & Qt::AlignBottom)
        y = box.bottom() - used;
    for (const QString &line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), step), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += step;
    }
    return used;
}

} // namespace GuidePaint
