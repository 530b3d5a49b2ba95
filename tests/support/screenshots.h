#pragma once

#include <QColor>
#include <QString>

// Where screenshot tests write their pictures, and the colour check they make on them.
namespace Screenshots {

// $LURO_SHOT_DIR, else a folder in the temporary folder; made when missing.
QString dir();
// Whether each channel of a is within tolerance of b's.
bool near(const QColor &a, const QColor &b, int tolerance = 40);

} // namespace Screenshots
