/*
 * Draws the icon and text of the header buttons and ties each face to the focus tile around it.
 * makeHeaderButton puts the face in the tile, passes the tile's lit state on to setLit and records
 * the face for headerFaceOf. On each paint the face asks its look function for the colours of the
 * current state, which the HeaderLooks functions can supply. Changes that affect the size go
 * through resized, so that the tile is laid out again as well.
 */
#include "ui/screens/home/home_header_button.h"

#include "i18n.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

const char *const kFaceProperty = "luroHeaderFace";

QGradientStops solidFill(const QColor &colour)
{
    return {{0, colour}};
}

} // namespace

HeaderButtonFace::HeaderButtonFace(Glyph icon, QString text, Shape shape, std::function<HeaderButtonLook(bool)> look,
                                   QWidget *parent)
    : QWidget(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_shape(shape), m_look(std::move(look))
{
    // Clicks pass through the face to the tile that holds it, where the action is set.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HeaderButtonFace::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    resized();
}

// The owner is told too, because the layout places the tile and not the face. It is null until
// setOwner is called and again once the tile is gone. The repaint is asked for separately, since a
// new text may leave the size unchanged.
void HeaderButtonFace::resized()
{
    updateGeometry();
    if (m_owner)
        m_owner->updateGeometry();
    update();
}

QString HeaderButtonFace::shownText() const
{
    return m_text.isEmpty() ? QString() : Luro::tr(m_text);
}

void HeaderButtonFace::setIcon(const Glyph &icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void HeaderButtonFace::setMinimum(QSizeF minimum)
{
    m_shape.minimum = minimum;
    resized();
}

void HeaderButtonFace::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

// At scale 1 the default shape with an icon alone is 12 + 20 + 12 = 44 wide and 8 + 20 + 8 = 36
// high; a text 50 wide adds the gap of 6 and makes it 100. An unset minimum is -1 by -1 and so has
// no effect. Rounding up keeps a fraction of a pixel from cutting the text.
QSize HeaderButtonFace::sizeHint() const
{
    const QFont font = Layout::textFont(m_shape.textSize, m_shape.textWeight);
    const QString text = shownText();
    const double textWidth = text.isEmpty() ? 0 : Ui::u(m_shape.gap) + QFontMetricsF(font).horizontalAdvance(text);
    const double textHeight = text.isEmpty() ? 0 : QFontMetricsF(font).height();
    const double w = Ui::u(m_shape.padding.left() + m_shape.padding.right() + m_shape.iconSize) + textWidth;
    const double h = Ui::u(m_shape.padding.top() + m_shape.padding.bottom()) + std::max(Ui::u(m_shape.iconSize), textHeight);
    return QSize(int(std::ceil(std::max(w, Ui::u(m_shape.minimum.width())))),
                 int(std::ceil(std::max(h, Ui::u(m_shape.minimum.height())))));
}

void HeaderButtonFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HeaderButtonLook look = m_look(m_lit);
    CascadeDecoration decoration{look.fill, look.border, Ui::u(m_shape.radius), look.shadows};
    decoration.paint(p, QRectF(rect()));

    const QFont font = Layout::textFont(m_shape.textSize, m_shape.textWeight);
    const QString text = shownText();
    const double icon = Ui::u(m_shape.iconSize);
    const double gap = text.isEmpty() ? 0 : Ui::u(m_shape.gap);
    // The padding only limits the text; icon, gap and text are then centred as one group. At scale
    // 1, a default face 120 wide leaves room for 70, so a text of 50 fits and the icon starts at
    // (120 - 20 - 6 - 50) / 2 = 22.
    const double room = width() - Ui::u(m_shape.padding.left() + m_shape.padding.right()) - icon - gap;
    const double textWidth = text.isEmpty() ? 0 : std::min(room, QFontMetricsF(font).horizontalAdvance(text));
    const double x = (width() - icon - gap - textWidth) / 2;
    IconGlyphs::paint(p, QRectF(x, (height() - icon) / 2, icon, icon), m_icon, look.icon);
    if (text.isEmpty() || textWidth <= 0)
        return;
    p.setFont(font);
    p.setPen(look.text);
    // The spare pixel, here and in the rectangle below, keeps a text that just fits from being
    // elided over a fraction.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, textWidth + 1);
    p.drawText(QRectF(x + icon + gap, 0, textWidth + 1, height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
               shown);
}

FocusTile *makeHeaderButton(const QString &key, HeaderButtonFace *face, std::function<void()> action, double focusedScale,
                            QWidget *parent)
{
    auto *tile = new FocusTile(parent);
    tile->setObjectName(key);
    tile->setContent(face);
    face->setOwner(tile);
    tile->setOnTap(std::move(action));
    tile->setFocusedScale(focusedScale);
    // Stored as a QObject pointer because headerFaceOf reads that very type back before casting
    // it.
    tile->setProperty(kFaceProperty, QVariant::fromValue(static_cast<QObject *>(face)));
    QObject::connect(tile, &FocusTile::litChanged, face, &HeaderButtonFace::setLit);
    return tile;
}

HeaderButtonFace *headerFaceOf(const QWidget *tile)
{
    // A tile without the property yields an empty variant, hence a null pointer, which
    // qobject_cast passes on as null.
    return tile ? qobject_cast<HeaderButtonFace *>(tile->property(kFaceProperty).value<QObject *>()) : nullptr;
}

namespace HeaderLooks {

HeaderButtonLook accentTile(bool lit)
{
    // The values follow the member order of HeaderButtonLook: fill, border, icon, text, shadows.
    // Icon and text have the same type, so swapping them would still compile.
    if (lit)
        return {solidFill(N3::accent()), {N3::accent(), 1}, N3::onAccent(), N3::onAccent(), {}};
    return {solidFill(N3::withOpacity(N3::surface(), 0.7)), {N3::line(), 1}, N3::accent(), N3::text(), {}};
}

HeaderButtonLook surfaceTile(bool lit)
{
    if (lit)
        return {solidFill(N3::surface2()), {N3::accent(), 1.5}, N3::accent(), N3::text(), {}};
    return {solidFill(N3::surface()), {N3::line(), 1}, N3::accent(), N3::text(), {}};
}

HeaderButtonLook bareIcon(bool lit)
{
    return {{}, {}, lit ? N3::accent() : N3::muted(), N3::text(), {}};
}

// The border widths are scaled with Ui::u here, while the other looks that have a border pass
// theirs as plain numbers.
HeaderButtonLook teal(bool lit)
{
    const QColor accent = Zodovad::accent();
    if (lit)
        return {solidFill(N3::withOpacity(accent, 0.18)), {accent, Ui::u(2)}, accent, Zodovad::argb(Zodovad::kHeading),
                Zodovad::glow()};
    return {solidFill(QColor(0x0A, 0x12, 0x18, 170)), {Zodovad::argb(Zodovad::kQuietBorder), Ui::u(1)}, accent,
            Zodovad::argb(Zodovad::kHeading), {}};
}

HeaderButtonLook outlined(bool lit)
{
    // The unlit fill is a transparent colour, so what lies behind shows through; the border is
    // then white at 90 of 255, about 35 %, and doubles in width when lit.
    return {solidFill(lit ? N3::withOpacity(N3::accent(), 0.16) : QColor(Qt::transparent)),
            {lit ? N3::accent() : QColor(255, 255, 255, 90), lit ? 2.0 : 1.0}, N3::accent(), QColor(0xFFF3F6F8), {}};
}

HeaderButtonLook filled(bool lit)
{
    // The fill is the accent in both states, so the lit one is told apart by a little white mixed
    // in and a white border twice as wide.
    return {solidFill(lit ? N3::mix(N3::accent(), Qt::white, 0.15) : N3::accent()), {lit ? QColor(Qt::white) : N3::accent(), lit ? 2.0 : 1.0},
            N3::onAccent(), N3::onAccent(), {}};
}

} // namespace HeaderLooks
