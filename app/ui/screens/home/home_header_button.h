#pragma once

#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class FocusTile;

// How a header button is drawn in one state: fill (one colour, or a top-left to bottom-right
// gradient), border, icon and text colours, and shadows drawn inside its box.
struct HeaderButtonLook
{
    QGradientStops fill;
    BorderSide border;
    QColor icon;
    QColor text;
    std::vector<BoxShadowSpec> shadows;
};

// The face of the home headers' buttons and tiles: an icon and an optional text in a row on a
// rounded box, drawn by the look for its lit state. Lengths are design units. UI thread only.
class HeaderButtonFace final : public QWidget
{
    Q_OBJECT
public:
    struct Shape
    {
        double iconSize = 20;
        double radius = 12;
        QMarginsF padding{12, 8, 12, 8};
        double gap = 6;       // between icon and text
        double textSize = 14; // text px
        int textWeight = 800;
        QSizeF minimum;       // at least this box
    };

    HeaderButtonFace(Glyph icon, QString text, Shape shape, std::function<HeaderButtonLook(bool lit)> look,
                     QWidget *parent = nullptr);

    // The text is English; it is translated when drawn. Empty: the icon alone.
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // The translated text as drawn.
    QString shownText() const;
    void setIcon(const Glyph &icon);
    const Glyph &icon() const { return m_icon; }
    // The smallest box, in units.
    void setMinimum(QSizeF minimum);
    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    HeaderButtonLook look() const { return m_look(m_lit); }
    // The tile whose layout slot follows the face's size.
    void setOwner(QWidget *tile) { m_owner = tile; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    QString m_text;
    Shape m_shape;
    std::function<HeaderButtonLook(bool)> m_look;
    bool m_lit = false;
    QPointer<QWidget> m_owner;

    void resized();
};

// A focus tile named `key` around the face, following its lit state, running `action`.
FocusTile *makeHeaderButton(const QString &key, HeaderButtonFace *face, std::function<void()> action,
                            double focusedScale, QWidget *parent = nullptr);
// The face of a tile made by makeHeaderButton; null for any other.
HeaderButtonFace *headerFaceOf(const QWidget *tile);

// The looks the headers share.
namespace HeaderLooks {

// Filled with the accent when lit (icon and text on-accent), else the surface at 70 % with the
// accent icon and a line border.
HeaderButtonLook accentTile(bool lit);
// The second surface with an accent border when lit, else the surface with a line border; the
// icon in the accent.
HeaderButtonLook surfaceTile(bool lit);
// No fill or border; the icon in the accent when lit, else muted.
HeaderButtonLook bareIcon(bool lit);
// The cascade teal at 18 % with a 2-unit teal border and the cascade glow when lit, else a dark
// translucent fill and a 1-unit grey border.
HeaderButtonLook teal(bool lit);
// The outlined button of the strip: a thin border (accent when lit), accent icon.
HeaderButtonLook outlined(bool lit);
// The filled button of the strip: accent fill, on-accent icon and text.
HeaderButtonLook filled(bool lit);

} // namespace HeaderLooks
