/*
 * Keeps a cell's icon, label, value and colour and paints them directly, without child widgets.
 * The texts are stored untranslated and translated whenever they are measured, painted or put in
 * the accessible name. Measuring and painting share the fonts, the icon size and the gap, so a
 * change to one side must reach the other or the text gets cut.
 */
#include "ui/screens/home/account_strip_info.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double kInfoIcon = 20;
constexpr double kInfoGap = 8;

QFont infoLabelFont()
{
    QFont font = Layout::textFont(10.5, 800);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(1.0));
    return font;
}

QFont infoValueFont()
{
    return Layout::textFont(14.5, 800);
}

} // namespace

InfoCell::InfoCell(Glyph icon, QString label, QString value, std::optional<QColor> colour, QWidget *parent)
    : QWidget(parent)
{
    // The cell only displays, so mouse events pass it by.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    set(std::move(icon), std::move(label), std::move(value), colour);
}

void InfoCell::set(Glyph icon, QString label, QString value, std::optional<QColor> colour)
{
    m_icon = std::move(icon);
    m_label = std::move(label);
    m_value = std::move(value);
    m_colour = colour;
    // Built from the members, so it has to come after the assignments above.
    setAccessibleName(shownLabel() + QStringLiteral(": ") + shownValue());
    // A new text can need another width, and the parent layout asks for the size hint again only
    // after this; update alone would repaint at the old size.
    updateGeometry();
    update();
}

QString InfoCell::shownLabel() const
{
    return Luro::tr(m_label).toUpper();
}

QString InfoCell::shownValue() const
{
    return Luro::tr(m_value);
}

QColor InfoCell::iconColour() const
{
    return m_colour.value_or(N3::accent());
}

QColor InfoCell::valueColour() const
{
    return m_colour.value_or(N3::text());
}

QSize InfoCell::sizeHint() const
{
    const QFontMetricsF label(infoLabelFont());
    const QFontMetricsF value(infoValueFont());
    const double text = std::max(label.horizontalAdvance(shownLabel()), value.horizontalAdvance(shownValue()));
    const double h = std::max(Ui::u(kInfoIcon), label.height() + value.height());
    // Rounded up with a spare pixel so that a fraction lost does not elide the text: at scale 1, a
    // text 60.3 wide gives 28 + 60.3 + 1 = 89.3, so 90.
    return QSize(int(std::ceil(Ui::u(kInfoIcon + kInfoGap) + text + 1)), int(std::ceil(h)));
}

void InfoCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double icon = Ui::u(kInfoIcon);
    IconGlyphs::paint(p, QRectF(0, (height() - icon) / 2, icon, icon), m_icon, iconColour());
    const QFontMetricsF label(infoLabelFont());
    const QFontMetricsF value(infoValueFont());
    const double x = Ui::u(kInfoIcon + kInfoGap);
    // Centres both lines as one block: in a height of 40, lines of 14 and 18 start at 4.
    const double top = (height() - label.height() - value.height()) / 2;
    const double w = width() - x;
    p.setFont(infoLabelFont());
    p.setPen(N3::muted());
    p.drawText(QRectF(x, top, w, label.height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
               label.elidedText(shownLabel(), Qt::ElideRight, w));
    p.setFont(infoValueFont());
    p.setPen(valueColour());
    p.drawText(QRectF(x, top + label.height(), w, value.height()), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
               value.elidedText(shownValue(), Qt::ElideRight, w));
}
