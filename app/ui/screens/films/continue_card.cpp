/*
 * Builds a card for one resume point from a focusable picture tile and two text lines, with an
 * overlay that paints on top of the picture. Control runs one way: the tile's focus change starts
 * the fade, each step of the fade stores the play mark's opacity in the card and asks the overlay
 * to repaint, and the overlay reads that opacity and the entry's progress back from the card.
 */
#include "ui/screens/films/continue_card.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/films/card_rules.h"
#include "ui/screens/films/detail_widgets.h"
#include "ui/screens/films/poster_card.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr auto kPlayFade = std::chrono::milliseconds(150);

} // namespace

// The shade, the play mark and the progress bar over the picture.
class ContinueCard::Overlay final : public QWidget
{
public:
    Overlay(const ContinueCard &card, QWidget *parent) : QWidget(parent), m_card(card)
    {
        // The overlay covers the whole picture, so it must let mouse events through to the widgets
        // beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(QPointF(0, 0), QPointF(0, height()));
        shade.setColorAt(0.45, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, qRound(255 * 0.8)));
        p.fillRect(rect(), shade);

        const qreal mark = Ui::u(44);
        const QRectF box((width() - mark) / 2, (height() - mark) / 2, mark, mark);
        p.setOpacity(m_card.m_playOpacity);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(box);
        // An inset of 0.18 on each side leaves the glyph 64 % of the disc: about 28 u of 44.
        IconGlyphs::paint(p, box.adjusted(mark * 0.18, mark * 0.18, -mark * 0.18, -mark * 0.18),
                          Glyph{QStringLiteral("play_arrow"), GlyphStyle::rounded}, Qt::white);
        // Only the mark fades; without this reset the progress bar would dim with it.
        p.setOpacity(1);

        const qreal bar = Ui::u(4);
        ResumeBar::paint(p, QRectF(0, height() - bar, width(), bar), m_card.m_entry.progress());
    }

private:
    const ContinueCard &m_card;
};

ContinueCard::ContinueCard(ResumeEntry entry, qreal width, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_entry(std::move(entry)), m_width(width), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("continue-card"));
    // The picture is 16:9, so a width of 320 gives a height of 180.
    const QSize art(qRound(width), qRound(width * 9 / 16));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const CardArt card = CardArt::make(QStringLiteral("continue-tile"), art, std::move(onTap));
    m_tile = card.tile;
    m_image = card.image;
    m_image->setUrl(m_entry.image.value_or(QString()));
    m_overlay = new Overlay(*this, card.content);
    // Cell (0, 0) lays the overlay over the picture instead of beside it. The cast relies on the
    // content's layout being a grid.
    static_cast<QGridLayout *>(card.content->layout())->addWidget(m_overlay, 0, 0);
    card.finish();
    column->addWidget(m_tile);
    column->addSpacing(qRound(Ui::u(6)));

    m_title = CardText::line(Layout::textFont(13.5, QFont::Bold), N3::text(), this);
    m_title->setObjectName(QStringLiteral("continue-title"));
    CardText::setElided(m_title, Luro::bidi(m_entry.title), art.width());
    column->addWidget(m_title);
    m_line = CardText::line(Layout::textFont(12), N3::muted(), this);
    m_line->setObjectName(QStringLiteral("continue-line"));
    CardText::setElided(m_line, CardRules::continueLine(m_entry), art.width());
    column->addWidget(m_line);
    column->addStretch(1);
    setFixedWidth(art.width());

    m_fade->setDuration(int(Ui::scaled(kPlayFade).count()));
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_playOpacity = value.toReal();
        m_overlay->update();
    });
    connect(m_tile, &FocusTile::focusChanged, this, [this](bool focused) {
        m_fade->stop();
        // The fade starts from the opacity shown now, not from 0.75 or 1, so a focus change
        // halfway through a fade turns back without a jump.
        m_fade->setStartValue(m_playOpacity);
        m_fade->setEndValue(focused ? 1.0 : 0.75);
        m_fade->setDuration(int(Ui::scaled(kPlayFade).count()));
        m_fade->start();
    });
    m_overlay->raise();
}

QString ContinueCard::titleText() const
{
    // The label's own text may be cut with an ellipsis, so the full text is read from the
    // property.
    return m_title->property("fullText").toString();
}

QString ContinueCard::lineText() const
{
    return m_line->property("fullText").toString();
}

QSize ContinueCard::sizeHint() const
{
    return QSize(qRound(m_width), QWidget::sizeHint().height());
}
