#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QWidget>

// One glyph of the icon font drawn over the whole widget, in a fixed colour; it takes neither
// focus nor clicks. UI thread only.
class GlyphView final : public QWidget
{
public:
    GlyphView(Glyph glyph, QColor colour, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_glyph;
    QColor m_colour;
};
