#pragma once

#include <QColor>
#include <QString>

class QWidget;

// Where screenshot tests write their pictures, and the colour check they make on them.
namespace Screenshots {

// $LURO_SHOT_DIR, else a folder in the temporary folder; made when missing.
QString dir();
// Whether each channel of a is within tolerance of b's.
bool near(const QColor &a, const QColor &b, int tolerance = 40);
// How many pixels the window shows (its painted pixels, after the updates it has asked for) that
// a fresh drawing of it does not: a channel more than 2 apart, as a gradient drawn through other
// clips may round a channel the other way; -1 when the sizes differ. When some differ, both
// pictures are written as name-shown.png and name-drawn.png.
int unlikeAFreshDrawing(QWidget *window, const QString &name);

} // namespace Screenshots
