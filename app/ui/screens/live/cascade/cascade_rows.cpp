/*
 * Paints the cascade's group rows and channel rows, and the small badge that marks a selected
 * channel. Each face keeps its own row data and a lit flag; set() and setLit() store a change and
 * ask for a repaint, and paintEvent() works out the whole layout again from what is stored.
 * Positions are reckoned from the start edge and mirrored only as they are drawn. The channel logo
 * is the exception: it is a child widget that set() creates, rebinds or deletes, so it has to be
 * positioned separately from the painting.
 */
#include "ui/screens/live/cascade/cascade_rows.h"

#include "i18n.h"
#include "services/guide/epg_service.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QPainter>

namespace {

constexpr QRgb kLiveText = 0xFFFFBD58;
constexpr QRgb kLiveFill = 0xFF6B3D16;
constexpr QRgb kLiveBorder = 0xFFF0A33A;

// Shared by size() and paintAt(), so the box is always measured with the same font and letter
// spacing that the text is drawn with.
QFont liveBadgeFont()
{
    QFont font = Layout::textFont(8.5, 900);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(0.4));
    return font;
}

// The row decoration sits a little inside the row so that its glow shows around it.
QRectF cascadeRowBox(const QWidget *row)
{
    // The inset comes off all four sides: taking it as 2 pixels, a row of 400 by 80 gets a box
    // from 2 to 398 across and from 2 to 78 down.
    const qreal inset = Ui::u(2);
    return QRectF(row->rect()).adjusted(inset, inset, -inset, -inset);
}

QString cascadeTime(const QDateTime &t)
{
    return Luro::ltrText(hhmm(t));
}

} // namespace

LiveBadge::LiveBadge(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("live-badge"));
    // Clicks and hovers pass through to the widget underneath, so the badge never takes input from
    // its row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF LiveBadge::size()
{
    // Text width plus 6 units at each side, and text height plus 3 above and below. With the units
    // as pixels, text of 24 by 11 gives a badge of 36 by 17.
    const QFontMetricsF metrics(liveBadgeFont());
    return QSizeF(metrics.horizontalAdvance(QStringLiteral("LIVE")) + 2 * Ui::u(6), metrics.height() + 2 * Ui::u(3));
}

QSize LiveBadge::sizeHint() const
{
    return size().toSize();
}

// Static so that a channel row can draw the badge within its own paintEvent() without a child
// widget. The save and restore pair gives the caller back its font, pen and brush.
QSizeF LiveBadge::paintAt(QPainter &p, QPointF topLeft)
{
    const QSizeF s = size();
    const QRectF box(topLeft, s);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(kLiveBorder), Ui::u(1)));
    p.setBrush(QColor::fromRgba(kLiveFill));
    // A stroke is centred on its path, so moving the path in by half a pixel keeps a one-pixel
    // border inside the box instead of being cut at the edge.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), Ui::u(7), Ui::u(7));
    p.setFont(liveBadgeFont());
    p.setPen(QColor::fromRgba(kLiveText));
    p.drawText(box, Qt::AlignCenter, QStringLiteral("LIVE"));
    p.restore();
    return s;
}

void LiveBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintAt(p, QPointF(0, 0));
}

GroupRowFace::GroupRowFace(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupRowFace::set(GroupRowData data)
{
    m_data = std::move(data);
    update();
}

void GroupRowFace::setLit(bool lit)
{
    // Setting the same state again costs no repaint.
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

void GroupRowFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = cascadeRowBox(this);
    // Painted first because the icon, label, count and chevron all lie on top of the decoration.
    Zodovad::row(m_lit, m_data.selected).paint(p, box);
    // Laid out from the start edge: the boxes below are mirrored for right-to-left text.
    const bool rtl = isRightToLeft();
    const auto at = [this, rtl](const QRectF &r) { return TilePaint::flip(r, width(), rtl); };
    const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const Qt::Alignment end = rtl ? Qt::AlignLeft : Qt::AlignRight;
    const bool large = m_data.large;
    // left and right bound the space still free; each item drawn below takes its width and a gap
    // from one end. With units as pixels, a large selected row 400 wide starts at 17 to 383, the
    // icon moves left to 58, the chevron moves right to 357, and without a count the label gets
    // 299.
    qreal left = box.left() + Ui::u(large ? 15 : 11);
    qreal right = box.right() - Ui::u(large ? 15 : 11);
    // For the icon colour a selected row counts as lit even when the focus is elsewhere; the
    // decoration above gets the two flags separately.
    const bool lit = m_lit || m_data.selected;
    if (m_data.roomy) {
        const qreal icon = Ui::u(large ? 27 : 21);
        const QColor colour = lit ? Zodovad::accent() : N3::mix(N3::muted(), N3::text(), 0.6);
        IconGlyphs::paint(p, at(QRectF(left, box.center().y() - icon / 2, icon, icon)),
                          Glyph{m_data.glyph, GlyphStyle::rounded}, colour);
        left += icon + Ui::u(large ? 14 : 10);
    }
    // Comes before the count, because whichever is drawn first takes the outer end of the row.
    if (m_data.wideScreen && m_data.selected) {
        const qreal chevron = Ui::u(20);
        IconGlyphs::paint(p, at(QRectF(right - chevron, box.center().y() - chevron / 2, chevron, chevron)),
                          IconGlyphs::along(Glyph{QStringLiteral("chevron_right"), GlyphStyle::rounded}, rtl),
                          Zodovad::accent());
        right -= chevron + Ui::u(6);
    }
    // An empty group shows no number, and its label gets that space.
    if (m_data.wideScreen && m_data.count > 0) {
        // The font must be set before fontMetrics() is read below, or the width would belong to
        // the painter's previous font.
        p.setFont(Layout::textFont(11));
        p.setPen(Zodovad::argb(Zodovad::kMutedGrey));
        const QString count = QString::number(m_data.count);
        const qreal w = p.fontMetrics().horizontalAdvance(count);
        p.drawText(at(QRectF(right - w, box.top(), w, box.height())), Qt::AlignVCenter | end, count);
        right -= w + Ui::u(8);
    }
    p.setFont(Layout::textFont(large ? 17 : 14, QFont::Bold));
    p.setPen(Zodovad::argb(Zodovad::kHeading));
    // The floor of zero keeps the label box from getting a negative width when the other items use
    // up a very narrow row.
    const QRectF text = at(QRectF(left, box.top(), std::max<qreal>(0, right - left), box.height()));
    // A wide screen keeps the label to one line and elides it; otherwise it wraps and is not
    // shortened.
    if (m_data.wideScreen) {
        p.drawText(text, Qt::AlignVCenter | start,
                   p.fontMetrics().elidedText(m_data.label, Qt::ElideRight, int(text.width())));
    } else {
        p.drawText(text, Qt::AlignVCenter | start | Qt::TextWordWrap, m_data.label);
    }
}

ChannelRowFace::ChannelRowFace(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChannelRowFace::follow(ListingNotifier *notifier, std::function<void()> onChange)
{
    // Dropped before anything else, so a rebound row never reacts to two notifiers. With a null
    // notifier or an empty callback the row ends up following nothing.
    disconnect(m_follow);
    m_follow = {};
    // Passing this as the context object ends the connection when the row is destroyed, so the
    // callback cannot fire for a row that is gone.
    if (notifier && onChange)
        m_follow = connect(notifier, &ListingNotifier::changed, this, std::move(onChange));
}

void ChannelRowFace::set(ChannelRowData data)
{
    // Key and shape are read before data is moved into m_data, since the comparison needs the old
    // and the new values side by side.
    const QString key = data.channel.key();
    const bool roomy = data.roomy;
    const bool large = data.large;
    // The badge's size is fixed when it is constructed, so a change of roomy or large needs a new
    // badge, while a change of channel alone does not.
    const bool sameShape = roomy == m_data.roomy && large == m_data.large;
    const bool badgeChanged = key != m_badgeKey || !sameShape;
    m_data = std::move(data);
    if (badgeChanged && m_badge && sameShape) {
        // A row bound to another channel as the list scrolls keeps its badge's widgets.
        m_badgeKey = key;
        m_badge->setChannel(m_data.channel);
    } else if (badgeChanged) {
        delete m_badge;
        m_badge = nullptr;
        // Recorded even when the row is not roomy and gets no badge, so the next set() compares
        // against the right channel.
        m_badgeKey = key;
        if (roomy) {
            m_badge = new ChannelBadge(m_data.channel, large ? 31 : 26, true, this);
            m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
            // badgeBox() reads m_data.large, so this works only once the new data is stored.
            m_badge->setGeometry(badgeBox().toRect());
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            m_badge->show();
        }
    }
    update();
}

void ChannelRowFace::setLit(bool lit)
{
    if (lit == m_lit)
        return;
    m_lit = lit;
    update();
}

// The result is already mirrored for right-to-left text, ready for setGeometry(); code that lays
// out from the start edge has to flip it back.
QRectF ChannelRowFace::badgeBox() const
{
    const QRectF box = cascadeRowBox(this);
    const qreal side = Ui::u(m_data.large ? 62 : 52);
    return TilePaint::flip(QRectF(box.left() + Ui::u(m_data.large ? 13 : 10), box.center().y() - side / 2, side, side),
                           width(), isRightToLeft());
}

void ChannelRowFace::resizeEvent(QResizeEvent *)
{
    if (m_badge)
        m_badge->setGeometry(badgeBox().toRect());
}

void ChannelRowFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = cascadeRowBox(this);
    Zodovad::row(m_lit, m_data.selected).paint(p, box);
    // Laid out from the start edge: the boxes below are mirrored for right-to-left text.
    const bool rtl = isRightToLeft();
    const auto at = [this, rtl](const QRectF &r) { return TilePaint::flip(r, width(), rtl); };
    const Qt::Alignment startAlign = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const Qt::Alignment endAlign = rtl ? Qt::AlignLeft : Qt::AlignRight;
    const bool large = m_data.large;
    qreal left = box.left() + Ui::u(large ? 13 : 10);
    const qreal right = box.right() - Ui::u(large ? 13 : 10);
    // The second flip undoes the one inside badgeBox(), giving the logo's end in start-edge terms.
    // With units as pixels, a large row has 2 + 13 + 62 + 14, so the text starts at 91.
    if (m_data.roomy)
        left = at(badgeBox()).right() + Ui::u(large ? 14 : 11);
    // Hides QWidget::width() from here on. The lambda above was written before it and still
    // mirrors within the full widget width.
    const qreal width = std::max<qreal>(0, right - left);

    const QFont nameFont = Layout::textFont(large ? 17 : 14.5, 800);
    const QFont nowFont = Layout::textFont(large ? 13.5 : 11.5);
    const QFont timeFont = Layout::textFont(10, 600);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF nowMetrics(nowFont);
    const QFontMetricsF timeMetrics(timeFont);
    const QString name = Luro::bidi(m_data.channel.name());
    // Set aside before the name is measured, so that a long name is shortened or wrapped rather
    // than pushing the badge out of the row.
    const qreal badgeWidth = m_data.selected ? LiveBadge::size().width() + Ui::u(6) : 0;
    const int nameLines = m_data.wideScreen ? 1 : 2;
    const qreal nameRoom = std::max<qreal>(0, width - badgeWidth);
    const bool twoLines = nameLines > 1 && nameMetrics.horizontalAdvance(name) > nameRoom;
    const qreal nameHeight = nameMetrics.height() * (twoLines ? 2 : 1);
    // The height of the whole text block, summed first so that it can be centred. Heights of 22
    // for the name, 16 for the title and 12 for the times make 22 + 2 + 16 + 6 + 12 = 58, which
    // starts at 11 when the box centre is at 40. These terms must match the steps of y below.
    qreal height = nameHeight;
    if (m_data.now)
        height += Ui::u(2) + nowMetrics.height() + Ui::u(6) + std::max(timeMetrics.height(), Ui::u(4));
    qreal y = box.center().y() - height / 2;

    p.setFont(nameFont);
    p.setPen(Zodovad::argb(Zodovad::kHeading));
    qreal nameWidth = 0;
    if (twoLines) {
        p.drawText(at(QRectF(left, y, nameRoom, nameHeight)), startAlign | Qt::AlignTop | Qt::TextWordWrap, name);
        nameWidth = nameRoom;
    } else {
        const QString shown = nameMetrics.elidedText(name, Qt::ElideRight, nameRoom);
        p.drawText(at(QRectF(left, y, nameRoom, nameHeight)), startAlign | Qt::AlignVCenter, shown);
        // Measured on the elided text, so the badge follows what is visible. A name on two lines
        // counts as the full room instead.
        nameWidth = nameMetrics.horizontalAdvance(shown);
    }
    if (m_data.selected) {
        const QSizeF badge = LiveBadge::size();
        // The whole badge box is flipped and its top left taken afterwards; flipping just the
        // point would ignore the badge's width. The height used is that of one line, so the badge
        // sits beside the first line of a wrapped name.
        LiveBadge::paintAt(
            p, at(QRectF(QPointF(left + nameWidth + Ui::u(6), y + (nameMetrics.height() - badge.height()) / 2), badge)).topLeft());
    }
    y += nameHeight;
    // The height above left these lines out too, so a name without a programme is centred alone.
    if (!m_data.now)
        return;
    const EpgProgramme &now = *m_data.now;
    y += Ui::u(2);
    p.setFont(nowFont);
    p.setPen(Zodovad::argb(Zodovad::kSecondary));
    p.drawText(at(QRectF(left, y, width, nowMetrics.height())), startAlign | Qt::AlignVCenter,
               nowMetrics.elidedText(Luro::bidi(now.title), Qt::ElideRight, width));
    y += nowMetrics.height() + Ui::u(6);
    const QString start = cascadeTime(now.start);
    const QString end = cascadeTime(now.end);
    const qreal lineHeight = std::max(timeMetrics.height(), Ui::u(4));
    p.setFont(timeFont);
    p.setPen(Zodovad::argb(Zodovad::kMutedGrey));
    const qreal startWidth = timeMetrics.horizontalAdvance(start);
    const qreal endWidth = timeMetrics.horizontalAdvance(end);
    p.drawText(at(QRectF(left, y, startWidth, lineHeight)), startAlign | Qt::AlignVCenter, start);
    p.drawText(at(QRectF(right - endWidth, y, endWidth, lineHeight)), endAlign | Qt::AlignVCenter, end);
    const qreal barLeft = left + startWidth + Ui::u(7);
    const qreal barRight = right - endWidth - Ui::u(7);
    // On a narrow row the two times can use up the line; the bar is then left out.
    if (barRight > barLeft) {
        const qreal t = Ui::u(4);
        const QRectF bar(barLeft, y + (lineHeight - t) / 2, barRight - barLeft, t);
        p.setPen(Qt::NoPen);
        p.setBrush(Zodovad::argb(Zodovad::kQuietBorder));
        p.drawRoundedRect(at(bar), t, t);
        // Reckoned at the stored time, not the current one, so the bar advances only when set()
        // brings a newer value. A progress of 0.25 fills 50 of a bar 200 wide, from the right in
        // right-to-left layout.
        const qreal progress = std::clamp(now.progressAt(m_data.at), 0.0, 1.0);
        if (progress > 0) {
            p.setBrush(Zodovad::accent());
            p.drawRoundedRect(at(QRectF(bar.left(), bar.top(), bar.width() * progress, t)), t, t);
        }
    }
}
