/*
 * Finds a QR code by decoding one picture repeatedly under changing conditions. readQrFromPicture
 * scales it to each size from trySizes and hands the image to read, which tries two polarities
 * with two thresholds each; the first text that is not blank ends the search. A picture without a
 * code can therefore cost five sizes of four decodings, 20 in all.
 */
#include "services/signin/qr_picture.h"

#include "platform/bounded_picture.h"
#include "services/signin/picture_reader.h"

// Must stand before the ZXing header: it makes Result::text() return UTF-8 in a std::string, which
// fromStdString in read expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

// The library's error macros would rewrite the project's own FormatError in the files compiled
// after this one in the same batch.
#undef FormatError
#undef ChecksumError
#undef UnsupportedError

#include <vector>

namespace QrPicture {

QList<int> trySizes(int longSide)
{
    QList<int> out;
    for (const int size : {1000, 600, 1600, 400, 2400}) {
        // A long side of 1200 gives 1000, 600, 1200 and 400, since 2400 is capped to 1200 again
        // and dropped; a long side of 0 gives an empty list.
        const int side = qMin(size, longSide);
        if (side > 0 && !out.contains(side))
            out << side;
    }
    return out;
}

std::optional<QString> read(const QImage &picture)
{
    if (picture.isNull())
        return std::nullopt;
    // This format keeps the bytes in the order red, green, blue, alpha on every platform, which
    // the indexing below relies on.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int width = rgba.width();
    const int height = rgba.height();
    std::vector<uint8_t> luminance(size_t(width) * size_t(height));
    std::vector<uint8_t> inverted(luminance.size());
    for (int y = 0; y < height; ++y) {
        const uchar *row = rgba.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const uchar *p = row + 4 * x;
            const uint8_t lum = ZXing::RGBToLum(p[0], p[1], p[2]);
            luminance[size_t(y) * size_t(width) + size_t(x)] = lum;
            inverted[size_t(y) * size_t(width) + size_t(x)] = uint8_t(255 - lum);
        }
    }
    // The inverted copy turns a light code on a dark ground into dark on light: a luminance of 225
    // becomes 30.
    for (const std::vector<uint8_t> *pixels : {&luminance, &inverted}) {
        const ZXing::ImageView view(pixels->data(), width, height, ZXing::ImageFormat::Lum);
        for (const ZXing::Binarizer binarizer : {ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram}) {
            ZXing::DecodeHints hints;
            hints.setFormats(ZXing::BarcodeFormat::QRCode);
            hints.setBinarizer(binarizer);
            const ZXing::Result result = ZXing::ReadBarcode(view, hints);
            if (!result.isValid())
                continue;
            const QString text = QString::fromStdString(result.text());
            if (!text.trimmed().isEmpty())
                return text;
        }
    }
    return std::nullopt;
}

} // namespace QrPicture

std::optional<QString> readQrFromPicture(const QByteArray &bytes, const std::function<void(QSize)> &tried)
{
    if (bytes.isEmpty() || bytes.size() > PictureReader::kMaxPictureBytes)
        return std::nullopt;
    BoundedPicture picture(bytes, false);
    if (!picture.decodable())
        return std::nullopt;
    for (const int side : QrPicture::trySizes(picture.longSide())) {
        const QImage image = picture.scaledTo(side);
        // A failed scaling ends the whole search instead of moving on to the next size.
        if (image.isNull())
            return std::nullopt;
        if (tried)
            tried(image.size());
        if (std::optional<QString> text = QrPicture::read(image))
            return text;
    }
    return std::nullopt;
}
