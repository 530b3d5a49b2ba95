/*
 * Hands the stored glyph and colour to IconGlyphs::paint on every repaint, so the glyph's size
 * follows the widget's shorter side.
 */
#include "ui/kit/widgets/glyph_view.h"

#include <QPainter>

GlyphView::GlyphView(Glyph glyph, QColor colour, QWidget *parent)
    : QWidget(parent), m_glyph(std::move(glyph)), m_colour(colour)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void GlyphView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    IconGlyphs::paint(p, QRectF(rect()), m_glyph, m_colour);
}
