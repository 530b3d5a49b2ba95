/*
 * Draws a shortcut tile of the home and gives it its behaviour under the focus. Data goes from the
 * tile's setData to the face, which stores it and asks for a repaint when the look differs. The
 * lit and pressed signals of FocusTile also end in a repaint. paintEvent works out form, padding,
 * fonts and colours afresh from the current data, state and size, so no layout is kept between
 * paints.
 */
#include "ui/screens/home/dash_tile.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Compares the four fields paintEvent reads. A field newly drawn there must be added here, or a
// change to it alone would leave the old picture standing.
bool sameLook(const DashTileData &a, const DashTileData &b)
{
    return a.label == b.label && a.subtitle == b.subtitle && a.icon == b.icon && a.empty == b.empty;
}

// Draws one line of text into the box, scaled down to fit its width.
void fittedText(QPainter &p, const QRectF &box, const QString &text, QFont font, Qt::Alignment align)
{
    const double wide = QFontMetricsF(font).horizontalAdvance(text);
    // Text 200 wide in a box of 150 goes from 16 to 12 pixels. The cast rounds down so that the
    // line does not outgrow the box, and 1 is the floor because a pixel size must be positive. The
    // test against zero keeps empty text in a box of negative width from dividing by zero.
    if (wide > box.width() && wide > 0)
        font.setPixelSize(std::max(1, int(font.pixelSize() * box.width() / wide)));
    p.setFont(font);
    p.drawText(box, int(align | Qt::TextSingleLine), text);
}

void elidedText(QPainter &p, const QRectF &box, const QString &text, const QFont &font, Qt::Alignment align)
{
    p.setFont(font);
    p.drawText(box, int(align | Qt::TextSingleLine), QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()));
}

} // namespace

DashTileForm dashTileForm(double height)
{
    if (height >= Ui::u(100) * Ui::textScale())
        return DashTileForm::column;
    // The low limit follows the real font sizes. With fonts of 16 and 12 pixels and Ui::u(12) at
    // 12, it is 28 * 1.7 + 12 + 6 = 65.6, so a height of 65 gives labelOnly and 66 gives row.
    const double s16 = Layout::textFont(16).pixelSize();
    const double s115 = Layout::textFont(11.5).pixelSize();
    return height < (s16 + s115) * 1.7 + Ui::u(12) + 6 ? DashTileForm::labelOnly : DashTileForm::row;
}

DashTileFace::DashTileFace(QWidget *parent) : QWidget(parent)
{
    // The face covers the tile, so clicks must fall through to the DashTile, which handles tap and
    // menu.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void DashTileFace::setData(const DashTileData &data)
{
    // Compared before the assignment overwrites the old data. The new data is stored even when it
    // looks the same, so data() returns the latest.
    const bool same = sameLook(m_data, data);
    m_data = data;
    if (!same)
        update();
}

void DashTileFace::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void DashTileFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = FocusTile::pressedOf(this);
    const bool compact = Layout::compact(this);
    // Half a pixel inwards, so that a one pixel outline centred on the path stays inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = Ui::u(14);
    const QColor accent = N3::accent();

    QPainterPath panel;
    panel.addRoundedRect(box, radius, radius);
    // Pressed wins over the other looks. An empty slot is faint until it is lit, then it takes the
    // same gradient and accent outline as a filled one.
    if (pressed) {
        p.fillPath(panel, N3::accentDeep());
    } else if (m_data.empty && !m_lit) {
        p.fillPath(panel, N3::withOpacity(N3::surface(), 0.55));
        p.setPen(QPen(N3::line(), Ui::u(1)));
        p.drawPath(panel);
    } else {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        const QColor tint = N3::withOpacity(accent, m_lit ? 0.30 : 0.12);
        g.setColorAt(0, N3::mix(QColor(0x10, 0x16, 0x22), tint, tint.alphaF()));
        g.setColorAt(1, QColor(0x0A, 0x0D, 0x14, 235));
        p.fillPath(panel, g);
        p.setPen(m_lit ? QPen(accent, 2.2) : QPen(N3::line(), 1));
        p.drawPath(panel);
    }

    const DashTileForm form = dashTileForm(height());
    const bool rowForm = form != DashTileForm::column;
    const QMarginsF pad = rowForm ? QMarginsF(Ui::u(13), Ui::u(6), Ui::u(13), Ui::u(6))
                                  : QMarginsF(Ui::u(compact ? 11 : 13), Ui::u(compact ? 11 : 13), Ui::u(compact ? 11 : 13),
                                              Ui::u(compact ? 11 : 13));
    const QRectF inner = box.marginsRemoved(pad);
    const double iconSize = Ui::u(compact ? 22 : 25);
    const QColor iconColour = pressed ? QColor(Qt::white) : accent;
    const QColor subColour = pressed ? N3::withOpacity(Qt::white, 0.70) : m_lit ? N3::withOpacity(Qt::white, 0.88) : N3::muted();
    const QFont labelFont = Layout::textFont(16, QFont::Black);
    const QFont subFont = Layout::textFont(11.5);
    const double labelLine = QFontMetricsF(labelFont).height();
    const double subLine = QFontMetricsF(subFont).height();

    if (rowForm) {
        const QRectF icon(inner.left(), inner.center().y() - iconSize / 2, iconSize, iconSize);
        IconGlyphs::paint(p, icon, m_data.icon, iconColour);
        // On a tile narrower than the icon and its gaps the width stops at zero instead of going
        // negative.
        const QRectF texts(icon.right() + Ui::u(12), inner.top(), std::max(0.0, inner.right() - icon.right() - Ui::u(12)),
                           inner.height());
        p.setPen(N3::text());
        if (form == DashTileForm::labelOnly) {
            fittedText(p, texts, m_data.label, labelFont, Qt::AlignLeft | Qt::AlignVCenter);
            return;
        }
        const double block = labelLine + subLine;
        const QRectF label(texts.left(), texts.center().y() - block / 2, texts.width(), labelLine);
        fittedText(p, label, m_data.label, labelFont, Qt::AlignLeft | Qt::AlignVCenter);
        p.setPen(subColour);
        elidedText(p, QRectF(texts.left(), label.bottom(), texts.width(), subLine), m_data.subtitle, subFont,
                   Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    IconGlyphs::paint(p, QRectF(inner.topLeft(), QSizeF(iconSize, iconSize)), m_data.icon, iconColour);
    // The column is placed from the bottom up, subtitle first and label on top of it, so spare
    // height opens between the icon and the label.
    const QRectF sub(inner.left(), inner.bottom() - subLine, inner.width(), subLine);
    const QRectF label(inner.left(), sub.top() - labelLine, inner.width(), labelLine);
    p.setPen(N3::text());
    fittedText(p, label, m_data.label, labelFont, Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(subColour);
    elidedText(p, sub, m_data.subtitle, subFont, Qt::AlignLeft | Qt::AlignVCenter);
}

DashTile::DashTile(bool first, QWidget *parent) : FocusTile(parent), m_face(new DashTileFace)
{
    setContent(m_face);
    setAutofocus(first);
    setRadius(Ui::u(16));
    connect(this, &FocusTile::litChanged, m_face, &DashTileFace::setLit);
    // The face keeps no pressed flag. It asks FocusTile while painting, so a change of press needs
    // nothing but a repaint.
    connect(this, &FocusTile::pressedChanged, m_face, qOverload<>(&QWidget::update));
    applyScale();
}

void DashTile::setData(const DashTileData &data, std::function<void()> onTap, std::function<void()> onEdit)
{
    m_face->setData(data);
    setOnTap(std::move(onTap));
    setOnMenu(std::move(onEdit));
    setAccessibleName(data.label);
}

void DashTile::resizeEvent(QResizeEvent *event)
{
    FocusTile::resizeEvent(event);
    applyScale();
}

void DashTile::applyScale()
{
    // Growth under focus is 4 percent or 12 pixels of width, whichever is less: a width of 300
    // gives 1.04 and 600 gives 1.02. A tile without a width yet counts as 300, and resizeEvent
    // corrects that later.
    const double w = width() > 0 ? width() : 300;
    setFocusedScale(1 + std::min(12 / w, 0.04));
}
