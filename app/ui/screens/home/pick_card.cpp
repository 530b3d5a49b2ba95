/*
 * Draws one guide programme as a focusable card. PickCard keeps the hit and the display values and
 * puts a Face inside the tile; Face paints the decoration and texts, while the channel badge is a
 * child widget it only positions. Painting goes from the outside in: the top line and the bottom
 * line take their heights first, and the title gets what remains. Boxes are worked out left to
 * right and mirrored last. Focus reaches Face through litChanged, and a press only triggers a
 * repaint.
 */
#include "ui/screens/home/pick_card.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/home/dash_grid.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Lays out text in up to `lines` lines of the width, the last cut with an ellipsis; returns the
// lines' texts.
QStringList wrapped(const QString &text, const QFont &font, double width, int lines)
{
    QStringList out;
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // With zero lines allowed the loop does not run and the result is empty; a short text ends it
    // early through the invalid line.
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before the length is read, because setting it is what decides
        // where the line breaks.
        line.setLineWidth(width);
        // The last allowed line takes all the text from its start, not just the part that fits, so
        // the ellipsis appears exactly when something is cut off.
        if (out.size() == lines - 1) {
            out << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimming drops the blank at which the line was broken.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

} // namespace

class PickCard::Face final : public QWidget
{
public:
    Face(const GuideHit &hit, const PickCardValues &values, QWidget *parent)
        : QWidget(parent), m_values(values), m_badge(new ChannelBadge(hit.channel, 14, false, this))
    {
        // Clicks pass through to the tile, which handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

protected:
    QRectF inner() const
    {
        const double pad = DashGrid::pad(this);
        return QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    }
    // In left-to-right coordinates: callers mirror it themselves, so its left edge can also serve
    // as the limit for the channel name.
    QRectF badgeBox() const
    {
        const QRectF in = inner();
        return QRectF(in.right() - Ui::u(40), in.bottom() - Ui::u(22), Ui::u(40), Ui::u(22));
    }
    void resizeEvent(QResizeEvent *) override
    {
        const QRectF box = badgeBox();
        const double side = std::min(box.height(), Ui::u(22));
        m_badge->setGeometry(
            TilePaint::flip(QRectF(box.right() - side * 40 / 22, box.top(), side * 40 / 22, side), width(), isRightToLeft()).toRect());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        DashGrid::cardDecoration(this, m_lit).paint(p, QRectF(rect()));
        const QRectF in = inner();
        // Laid out from the start edge: the boxes are mirrored for right-to-left text.
        const bool rtl = isRightToLeft();
        // Each text and icon box passes through here just before drawing, so the arithmetic below
        // can treat x as growing from the start edge.
        const auto at = [this, rtl](const QRectF &r) { return TilePaint::flip(r, width(), rtl); };
        const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;

        // The top line: when, LIVE, and the bell at the right end.
        const QFont whenFont = Layout::textFont(13, QFont::Black);
        const double lineH = QFontMetricsF(whenFont).height();
        // The limit for the when-texts and the LIVE tag; a bell moves it in by 24 units, 18 for
        // the glyph and 6 for the gap.
        double right = in.right();
        if (m_values.bell) {
            const double bell = Ui::u(18);
            IconGlyphs::paint(p, at(QRectF(right - bell, in.top() + (lineH - bell) / 2, bell, bell)),
                              Glyph{m_values.reminder ? QStringLiteral("notifications_active")
                                                      : QStringLiteral("notifications_none"),
                                    m_values.reminder ? GlyphStyle::rounded : GlyphStyle::outlined},
                              m_values.reminder ? N3::accent() : N3::muted());
            right -= bell + Ui::u(6);
        }
        double x = in.left();
        p.setFont(whenFont);
        p.setPen(m_values.onNow ? N3::accent() : N3::gold());
        for (const QString &part : m_values.when) {
            // Earlier texts have priority: once one has filled the room, x lies beyond the limit
            // and the next gets width 0 instead of a negative one.
            const double w = std::min(QFontMetricsF(whenFont).horizontalAdvance(part), std::max(0.0, right - x));
            p.drawText(at(QRectF(x, in.top(), w, lineH)), start | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetricsF(whenFont).elidedText(part, Qt::ElideRight, w));
            x += w + Ui::u(6);
        }
        if (m_values.live) {
            const QFont liveFont = Layout::textFont(10, QFont::Black);
            const QString live = Luro::tr(QStringLiteral("LIVE"));
            const double w = QFontMetricsF(liveFont).horizontalAdvance(live) + Ui::u(10);
            const double h = QFontMetricsF(liveFont).height() + Ui::u(2);
            // The tag is drawn whole or left out, so a narrow card does not show a cut-off LIVE.
            if (x + w <= right) {
                const QRectF tag = at(QRectF(x, in.top() + (lineH - h) / 2, w, h));
                p.setPen(Qt::NoPen);
                p.setBrush(N3::danger());
                p.drawRoundedRect(tag, Ui::u(4), Ui::u(4));
                p.setFont(liveFont);
                p.setPen(Qt::white);
                p.drawText(tag, Qt::AlignCenter, live);
            }
        }

        // The bottom line: the channel, with its badge at the right.
        const QFont channelFont = Layout::textFont(12.5);
        const double channelH = QFontMetricsF(channelFont).height();
        const QRectF badge = badgeBox();
        // The bottom row is as tall as the taller of name and badge, so the title cannot run into
        // either.
        const double bottom = in.bottom() - std::max(channelH, badge.height());
        const QRectF channel(in.left(), in.bottom() - std::max(channelH, badge.height()), badge.left() - Ui::u(6) - in.left(),
                             std::max(channelH, badge.height()));
        p.setFont(channelFont);
        p.setPen(N3::muted());
        p.drawText(at(channel), start | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(channelFont).elidedText(m_values.channel, Qt::ElideRight, channel.width()));

        // The title takes what is left between them, up to two lines.
        const QFont titleFont = Layout::textFont(14, QFont::ExtraBold);
        const double titleLine = QFontMetricsF(titleFont).height() * 1.2;
        const double top = in.top() + lineH + Ui::u(6);
        // Only whole lines count: 50 pixels of room at 20 per line give 2.5, so 2; 15 pixels give
        // 0 and no title is drawn; room for three still gives 2.
        const int lines = std::clamp(int((bottom - top) / titleLine), 0, 2);
        p.setFont(titleFont);
        p.setPen(N3::text());
        const QStringList texts = wrapped(m_values.title, titleFont, in.width(), lines);
        for (int i = 0; i < texts.size(); ++i)
            p.drawText(at(QRectF(in.left(), top + i * titleLine, in.width(), titleLine)),
                       start | Qt::AlignVCenter | Qt::TextSingleLine, texts.at(i));
    }

private:
    // A reference to the card's own member, so it must not be bound to a constructor argument or a
    // temporary.
    const PickCardValues &m_values;
    ChannelBadge *m_badge;
    bool m_lit = false;
};

// Face is built from the members, not the parameters, which have been moved from by then.
PickCard::PickCard(GuideHit hit, PickCardValues values, std::function<void()> onTap, QWidget *parent)
    : FocusTile(parent), m_hit(std::move(hit)), m_values(std::move(values))
{
    setObjectName(QStringLiteral("pick-card"));
    auto *face = new Face(m_hit, m_values, nullptr);
    setContent(face);
    setFocusedScale(1.04);
    setRadius(Ui::u(16));
    setRing(true);
    setOnTap(std::move(onTap));
    // The title is painted rather than held in a label, so assistive tools need it given here.
    setAccessibleName(m_values.title);
    connect(this, &FocusTile::litChanged, face, &Face::setLit);
    // The empty qOverload picks the update() without arguments; Face stores nothing about the
    // press.
    connect(this, &FocusTile::pressedChanged, face, qOverload<>(&QWidget::update));
}
