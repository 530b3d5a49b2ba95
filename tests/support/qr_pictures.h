#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Pictures made at test time for the picture readers: QR codes and drawn letters.
namespace QrPictures {

// A square picture of side pixels holding a QR code of the text, dark on light or light on dark.
QImage code(const QString &text, int side, bool lightOnDark = false);
// A white picture of the size with the lines of text in black, 46 pixels high, one every 90.
QImage letter(const QStringList &lines, QSize size);
// The picture as a PNG file, or a JPEG one when format is "JPG".
QByteArray file(const QImage &picture, const char *format = "PNG");

} // namespace QrPictures
