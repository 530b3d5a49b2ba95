/*
 * Turns the facts of a title into translated chip texts and paints them as a wrapping row. The
 * panel takes the texts once, at construction; chipRects() then lays them out for a given width,
 * and the height, the size hint and the painting all use it, so what is measured is also what is
 * drawn.
 */
#include "ui/kit/cascade/cascade_information.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>

QStringList CascadeInformation::labels() const
{
    QStringList out;
    if (fourK)
        out << Luro::tr(QStringLiteral("4K picture"));
    if (surround)
        out << Luro::tr(QStringLiteral("Surround sound"));
    if (subtitles)
        out << Luro::tr(QStringLiteral("Subtitles available"));
    // An unknown, zero or negative count gives no chip; 1 takes the singular text.
    if (seasons && *seasons > 0)
        out << Luro::tr(*seasons == 1 ? QStringLiteral("{0} season") : QStringLiteral("{0} seasons"),
                       {QString::number(*seasons)});
    if (episodes && *episodes > 0)
        out << Luro::tr(*episodes == 1 ? QStringLiteral("{0} episode") : QStringLiteral("{0} episodes"),
                       {QString::number(*episodes)});
    return out;
}

CascadeInformationPanel::CascadeInformationPanel(CascadeInformation information, QWidget *parent)
    : QWidget(parent), m_labels(information.labels())
{
    setObjectName(QStringLiteral("cascade-information"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QRectF> CascadeInformationPanel::chipRects(qreal width) const
{
    const QFontMetricsF metrics(Layout::textFont(12));
    const qreal padX = Ui::u(9);
    const qreal padY = Ui::u(5);
    const qreal h = metrics.height() + 2 * padY;
    QList<QRectF> rects;
    qreal x = 0;
    qreal y = 0;
    for (const QString &label : m_labels) {
        // Whole pixels for the text, as the painter's integer metrics cut it.
        const qreal w = std::min(width, qCeil(metrics.horizontalAdvance(label)) + 1 + 2 * padX);
        // The check for x > 0 keeps a chip as wide as the row from leaving an empty line above it.
        // With a width of 200 and chips of 90, the second starts at 98 and ends at 188; the third
        // would start at 196 and so wraps.
        if (x > 0 && x + w > width) {
            x = 0;
            y += h + Ui::u(6);
        }
        rects << QRectF(x, y, w, h);
        x += w + Ui::u(8);
    }
    return rects;
}

int CascadeInformationPanel::heightForWidth(int width) const
{
    const QList<QRectF> rects = chipRects(width);
    // Chips share one height and run downwards, so the last one's bottom is the height of the
    // whole.
    return rects.isEmpty() ? 0 : qCeil(rects.last().bottom());
}

QSize CascadeInformationPanel::sizeHint() const
{
    // A width this large keeps the chips on one line, so the hint is that of the unwrapped row.
    const QList<QRectF> rects = chipRects(1e6);
    return rects.isEmpty() ? QSize(0, 0) : QSize(qCeil(rects.last().right()), qCeil(rects.last().bottom()));
}

void CascadeInformationPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Layout::textFont(12));
    const QList<QRectF> rects = chipRects(width());
    for (int i = 0; i < rects.size(); ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(N3::surface2(), 0.55));
        p.drawRoundedRect(rects[i], Ui::u(7), Ui::u(7));
        p.setPen(N3::text());
        // Takes off the same side padding that chipRects() added, so a text is shortened when its
        // chip was cut to the row's width.
        p.drawText(rects[i], Qt::AlignCenter,
                   p.fontMetrics().elidedText(m_labels[i], Qt::ElideRight, int(rects[i].width() - 2 * Ui::u(9))));
    }
}
