/*
 * Draws a ring and an accent arc over it, reading colours and scale at each paint.
 */
#include "ui/kit/widgets/spinner.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>

Spinner::Spinner(qreal side, QWidget *parent) : QWidget(parent), m_side(side) {}

QSize Spinner::sizeHint() const
{
    // The stroke straddles the ring's edge, so a side of 40 needs 44 units.
    const int side = qRound(Ui::u(m_side + m_side / 10));
    return {side, side};
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = Ui::u(m_side);
    const qreal pen = Ui::u(m_side / 10);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    p.setPen(QPen(N3::line(), pen));
    p.drawEllipse(box);
    p.setPen(QPen(N3::accent(), pen, Qt::SolidLine, Qt::RoundCap));
    // In sixteenths of a degree: from twelve o'clock, 100 degrees clockwise.
    p.drawArc(box, 90 * 16, -100 * 16);
}
