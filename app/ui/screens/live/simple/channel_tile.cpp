/*
 * Turns a channel and what is on it into short texts and paints them as a tile in one of three
 * layouts. Binding a channel or showing the tile starts following its programme, hiding stops it,
 * and a call from the follower drops the remembered programme and repaints. Painting has two
 * layers: the animated frame goes straight onto the widget, then a stored picture with the texts,
 * star and bar goes over it. That picture is redrawn only when the words or the recorded look
 * differ from those it was made with. The badge is a child widget with its own painting.
 */
#include "ui/screens/live/simple/channel_tile.h"

#include "i18n.h"
#include "platform/clock.h"
#include "state/app_state.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/kit_animation.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A lead of "News" and an end at 20:15 give "News · until 20:15" before translation.
QString untilLine(const QString &lead, const EpgProgramme &now)
{
    return Luro::tr(QStringLiteral("{0} · until {1}"), {lead, Luro::ltrText(hhmm(now.end))});
}

QColor softColour(bool focused)
{
    return focused ? N3::text() : N3::muted();
}

} // namespace

// The programme and the channel name trade places: with something on, the programme is the card's
// title and the name leads the subtitle, otherwise the name moves up and the subtitle says there
// is no guide. The next programme is filled in on its own condition, so it does not need a current
// one.
SimpleTileTexts SimpleTileTexts::of(const MediaItem &channel, const OnNow &on)
{
    SimpleTileTexts t;
    t.name = Luro::bidi(channel.name());
    const QString none = Luro::tr(QStringLiteral("No guide information"));
    if (on.now) {
        const QString title = Luro::bidi(on.now->title);
        t.nowLine = untilLine(title, *on.now);
        t.title = title;
        t.subtitle = untilLine(t.name, *on.now);
        t.bar = true;
        t.share = on.share;
    } else {
        t.nowLine = none;
        t.title = t.name;
        t.subtitle = none;
    }
    if (on.next)
        t.next = Luro::ltrText(hhmm(on.next->start)) + QStringLiteral("  ") + Luro::bidi(on.next->title);
    return t;
}

// The share is left out because it moves on with the clock, which would make the stored picture
// useless. The picture follows it through Look::barFill instead, in whole pixels.
bool SimpleTileTexts::sameWords(const SimpleTileTexts &other) const
{
    return name == other.name && nowLine == other.nowLine && title == other.title && subtitle == other.subtitle
        && next == other.next && bar == other.bar;
}

SimpleTileBody::SimpleTileBody(AppState &state, SimpleLook look, QWidget *parent)
    : QWidget(parent), m_state(state), m_look(look), m_follow(new ProgrammeFollow([this] {
          // With m_on empty the next paint reads the programme again in shownTexts().
          m_on.reset();
          update();
      }, this)),
      m_frameAnim(KitAnimation::make(this, [this](qreal v) {
          // Only the frame depends on this value, so a step of the animation does not by itself
          // redraw the stored picture.
          m_frameT = v;
          update();
      }))
{
    // The mouse goes through to the tile around this widget, which handles the input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SimpleTileBody::bind(const MediaItem &channel, bool favourite)
{
    // Compared before m_channel is overwritten. The icon counts as well as the key, since a new
    // icon needs a new badge even for the same channel.
    const bool same = m_channel && m_channel->key() == channel.key() && m_channel->icon() == channel.icon();
    m_channel = channel;
    m_favourite = favourite;
    // Forgotten for the same channel too, so a rebind also picks up a changed listing.
    m_on.reset();
    if (!same) {
        // A tile reused for another channel keeps its badge widgets and shows the new channel.
        if (m_badge) {
            m_badge->setChannel(channel);
        } else {
            const qreal size = m_look == SimpleLook::big ? 38 : m_look == SimpleLook::nowNext ? 24 : 34;
            m_badge = new ChannelBadge(channel, size, true, this);
            m_badge->setGeometry(badgeBox().toRect());
            m_badge->show();
        }
        // The following belonged to the former channel. It starts again below if the tile is
        // visible, and otherwise in showEvent().
        m_follow->stop();
        // Another channel: its frame shows the focus as it is, without a change to animate.
        m_frameAnim->stop();
        m_frameT = m_focused ? 1 : 0;
    }
    if (isVisible())
        m_follow->follow(m_state, channel);
    update();
}

void SimpleTileBody::setFocused(bool focused)
{
    // A rebind passes the tile's present focus in here each time; without this return it would
    // disturb an animation under way.
    if (m_focused == focused)
        return;
    m_focused = focused;
    const auto set = [this](qreal v) { m_frameT = v; };
    if (isVisible()) {
        KitAnimation::animateTo(m_frameAnim, m_frameT, focused ? 1.0 : 0.0, set);
    } else {
        // Not on screen yet: it shows up as it is.
        m_frameAnim->stop();
        set(focused ? 1.0 : 0.0);
    }
    update();
}

// currentLook() records this answer for the stored picture and paintNowNext() lays out by it, so
// both have to ask the same question.
bool SimpleTileBody::showsNext()
{
    return Ui::screen().width() >= SimpleLayout::kCompactWidth;
}

// Reads the programme anew on each call, past what shownTexts() remembers for painting. An unbound
// tile gives empty texts.
SimpleTileTexts SimpleTileBody::texts() const
{
    if (!m_channel)
        return {};
    return SimpleTileTexts::of(*m_channel, OnNow::of(m_state, *m_channel));
}

// The badge, the painted content and the bar width in currentLook() all start from this inset,
// which keeps them aligned.
qreal SimpleTileBody::padding() const
{
    return Ui::u(m_look == SimpleLook::big ? 16 : 11);
}

// The box is worked out as for left-to-right and mirrored across the whole widget at the end.
QRectF SimpleTileBody::badgeBox() const
{
    const qreal pad = padding();
    const QRectF inner = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    QRectF box;
    switch (m_look) {
    case SimpleLook::big: {
        const qreal side = Ui::u(76);
        box = QRectF(inner.left(), inner.center().y() - side / 2, side, side);
        break;
    }
    case SimpleLook::nowNext: {
        const qreal side = Ui::u(48);
        box = QRectF(inner.left(), inner.center().y() - side / 2, side, side);
        break;
    }
    case SimpleLook::cards:
    case SimpleLook::showcase: {
        // Centred in the height the texts below leave.
        const qreal below = Ui::u(7) + TilePaint::linesHeight(Layout::textFont(14.5, 800), 1)
            + TilePaint::linesHeight(Layout::textFont(12, 500), 1) + Ui::u(6) + Ui::u(4);
        // The heights subtracted here repeat the stack that paintCard() builds from the bottom
        // edge, so a change to one needs the same change in the other. On a very short tile the
        // room stops at zero instead of turning negative.
        const qreal room = std::max<qreal>(0, inner.height() - below);
        // At scale 1 a room of 45 gives a badge of 45, while a room of 80 gives the full 54.4, set
        // 12.8 below the top.
        const qreal side = std::min(room, Ui::u(34) * 1.6);
        box = QRectF(inner.center().x() - side / 2, inner.top() + (room - side) / 2, side, side);
        break;
    }
    }
    return TilePaint::flip(box, width(), isRightToLeft());
}

void SimpleTileBody::resizeEvent(QResizeEvent *)
{
    if (m_badge)
        m_badge->setGeometry(badgeBox().toRect());
}

// Serves a tile that was bound while hidden, for which bind() did not start the following.
void SimpleTileBody::showEvent(QShowEvent *)
{
    if (m_channel)
        m_follow->follow(m_state, *m_channel);
}

void SimpleTileBody::hideEvent(QHideEvent *)
{
    m_follow->stop();
}

// Whatever painting the picture reads besides the words has to be recorded here; an input left out
// would leave an outdated picture on screen when it changes.
SimpleTileBody::Look SimpleTileBody::currentLook(const SimpleTileTexts &t) const
{
    Look look;
    look.size = size();
    look.pixelRatio = devicePixelRatioF();
    look.focused = m_focused;
    look.favourite = m_favourite;
    look.rightToLeft = isRightToLeft();
    look.next = m_look == SimpleLook::nowNext && showsNext();
    if (t.bar) {
        // The bar spans the padded width; a picture serves while its filled part is the same.
        const qreal inner = std::max<qreal>(0, width() - 2 * padding());
        // Counted in device pixels: on a bar of 200 at ratio 1, shares of 0.500 and 0.502 both
        // fill 100 pixels and use one picture, while 0.505 fills 101 and redraws it. Without a
        // programme the value stays -1, which differs from a bar that is still at 0.
        look.barFill = qRound(inner * std::clamp(t.share, 0.0, 1.0) * look.pixelRatio);
    }
    look.scale = Ui::scale();
    look.textScale = Ui::textScale();
    // The colours are kept by value, so a change to one of them in the theme redraws the picture.
    look.colours = {N3::accent().rgba(), N3::accentDeep().rgba(), N3::line().rgba(),
                    N3::surface().rgba(), N3::text().rgba(), N3::muted().rgba()};
    return look;
}

// Needs a bound channel, which paintEvent() checks before calling.
SimpleTileTexts SimpleTileBody::shownTexts()
{
    const qint64 at = m_state.clock().nowMs();
    // The texts also follow the clock format and the language.
    const bool clock24 = use24HourClock();
    const QString language = I18n::current();
    // A programme serves from its start up to, but not including, its end; a clock set back before
    // the start also leads to a new reading. With nothing on, each paint reads again, so a
    // programme that has begun since is found.
    if (!m_on || !m_on->now || at >= m_onUntil || at < m_onFrom || clock24 != m_onClock24 || language != m_onLanguage) {
        m_onClock24 = clock24;
        m_onLanguage = language;
        m_on = OnNow::of(m_state, *m_channel);
        m_onFrom = m_on->now ? m_on->now->start.toMSecsSinceEpoch() : at;
        m_onUntil = m_on->now ? m_on->now->end.toMSecsSinceEpoch() : at;
        m_onTexts = SimpleTileTexts::of(*m_channel, *m_on);
    }
    // Works on a copy, so the share of this moment is not written into the remembered texts.
    SimpleTileTexts t = m_onTexts;
    if (m_on->now) {
        // The elapsed share in whole seconds, as the programme reckons it.
        const qint64 length = (m_onUntil - m_onFrom) / 1000;
        // With 450 of 1800 seconds gone the share is 0.25. A listing shorter than one second gives
        // 0 and avoids a division by zero.
        t.share = length < 1 ? 0 : std::clamp(double((at - m_onFrom) / 1000) / double(length), 0.0, 1.0);
    }
    return t;
}

void SimpleTileBody::paintEvent(QPaintEvent *)
{
    if (!m_channel || width() <= 0 || height() <= 0)
        return;
    const SimpleTileTexts t = shownTexts();
    const Look look = currentLook(t);
    if (m_picture.isNull() || !(look == m_pictureLook) || !t.sameWords(m_pictureTexts)) {
        const QSize pixels = (QSizeF(look.size) * look.pixelRatio).toSize();
        if (m_picture.size() != pixels) // else the buffer is drawn over afresh
            m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so that drawing in the widget's units lands on device
        // pixels.
        m_picture.setDevicePixelRatio(look.pixelRatio);
        // A buffer used again still holds the old drawing, and the unpainted parts must let the
        // frame show through.
        m_picture.fill(Qt::transparent);
        QPainter into(&m_picture);
        paintContent(into, t);
        m_pictureLook = look;
        m_pictureTexts = t;
    }
    QPainter p(this);
    // The frame has to come first, because its fill would cover the texts.
    paintFrame(p);
    p.drawImage(QPointF(0, 0), m_picture);
}

// The frame goes from its resting look (surface, a thin line) to its focused look (deep accent,
// a wider accent border) and back over the theme's animation time.
void SimpleTileBody::paintFrame(QPainter &p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_frameT;
    // The border grows from 1 at rest to 2.5 in full focus. The rectangle is drawn in by half of
    // that, since a pen straddles its path and the outer half would be cut off at the widget's
    // edge.
    const qreal border = 1.0 + 1.5 * t;
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(N3::mix(N3::line(), N3::accent(), t), border));
    p.setBrush(N3::mix(N3::surface(), N3::accentDeep(), t));
    p.drawRoundedRect(frame, Ui::u(14), Ui::u(14));
    p.restore();
}

void SimpleTileBody::paintContent(QPainter &p, const SimpleTileTexts &t)
{
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pad = padding();
    const QRectF inner = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    switch (m_look) {
    case SimpleLook::big: paintBig(p, inner, t); break;
    case SimpleLook::nowNext: paintNowNext(p, inner, t); break;
    case SimpleLook::cards:
    case SimpleLook::showcase: paintCard(p, inner, t); break;
    }
}

// Places the name and star as for left-to-right, then mirrors each within the box by shifting it
// to zero, flipping it and shifting it back. The star's room comes off the name first: in a box
// 200 wide at scale 1 the name gets at most 178, and the star then runs from 184 to 200.
void SimpleTileBody::nameWithStar(QPainter &p, const QRectF &box, qreal size, const QString &name)
{
    const bool rtl = isRightToLeft();
    const QFont font = Layout::textFont(size, 800);
    const qreal starRoom = m_favourite ? Ui::u(16 + 6) : 0;
    const qreal nameWidth = TilePaint::textWidth(name, font, std::max<qreal>(0, box.width() - starRoom));
    const qreal height = TilePaint::linesHeight(font, 1);
    const QRectF nameBox(box.left(), box.center().y() - height / 2, nameWidth, height);
    TilePaint::text(p, TilePaint::flip(nameBox.translated(-box.left(), 0), box.width(), rtl).translated(box.left(), 0),
                    name, font, N3::text(), 1, rtl);
    if (m_favourite) {
        const QRectF starBox(nameBox.right() + Ui::u(6), box.center().y() - Ui::u(8), Ui::u(16), Ui::u(16));
        TilePaint::star(p, TilePaint::flip(starBox.translated(-box.left(), 0), box.width(), rtl).translated(box.left(), 0));
    }
}

// Stacks upwards from the bottom edge: bar, subtitle, title, with the badge in what remains above.
// The bar's height is taken even with nothing on, so the texts of neighbouring cards stay level.
void SimpleTileBody::paintCard(QPainter &p, const QRectF &inner, const SimpleTileTexts &t)
{
    const bool rtl = isRightToLeft();
    const QFont titleFont = Layout::textFont(14.5, 800);
    const QFont subFont = Layout::textFont(12, 500);
    const qreal barHeight = Ui::u(4);
    qreal y = inner.bottom() - barHeight;
    if (t.bar)
        TilePaint::bar(p, QRectF(inner.left(), y, inner.width(), barHeight), t.share, Ui::u(3), rtl);
    y -= Ui::u(6);
    const qreal subHeight = TilePaint::linesHeight(subFont, 1);
    y -= subHeight;
    const qreal starRoom = m_favourite ? Ui::u(16 + 6) : 0;
    const QRectF subBox(inner.left(), y, std::max<qreal>(0, inner.width() - starRoom), subHeight);
    TilePaint::text(p, TilePaint::flip(subBox.translated(-inner.left(), 0), inner.width(), rtl).translated(inner.left(), 0),
                    t.subtitle, subFont, softColour(m_focused), 1, rtl);
    if (m_favourite) {
        // The star follows the measured words, not the end of the box, so a short subtitle keeps
        // it close.
        const qreal used = TilePaint::textWidth(t.subtitle, subFont, subBox.width());
        const QRectF starBox(inner.left() + used + Ui::u(6), y + subHeight / 2 - Ui::u(8), Ui::u(16), Ui::u(16));
        TilePaint::star(p, TilePaint::flip(starBox.translated(-inner.left(), 0), inner.width(), rtl).translated(inner.left(), 0));
    }
    const qreal titleHeight = TilePaint::linesHeight(titleFont, 1);
    y -= titleHeight;
    TilePaint::text(p, QRectF(inner.left(), y, inner.width(), titleHeight), t.title, titleFont, N3::text(), 1, rtl);
}

void SimpleTileBody::paintBig(QPainter &p, const QRectF &inner, const SimpleTileTexts &t)
{
    const bool rtl = isRightToLeft();
    // The badge's side from badgeBox() and a gap of 16; the two 76s have to change together.
    const qreal left = Ui::u(76 + 16);
    const QRectF column(inner.left() + left, inner.top(), std::max<qreal>(0, inner.width() - left), inner.height());
    const QFont lineFont = Layout::textFont(15, 600);
    const qreal nameHeight = TilePaint::linesHeight(Layout::textFont(23, 800), 1);
    // Two lines of the now line at most; the column is centred on what it holds.
    const QFontMetricsF metrics(lineFont);
    const int lines = metrics.horizontalAdvance(t.nowLine) > column.width() ? 2 : 1;
    const qreal lineHeight = TilePaint::linesHeight(lineFont, lines);
    const qreal total = nameHeight + Ui::u(4) + lineHeight;
    qreal y = column.top() + (column.height() - total) / 2;
    // The column is mirrored once as a whole, and nameWithStar() then mirrors only inside it.
    const QRectF flipped = TilePaint::flip(column.translated(-inner.left(), 0), inner.width(), rtl).translated(inner.left(), 0);
    nameWithStar(p, QRectF(flipped.left(), y, flipped.width(), nameHeight), 23, t.name);
    y += nameHeight + Ui::u(4);
    TilePaint::text(p, QRectF(flipped.left(), y, flipped.width(), lineHeight), t.nowLine, lineFont, softColour(m_focused),
                    2, rtl);
}

void SimpleTileBody::paintNowNext(QPainter &p, const QRectF &inner, const SimpleTileTexts &t)
{
    const bool rtl = isRightToLeft();
    const bool next = showsNext();
    const qreal start = Ui::u(48 + 12);
    const qreal gaps = Ui::u(10) * (next ? 2 : 1);
    // At scale 1 an inner width of 800 leaves 720 after the badge and two gaps, split 200, 280 and
    // 240 for name, now and next. Without the third part, 720 would be split 300 and 420.
    const qreal free = std::max<qreal>(0, inner.width() - start - gaps);
    const qreal parts = next ? 18 : 12;
    const qreal nameWidth = free * 5 / parts;
    const qreal nowWidth = free * 7 / parts;
    const qreal nextWidth = free * 6 / parts;
    // Takes a distance from the inner left edge and gives the mirrored box in widget coordinates.
    const auto place = [&](qreal x, qreal w) {
        return TilePaint::flip(QRectF(x, 0, w, inner.height()), inner.width(), rtl).translated(inner.left(), inner.top());
    };
    qreal x = start;
    nameWithStar(p, place(x, nameWidth), 16, t.name);
    x += nameWidth + Ui::u(10);
    const auto cell = [&](const QRectF &box, const QString &label, const QString &text, bool strong) {
        const QFont labelFont = Layout::textFont(11, 800);
        const QFont textFont = Layout::textFont(14.5, strong ? 700 : 500);
        const qreal a = TilePaint::linesHeight(labelFont, 1);
        const qreal b = TilePaint::linesHeight(textFont, 1);
        const qreal y = box.top() + (box.height() - a - b) / 2;
        TilePaint::text(p, QRectF(box.left(), y, box.width(), a), label, labelFont, N3::accent(), 1, rtl);
        TilePaint::text(p, QRectF(box.left(), y + a, box.width(), b), text, textFont,
                        strong || m_focused ? N3::text() : N3::muted(), 1, rtl);
    };
    cell(place(x, nowWidth), Luro::tr(QStringLiteral("Now")), t.nowLine, true);
    // The width for Next stays reserved when there is nothing to say, so the columns of rows above
    // one another line up.
    if (next && !t.next.isEmpty()) {
        x += nowWidth + Ui::u(10);
        cell(place(x, nextWidth), Luro::tr(QStringLiteral("Next")), t.next, false);
    }
}
