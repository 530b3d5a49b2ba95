#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Pictures made at test time for the picture readers.
namespace QrPictures {

// A square picture of side pixels holding a QR code of the text, dark on light or light on dark.
QImage code(const QString &text, int side, bool lightOnDark = false);
// The picture as a PNG file, or a JPEG one when format is "JPG".
QByteArray file(const QImage &picture, const char *format = "PNG");

} // namespace QrPictures
