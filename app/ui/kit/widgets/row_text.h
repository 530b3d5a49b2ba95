#pragma once

#include <QString>

class QPainter;

// The texts of a list row: its title in bold over its line in the muted colour, the two together
// centred in the row's height and each cut to the width with an ellipsis; a row without a line
// has its title alone, centred. Lengths in pixels. UI thread only.
namespace RowText {

void paint(QPainter &painter, qreal x, qreal width, qreal height, const QString &title, const QString &line);

} // namespace RowText
