/*
 * Draws the top picks as focusable cards on a glass panel. setPicks() is the entry point: it
 * chooses the grid, rebuilds the cards when the picks differ from those shown, sets the title font
 * and then calls place(), which gives the cards their slotRect() boxes. Gaps and title size follow
 * the measure passed in, while slot sizes follow the panel's own size, so a resize just places
 * things again. Within a card, Face paints the frame, picture area and label, and a NetImage child
 * holds the channel icon.
 */
#include "ui/screens/kids/kids_top_picks.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/kids/kids_panels.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

constexpr QRgb kLinkRed = 0xFFFF2D2D;

} // namespace

// Paints the card's whole look and fades it between rest and focus. m_t is the focus share, 0 at
// rest and 1 when focused; the glow's opacity and the border's colour and width are derived from
// it.
class KidsPickCard::Face final : public QWidget
{
public:
    Face(KidsPickCard *card) : QWidget(card), m_card(card), m_anim(new QVariantAnimation(this))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anim->setDuration(int(N3::anim().count()));
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        connect(card, &FocusTile::focusChanged, this, [this](bool on) {
            // Starts from the current m_t, so focus lost halfway through a fade turns back from
            // there instead of jumping to an end.
            m_anim->stop();
            m_anim->setStartValue(m_t);
            m_anim->setEndValue(on ? 1.0 : 0.0);
            m_anim->start();
        });
    }

    // The picture area above the label, shared by painting and icon placement so the two stay
    // aligned. At height 200 the inset is 20 and the label takes 20 + 16 = 36, which leaves 200 -
    // 20 - 36 - 20 = 124. Very low cards get height 0 rather than a negative one.
    QRectF area() const
    {
        const qreal h = height();
        const qreal inset = 0.1 * h;
        const qreal labelH = clampedLabel() + 0.08 * h;
        return QRectF(inset, inset, width() - 2 * inset, std::max<qreal>(0, h - inset - labelH - inset));
    }

    qreal clampedLabel() const { return std::clamp(0.11 * height(), 10.0, 20.0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KidsSkin &skin = m_card->m_skin;
        const KidsPick &pick = m_card->m_pick;
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        const qreal radius = Ui::u(14);
        const QColor focus = QColor::fromRgba(skin.focus);
        if (m_t > 0) {
            QColor glow = focus;
            glow.setAlphaF(0.3 * m_t);
            Shadow::paint(p, box, radius, BoxShadowSpec{glow, {}, 8, 0});
        }
        QColor rest = QColor::fromRgba(skin.panelText);
        rest.setAlphaF(0.16);
        const qreal focusWidth = Ui::isTv() ? 3.5 : 1.75;
        // Grows from 1 at rest to the focus width: on TV, halfway through the fade, 1 + 2.5 * 0.5
        // = 2.25. Insetting the box by half of it below keeps the stroke inside the box.
        const qreal width = 1 + (focusWidth - 1) * m_t;
        p.setPen(QPen(N3::mix(rest, focus, m_t), width));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), radius, radius);

        const QRectF top = area();
        p.setPen(Qt::NoPen);
        QColor fill = pick.isLink ? QColor::fromRgba(kLinkRed) : QColor(255, 255, 255, qRound(0.94 * 255));
        p.setBrush(fill);
        p.drawRoundedRect(top, Ui::u(10), Ui::u(10));
        const qreal h = height();
        if (pick.isLink) {
            const qreal side = 0.36 * h;
            IconGlyphs::paint(p, QRectF(top.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                              Glyph{QStringLiteral("play_arrow")}, Qt::white);
        } else if (!m_card->m_icon || !m_card->m_icon->hasPicture()) {
            const qreal side = 0.3 * h;
            IconGlyphs::paint(p, QRectF(top.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                              Glyph{QStringLiteral("live_tv")}, N3::accent());
        }
        // Starts just below the picture area: at height 200 the area ends at 144, so the label
        // runs from 152 to 180. The extra 0.4 of the text size leaves room for ascenders and
        // descenders.
        const QRectF label(0.06 * h, top.bottom() + 0.04 * h, width_() - 0.12 * h, clampedLabel() * 1.4);
        const QFont font = Layout::textFont(clampedLabel(), 700);
        p.setFont(font);
        p.setPen(QColor::fromRgba(skin.panelText));
        p.drawText(label, Qt::AlignCenter,
                   QFontMetricsF(font).elidedText(pick.label, Qt::ElideRight, std::max<qreal>(0, label.width())));
    }

    // The icon is a child of the face and not in a layout, so it is placed by hand, 6 pixels
    // inside the picture area.
    void resizeEvent(QResizeEvent *) override
    {
        if (m_card->m_icon)
            m_card->m_icon->setGeometry(area().adjusted(6, 6, -6, -6).toRect());
    }

private:
    qreal width_() const { return width(); }

    KidsPickCard *m_card;
    QVariantAnimation *m_anim;
    qreal m_t = 0;
};

KidsPickCard::KidsPickCard(const KidsSkin &skin, KidsPick pick, QWidget *parent)
    : FocusTile(parent), m_skin(skin), m_pick(std::move(pick))
{
    // The key is appended for channels alone, since + binds tighter than the conditional. A pick
    // that isn't a link must therefore carry an item.
    setObjectName(m_pick.isLink ? QStringLiteral("kids-pick-link") : QStringLiteral("kids-pick-") + m_pick.item->key());
    setAccessibleName(m_pick.label);
    setFocusedScale(1.05);
    setRadius(Ui::u(14));
    setRing(false);
    auto *face = new Face(this);
    if (!m_pick.isLink && m_pick.item && m_pick.item->icon()) {
        m_icon = new NetImage(face);
        m_icon->setFit(NetImage::Fit::contain);
        // A bare widget paints nothing, so the face's own glyph shows through until there is a
        // picture.
        m_icon->setPlaceholder(new QWidget);
        m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_icon->setUrl(*m_pick.item->icon());
    }
    setContent(face);
    // The tap handler holds a guarded pointer because setPicks() can delete the card; once it is
    // gone the handler does nothing.
    QPointer<KidsPickCard> self(this);
    setOnTap([self] {
        if (self)
            KidsPicks::open(self, self->m_pick);
    });
}

KidsTopPicksPanel::KidsTopPicksPanel(const KidsSkin &skin, QWidget *parent)
    : QWidget(parent), m_skin(skin),
      m_title(new KidsShadowLabel(Layout::textFont(14, 800), QColor::fromRgba(skin.panelText),
                                  kidsLegibilityShadow(QColor::fromRgba(skin.panelText)), 10, this))
{
    setObjectName(QStringLiteral("kids-top-picks"));
    m_title->setText(Luro::tr(QStringLiteral("Top Picks Now")));
}

// A measure of 720 gives 10.08; very small or large pages stop at 6 and 16.
qreal KidsTopPicksPanel::gap() const
{
    return std::clamp(0.014 * m_measure, 6.0, 16.0);
}

void KidsTopPicksPanel::setPicks(QList<KidsPick> picks, qreal measure, bool twoRows, bool focusFirst)
{
    // Identifies the shown content by label, link address or item key, and the two flags. The
    // separators keep neighbouring texts from running together. The measure is left out, so a new
    // page height alone keeps the cards and their focus.
    QString key;
    for (const KidsPick &pick : std::as_const(picks))
        key += pick.label + QLatin1Char('\x1f') + (pick.isLink ? pick.url : pick.item->key()) + QLatin1Char('\x1e');
    key += QString::number(twoRows) + QString::number(focusFirst);
    const bool same = key == m_shownKey;
    m_measure = measure;
    // Reads the size before picks is moved from below. When two rows are asked for, five picks
    // give 2 by 3 and three give 1 by 3; otherwise it is 1 by 6.
    m_rows = twoRows && picks.size() > 3 ? 2 : 1;
    m_columns = twoRows ? 3 : 6;
    if (!same) {
        m_shownKey = key;
        m_picks = std::move(picks);
        // Deletion waits for the event loop, because this call may come from within one of these
        // cards' own handlers.
        for (KidsPickCard *card : std::as_const(m_cards))
            card->deleteLater();
        m_cards.clear();
        for (qsizetype i = 0; i < m_picks.size() && i < 6; ++i) {
            auto *card = new KidsPickCard(m_skin, m_picks.at(i), this);
            if (i == 0 && focusFirst)
                card->setAutofocus(true);
            // Children added to a parent that is already visible stay hidden until shown.
            card->show();
            m_cards << card;
        }
    }
    // Set before place(), which takes the title's height and the slots' top edge from this font.
    m_title->setFont(Layout::textFont(std::clamp(0.03 * measure, 14.0, 30.0), 800));
    place();
    update();
}

void KidsTopPicksPanel::resizeEvent(QResizeEvent *)
{
    place();
}

// Divides the space below the title evenly, filling row by row. With a gap of 10, a font height of
// 23 and one row of six in a 1038 by 252 panel, slots are (1010 - 50) / 6 = 160 wide and 240 - 40
// = 200 high, and index 1 starts at x = 14 + 170 = 184. In rows of three, index 4 is the middle of
// the second row.
QRect KidsTopPicksPanel::slotRect(int index) const
{
    const qreal g = gap();
    const qreal left = 1.4 * g;
    const qreal titleH = QFontMetricsF(m_title->font()).height() + 0.7 * g;
    const qreal top = g + titleH;
    const qreal bottom = height() - 1.2 * g;
    const qreal w = width() - 2 * left;
    const qreal slotW = (w - (m_columns - 1) * g) / m_columns;
    const qreal slotH = (bottom - top - (m_rows - 1) * g) / m_rows;
    const int row = index / m_columns;
    const int column = index % m_columns;
    return QRectF(left + column * (slotW + g), top + row * (slotH + g), std::max<qreal>(0, slotW),
                  std::max<qreal>(0, slotH))
        .toRect();
}

bool KidsTopPicksPanel::emptyTextShown() const
{
    return m_picks.isEmpty();
}

void KidsTopPicksPanel::place()
{
    const qreal g = gap();
    const int titleH = qCeil(QFontMetricsF(m_title->font()).height());
    // The title's box reaches 10 pixels beyond the slots' margin on either side and 2 pixels above
    // and below the font height.
    m_title->setGeometry(qRound(1.4 * g) - 10, qRound(g) - 2, width() - qRound(2.8 * g) + 20, titleH + 4);
    for (int i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->setGeometry(slotRect(i));
    // Without picks the title goes away and paintEvent() writes its message in the panel instead.
    m_title->setVisible(!m_picks.isEmpty());
}

void KidsTopPicksPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = QColor::fromRgba(m_skin.panel);
    // Light tints get a denser glass than dark ones.
    const qreal alpha = N3::luminance(tint) > 0.5 ? 0.62 : 0.46;
    m_skin.glass(tint, Ui::u(18), KidsGlassOptions{alpha}).paint(p, QRectF(rect()));
    if (!m_picks.isEmpty())
        return;
    QColor text = QColor::fromRgba(m_skin.panelText);
    text.setAlphaF(0.7);
    p.setPen(text);
    p.setFont(Layout::textFont(Ui::u(16), 600));
    p.drawText(rect().adjusted(12, 8, -12, -8), Qt::AlignCenter | Qt::TextWordWrap,
               Luro::tr(QStringLiteral("Ask a grown-up to add your favourite shows here")));
}
