#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The two drawing styles a glyph is named in; the icon font in use draws both alike.
enum class GlyphStyle { outlined, rounded };

// One icon of the icon font, named by its ligature ("live_tv") and style.
struct Glyph
{
    QString name;
    GlyphStyle style = GlyphStyle::outlined;

    bool isNull() const { return name.isEmpty(); }
    bool operator==(const Glyph &) const = default;
};

// The one layer between the screens and the icon font: every glyph is drawn through here.
// UI thread only.
class IconGlyphs
{
public:
    IconGlyphs() = delete;

    // The icon font at a pixel size.
    static QFont font(double pixelSize);
    // Adds the icon font shipped among the assets (once); whether it could be read. The program
    // calls it at start, so its icons never depend on an installed font.
    static bool loadShippedFont();
    // Whether the icon font is there: shipped or installed.
    static bool available();
    // Draws the glyph centred in the box at the box's smaller side.
    static void paint(QPainter &painter, const QRectF &box, const Glyph &glyph, const QColor &colour);
    // The glyph as the reading direction shows it: right to left the arrows and chevrons that
    // point back or onwards along the line turn round; any other glyph is unchanged.
    static Glyph along(const Glyph &glyph, bool rightToLeft);
    // The glyph drawn into a square picture of that side (in pixels of the interface), at the
    // application's pixel ratio.
    static QPixmap pixmap(const Glyph &glyph, const QColor &colour, qreal side);
};
