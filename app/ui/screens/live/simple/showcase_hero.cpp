/*
 * Lays out and paints one channel's panel: a 16:9 picture box, the channel badge, its name and
 * programme texts, a progress bar and an optional Watch button. bind() stores the channel and
 * starts following its guide while the panel is visible; guide changes, like resizes, run place().
 * place() positions the child widgets and records the origin and scale of the info column, which
 * paintEvent() then uses to draw the texts. Sizing, placing and painting all take their rectangles
 * from infoAt(), so a change to the column belongs there. A theme change fades from the last
 * painted panel to the new one.
 */
#include "ui/screens/live/simple/showcase_hero.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/kit_animation.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/live_overlay.h"
#include "ui/screens/live/shared/live_preview.h"
#include "ui/screens/live/shared/tile_paint.h"
#include "ui/screens/live/simple/simple_layout.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>

namespace {

// The black box the preview plays in, with rounded corners.
class PictureBox final : public QWidget
{
public:
    using QWidget::QWidget;
    // place() sets this before the box's geometry, so the mask built by a resize uses the new
    // value.
    qreal radius = 14;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    // The rounded painting does not clip child widgets, so the mask cuts the preview's corners
    // too. Direct children are stretched over the whole box here; one added later gets no resize
    // event from this, which is why setPreview() sets the geometry itself.
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius, radius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
};

// The colour is baked into the pixmap, so another colour needs a new icon.
QIcon playIcon(const QColor &colour)
{
    QPixmap pixmap(QSize(48, 48));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    IconGlyphs::paint(p, QRectF(0, 0, 48, 48), Glyph{QStringLiteral("play_arrow"), GlyphStyle::rounded}, colour);
    return QIcon(pixmap);
}

// The choice follows the screen's width, not the panel's, so resizing the panel alone does not
// switch sizes.
qreal heroSize(qreal compactSize, qreal wideSize)
{
    return ShowcaseHero::compact() ? compactSize : wideSize;
}

} // namespace

// Without a current programme the notice takes the title's place and the function returns early,
// so a known next programme is not shown either. The times are wrapped as left-to-right text to
// keep their order inside a right-to-left sentence.
ShowcaseTexts ShowcaseTexts::of(const MediaItem &channel, const OnNow &on)
{
    ShowcaseTexts t;
    t.name = Luro::bidi(channel.name());
    if (!on.now) {
        t.title = Luro::tr(QStringLiteral("No guide information"));
        return t;
    }
    t.title = Luro::bidi(on.now->title);
    t.bar = true;
    t.share = on.share;
    t.nowRange = Luro::tr(QStringLiteral("Now {0} to {1}"),
                          {Luro::ltrText(hhmm(on.now->start)), Luro::ltrText(hhmm(on.now->end))});
    if (on.next)
        t.next = Luro::tr(QStringLiteral("Next: {0} {1}"), {Luro::bidi(on.next->title), Luro::ltrText(hhmm(on.next->start))});
    return t;
}

// The follow callback places as well as repaints, because a new title can need a second line and
// move everything below it. The button stays hidden until bind() brings a callback.
ShowcaseHero::ShowcaseHero(AppState &state, QWidget *parent)
    : QWidget(parent), m_state(state), m_follow(new ProgrammeFollow([this] { place(); update(); }, this)),
      m_picture(new PictureBox(this)), m_watch(new QPushButton(this))
{
    m_picture->setObjectName(QStringLiteral("simple-showcase-picture"));
    m_watch->setObjectName(QStringLiteral("simple-showcase-watch"));
    m_watch->setFocusPolicy(Qt::StrongFocus);
    m_watch->hide();
    connect(m_watch, &QPushButton::clicked, this, [this] {
        if (m_onWatch)
            m_onWatch();
    });
    m_panelAnim = KitAnimation::make(this, [this](qreal v) {
        m_panelT = v;
        update();
    });
    // A new theme: the frame passes from the panel it shows to the new one.
    if (ThemeState *theme = ThemeState::current()) {
        // Starting from 0 makes the first repaint show the old panel in full. If nothing has been
        // painted yet there is no old panel, and the new one appears without a fade.
        connect(theme, &ThemeState::changed, this, [this] {
            m_fromPanel = m_shownPanel;
            m_panelT = 0;
            KitAnimation::animateTo(m_panelAnim, 0, 1, [this](qreal v) { m_panelT = v; });
            update();
        });
    }
}

// Reads 1 when no fade is running; paintEvent() drops the old panel once the fade has reached its
// end.
qreal ShowcaseHero::panelChange() const
{
    return m_fromPanel ? m_panelT : 1;
}

bool ShowcaseHero::compact()
{
    return Ui::screen().width() < SimpleLayout::kCompactWidth;
}

void ShowcaseHero::bind(const MediaItem &channel, bool favourite, std::function<void()> onWatch)
{
    // Compared before m_channel is overwritten. Binding the same key and icon again, for instance
    // after a favourite toggle, keeps the badge instead of rebuilding it.
    const bool same = m_channel && m_channel->key() == channel.key() && m_channel->icon() == channel.icon();
    m_channel = channel;
    m_favourite = favourite;
    m_onWatch = std::move(onWatch);
    setObjectName(QStringLiteral("simple-showcase-") + channel.key());
    if (!same) {
        delete m_badge.data();
        m_badge = new ChannelBadge(channel, heroSize(32, 54), true, this);
        // Qt does not show a child by itself when it is added to a parent that is already visible.
        m_badge->show();
        m_follow->stop();
    }
    // A hidden panel does not follow the guide; showEvent() starts it with the channel stored
    // here.
    if (isVisible())
        m_follow->follow(m_state, channel);
    m_watch->setVisible(bool(m_onWatch));
    place();
    update();
}

// The picture box becomes the preview's parent and so deletes it along with itself. Reparenting
// hides a widget in Qt, hence the show(). Null just clears the pointer and leaves the earlier
// preview where it is.
void ShowcaseHero::setPreview(LivePreview *preview)
{
    if (m_preview == preview)
        return;
    m_preview = preview;
    if (preview) {
        preview->setParent(m_picture);
        preview->setGeometry(m_picture->rect());
        preview->show();
    }
}

// Worked out afresh on each call, so sizes and painting reflect the guide of that moment. Empty
// before the first bind().
ShowcaseTexts ShowcaseHero::texts() const
{
    if (!m_channel)
        return {};
    return ShowcaseTexts::of(*m_channel, OnNow::of(m_state, *m_channel));
}

// Works in left-to-right coordinates from 0,0, before any shrinking or mirroring; the callers
// apply both. At a UI scale of 1 on a wide screen the badge takes 110 and the gap 22, so a width
// of 600 leaves 468 for the text.
ShowcaseHero::Info ShowcaseHero::infoAt(qreal width, const ShowcaseTexts &t) const
{
    Info info;
    const qreal side = Ui::u(heroSize(64, 110));
    const qreal gap = Ui::u(heroSize(14, 22));
    info.badge = QRectF(0, 0, side, side);
    const qreal textLeft = side + gap;
    const qreal textWidth = std::max<qreal>(0, width - textLeft);
    const QFont nameFont = Layout::textFont(heroSize(14, 17), 800);
    const QFont titleFont = Layout::textFont(heroSize(22, 34), 800);
    const qreal nameHeight = TilePaint::linesHeight(nameFont, 1);
    // The star's 16 plus its gap of 6 is kept free, so a long name is shortened rather than
    // pushing the star out.
    const qreal starRoom = m_favourite ? Ui::u(22) : 0;
    const qreal nameWidth = TilePaint::textWidth(t.name, nameFont, std::max<qreal>(0, textWidth - starRoom));
    info.titleLines = QFontMetricsF(titleFont).horizontalAdvance(t.title) > textWidth ? 2 : 1;
    const qreal titleHeight = TilePaint::linesHeight(titleFont, info.titleLines, 1.15);
    const qreal column = nameHeight + Ui::u(4) + titleHeight;
    // The shorter of badge and text column is centred on the taller: a badge of 110 beside a
    // column of 90 puts the text 10 down.
    const qreal rowHeight = std::max(side, column);
    const qreal columnTop = (rowHeight - column) / 2;
    info.badge.moveTop((rowHeight - side) / 2);
    info.name = QRectF(textLeft, columnTop, nameWidth, nameHeight);
    info.star = m_favourite ? QRectF(info.name.right() + Ui::u(6), columnTop + nameHeight / 2 - Ui::u(8), Ui::u(16), Ui::u(16))
                            : QRectF();
    info.title = QRectF(textLeft, columnTop + nameHeight + Ui::u(4), textWidth, titleHeight);
    qreal y = rowHeight;
    if (t.bar) {
        y += Ui::u(heroSize(14, 20));
        info.bar = QRectF(0, y, width, Ui::u(6));
        y += Ui::u(6) + Ui::u(8);
        const QFont font = Layout::textFont(heroSize(13, 16), 600);
        const qreal line = TilePaint::linesHeight(font, 1);
        const qreal nowWidth = TilePaint::textWidth(t.nowRange, font, width);
        info.now = QRectF(0, y, nowWidth, line);
        if (!t.next.isEmpty()) {
            const qreal nextWidth = QFontMetricsF(Layout::textFont(heroSize(13, 16), 500)).horizontalAdvance(t.next);
            // With a width of 600 and a first text of 180, a next text of 400 needs 596 and shares
            // the line, starting at 200; one of 420 needs 616 and goes below with the full width.
            if (nowWidth + Ui::u(16) + nextWidth <= width) {
                info.next = QRectF(width - nextWidth, y, nextWidth, line); // pushed to the far end
            } else {
                y += line + Ui::u(4);
                info.next = QRectF(0, y, width, line);
            }
        }
        y += line;
    }
    // The size hint depends on the button's text, icon and style, so place() sets those before
    // asking for the layout.
    if (m_onWatch) {
        y += Ui::u(14);
        const QSize hint = m_watch->sizeHint();
        info.button = QRectF(width - hint.width(), y, hint.width(), hint.height());
        y += hint.height();
    }
    info.height = y;
    return info;
}

int ShowcaseHero::heightForWidth(int width) const
{
    const qreal pad = Ui::u(compact() ? 16 : 24);
    const qreal inner = std::max<qreal>(0, width - 2 * pad);
    const ShowcaseTexts t = texts();
    if (compact())
        return qCeil(2 * pad + inner * 9 / 16 + Ui::u(14) + infoAt(inner, t).height);
    // At a UI scale of 1, a width of 1048 leaves 1000 inside: the picture is 420 by 236.25 and the
    // column 556 wide. A column 200 high gives 48 + 236.25, rounded up to 285.
    const qreal picture = 0.42 * inner;
    const qreal info = infoAt(std::max<qreal>(0, inner - picture - Ui::u(24)), t).height;
    return qCeil(2 * pad + std::max(picture * 9 / 16, info));
}

void ShowcaseHero::place()
{
    m_watch->setText(Luro::tr(QStringLiteral("Watch")));
    m_watch->setIcon(playIcon(N3::onAccent()));
    m_watch->setStyleSheet(liveButtonSheet(true));
    const qreal pad = Ui::u(compact() ? 16 : 24);
    const QRectF inner = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    const ShowcaseTexts t = texts();
    static_cast<PictureBox *>(m_picture)->radius = Ui::u(compact() ? 12 : 14);
    qreal infoWidth = inner.width();
    if (compact()) {
        const qreal h = inner.width() * 9 / 16;
        m_picture->setGeometry(QRectF(inner.left(), inner.top(), inner.width(), h).toRect());
        m_infoAt = QPointF(inner.left(), inner.top() + h + Ui::u(14));
        m_infoScale = 1;
    } else {
        // The height decides the picture's width up to 42 percent of the inside: a height of 180
        // gives 320, while 300 would give 533 and is cut to 420 when the inside is 1000 wide.
        const qreal p = std::clamp(inner.height() * 16 / 9, 0.0, 0.42 * inner.width());
        const qreal top = inner.top() + (inner.height() - p * 9 / 16) / 2;
        QRectF box(inner.left(), top, p, p * 9 / 16);
        m_picture->setGeometry(TilePaint::flip(box, width(), isRightToLeft()).toRect());
        infoWidth = std::max<qreal>(0, inner.width() - p - Ui::u(24));
        const Info info = infoAt(infoWidth, t);
        // A column too tall for the panel is shrunk as a whole, keeping its line breaks: 300 in a
        // height of 240 gives 0.8. It is never enlarged.
        m_infoScale = info.height > inner.height() && info.height > 0 ? inner.height() / info.height : 1;
        const qreal shown = info.height * m_infoScale;
        m_infoAt = QPointF(inner.left() + p + Ui::u(24), inner.top() + (inner.height() - shown) / 2);
    }
    const Info info = infoAt(infoWidth, t);
    // Scales and shifts first, then mirrors across the whole widget, so badge and button land
    // where paintEvent() draws the texts around them.
    const auto toWidget = [&](const QRectF &r) {
        const QRectF at(m_infoAt.x() + r.left() * m_infoScale, m_infoAt.y() + r.top() * m_infoScale, r.width() * m_infoScale,
                        r.height() * m_infoScale);
        return TilePaint::flip(at, width(), isRightToLeft());
    };
    if (m_badge)
        m_badge->setGeometry(toWidget(info.badge).toRect());
    if (m_onWatch)
        m_watch->setGeometry(toWidget(info.button).toRect());
}

void ShowcaseHero::resizeEvent(QResizeEvent *)
{
    place();
}

void ShowcaseHero::showEvent(QShowEvent *)
{
    if (m_channel)
        m_follow->follow(m_state, *m_channel);
}

void ShowcaseHero::hideEvent(QHideEvent *)
{
    m_follow->stop();
}

void ShowcaseHero::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    m_shownPanel = N3::panel(true, Ui::u(20));
    // The old panel is painted solid and the new one over it with growing opacity, so the
    // background does not show through midway.
    if (m_fromPanel && m_panelT < 1) {
        m_fromPanel->paint(p, QRectF(rect()));
        p.setOpacity(m_panelT);
    } else {
        m_fromPanel.reset();
    }
    m_shownPanel->paint(p, QRectF(rect()));
    p.setOpacity(1);
    if (!m_channel)
        return;
    const bool rtl = isRightToLeft();
    const ShowcaseTexts t = texts();
    const qreal pad = Ui::u(compact() ? 16 : 24);
    // Taken back from the picture's placed width, so it matches the width used in place() to
    // within rounding.
    const qreal infoWidth = compact() ? width() - 2 * pad
                                      : std::max<qreal>(0, width() - 2 * pad - m_picture->width() - Ui::u(24));
    const Info info = infoAt(infoWidth, t);
    p.save();
    if (rtl) {
        // Draw the column as if left to right inside its box, mirrored onto the right side.
        const qreal boxLeft = width() - m_infoAt.x() - infoWidth * m_infoScale;
        // With a width of 1048, an origin of 468 and a column of 556 at scale 1, the box starts at
        // 24.
        p.translate(boxLeft, m_infoAt.y());
    } else {
        p.translate(m_infoAt);
    }
    p.scale(m_infoScale, m_infoScale);
    // Mirrors within the unscaled column, since the painter already carries the shift and the
    // scale.
    const auto side = [&](const QRectF &r) { return TilePaint::flip(r, infoWidth, rtl); };
    TilePaint::text(p, side(info.name), t.name, Layout::textFont(heroSize(14, 17), 800), N3::accent(), 1, rtl);
    if (m_favourite)
        TilePaint::star(p, side(info.star));
    TilePaint::text(p, side(info.title), t.title, Layout::textFont(heroSize(22, 34), 800), N3::text(), info.titleLines, rtl,
                    1.15);
    if (t.bar) {
        // The bar spans the full column, so mirroring its rectangle would change nothing; the
        // direction is passed on instead.
        TilePaint::bar(p, info.bar, t.share, Ui::u(4), rtl);
        TilePaint::text(p, side(info.now), t.nowRange, Layout::textFont(heroSize(13, 16), 600), N3::text(), 1, rtl);
        if (!t.next.isEmpty())
            TilePaint::text(p, side(info.next), t.next, Layout::textFont(heroSize(13, 16), 500), N3::muted(), 1, rtl);
    }
    p.restore();
}
