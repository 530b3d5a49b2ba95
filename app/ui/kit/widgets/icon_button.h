#pragma once

#include <QColor>
#include <QString>

class QPushButton;

// A round button showing one icon-font glyph in `colour`, ringed in the accent colour while
// focused; `tip` (English) is its translated tooltip. UI thread only.
QPushButton *makeIconButton(const QString &glyph, const QString &tip, const QColor &colour);
