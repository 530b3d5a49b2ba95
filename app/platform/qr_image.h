#pragma once

#include <QImage>
#include <QString>

// QR codes drawn as pictures. Any thread.
namespace QrImage {

// A square picture of about side pixels holding the QR code of the text with a quiet margin of
// four modules, dark on white (or light on dark); a null picture when the text does not fit.
QImage code(const QString &text, int side, bool lightOnDark = false);

} // namespace QrImage
