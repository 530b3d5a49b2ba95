/*
 * Paints a pill from the chip's kind, its selected flag and the state of the FocusTile around it,
 * and builds that tile. sizeHint() and paintEvent() share shownIcon() and chipFont(), so the width
 * asked for matches what is drawn. The face ignores the mouse: taps and keys belong to the tile,
 * and chipFaceOf() leads from the tile back to the face.
 */
#include "ui/kit/widgets/chip.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

QFont chipFont()
{
    return Layout::textFont(13.5, QFont::DemiBold);
}

} // namespace

ChipFace::ChipFace(QString label, QString icon, bool selected, Kind kind, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_selected(selected), m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChipFace::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The tick of an on/off chip widens it: the tile's slot follows the face.
    updateGeometry();
    // The tile's size hint comes from the face, but the face lives in the tile's skin, outside any
    // layout of the tile, so the tile has to be told as well.
    if (FocusTile *tile = FocusTile::tileOf(this))
        tile->updateGeometry();
    update();
}

QString ChipFace::shownIcon() const
{
    if (m_kind == Kind::toggle && m_selected && m_icon.isEmpty())
        return QStringLiteral("check");
    return m_icon;
}

QSize ChipFace::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    const double icon = shownIcon().isEmpty() ? 0 : Ui::u(18) + (m_label.isEmpty() ? 0 : Ui::u(6));
    // The 28 units are the padding of 14 at both ends; paintEvent() starts at the same 14.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_label) + icon + Ui::u(28))), int(Ui::u(34)));
}

void ChipFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const FocusTile *tile = FocusTile::tileOf(this);
    const bool lit = tile && tile->isLit();
    // A face without a tile paints as enabled and unlit.
    const bool enabled = !tile || tile->isEnabled();
    if (!enabled)
        p.setOpacity(0.45);
    const bool filled = m_selected && m_kind == Kind::choice;
    const bool tinted = m_selected && m_kind == Kind::toggle;
    // The pen is centred on the outline, so half a pixel of inset keeps the tinted edge inside the
    // widget.
    const QRectF box = tinted ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
    QColor fill = lit ? N3::surface2() : N3::surface();
    if (filled)
        fill = N3::accent();
    else if (tinted)
        fill = N3::mix(fill, N3::accent(), 0.22);
    else if (m_kind == Kind::tonal)
        fill = N3::mix(N3::surface(), N3::accent(), lit ? 0.34 : 0.2);
    p.setPen(tinted ? QPen(N3::accent(), 1) : QPen(Qt::NoPen));
    p.setBrush(fill);
    p.drawRoundedRect(box, box.height() / 2.0, box.height() / 2.0);
    const QColor ink = filled ? N3::onAccent() : N3::text();
    double x = Ui::u(14);
    const QString icon = shownIcon();
    if (!icon.isEmpty()) {
        IconGlyphs::paint(p, QRectF(x, (height() - Ui::u(18)) / 2, Ui::u(18), Ui::u(18)), Glyph{icon},
                          tinted || m_kind == Kind::tonal ? N3::accent() : ink);
        x += Ui::u(18) + Ui::u(6);
    }
    p.setFont(chipFont());
    p.setPen(ink);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
}

FocusTile *makeChip(const QString &key, const QString &label, const QString &icon, bool selected,
                    std::function<void()> action, QWidget *parent, ChipFace::Kind kind)
{
    auto *tile = new FocusTile(parent);
    tile->setObjectName(key);
    tile->setContent(new ChipFace(label, icon, selected, kind));
    tile->setFocusedScale(1);
    // Half of the face's height of 34 units, so the focus ring follows the pill's round ends.
    tile->setRadius(Ui::u(17));
    tile->setOnTap(std::move(action));
    return tile;
}

ChipFace *chipFaceOf(const FocusTile *chip)
{
    // ChipFace has no Q_OBJECT, so qobject_cast would not do here.
    return chip ? dynamic_cast<ChipFace *>(chip->content()) : nullptr;
}
