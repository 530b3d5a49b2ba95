/*
 * Paints the group tiles, the channel rows and the Now/Next panel of the list view. Setters store
 * what they are given and call update(); the paint handlers do the layout from the current size.
 * Programme texts are not stored: each paint asks OnNow::of again, and the ProgrammeFollow
 * callback only requests a repaint. Boxes are laid out as for a left-to-right row and passed
 * through TilePaint::flip with the width and the layout direction, so new geometry should be
 * written the same way.
 */
#include "ui/screens/live/list/list_rows.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QPainter>

namespace {

// Gold for the star and the catch-up mark, blue in the colour-safe mode.
QColor markColour()
{
    // QColor built from a QRgb ignores the alpha byte, so both colours are solid whatever the
    // leading FF says.
    return N3::colourSafe() ? QColor(0xFF56B4E9) : QColor(0xFFF5B83D);
}

} // namespace

// ---- ListGroupBody ----

void ListGroupBody::set(const LiveGroup &group, bool open)
{
    m_group = group;
    m_open = open;
    update();
}

void ListGroupBody::setFocused(bool focused)
{
    m_focused = focused;
    update();
}

void ListGroupBody::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = N3::accent();
    const bool edged = m_open || m_focused;
    const qreal border = edged ? 2 : 0;
    p.setPen(edged ? QPen(accent, border) : Qt::NoPen);
    // Focus wins over open for the fill, so an open tile under focus shows surface2; its icon and
    // heavier label still tell that it is open.
    p.setBrush(m_focused ? N3::surface2() : m_open ? N3::withOpacity(accent, 0.15) : QColor(Qt::transparent));
    // The inset of 1 is half the pen of 2, which keeps the whole edge inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Ui::u(10), Ui::u(10));
    const bool rtl = isRightToLeft();
    const qreal icon = Ui::u(22);
    const QRectF iconBox(Ui::u(12), (height() - icon) / 2, icon, icon);
    IconGlyphs::paint(p, TilePaint::flip(iconBox, width(), rtl), Glyph{liveGroupGlyph(m_group), GlyphStyle::rounded},
                      m_open ? accent : N3::muted());
    const QFont countFont = Layout::textFont(13, 600);
    const QString count = QString::number(m_group.count);
    // The count is measured first and the label gets what is left. With a width of 300, a scale of
    // one and a count 20 wide, the count starts at 268, the label at 46, and the label has 268 -
    // 10 - 46 = 212.
    const qreal countWidth = TilePaint::textWidth(count, countFont, width());
    const QRectF countBox(width() - Ui::u(12) - countWidth, 0, countWidth, height());
    TilePaint::text(p, TilePaint::flip(countBox, width(), rtl), count, countFont, N3::muted(), 1, rtl);
    const qreal left = iconBox.right() + Ui::u(12);
    const QRectF label(left, 0, std::max<qreal>(0, countBox.left() - Ui::u(10) - left), height());
    TilePaint::text(p, TilePaint::flip(label, width(), rtl), liveGroupLabel(m_group), Layout::textFont(15, m_open ? 800 : 600),
                    N3::text(), 1, rtl);
}

// ---- ListChannelBody ----

ListRowTexts ListRowTexts::of(const MediaItem &channel, const OnNow &on)
{
    ListRowTexts t;
    t.name = Luro::bidi(channel.name());
    // With nothing on, bar stays false and share 0, and paintEvent then gives the line the full
    // width.
    if (on.now) {
        t.line = Luro::ltrText(hhmm(on.now->start)) + QStringLiteral("  ") + Luro::bidi(on.now->title);
        t.bar = true;
        t.share = on.share;
    } else {
        t.line = Luro::tr(QStringLiteral("Live"));
    }
    return t;
}

ListChannelBody::ListChannelBody(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_follow(new ProgrammeFollow([this] { update(); }, this))
{
    // Mouse events pass through the row and its badge to the tile below, which holds the tap and
    // menu handlers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Called again whenever the row is refreshed or reused for another channel. The badge is rebuilt
// only when the key or the icon differs, so a change of number or favourite keeps the existing
// one.
void ListChannelBody::bind(const MediaItem &channel, std::optional<int> number, bool favourite)
{
    // Compared before m_channel is overwritten; afterwards the two would always match.
    const bool same = m_channel && m_channel->key() == channel.key() && m_channel->icon() == channel.icon();
    m_channel = channel;
    m_number = number;
    m_favourite = favourite;
    if (!same) {
        delete m_badge.data();
        m_badge = new ChannelBadge(channel, 22, true, this);
        m_badge->setGeometry(badgeBox().toRect());
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_badge->show();
        // Ends the following of the previous channel, also when the row is hidden and the call
        // below is skipped.
        m_follow->stop();
    }
    // Repeated for an unchanged channel, because gaining or losing the number moves the badge by
    // 44 units.
    m_badge->setGeometry(badgeBox().toRect());
    if (isVisible())
        m_follow->follow(m_state, channel);
    update();
}

void ListChannelBody::setFocused(bool focused)
{
    m_focused = focused;
    update();
}

ListRowTexts ListChannelBody::texts() const
{
    if (!m_channel)
        return {};
    return ListRowTexts::of(*m_channel, OnNow::of(m_state, *m_channel));
}

// A square with 8 units free above and below. A row 64 high at scale one gives a side of 48,
// starting at 12, or at 56 with a number. paintEvent repeats these sums to find where the text
// starts, so change both together.
QRectF ListChannelBody::badgeBox() const
{
    const qreal numberRoom = m_number ? Ui::u(44) : 0;
    const qreal side = std::max<qreal>(0, height() - Ui::u(16));
    return TilePaint::flip(QRectF(Ui::u(12) + numberRoom, Ui::u(8), side, side), width(), isRightToLeft());
}

void ListChannelBody::resizeEvent(QResizeEvent *)
{
    if (m_badge)
        m_badge->setGeometry(badgeBox().toRect());
}

// A row bound while hidden starts following here; bind() follows at once only when the row is
// visible.
void ListChannelBody::showEvent(QShowEvent *)
{
    if (m_channel)
        m_follow->follow(m_state, *m_channel);
}

void ListChannelBody::hideEvent(QHideEvent *)
{
    m_follow->stop();
}

void ListChannelBody::paintEvent(QPaintEvent *)
{
    if (!m_channel)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(N3::line(), 1));
    p.setBrush(m_focused ? N3::surface2() : N3::surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Ui::u(12), Ui::u(12));
    const bool rtl = isRightToLeft();
    const qreal w = width();
    if (m_number) {
        const QRectF box(Ui::u(8), 0, Ui::u(40), height());
        TilePaint::text(p, TilePaint::flip(box, w, rtl), Luro::ltrText(QString::number(*m_number)), Layout::textFont(15, 800),
                        N3::muted(), 1, rtl);
    }
    const qreal numberRoom = m_number ? Ui::u(44) : 0;
    const qreal side = std::max<qreal>(0, height() - Ui::u(16));
    const qreal left = Ui::u(12) + numberRoom + side + Ui::u(12);
    // The marks at the end: the star, then the catch-up mark.
    qreal right = w - Ui::u(12);
    const qreal mark = Ui::u(18);
    // Each mark takes 24 units off right, which afterwards bounds the text. For a width of 600 at
    // scale one, right goes from 588 to 564 after one mark and to 540 after two.
    const auto drawMark = [&](const QString &glyph) {
        const QRectF box(right - mark, (height() - mark) / 2, mark, mark);
        IconGlyphs::paint(p, TilePaint::flip(box, w, rtl), Glyph{glyph, GlyphStyle::rounded}, markColour());
        right -= mark + Ui::u(6);
    };
    // Drawn first, so the catch-up mark sits at the outer edge and the star moves inwards beside
    // it.
    if (m_channel->hasCatchup())
        drawMark(QStringLiteral("history"));
    if (m_favourite)
        drawMark(QStringLiteral("star"));
    const ListRowTexts t = texts();
    const QFont nameFont = Layout::textFont(16, 700);
    const QFont lineFont = Layout::textFont(13, 500);
    const qreal nameHeight = TilePaint::linesHeight(nameFont, 1);
    const qreal lineHeight = TilePaint::linesHeight(lineFont, 1);
    const qreal top = (height() - nameHeight - lineHeight - Ui::u(2)) / 2;
    const qreal room = std::max<qreal>(0, right - left);
    TilePaint::text(p, TilePaint::flip(QRectF(left, top, room, nameHeight), w, rtl), t.name, nameFont, N3::text(), 1, rtl);
    // The bar takes at most a third of the room. With 120 units it is 40 wide and leaves 120 - 40
    // - 10 = 70 for the line; from 180 units on it stays at 60.
    const qreal barWidth = t.bar ? std::min<qreal>(Ui::u(60), room / 3) : 0;
    const qreal lineRoom = std::max<qreal>(0, room - (t.bar ? barWidth + Ui::u(10) : 0));
    const qreal y = top + nameHeight + Ui::u(2);
    // The bar follows the measured end of the text, so it stays close to a short title.
    const qreal used = TilePaint::textWidth(t.line, lineFont, lineRoom);
    TilePaint::text(p, TilePaint::flip(QRectF(left, y, lineRoom, lineHeight), w, rtl), t.line, lineFont, N3::muted(), 1, rtl);
    if (t.bar) {
        const QRectF bar(left + used + Ui::u(10), y + lineHeight / 2 - Ui::u(2), barWidth, Ui::u(4));
        TilePaint::bar(p, TilePaint::flip(bar, w, rtl), t.share, Ui::u(2), rtl);
    }
}

// ---- ListNowNext ----

NowNextTexts NowNextTexts::of(const MediaItem &channel, const OnNow &on)
{
    NowNextTexts t;
    t.name = Luro::bidi(channel.name());
    // Returns with times, description and next empty, even if on.next is set; the panel then shows
    // the name and "Live" alone.
    if (!on.now) {
        t.title = Luro::tr(QStringLiteral("Live"));
        return t;
    }
    t.title = Luro::bidi(on.now->title);
    t.times = Luro::ltrText(hhmm(on.now->start) + QStringLiteral(" – ") + hhmm(on.now->end));
    // A description of blanks alone counts as none and takes no room in the panel.
    if (on.now->description && !on.now->description->trimmed().isEmpty())
        t.description = Luro::bidi(on.now->description->trimmed());
    if (on.next)
        t.next = Luro::tr(QStringLiteral("Next  {0}  {1}"), {Luro::ltrText(hhmm(on.next->start)), Luro::bidi(on.next->title)});
    return t;
}

ListNowNext::ListNowNext(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_follow(new ProgrammeFollow([this] { update(); }, this))
{
    setObjectName(QStringLiteral("list-now-next"));
}

// Follows whether or not the panel is visible, unlike the rows. An empty channel stops the
// following and leaves the panel blank.
void ListNowNext::setChannel(const std::optional<MediaItem> &channel)
{
    m_channel = channel;
    if (channel)
        m_follow->follow(m_state, *channel);
    else
        m_follow->stop();
    update();
}

NowNextTexts ListNowNext::texts() const
{
    if (!m_channel)
        return {};
    return NowNextTexts::of(*m_channel, OnNow::of(m_state, *m_channel));
}

// Adds up the full line allowance of all five texts, so the height does not change with the
// channel. Fonts and line counts must match those in paintEvent; the last term is the top margin
// of 14 and four gaps of 6.
QSize ListNowNext::sizeHint() const
{
    const qreal h = TilePaint::linesHeight(Layout::textFont(13, 600), 1) + TilePaint::linesHeight(Layout::textFont(22, 800), 2)
        + TilePaint::linesHeight(Layout::textFont(14, 700), 1) + TilePaint::linesHeight(Layout::textFont(13, 400), 4)
        + TilePaint::linesHeight(Layout::textFont(14, 600), 1) + Ui::u(14 + 6 * 4);
    return QSize(qRound(Ui::u(300)), qRound(h));
}

void ListNowNext::paintEvent(QPaintEvent *)
{
    if (!m_channel)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool rtl = isRightToLeft();
    const qreal w = width();
    p.setPen(QPen(N3::line(), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(w, 0.5));
    const NowNextTexts t = texts();
    qreal y = Ui::u(14);
    // Moves y by the height TilePaint::text returns, not by the height reserved, so a title of one
    // line lets the texts below move up. An empty text adds neither height nor gap.
    const auto line = [&](const QString &text, const QFont &font, const QColor &colour, int lines) {
        if (text.isEmpty())
            return;
        const qreal h = TilePaint::text(p, TilePaint::flip(QRectF(0, y, w, TilePaint::linesHeight(font, lines)), w, rtl), text,
                                        font, colour, lines, rtl);
        y += h + Ui::u(6);
    };
    line(t.name, Layout::textFont(13, 600), N3::muted(), 1);
    line(t.title, Layout::textFont(22, 800), N3::text(), 2);
    line(t.times, Layout::textFont(14, 700), N3::accent(), 1);
    line(t.description, Layout::textFont(13, 400), N3::muted(), 4);
    line(t.next, Layout::textFont(14, 600), N3::text(), 1);
}
