/*
 * Paints one resume card and starts playback of a catch-up entry. The card keeps its own copy of
 * the entry and gives the tile a passive face, which reads that entry back through the card at
 * each paint. Light and press changes from the tile reach the face as signals and cause repaints.
 * resumeCatchup is separate from the card: it turns an entry into a one-item player page and
 * launches it without waiting.
 */
#include "ui/screens/home/resume_card.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/films/card_rules.h"
#include "ui/screens/home/dash_grid.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>

// Holds a reference to the card, not a copy of its entry, so it must not outlive the card.
class ResumeCard::Face final : public QWidget
{
public:
    Face(const ResumeCard &card, QWidget *parent) : QWidget(parent), m_card(card)
    {
        // Clicks pass through to the tile underneath, which handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        DashGrid::cardDecoration(this, m_lit).paint(p, QRectF(rect()));
        const double pad = DashGrid::pad(this);
        const QRectF in = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
        const ResumeEntry &entry = m_card.entry();

        const QFont leftFont = Layout::textFont(13, QFont::ExtraBold);
        // The line is at least as tall as the 16-unit icon, so a small font cannot make the icon
        // stick out of it.
        const double lineH = std::max(QFontMetricsF(leftFont).height(), Ui::u(16));
        const double icon = Ui::u(16);
        IconGlyphs::paint(p, QRectF(in.left(), in.top() + (lineH - icon) / 2, icon, icon),
                          Glyph{QStringLiteral("replay"), GlyphStyle::rounded}, N3::gold());
        p.setFont(leftFont);
        p.setPen(N3::gold());
        // The width is held at 0 on a very narrow card. The replay mark is painted even when
        // leftText() is empty.
        const QRectF left(in.left() + icon + Ui::u(6), in.top(), std::max(0.0, in.width() - icon - Ui::u(6)), lineH);
        p.drawText(left, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(leftFont).elidedText(m_card.leftText(), Qt::ElideRight, left.width()));

        // From the bottom: the bar, the subtitle; the title takes the height between.
        const double bar = Ui::u(3);
        const QRectF barBox(in.left(), in.bottom() - bar, in.width(), bar);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::ink(0.12));
        p.drawRoundedRect(barBox, Ui::u(2), Ui::u(2));
        p.setBrush(N3::accent());
        p.drawRoundedRect(QRectF(barBox.topLeft(), QSizeF(barBox.width() * entry.progress(), bar)), Ui::u(2), Ui::u(2));

        double bottom = barBox.top() - Ui::u(6);
        // A missing subtitle and an empty one are treated alike: bottom stays above the bar and
        // the title gets the room.
        if (entry.subtitle && !entry.subtitle->isEmpty()) {
            const QFont subFont = Layout::textFont(12.5);
            const double subH = QFontMetricsF(subFont).height();
            const QRectF sub(in.left(), bottom - subH, in.width(), subH);
            p.setFont(subFont);
            p.setPen(N3::muted());
            p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetricsF(subFont).elidedText(Luro::tr(*entry.subtitle), Qt::ElideRight, sub.width()));
            bottom = sub.top();
        }

        const QFont titleFont = Layout::textFont(14, QFont::ExtraBold);
        const double titleLine = QFontMetricsF(titleFont).height() * 1.2;
        // The title gets two lines at most, each counted as 1.2 times the font height, or whatever
        // is left above bottom; a negative remainder becomes 0.
        const QRectF title(in.left(), left.bottom() + Ui::u(6), in.width(),
                           std::max(0.0, std::min(2 * titleLine, bottom - left.bottom() - Ui::u(6))));
        p.setFont(titleFont);
        p.setPen(N3::text());
        const QString text = Luro::bidi(entry.title);
        // The half pixel absorbs rounding when two lines just fit. The text is then elided to
        // twice the width less 8 units, because word wrap leaves part of the first line unused: a
        // 200-unit box elides at 392. With less height it falls back to one line, and at 0 no
        // title is drawn.
        if (title.height() >= 2 * titleLine - 0.5) {
            p.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QFontMetricsF(titleFont).elidedText(text, Qt::ElideRight, title.width() * 2 - Ui::u(8)));
        } else if (title.height() > 0) {
            p.drawText(title, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       QFontMetricsF(titleFont).elidedText(text, Qt::ElideRight, title.width()));
        }
    }

private:
    const ResumeCard &m_card;
    bool m_lit = false;
};

ResumeCard::ResumeCard(ResumeEntry entry, std::function<void()> onTap, QWidget *parent)
    : FocusTile(parent), m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("resume-card"));
    auto *face = new Face(*this, nullptr);
    setContent(face);
    setFocusedScale(1.04);
    setRadius(Ui::u(16));
    setRing(true);
    setOnTap(std::move(onTap));
    setAccessibleName(m_entry.title);
    connect(this, &FocusTile::litChanged, face, &Face::setLit);
    // qOverload<> picks the update() without arguments, so the pressed value is dropped and only a
    // repaint follows.
    connect(this, &FocusTile::pressedChanged, face, qOverload<>(&QWidget::update));
}

QString ResumeCard::leftText() const
{
    // The films' rule: whole minutes, never below 0, nothing without a length.
    const std::optional<qint64> minutes = CardRules::minutesLeft(m_entry.positionMs, m_entry.durationMs);
    return minutes ? Luro::tr(QStringLiteral("{0} min left"), {*minutes}) : QString();
}

// The entry is read only before the player task starts, so it need not live longer than this call.
void resumeCatchup(QWidget *context, AppState &state, const ResumeEntry &entry)
{
    const std::optional<Playable> playable = state.playables().catchupResumePlayable(entry);
    if (!playable)
        return;
    PlayerPage page;
    // The playlist holds this programme alone, so index 0 is the only valid start.
    page.playlist = {*playable};
    page.startIndex = 0;
    page.startAt = std::chrono::milliseconds(entry.resumeAt());
    detach(Nav::openPlayer(context, std::move(page)), QStringLiteral("Home catch-up"));
}
