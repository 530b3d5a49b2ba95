#include "ui/kit/widgets/spinner.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = Ui::u(40);
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    p.setPen(QPen(N3::line(), Ui::u(4)));
    p.drawEllipse(box);
    p.setPen(QPen(N3::accent(), Ui::u(4), Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, 90 * 16, -100 * 16);
}
