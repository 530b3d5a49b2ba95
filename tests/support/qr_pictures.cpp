#include "support/qr_pictures.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

// The library's error macros would rewrite the project's own FormatError in the files compiled
// after this one in the same batch.
#undef FormatError
#undef ChecksumError
#undef UnsupportedError

namespace QrPictures {

QImage code(const QString &text, int side, bool lightOnDark)
{
    const ZXing::BitMatrix matrix =
        ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(4).encode(text.toStdWString(), side, side);
    QImage out(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x) {
            const bool dark = matrix.get(x, y) != lightOnDark;
            row[x] = dark ? 0 : 255;
        }
    }
    return out.convertToFormat(QImage::Format_RGB32);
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
    picture.save(&buffer, format, qstrcmp(format, "PNG") == 0 ? -1 : 95);
    return out;
}

} // namespace QrPictures
