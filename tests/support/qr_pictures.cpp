/*
 * Builds pictures in memory, QR codes through QrImage and text through QPainter, and encodes them
 * as file bytes.
 */
#include "support/qr_pictures.h"

#include "platform/qr_image.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>

namespace QrPictures {

QImage code(const QString &text, int side, bool lightOnDark)
{
    return QrImage::code(text, side, lightOnDark);
}

QImage letter(const QStringList &lines, QSize size)
{
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(46);
    p.setFont(font);
    p.setPen(Qt::black);
    // The y given to drawText() is the baseline: 110, 200, 290 and so on; lines below the
    // picture's height are cut off.
    int y = 110;
    for (const QString &line : lines) {
        p.drawText(80, y, line);
        y += 90;
    }
    return out;
}

QByteArray file(const QImage &picture, const char *format)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // -1 means the format's default quality.
    picture.save(&buffer, format, qstrcmp(format, "PNG") == 0 ? -1 : 95);
    return out;
}

} // namespace QrPictures
