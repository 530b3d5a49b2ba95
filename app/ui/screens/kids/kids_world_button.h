#pragma once

#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/kids/kids_skin.h"

#include <QColor>
#include <QString>

#include <functional>

// The ornament a world button's look paints behind its circle, in the ring colour.
struct KidsRingPainter
{
    QString lookId;
    QColor ring;
    qreal lineWidth = 2;

    // r: 0.47 times the button's width; centre: the circle's centre.
    void paint(QPainter &painter, QPointF centre, qreal r) const;
    bool shouldRepaint(const KidsRingPainter &old) const { return old.lookId != lookId || old.ring != ring; }
};

struct KidsWorldButtonFields
{
    bool compact = false;
    KidsSkin skin;
    Glyph icon{};
    QString label{}; // already translated
    std::function<void()> onTap{};
    bool selected = false;
    int colourIndex = 0; // 0..3
    qreal size = 96;     // the circle's diameter in pixels
};

// The round themed navigation button of the kids top bar: a coloured circle with its icon, the
// look's ornament behind it, and its label below (or beside it when compact). Highlighted (focused
// or selected) it takes the ring colour, a thicker border and a glow; focused, the kids focus ring
// too. OK or a click runs its action. UI thread only.
class KidsWorldButton final : public FocusTile
{
    Q_OBJECT
public:
    explicit KidsWorldButton(KidsWorldButtonFields fields, QWidget *parent = nullptr);

    const KidsWorldButtonFields &fields() const { return m_fields; }
    void setSelected(bool on);

    bool highlighted() const { return isFocusedTile() || m_fields.selected; }
    // The ring colour in force (the not-highlighted white while not highlighted).
    QColor ringColour() const;
    qreal borderWidth() const;
    KidsButtonColours colours() const;
    // Whether the kids focus ring is drawn over the circle now.
    bool focusRingShown() const;
    // The circle's box in the face's coordinates.
    QRectF circleRect() const;
    QWidget *face() const;

private:
    class Face;
    KidsWorldButtonFields m_fields;
    Face *m_face;
};
