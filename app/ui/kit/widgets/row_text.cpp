/*
 * Paints a list row's one or two texts straight onto the caller's painter, measuring the fonts to
 * place and shorten them. The painter's font and pen are left changed afterwards.
 */
#include "ui/kit/widgets/row_text.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>

namespace RowText {

void paint(QPainter &painter, qreal x, qreal width, qreal height, const QString &title, const QString &line)
{
    const QFont titleFont = Layout::textFont(16, 700);
    const QFontMetricsF titleMetrics(titleFont);
    painter.setFont(titleFont);
    painter.setPen(N3::text());
    if (line.isEmpty()) {
        painter.drawText(QRectF(x, 0, width, height), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(title, Qt::ElideRight, width));
        return;
    }
    const QFont lineFont = Layout::textFont(13.5, 500);
    const QFontMetricsF lineMetrics(lineFont);
    const qreal gap = Ui::u(2);
    // Half of the height left over goes above the title: in a row of 60 with text heights 20 and
    // 16 and a gap of 2, top is 11, the line starts at 33 and ends at 49, leaving 11 below.
    const qreal top = (height - titleMetrics.height() - lineMetrics.height() - gap) / 2;
    painter.drawText(QRectF(x, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title, Qt::ElideRight, width));
    painter.setFont(lineFont);
    painter.setPen(N3::muted());
    painter.drawText(QRectF(x, top + titleMetrics.height() + gap, width, lineMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, lineMetrics.elidedText(line, Qt::ElideRight, width));
}

} // namespace RowText
