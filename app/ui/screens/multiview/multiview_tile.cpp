/*
 * Shows one multiview tile in layers: the face itself paints the background, the icon or text and
 * the border, while child widgets above it carry the spinner, the picture and the sound label.
 * State enters through showFace and setFocused. showFace stores the new face, swaps the picture,
 * refreshes the label and then calls place, which resizeEvent also runs, so the children's
 * geometry follows both the label's text and the tile's size. Mouse events pass through the whole
 * stack to the widget beneath.
 */
#include "ui/screens/multiview/multiview_tile.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QFont &labelFont()
{
    static const QFont font = Layout::textFont(14, 700);
    return font;
}

// The label over the picture: the speaker and the channel's name on a dark rounded box.
class SoundLabel final : public QWidget
{
public:
    explicit SoundLabel(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    QString name;
    bool sound = false;

    // The three pads stand left of the icon, between icon and text, and at the right edge. At a
    // scale of 1 a room of 200 leaves 200 - 18 - 24 = 158 as the text's limit. Below 42 the limit
    // is 0 but the icon and pads still ask for 42, so place() cuts the width again.
    QSize wanted(int room) const
    {
        const qreal pad = Ui::u(8);
        const qreal icon = Ui::u(18);
        const qreal text = TilePaint::textWidth(name, Layout::textFont(14, 700), std::max<qreal>(0, room - icon - 3 * pad));
        return QSize(qCeil(pad + icon + pad + text + pad), qCeil(Ui::u(30)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, qRound(0.65 * 255)));
        p.drawRoundedRect(QRectF(rect()), Ui::u(8), Ui::u(8));
        const qreal pad = Ui::u(8);
        const qreal icon = Ui::u(18);
        const QRectF iconBox(pad, (height() - icon) / 2, icon, icon);
        IconGlyphs::paint(p, iconBox, Glyph{sound ? QStringLiteral("volume_up") : QStringLiteral("volume_off")},
                          sound ? N3::accent() : N3::muted());
        // Must mirror the sums in wanted(): at a scale of 1 and a width of 142 the icon ends at
        // 26, the text starts at 34 and gets 142 - 26 - 16 = 100.
        const QRectF textBox(iconBox.right() + pad, 0, std::max<qreal>(0, width() - iconBox.right() - 2 * pad), height());
        TilePaint::text(p, textBox, name, labelFont(), QColor(Qt::white));
    }
};

} // namespace

MultiviewTileFace::MultiviewTileFace(QWidget *parent)
    : QWidget(parent), m_spinner(new Spinner(40, this)), m_label(new SoundLabel(this))
{
    setObjectName(QStringLiteral("multiview-face"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    m_label->hide();
}

void MultiviewTileFace::showFace(Face face, const QString &name, bool sound, QWidget *picture)
{
    m_face = face;
    m_name = name;
    m_sound = sound;
    // A view that has since been given another parent is left alone, as hiding it would blank it
    // there; one deleted meanwhile reads as null through the QPointer.
    if (m_picture && m_picture != picture && m_picture->parentWidget() == this)
        m_picture->hide();
    m_picture = face == Face::picture ? picture : nullptr;
    if (m_picture) {
        if (m_picture->parentWidget() != this)
            m_picture->setParent(this);
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Needed even for a view that was visible before, because setParent hides the widget it
        // moves.
        m_picture->show();
    }
    m_spinner->setVisible(face == Face::loading);
    // The cast holds because the constructor puts nothing but a SoundLabel in this member.
    auto *label = static_cast<SoundLabel *>(m_label);
    label->name = Luro::bidi(name);
    label->sound = sound;
    m_label->setVisible(face == Face::picture);
    // Comes after the name is set, since the label's width is measured from it. The raise follows
    // because a newly parented picture is stacked on top and would cover the label.
    place();
    m_label->raise();
    update();
    m_label->update();
}

void MultiviewTileFace::setFocused(bool on)
{
    if (m_focused == on)
        return;
    m_focused = on;
    update();
}

QRect MultiviewTileFace::labelRect() const
{
    // isVisible is also false while a parent is hidden, so the rectangle is empty then even on the
    // picture face.
    return m_label->isVisible() ? m_label->geometry() : QRect();
}

void MultiviewTileFace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MultiviewTileFace::place()
{
    const int b = kBorder;
    // Keeps the picture off the strip where paintEvent draws the border; a child covering it would
    // hide the focus colour.
    const QRect inside = rect().adjusted(b, b, -b, -b);
    if (m_picture)
        m_picture->setGeometry(inside);
    const QSize spin = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(rect().center() - QPoint(spin.width() / 2, spin.height() / 2), spin));
    const int margin = qRound(Ui::u(8));
    const QSize want = static_cast<SoundLabel *>(m_label)->wanted(inside.width() - 2 * margin);
    const int w = std::min(want.width(), std::max(0, inside.width() - 2 * margin));
    // QRect's bottom is the last row inside, hence the + 1. For a face 200 high, a margin of 8 and
    // a label of 30, the top is 196 + 1 - 8 - 30 = 159, which leaves 8 rows free below.
    m_label->setGeometry(inside.left() + margin, inside.bottom() + 1 - margin - want.height(), w, want.height());
}

void MultiviewTileFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal radius = Ui::u(10);
    const QRectF box = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(m_face == Face::picture ? QColor(Qt::black) : N3::surface());
    p.drawRoundedRect(box, radius, radius);

    const QColor muted = N3::muted();
    if (m_face == Face::empty) {
        const qreal icon = Ui::u(44);
        const QFont font = Layout::textFont(16, 700);
        const qreal textHeight = TilePaint::linesHeight(font, 1);
        const qreal gap = Ui::u(8);
        const qreal top = (box.height() - icon - gap - textHeight) / 2;
        IconGlyphs::paint(p, QRectF((box.width() - icon) / 2, top, icon, icon), Glyph{QStringLiteral("add")}, muted);
        const QString text = Luro::tr(QStringLiteral("Add a channel"));
        const qreal w = TilePaint::textWidth(text, font, box.width() - Ui::u(16));
        TilePaint::text(p, QRectF((box.width() - w) / 2, top + icon + gap, w + 1, textHeight), text, font, muted);
    } else if (m_face == Face::failed) {
        const qreal icon = Ui::u(44);
        IconGlyphs::paint(p, QRectF((box.width() - icon) / 2, (box.height() - icon) / 2, icon, icon),
                          Glyph{QStringLiteral("error_outline")}, muted);
    }

    QColor border = Qt::transparent;
    // Focus wins over sound, so a focused tile with the sound shows just the accent.
    if (m_focused)
        border = N3::accent();
    else if (m_sound)
        border = QColor(255, 255, 255, qRound(0.38 * 255));
    if (border.alpha() > 0) {
        const qreal w = kBorder;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(border, w));
        // A pen is centred on its path, so moving the path in by half the width (1.5 of 3) keeps
        // the whole stroke inside the widget.
        p.drawRoundedRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    }
}
