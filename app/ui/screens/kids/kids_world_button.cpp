/*
 * Draws a round button with an ornament around it and a label on a dark plate, either below the
 * circle or, when compact, to its right. KidsWorldButton holds the fields and answers what the
 * state calls for, such as ring colour, border width and fill; Face asks for these on each paint,
 * so a change of state needs just a repaint. KidsRingPainter picks the ornament by look. The
 * constructor fixes the button's size from the same proportions Face uses to place the circle and
 * label, so the two must change together.
 */
#include "ui/screens/kids/kids_world_button.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_highlight_mode.h"
#include "ui/screens/kids/kids_focus.h"
#include "ui/screens/kids/kids_plate_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace {

QColor buttonArgb(QRgb v)
{
    return QColor::fromRgba(v);
}

// The circle with the 28 short arcs of the adventure and dinosaur looks.
void paintWorldDial(QPainter &p, QPointF centre, qreal radius, const QColor &circle, qreal circleWidth, const QColor &arcs)
{
    const QRectF box(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(circle, circleWidth));
    p.drawEllipse(box);
    // Flat caps end each arc exactly at its span; other caps would eat into the gaps.
    p.setPen(QPen(arcs, 4, Qt::SolidLine, Qt::FlatCap));
    // Qt's angles are in sixteenths of a degree, counter-clockwise.
    const int span = qRound(qRadiansToDegrees(0.13) * 16);
    for (int i = 0; i < 28; ++i) {
        // Computed from i each time, so rounding doesn't add up around the circle. Starts are
        // about 205.7 units apart and the span is 119, which leaves gaps of roughly 5.4 degrees.
        const int start = qRound(360.0 * 16 * i / 28);
        p.drawArc(box, start, span);
    }
}

qreal worldLabelSize()
{
    return 16;
}

} // namespace

// Draws the ornament for one look around a centre. Space and storybook use the caller's ring
// colour and line width, adventure has fixed colours, and any other look gets the dial in the ring
// colour. The painter is saved and restored, since the space branch moves and rotates it.
void KidsRingPainter::paint(QPainter &p, QPointF centre, qreal r) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    if (lookId == QStringLiteral("kids_space")) {
        p.setPen(QPen(ring, lineWidth));
        p.translate(centre);
        // Tilts the tall narrow ellipse about 17 degrees counter-clockwise. The painter was moved
        // to the centre first, so it turns about its own middle.
        p.rotate(qRadiansToDegrees(-0.3));
        p.drawEllipse(QRectF(-0.36 * r, -1.1 * r, 0.72 * r, 2.2 * r));
    } else if (lookId == QStringLiteral("kids_storybook")) {
        QPainterPath path;
        // A circle whose radius swings by 9 percent ten times per turn, giving ten soft lobes.
        // With r = 100 the radius is 109 at i = 0 and 91 at i = 6.
        for (int i = 0; i <= 120; ++i) {
            const qreal t = 2 * M_PI * i / 120;
            const qreal rr = r * (1 + 0.09 * std::cos(10 * t));
            const QPointF at = centre + QPointF(rr * std::cos(t), rr * std::sin(t));
            if (i == 0)
                path.moveTo(at);
            else
                path.lineTo(at);
        }
        path.closeSubpath();
        p.setPen(QPen(ring, lineWidth));
        p.drawPath(path);
    } else if (lookId == QStringLiteral("kids_adventure")) {
        paintWorldDial(p, centre, r - 3, buttonArgb(0xFF80592F), 12, buttonArgb(0xFFE2BC78));
        // With the centre at y = 100 and r = 50 this is 53, so the pointer's tip is at 47, outside
        // the circle, and its base at 58.
        const qreal top = centre.y() - (r - 3); // the circle's top edge
        QPainterPath pointer;
        pointer.moveTo(centre.x(), top - 6);
        pointer.lineTo(centre.x() - 7, top + 5);
        pointer.lineTo(centre.x() + 7, top + 5);
        pointer.closeSubpath();
        p.fillPath(pointer, buttonArgb(0xFFFFD66B));
    } else {
        paintWorldDial(p, centre, r - 3, ring, 5, ring);
    }
    p.restore();
}

// Paints the button and owns its geometry: slotRect() is the full square of the given size,
// circleRect() the disc inside it. It lets mouse input through to the button.
class KidsWorldButton::Face final : public QWidget
{
public:
    explicit Face(KidsWorldButton *button) : QWidget(button), m_button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(button, &FocusTile::focusChanged, this, [this] { update(); });
        // There may be no mode object, in which case repaints come from focus changes and explicit
        // updates.
        if (FocusHighlightMode *mode = FocusHighlightMode::current())
            connect(mode, &FocusHighlightMode::changed, this, [this] { update(); });
    }

    // Room around the circle for the ornament and the glow.
    qreal pad() const { return m_button->m_fields.size * 0.14; }

    // For size 100 in a button 150 wide, the slot starts at x = 25, y = 14. Compact buttons put it
    // at the left, 14 in, and centre it vertically, leaving the right side to the label.
    QRectF slotRect() const
    {
        const qreal s = m_button->m_fields.size;
        const qreal y = m_button->m_fields.compact ? (height() - s) / 2 : pad();
        const qreal x = m_button->m_fields.compact ? pad() : (width() - s) / 2;
        return QRectF(x, y, s, s);
    }
    QRectF circleRect() const
    {
        const QRectF slot = slotRect();
        // A tenth off every side: a slot of 100 holds a circle of 80, and the ornament lies in and
        // around the rim between them.
        const qreal m = slot.width() / 10;
        return slot.adjusted(m, m, -m, -m);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const KidsWorldButtonFields &f = m_button->m_fields;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF slot = slotRect();
        const QRectF circle = circleRect();
        const QColor ring = m_button->ringColour();
        const bool lit = m_button->highlighted();

        // Painted first, so the glow, disc and label lie over it. A slot of 100 gives r = 47; the
        // storybook lobes then reach about 51 from the centre, which the padding around the slot
        // takes up.
        KidsRingPainter{f.skin.id, ring, 2}.paint(p, slot.center(), 0.47 * slot.width());

        if (lit)
            Shadow::paint(p, circle, circle.width() / 2, BoxShadowSpec{N3::withOpacity(ring, 0.45), QPointF(), 14, 0});
        const KidsButtonColours colours = m_button->colours();
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(buttonArgb(colours.fill), 0.65));
        p.drawEllipse(circle);
        const qreal w = m_button->borderWidth();
        // The ellipse is inset by half the pen, so a thicker border grows inwards and the circle
        // keeps its outer size.
        p.setPen(QPen(ring, w));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        const qreal icon = f.size * 0.48;
        IconGlyphs::paint(p, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), f.icon,
                          buttonArgb(colours.label));
        if (m_button->focusRingShown()) {
            p.save();
            // The focus painter is given a size and no position, so the origin is moved to the
            // circle's corner for it.
            p.translate(circle.topLeft());
            KidsFocusPainter{999, N3::colourSafe()}.paint(p, circle.size());
            p.restore();
        }
        paintLabel(p, slot);
    }

private:
    void paintLabel(QPainter &p, const QRectF &slot)
    {
        const KidsWorldButtonFields &f = m_button->m_fields;
        if (f.label.isEmpty())
            return;
        const QFont font = Layout::textFont(worldLabelSize(), 800);
        const QFontMetricsF m(font);
        QRectF room;
        if (f.compact)
            room = QRectF(slot.right() + 4, 0, std::max<qreal>(0, width() - slot.right() - 4), height());
        else
            room = QRectF(0, slot.bottom() + 2, width(), std::max<qreal>(0, height() - slot.bottom() - 2));
        // The 14 is the plate's side padding, 7 on each side, taken off before the text is broken
        // into lines.
        const qreal textWidth = std::max<qreal>(0, room.width() - 14);
        const QStringList lines = kidsPlateLines(f.label, font, textWidth);
        qreal widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, m.horizontalAdvance(line));
        const qreal plateHeight = lines.size() * m.lineSpacing() + 6;
        // Compact plates start at the left of their room; the others are centred. With a room 150
        // wide and a widest line of 60, the plate starts at 75 - 30 - 7 = 38 and is 74 wide.
        const qreal left = f.compact ? room.left() : room.center().x() - widest / 2 - 7;
        const qreal top = f.compact ? room.center().y() - plateHeight / 2 : room.top();
        const QRectF plate(left, top, widest + 14, plateHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(Qt::black, 0.48));
        p.drawRoundedRect(plate, 9, 9);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int i = 0; i < lines.size(); ++i)
            p.drawText(QRectF(plate.left(), plate.top() + 3 + i * m.lineSpacing(), plate.width(), m.lineSpacing()),
                       Qt::AlignCenter, lines.at(i));
    }

    KidsWorldButton *m_button;
};

KidsWorldButton::KidsWorldButton(KidsWorldButtonFields fields, QWidget *parent)
    : FocusTile(parent), m_fields(std::move(fields)), m_face(new Face(this))
{
    setObjectName(QStringLiteral("kids-world-button"));
    // Reads m_fields because the fields parameter has already been moved from.
    setOnTap(m_fields.onTap);
    setAutofocus(false);
    setFocusedScale(1.05);
    setRadius(999);
    setRing(false);
    setContent(m_face);
    const qreal s = m_fields.size;
    // Has to equal Face::pad(), or the circle and label no longer fit the fixed size.
    const qreal pad = s * 0.14;
    const QFontMetricsF m(Layout::textFont(worldLabelSize(), 800));
    if (m_fields.compact)
        setFixedSize(qCeil(s + 2 * pad + 4 + m.horizontalAdvance(m_fields.label) + 14), qCeil(s + 2 * pad));
    else
        setFixedSize(qCeil(std::max(s + 2 * pad, s * 1.5)), qCeil(s + pad + 2 + 2 * m.lineSpacing() + 6));
}

void KidsWorldButton::setSelected(bool on)
{
    m_fields.selected = on;
    m_face->update();
}

// White at 0.7 unless highlighted. When it is, colour-safe mode comes first with plain white, then
// adventure's own gold, then the skin's focus colour.
QColor KidsWorldButton::ringColour() const
{
    if (!highlighted())
        return N3::withOpacity(Qt::white, 0.7);
    if (N3::colourSafe())
        return Qt::white;
    return m_fields.skin.isAdventure() ? buttonArgb(0xFFFFDA59) : buttonArgb(m_fields.skin.focus);
}

qreal KidsWorldButton::borderWidth() const
{
    if (!highlighted())
        return 2;
    return N3::colourSafe() ? 6 : 4;
}

// Out-of-range indexes take the nearest end, so -1 gives the first colours and 7 the fourth. The
// skin must supply at least four sets.
KidsButtonColours KidsWorldButton::colours() const
{
    return m_fields.skin.buttonsInForce().at(std::clamp(m_fields.colourIndex, 0, 3));
}

// Being selected isn't enough for this outline: the tile must have the focus and the ring must be
// allowed.
bool KidsWorldButton::focusRingShown() const
{
    return isFocusedTile() && kidsRingAllowed();
}

QRectF KidsWorldButton::circleRect() const
{
    return m_face->circleRect();
}

QWidget *KidsWorldButton::face() const
{
    return m_face;
}
