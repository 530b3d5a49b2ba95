#include "ui/kit/widgets/icon_glyph.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

namespace {

const QString kFamily = QStringLiteral("Material Icons");

} // namespace

bool IconGlyphs::available()
{
    static const bool found = QFontDatabase::families().contains(kFamily);
    return found;
}

QFont IconGlyphs::font(double pixelSize)
{
    QFont f(kFamily);
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void IconGlyphs::paint(QPainter &painter, const QRectF &box, const Glyph &glyph, const QColor &colour)
{
    if (glyph.isNull())
        return;
    const double side = qMin(box.width(), box.height());
    painter.save();
    painter.setFont(font(side));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, glyph.name);
    painter.restore();
}

QPixmap IconGlyphs::pixmap(const Glyph &glyph, const QColor &colour, qreal side)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture((QSizeF(side, side) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paint(p, QRectF(0, 0, side, side), glyph, colour);
    p.end();
    return picture;
}
