#include "platform/qr_image.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

// The library's error macros would rewrite the project's own FormatError in the files compiled
// after this one in the same batch.
#undef FormatError
#undef ChecksumError
#undef UnsupportedError

#include <exception>

namespace QrImage {

QImage code(const QString &text, int side, bool lightOnDark)
{
    ZXing::BitMatrix matrix;
    try {
        matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                     .setMargin(4)
                     .encode(text.toStdWString(), side, side);
    } catch (const std::exception &) {
        return {};
    }
    QImage out(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < matrix.height(); ++y) {
        uchar *row = out.scanLine(y);
        for (int x = 0; x < matrix.width(); ++x)
            row[x] = matrix.get(x, y) != lightOnDark ? 0 : 255;
    }
    return out.convertToFormat(QImage::Format_RGB32);
}

} // namespace QrImage
