/*
 * Splits a tile in two: a focusable slot that layouts see, and a skin drawn in a host widget
 * further up, so that ring, glow and growth can spill past the slot. Input and focus handlers
 * change the pressed, hovered and focused flags, refresh() animates scale, light and press towards
 * them, and the animation steps run syncSkin(), which lays out the skin and repaints its
 * decoration on a change. rehost() has to follow a change of parent anywhere above the tile.
 * TileGround is an opaque host; RingWhenFocused draws a ring around a child that holds the focus.
 */
#include "ui/kit/widgets/focus_tile.h"

#include "platform/haptics.h"
#include "ui/kit/widgets/kit_animation.h"
#include "ui/kit/widgets/kit_delay.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

namespace {

const char kHostProperty[] = "tvTileHost";
constexpr auto kHold = 650ms;
constexpr auto kFlash = 220ms;
constexpr auto kQuickFlash = 90ms;
constexpr auto kSheen = 650ms;
constexpr auto kLongPress = 500ms;
constexpr qreal kHoverScale = 1.03;
constexpr qreal kLargestScale = 1.06;

using KitAnimation::animateTo;
using KitAnimation::easeOut;

// Takes the nearest ancestor that is marked as a host, is a window or is the viewport of a scroll
// area; stopping at the viewport keeps the skin scrolled and clipped with the tile's surroundings.
// Null for a tile without a parent, in which case rehost() makes the tile itself the skin's
// parent.
QWidget *hostFor(const QWidget *tile)
{
    for (QWidget *p = tile->parentWidget(); p; p = p->parentWidget()) {
        if (p->property(kHostProperty).toBool() || p->isWindow())
            return p;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return p;
    }
    return nullptr;
}

} // namespace

// ---- painters ----

namespace {

// Both outlines of the ring in one odd-even path: the band between them, without clipping paths.
QPainterPath ringBand(const QRectF &content, qreal radius, qreal width)
{
    QPainterPath band;
    band.setFillRule(Qt::OddEvenFill);
    // The outer radius grows with the width, so the band stays equally thick around the corners: a
    // radius of 10 and a width of 3 give an outer radius of 13.
    band.addRoundedRect(content.adjusted(-width, -width, width, width), radius + width, radius + width);
    band.addRoundedRect(content, radius, radius);
    return band;
}

// The ring of a box of whole pixels on a painter that only moves by whole pixels, drawn from a
// picture of its band kept in the pixmap cache: a growing tile passes a dozen sizes, and drawing
// the antialiased band afresh on each frame costs more than copying it. The picture is drawn
// opaque at the ring's opacity, which is the band filled in that colour. False where the painter
// turns, scales or moves by part of a pixel, or has another pixel ratio.
bool paintKeptRing(QPainter &painter, const QRectF &content, qreal radius, qreal width, const QColor &colour)
{
    const QTransform &world = painter.worldTransform();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (world.type() > QTransform::TxTranslate || dpr != 1 || painter.viewTransformEnabled()
        || world.dx() != std::round(world.dx()) || world.dy() != std::round(world.dy()) || content.toRect() != content)
        return false;
    // Room for the ring and one pixel more for its antialiased edge: a width of 2.5 gives a margin
    // of 4.
    const int margin = int(std::ceil(width)) + 1;
    // Key and picture leave the alpha out, so one picture serves the whole fade of the ring.
    QColor opaque = colour;
    opaque.setAlpha(255);
    const QString key = Shadow::pictureKey(QLatin1StringView("ring"), content.size().toSize(), radius, width, opaque);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        QImage image(content.size().toSize() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(ringBand(QRectF(QPointF(margin, margin), content.size()), radius, width), opaque);
        }
        picture = QPixmap::fromImage(std::move(image));
        // The local picture is what gets drawn below, since the cache may refuse or drop the
        // entry.
        QPixmapCache::insert(key, picture);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * colour.alphaF());
    painter.drawPixmap(content.topLeft() - QPointF(margin, margin), picture);
    painter.restore();
    return true;
}

} // namespace

void TileDecorationPainter::paint(QPainter &painter, QSizeF size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hidden.isEmpty()) {
        for (const BoxShadowSpec &s : glow)
            Shadow::paint(painter, content, radius, s);
    } else {
        // The four bands around the hidden part, each a rectangle clip.
        const QRect all = QRectF(QPointF(), size).toAlignedRect().united(hidden);
        // The bands must not overlap, or the translucent glow would be painted twice there. For a
        // square of 0 to 99 with 20 to 79 hidden, the top band takes rows 0 to 19, the bottom one
        // 80 to 99, and the two side bands only rows 20 to 79.
        const QRect bands[] = {
            QRect(QPoint(all.left(), all.top()), QPoint(all.right(), hidden.top() - 1)),
            QRect(QPoint(all.left(), hidden.bottom() + 1), QPoint(all.right(), all.bottom())),
            QRect(QPoint(all.left(), hidden.top()), QPoint(hidden.left() - 1, hidden.bottom())),
            QRect(QPoint(hidden.right() + 1, hidden.top()), QPoint(all.right(), hidden.bottom())),
        };
        for (const QRect &band : bands) {
            // The hidden part may reach an edge, which leaves no band on that side.
            if (band.isEmpty())
                continue;
            painter.save();
            painter.setClipRect(band, Qt::IntersectClip);
            for (const BoxShadowSpec &s : glow)
                Shadow::paint(painter, content, radius, s);
            painter.restore();
        }
    }
    // The ring goes over the glow. paintKeptRing() stands last in the condition because it draws
    // as well as answers: the path is filled when it has declined.
    if (ringWidth > 0 && ring.alpha() > 0 && !paintKeptRing(painter, content, radius, ringWidth, ring))
        painter.fillPath(ringBand(content, radius, ringWidth), ring);
    painter.restore();
}

// syncSkin() repaints the skin on this answer, so a field added to the painter has to be compared
// here, or a change in it would not show.
bool TileDecorationPainter::shouldRepaint(const TileDecorationPainter &old) const
{
    return old.content != content || old.radius != radius || old.ring != ring || old.ringWidth != ringWidth
        || old.glow != glow || old.hidden != hidden;
}

void SheenPainter::paint(QPainter &painter, QSizeF size) const
{
    const qreal w = size.width();
    const qreal h = size.height();
    // The gradient spans twice b and slides across as t goes from 0 to 1. For a width of 100, b is
    // 45: x0 runs from -90 to 100 and x1 from 0 to 190, so the bright middle starts left of the
    // tile and ends right of it.
    const qreal b = 0.45 * w;
    const qreal x0 = (w + 2 * b) * t - 2 * b;
    const qreal x1 = (w + 2 * b) * t;
    QLinearGradient g(QPointF(x0, h * 0.3), QPointF(x1, h * 0.7));
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(0.5, QColor(255, 255, 255, qRound(0.16 * 255)));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(QPointF(0, 0), size), g);
    painter.restore();
}

// ---- the skin: content, ring, glow and sheen, above the tile in its host ----

class SheenLayer final : public QWidget
{
public:
    explicit SheenLayer(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        // Stays hidden until focusInEvent() starts the sweep, and is hidden again when the sweep
        // finishes or the focus leaves.
        hide();
    }
    SheenPainter painter;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        painter.paint(p, size());
    }
};

// The visible part of a tile, with the content and the sheen as its children. It takes neither
// mouse nor focus, so input falls to the tile's slot beneath. The tile deletes it, which keeps
// m_tile valid, but the host is its parent and may delete it first; that is why FocusTile tests
// m_skin before using it.
class TileSkin final : public QWidget
{
public:
    TileSkin(FocusTile *tile, QWidget *parent) : QWidget(parent), m_tile(tile)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("FocusTile.skin"));
        sheen = new SheenLayer(this);
    }
    FocusTile *tile() const { return m_tile; }

    QPointer<QWidget> content;
    SheenLayer *sheen;
    TileDecorationPainter decoration;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        decoration.paint(p, size());
    }

private:
    FocusTile *m_tile;
};

// ---- FocusTile ----

FocusTile::FocusTile(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);

    m_holdTimer = new KitDelay(this);
    connect(m_holdTimer, &KitDelay::timeout, this, [this] {
        if (!m_holding || !isVisible())
            return;
        // Tells endHold() that the menu has run, so the release that follows does not tap as well.
        m_holdFired = true;
        runMenu();
    });
    m_flashTimer = new KitDelay(this);
    connect(m_flashTimer, &KitDelay::timeout, this, [this] { setPressed(false); });
    m_longPressTimer = new KitDelay(this);
    connect(m_longPressTimer, &KitDelay::timeout, this, [this] {
        if (!m_mouseDown || !m_onMenu)
            return;
        // Makes mouseReleaseEvent() drop the click that would otherwise end this long press.
        m_longPressFired = true;
        runMenu();
    });

    m_scaleAnim = KitAnimation::make(this, [this](qreal v) {
        m_scale = v;
        syncSkin();
    });
    m_litAnim = KitAnimation::make(this, [this](qreal v) {
        m_litT = v;
        syncSkin();
    });
    m_pressAnim = KitAnimation::make(this, [this](qreal v) {
        m_pressT = v;
        syncSkin();
    });
    // Creates the skin even while there is no parent, so that setContent() has somewhere to put
    // the content.
    rehost();
}

FocusTile::~FocusTile()
{
    for (const auto &w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
    // With a host the skin is the host's child and would outlive the tile. The content goes with
    // it.
    delete m_skin.data();
}

// The content becomes a child of the skin, and a different earlier content is deleted. Size limits
// and policy are read from it once, here, so they have to be set on the content before this call.
// Null removes the content; without a skin the call does nothing.
void FocusTile::setContent(QWidget *content)
{
    if (!m_skin)
        return;
    if (m_skin->content && m_skin->content != content)
        delete m_skin->content.data();
    m_skin->content = content;
    if (content) {
        // The tile takes the content's size limits (layouts see the tile); the content itself
        // must be free to grow with the tile.
        setMinimumSize(content->minimumSize());
        setMaximumSize(content->maximumSize());
        setSizePolicy(content->sizePolicy());
        content->setMinimumSize(0, 0);
        content->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        content->setParent(m_skin);
        content->setFocusPolicy(Qt::NoFocus);
        content->show();
        // The content has just become the topmost child and would otherwise cover the sheen.
        m_skin->sheen->raise();
    }
    updateGeometry();
    syncSkin();
}

QWidget *FocusTile::content() const
{
    return m_skin ? m_skin->content.data() : nullptr;
}

QWidget *FocusTile::skin() const
{
    return m_skin.data();
}

QSize FocusTile::sizeHint() const
{
    const QWidget *c = content();
    return c ? c->sizeHint() : QSize(0, 0);
}

QSize FocusTile::minimumSizeHint() const
{
    const QWidget *c = content();
    return c ? c->minimumSizeHint() : QSize(0, 0);
}

void FocusTile::markHost(QWidget *widget)
{
    widget->setProperty(kHostProperty, true);
}

// Content sits below the skin, and the skin below the host, so going up by parents alone would
// miss the tile. The walk crosses from the skin to its tile instead. The widget itself counts too,
// so a tile finds itself.
FocusTile *FocusTile::tileOf(const QWidget *widget)
{
    for (const QWidget *p = widget; p; p = p->parentWidget()) {
        if (auto *tile = qobject_cast<FocusTile *>(const_cast<QWidget *>(p)))
            return tile;
        if (auto *skin = dynamic_cast<const TileSkin *>(p))
            return skin->tile();
    }
    return nullptr;
}

bool FocusTile::pressedOf(const QWidget *widget)
{
    const FocusTile *tile = tileOf(widget);
    return tile && tile->isPressed();
}

qreal FocusTile::ringWidth() const
{
    return m_ringWidth.value_or(Layout::focusRing());
}

qreal FocusTile::radius() const
{
    return m_radius.value_or(10 * Ui::scale());
}

QColor FocusTile::ringColour() const
{
    return m_ringColor.value_or(N3::accent());
}

// Focus wins over hover, and in the flat theme the tile keeps its size.
qreal FocusTile::targetScale() const
{
    if (N3::flat())
        return 1.0;
    if (m_focused)
        return m_focusedScale;
    if (m_hovered)
        return kHoverScale;
    return 1.0;
}

// How far a focused tile stands out past its slot on one side. With a scale of 1.1 and an extent
// of 200 it grows by 10, to which the wider of ring and glow is added. The blurs 14 and 5 are the
// ones decoration() gives the coloured glow of an unpressed tile.
int FocusTile::focusedOverhang(qreal focusedScale, qreal extent)
{
    if (N3::flat())
        return int(std::ceil(Layout::focusRing()));
    const qreal grow = (focusedScale - 1) / 2 * extent;
    const qreal glow = Shadow::reachOf(N3::glassy() ? 14 : 5);
    return int(std::ceil(grow + std::max(Layout::focusRing(), glow)));
}

namespace {

// The margin the skin needs around the slot. It counts the largest scale, not the present one, so
// the skin keeps its size while the tile grows. The longer side decides: a scale of 1.1 on 200 by
// 100 needs 10 on all sides, then the wider of ring and glow, and one pixel for rounding.
int reachFor(qreal focusedScale, QSizeF size, bool ring, qreal ringWidth, const std::optional<BoxShadowSpec> &resting)
{
    const qreal largest = std::max({focusedScale, kHoverScale, kLargestScale});
    const qreal grow = (largest - 1) / 2 * std::max(size.width(), size.height());
    qreal glow = 0;
    // These are the largest blurs and the offset that decoration() draws around a lit tile. A
    // wider glow there needs a larger value here, or the skin's edge would cut it off.
    if (ring && !N3::flat())
        glow = N3::glassy() ? Shadow::reachOf(22) + 10 * Ui::scale() : Shadow::reachOf(8);
    if (resting)
        glow = std::max(glow, Shadow::reachOf(resting->blur) + std::max(std::abs(resting->offset.x()), std::abs(resting->offset.y())));
    return int(std::ceil(grow + std::max(ring ? ringWidth : 0.0, glow))) + 1;
}

} // namespace

int FocusTile::reach() const
{
    return reachFor(m_focusedScale, QSizeF(size()), m_ring, ringWidth(), m_restingShadow);
}

// For a size without a tile at hand: it counts the default ring width and no resting shadow, so a
// tile with its own ring width or a shadow may reach further.
int FocusTile::skinReach(qreal focusedScale, QSizeF size)
{
    return reachFor(focusedScale, size, true, Layout::focusRing(), std::nullopt);
}

// Describes ring and glow in the skin's coordinates for the present animation values. The slot
// begins at (r, r) and the grown box is centred on it: a slot of 200 by 100 at scale 1.1 becomes
// 220 by 110 and begins at (r - 10, r - 5).
TileDecorationPainter FocusTile::decoration() const
{
    const int r = reach();
    const QSizeF slot = size();
    const QSizeF grown = slot * m_scale;
    const QPointF topLeft(r + (slot.width() - grown.width()) / 2, r + (slot.height() - grown.height()) / 2);
    TileDecorationPainter d;
    // Whole pixels, so that the ring's inner edge meets the content's edge without a seam.
    d.content = QRectF(QRectF(topLeft, grown).toRect());
    d.radius = radius();
    // Glow beneath opaque content would not be seen, so the painter is told to leave that part
    // out.
    if (m_opaqueContent) {
        // Inside the corners' arcs, a pixel short of the edges.
        const int in = int(std::ceil(d.radius)) + 1;
        // A tile too small for the inset gets an empty rectangle, which the painter takes as
        // nothing hidden: a content width of 20 with a radius of 10 is inset by 11 on both sides
        // and ends at -2.
        d.hidden = d.content.toRect().adjusted(in, in, -in, -in);
    }
    if (m_restingShadow)
        d.glow.push_back(*m_restingShadow);
    if (!m_ring)
        return d;
    const QColor ring = ringColour();
    d.ringWidth = ringWidth();
    d.ring = N3::withOpacity(ring, ring.alphaF() * m_litT);
    if (m_litT <= 0 || N3::flat())
        return d;
    // Blends from the resting value to the pressed one as m_pressT goes from 0 to 1; halfway, 14
    // and 18 give 16.
    auto lerp = [this](qreal a, qreal b) { return a + (b - a) * m_pressT; };
    if (N3::glassy()) {
        d.glow.push_back(BoxShadowSpec{N3::withOpacity(Qt::black, 0.45 * m_litT), QPointF(0, 10 * Ui::scale()), 22});
        d.glow.push_back(BoxShadowSpec{N3::withOpacity(ring, lerp(0.32, 0.5) * m_litT), QPointF(), std::round(lerp(14, 18))});
    } else {
        d.glow.push_back(BoxShadowSpec{N3::withOpacity(ring, lerp(0.18, 0.35) * m_litT), QPointF(), std::round(lerp(5, 8))});
    }
    return d;
}

// Follows the animation: the box has the size the tile has grown to at this moment, not the slot's
// size.
QRect FocusTile::contentRectInHost() const
{
    if (!m_skin)
        return {};
    return decoration().content.translated(m_skin->pos()).toRect();
}

// Looks up the host afresh, creates the skin or moves it there, and watches the new chain of
// ancestors. The old filters go first, so that a former ancestor no longer drives this tile.
void FocusTile::rehost()
{
    for (const auto &w : m_watched) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    QWidget *host = hostFor(this);
    QWidget *skinParent = host ? host : this;
    if (!m_skin) {
        m_skin = new TileSkin(this, skinParent);
    } else if (m_skin->parentWidget() != skinParent) {
        // setParent() hides a widget; the syncSkin() at the end shows the skin again where it
        // should be seen.
        m_skin->setParent(skinParent);
    }
    m_host = host;
    // Every ancestor: those below the host move the tile within it, and a new parent anywhere
    // may change the host.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        p->installEventFilter(this);
        m_watched.emplace_back(p);
    }
    if (host) {
        // Above every skin but a focused tile's.
        auto *focusTile = qobject_cast<FocusTile *>(QApplication::focusWidget());
        if (focusTile && focusTile != this && focusTile->m_skin && focusTile->m_skin->parentWidget() == host)
            m_skin->stackUnder(focusTile->m_skin);
        else
            m_skin->raise();
    }
    syncSkin();
}

// Brings the skin in line with the slot: the skin covers the slot plus the reach on all sides,
// while content and sheen take the grown box inside it. It runs on animation steps, moves and
// changes of visibility, so the decoration is repainted only when it differs from the last one.
// Does nothing once the host has taken the skin with it.
void FocusTile::syncSkin()
{
    if (!m_skin)
        return;
    const int r = reach();
    QPoint origin(0, 0);
    if (m_host)
        origin = mapTo(m_host, QPoint(0, 0));
    const TileDecorationPainter d = decoration();
    m_skin->setGeometry(QRect(origin, size()).adjusted(-r, -r, r, r));
    if (m_skin->content)
        m_skin->content->setGeometry(d.content.toRect());
    m_skin->sheen->setGeometry(d.content.toRect());
    m_skin->sheen->painter.radius = d.radius;
    if (d.shouldRepaint(m_skin->decoration)) {
        m_skin->decoration = d;
        m_skin->update();
    }
    if (m_host) {
        // Shown and hidden on purpose with the tile: a tile hidden before its window first shows
        // gets no hide event, and a skin only left unshown would appear with the host.
        m_skin->setVisible(shownInHost());
        return;
    }
    // Without a host the skin is the tile's own child and shows only while the tile is a visible
    // window.
    const bool shown = isVisible() && isWindow();
    if (m_skin->isVisible() != shown)
        m_skin->setVisible(shown);
}

// Looks for an explicit hide on the tile and on the widgets between it and the host. isVisible()
// would not serve, as it is false until the window shows, and a widget that merely has not been
// shown yet is hidden without the explicit mark, so it still counts as shown here.
bool FocusTile::shownInHost() const
{
    for (const QWidget *w = this; w && w != m_host; w = w->parentWidget()) {
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return true;
}

// Sends the three values towards the state flags, each from where it stands, so a change halfway
// through does not jump. A press lights the ring even without the focus.
void FocusTile::refresh()
{
    animateTo(m_scaleAnim, m_scale, targetScale(), [this](qreal v) { m_scale = v; });
    animateTo(m_litAnim, m_litT, (m_focused || m_pressed) ? 1.0 : 0.0, [this](qreal v) { m_litT = v; });
    animateTo(m_pressAnim, m_pressT, m_pressed ? 1.0 : 0.0, [this](qreal v) { m_pressT = v; });
    syncSkin();
}

bool FocusTile::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        syncSkin();
        break;
    case QEvent::ParentChange:
        rehost();
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        syncSkin();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool FocusTile::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        if (m_host && watched != m_host && static_cast<QWidget *>(watched)->isAncestorOf(m_skin))
            break; // above the host: the skin moves along with it
        // A widget between the tile and the host has moved, which shifts the tile within the host
        // although the tile itself gets no Move event. The host's own moves carry the skin along.
        if (m_host && watched != m_host)
            syncSkin();
        break;
    case QEvent::ParentChange:
        // Waits for the event loop, so the chain of parents is read after the change is complete.
        // With the tile as context, the call is dropped if the tile is destroyed first.
        QTimer::singleShot(0, this, [this] { rehost(); });
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        syncSkin();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// With a menu, OK acts on release, since until then it may still become a hold; without one it
// taps at the press. Repeats of a held key are accepted but do nothing, so holding acts once. Keys
// the tile has no use for are ignored and travel on to the parent.
void FocusTile::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (m_onMenu && TvKeys::isOk(key)) {
        if (!event->isAutoRepeat())
            beginHold();
        event->accept();
        return;
    }
    if (TvKeys::isOk(key) || key == Qt::Key_Space) {
        if (!event->isAutoRepeat())
            activate();
        event->accept();
        return;
    }
    if (m_onMenu && TvKeys::isMenu(key)) {
        if (!event->isAutoRepeat())
            runMenu();
        event->accept();
        return;
    }
    event->ignore();
}

void FocusTile::keyReleaseEvent(QKeyEvent *event)
{
    if (m_onMenu && TvKeys::isOk(event->key())) {
        // A held key can send repeated releases too; the hold ends with the real one.
        if (!event->isAutoRepeat())
            endHold();
        event->accept();
        return;
    }
    event->ignore();
}

void FocusTile::beginHold()
{
    if (m_holding)
        return;
    m_holding = true;
    m_holdFired = false;
    m_holdTimer->start(m_holdDuration ? *m_holdDuration : Ui::scaled(kHold));
}

void FocusTile::endHold()
{
    if (!m_holding)
        return;
    m_holdTimer->stop();
    // Kept in a local so that the hold is fully reset before activate(), whose action may destroy
    // the tile.
    const bool fired = m_holdFired;
    m_holding = false;
    m_holdFired = false;
    if (!fired)
        activate();
}

// Ends a hold without a tap: the release that may still come finds m_holding false, and endHold()
// returns at once.
void FocusTile::cancelHold()
{
    m_holdTimer->stop();
    m_holding = false;
    m_holdFired = false;
}

void FocusTile::runMenu()
{
    if (m_onMenu) {
        auto menu = m_onMenu; // the action may replace or destroy the tile
        menu();
    }
}

// Runs the tap and shows the press flash. Normally the flash comes first and a tap during it is
// ignored, so a quick double press runs the action once. With m_quickFlash the action comes first
// and taps during the flash run it again. The action may destroy the tile, so it is called through
// a copy, and `self` is tested before the tile is touched again.
void FocusTile::activate()
{
    QPointer<FocusTile> self(this);
    if (m_quickFlash) {
        if (m_onTap) {
            auto tap = m_onTap;
            tap();
        }
        if (!self)
            return;
        setPressed(true);
        startFlash(Ui::scaled(kQuickFlash));
        return;
    }
    if (!m_onTap || m_pressed)
        return;
    setPressed(true);
    auto tap = m_onTap;
    tap();
    if (self)
        startFlash(Ui::scaled(kFlash));
}

void FocusTile::startFlash(std::chrono::milliseconds d)
{
    // A tap during a quick flash starts the time anew, so the flash ends after the last tap.
    m_flashTimer->stop();
    m_flashTimer->start(d);
}

void FocusTile::setPressed(bool on)
{
    if (m_pressed == on)
        return;
    m_pressed = on;
    refresh();
    Q_EMIT pressedChanged(on);
}

void FocusTile::setHovered(bool on)
{
    if (m_hovered == on)
        return;
    // Read before the flag changes, so that litChanged() goes out only when the lit state has
    // really turned.
    const bool wasLit = isLit();
    m_hovered = on;
    refresh();
    if (wasLit != isLit())
        Q_EMIT litChanged(isLit());
}

void FocusTile::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        if (m_onMenu) {
            runMenu();
            event->accept();
            return;
        }
        event->ignore();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_mouseDown = true;
        m_longPressFired = false;
        if (m_onMenu)
            m_longPressTimer->start(Ui::scaled(kLongPress));
    }
    QWidget::mousePressEvent(event);
}

void FocusTile::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // A tap needs a press that began on this tile, no menu opened by that press, and a release
    // inside the slot; dragging off the tile cancels it.
    const bool click = m_mouseDown && !m_longPressFired && rect().contains(event->position().toPoint());
    m_mouseDown = false;
    m_longPressTimer->stop();
    if (click && m_onTap) {
        // A touch screen confirms the tap with a tick, unless the press flash still shows.
        if (Ui::isTouch() && !m_pressed)
            Haptics().selectionClick();
        activate();
    }
    event->accept();
}

void FocusTile::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    const bool wasLit = isLit();
    m_focused = true;
    // A focused tile grows over its neighbours, so its skin goes to the top; rehost() places skins
    // that arrive later beneath it.
    if (m_skin && m_host)
        m_skin->raise();
    if (N3::glassy() && m_ring && m_skin) {
        // Made at the first focus that needs it and kept; later focuses stop it and start it again
        // from 0.
        if (!m_sheen) {
            m_sheen = new QVariantAnimation(this);
            m_sheen->setStartValue(0.0);
            m_sheen->setEndValue(1.0);
            m_sheen->setDuration(int(Ui::scaled(kSheen).count()));
            connect(m_sheen, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
                if (!m_skin)
                    return;
                // The animation itself runs evenly, and the easing is applied here.
                m_skin->sheen->painter.t = easeOut().valueForProgress(v.toReal());
                m_skin->sheen->update();
            });
            connect(m_sheen, &QVariantAnimation::finished, this, [this] {
                if (m_skin)
                    m_skin->sheen->hide();
            });
        }
        m_sheen->stop();
        m_skin->sheen->painter.t = 0;
        m_skin->sheen->show();
        m_sheen->start();
    }
    refresh();
    if (!wasLit)
        Q_EMIT litChanged(true);
    if (m_onFocus)
        m_onFocus(true);
    Q_EMIT focusChanged(true);
    // Keyboard or remote navigation (always on a TV) shows the tile; a click or a window coming
    // back does not scroll.
    const Qt::FocusReason reason = event->reason();
    const bool pointer = reason == Qt::MouseFocusReason || reason == Qt::ActiveWindowFocusReason
        || reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
    if (Ui::isTv() || !pointer)
        revealGently(this);
}

void FocusTile::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A held OK that opened a menu must not leave this tile waiting for a release it never gets.
    cancelHold();
    const bool wasLit = isLit();
    m_focused = false;
    if (m_sheen) {
        m_sheen->stop();
        if (m_skin)
            m_skin->sheen->hide();
    }
    refresh();
    if (wasLit != isLit())
        Q_EMIT litChanged(isLit());
    if (m_onFocus)
        m_onFocus(false);
    Q_EMIT focusChanged(false);
}

void FocusTile::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void FocusTile::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void FocusTile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncSkin();
    if (m_autofocus && !m_autofocusDone) {
        // Autofocus works once, so a tile that is hidden and shown again does not pull the focus
        // back to itself.
        m_autofocusDone = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void FocusTile::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A hidden tile may not get the release it waits for, so the hold and the long press are
    // dropped here.
    cancelHold();
    m_mouseDown = false;
    m_longPressTimer->stop();
    syncSkin();
}

// ---- TileGround ----

TileGround::TileGround(QWidget *parent) : QWidget(parent)
{
    // Promises Qt that paintEvent() covers all of the exposed area, so Qt does not clear it first;
    // the fill has to stay complete.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FocusTile::markHost(this);
}

void TileGround::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), N3::bg());
}

// ---- RingWhenFocused ----

RingWhenFocused::RingWhenFocused(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    setFocusPolicy(Qt::NoFocus);
    TvFocusPolicy::setSkipTraversal(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    applyMargins();
    m_anim = KitAnimation::make(this, [this](qreal v) {
        m_t = v;
        update();
    });
    // The focus goes to a widget inside and not to this one, so the change is seen through the
    // application's signal.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
}

// The field inside goes with the children, after this destructor: the focus it gives up then
// must not reach this ring.
RingWhenFocused::~RingWhenFocused()
{
    disconnect(m_focusWatch);
}

void RingWhenFocused::applyMargins()
{
    const double s = Ui::scale();
    // The ring is painted in these margins, so they have to match paintEvent(): its inset of 8 and
    // 2 units, then the pen's width rounded up. At scale 1 on a TV that makes 11 at the sides and
    // 5 above and below.
    const int border = int(std::ceil(Ui::isTv() ? 3.0 : 1.25));
    layout()->setContentsMargins(qRound(8 * s) + border, qRound(2 * s) + border, qRound(8 * s) + border,
                                 qRound(2 * s) + border);
}

void RingWhenFocused::onFocusChanged()
{
    QWidget *f = QApplication::focusWidget();
    const bool focused = f && (f == this || isAncestorOf(f));
    // Focus that moves between widgets inside leaves the ring as it is.
    if (focused == m_focused)
        return;
    m_focused = focused;
    animateTo(m_anim, m_t, focused ? 1.0 : 0.0, [this](qreal v) {
        m_t = v;
        update();
    });
    update();
}

void RingWhenFocused::paintEvent(QPaintEvent *)
{
    if (m_t <= 0)
        return;
    const double s = Ui::scale();
    const qreal bw = Ui::isTv() ? 3.0 : 1.25;
    const QRectF box = QRectF(rect()).adjusted(8 * s, 2 * s, -8 * s, -2 * s);
    const qreal r = 14 * s;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(N3::withOpacity(N3::accent(), 0.14 * m_t));
    p.drawRoundedRect(box, r, r);
    p.setPen(QPen(N3::withOpacity(N3::accent(), m_t), bw));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so the outline moves in by half its width to keep the
    // stroke inside the filled box. The radius shrinks by the same half, which keeps both corners
    // concentric.
    p.drawRoundedRect(box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), r - bw / 2, r - bw / 2);
}
