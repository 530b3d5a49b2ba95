/*
 * Turns the theme switches into colours, animation times, panel looks and the application's
 * palette and style sheet. A ThemeState registers itself on construction; its setters store new
 * switches and emit changed(), and the static N3 functions read the newest ThemeState at each
 * call, or default switches when there is none. Nothing that N3 returns by value follows later
 * changes, so it has to be fetched again after changed(). Panels are described by N3::panel() as a
 * PanelDecoration, whose paint() tries a pixmap cache first and otherwise draws shadow, fill and
 * border directly.
 */
#include "ui/kit/theme/n3.h"

#include "platform/owner_stack.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QThread>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

QString panelStyleText(PanelStyle style)
{
    switch (style) {
    case PanelStyle::flat: return QStringLiteral("PanelStyle.flat");
    case PanelStyle::carbon: return QStringLiteral("PanelStyle.carbon");
    case PanelStyle::steel: return QStringLiteral("PanelStyle.steel");
    case PanelStyle::glass: return QStringLiteral("PanelStyle.glass");
    }
    return {};
}

// At t = 0 the result is a, at 1 it is b. Outside that range the width runs on past both ends,
// while mix() clamps each colour channel.
BorderSide BorderSide::lerp(const BorderSide &a, const BorderSide &b, qreal t)
{
    return BorderSide{N3::mix(a.color, b.color, t), a.width + (b.width - a.width) * t};
}

// ---- PanelDecoration ----

namespace {

// A panel (shadow, fill and border) is drawn once for each size, look and place within a pixel, and
// blitted after that: a gradient or antialiased fill is drawn span by span (on worker threads for
// a tall box), and a grid of tiles repaints dozens of unchanged panels on each frame of a move.
constexpr qint64 kMostCachedPixels = 640 * 480;
// Fractions of a pixel are rounded to sixteenths: an origin at 10.30 gives 0.30 * 16 = 4.8, so
// step 5 and an offset of 0.3125. More steps would place panels more finely but store more
// pictures of the same panel.
constexpr int kSubPixelSteps = 16;

// Draws the fill first and the border over it. It changes the painter's pen and brush and leaves
// them so; the callers save the state or throw the painter away.
void paintBody(const PanelDecoration &panel, QPainter &painter, const QRectF &box)
{
    if (!panel.fill.isEmpty()) {
        QBrush brush;
        if (panel.isGradient()) {
            QLinearGradient g(box.topLeft(), box.bottomRight());
            g.setStops(panel.fill);
            brush = QBrush(g);
        } else {
            brush = QBrush(panel.fill.first().second);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawRoundedRect(box, panel.radius, panel.radius);
    }
    if (panel.border.width > 0 && panel.border.color.alpha() > 0) {
        // The pen straddles its path, so the path is moved in by half the width to keep the border
        // inside the box. With width 2 and radius 12 the path has radius 11, and the stroke's
        // outer edge comes back to 12.
        const qreal h = panel.border.width / 2;
        painter.setPen(QPen(panel.border.color, panel.border.width));
        painter.setBrush(Qt::NoBrush);
        const qreal r = std::max<qreal>(0, panel.radius - h);
        painter.drawRoundedRect(box.adjusted(h, h, -h, -h), r, r);
    }
}

// How far the panel's shadow reaches beyond its box.
qreal shadowMargin(const PanelDecoration &panel)
{
    if (!panel.shadow || panel.shadow->color.alpha() == 0)
        return 0;
    const BoxShadowSpec &s = *panel.shadow;
    // The larger of the two offsets counts for all four sides, so one margin serves the whole
    // picture: an offset of (0, 6) adds 6 everywhere.
    return Shadow::reachOf(s.blur) + std::max<qreal>(0, s.spread) + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())) + 1;
}

// Holds every value that changes the cached pixels. Whatever paintBody() comes to read must be
// added here too, or panels that differ only in that would share one picture. The shadow is left
// out when it is not in the picture, so panels that differ in the shadow alone then share an
// entry.
QString panelKey(const PanelDecoration &panel, QSizeF size, QPoint step, qreal dpr, bool withShadow)
{
    QString key = QStringLiteral("luro-panel:%1x%2:%3,%4:%5:%6:%7:%8")
                      .arg(size.width(), 0, 'f', 3)
                      .arg(size.height(), 0, 'f', 3)
                      .arg(step.x())
                      .arg(step.y())
                      .arg(dpr, 0, 'f', 3)
                      .arg(panel.radius, 0, 'f', 3)
                      .arg(panel.border.width, 0, 'f', 3)
                      .arg(panel.border.color.rgba(), 8, 16, QLatin1Char('0'));
    for (const auto &[at, colour] : panel.fill)
        key += QStringLiteral(":%1=%2").arg(at, 0, 'f', 4).arg(colour.rgba(), 8, 16, QLatin1Char('0'));
    if (const auto &s = panel.shadow; s && withShadow)
        key += QStringLiteral(":shadow %1:%2,%3:%4:%5")
                   .arg(s->color.rgba(), 8, 16, QLatin1Char('0'))
                   .arg(s->offset.x(), 0, 'f', 3)
                   .arg(s->offset.y(), 0, 'f', 3)
                   .arg(s->blur, 0, 'f', 3)
                   .arg(s->spread, 0, 'f', 3);
    return key;
}

// Draws the panel from the cache on the UI thread where the painter only moves (no scale or turn
// beyond the device's pixel ratio) and the picture is small enough to keep; false where it draws
// nothing. The shadow is in the picture on a screen of one pixel ratio; elsewhere it is drawn as
// it is (its picture is of logical pixels, placed on whole ones), and the picture holds the rest.
bool paintCachedPanel(const PanelDecoration &panel, QPainter &painter, const QRectF &box)
{
    const QTransform world = painter.worldTransform();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // QPixmapCache belongs to the main thread, hence the thread test, with qApp tested for null
    // before it is used. Other composition modes are refused because layers flattened into one
    // picture would not blend as they do one by one.
    if (world.type() > QTransform::TxTranslate || painter.viewTransformEnabled()
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || box.isEmpty() || !qApp
        || QThread::currentThread() != qApp->thread())
        return false;
    // The box's corner in device pixels, split into a whole part that places the picture and a
    // fraction that is drawn into it. floor() keeps the fraction positive for panels scrolled to
    // negative positions.
    const QPointF origin = world.map(box.topLeft()) * dpr;
    const QPoint whole(int(std::floor(origin.x())), int(std::floor(origin.y())));
    // The step can reach 16: a fraction of 0.98 gives 15.68, rounded up, and thus an offset of one
    // full pixel. The size below includes the offset, so the panel still fits.
    const QPoint step(qRound((origin.x() - whole.x()) * kSubPixelSteps), qRound((origin.y() - whole.y()) * kSubPixelSteps));
    const QPointF offset(qreal(step.x()) / kSubPixelSteps, qreal(step.y()) / kSubPixelSteps);
    const bool withShadow = panel.shadow && dpr == 1;
    const int margin = withShadow ? int(std::ceil(shadowMargin(panel))) : 0;
    // One spare pixel is added after rounding up, and the margin on both sides: a box 100 wide at
    // offset 0.5 with no margin needs 101 + 1 = 102.
    const QSize pixels(int(std::ceil(offset.x() + box.width() * dpr)) + 1 + 2 * margin,
                       int(std::ceil(offset.y() + box.height() * dpr)) + 1 + 2 * margin);
    // The limit counts device pixels, margins included. At pixel ratio 2 a 300 by 300 box makes
    // 601 * 601 = 361201, above 307200, and is drawn directly.
    if (qint64(pixels.width()) * pixels.height() > kMostCachedPixels)
        return false;
    const QString key = panelKey(panel, box.size(), step, dpr, withShadow);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner block ends this painter before the image is moved into the pixmap; an
            // image must not be given away while it is being painted on.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // The order matters: the offset and margin are device pixels and must come before the
            // scale, which then lets the box and radius be given in logical units.
            p.translate(offset + QPointF(margin, margin));
            p.scale(dpr, dpr);
            const QRectF at(QPointF(0, 0), box.size());
            if (withShadow)
                Shadow::paint(p, at, panel.radius, *panel.shadow);
            paintBody(panel, p, at);
        }
        picture = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, picture);
    }
    // The shadow lies under the panel, so it has to be drawn before the picture.
    if (panel.shadow && !withShadow)
        Shadow::paint(painter, box, panel.radius, *panel.shadow);
    // Set after the lookup because the cached copy is stored without it; a hit and a fresh picture
    // both need it here to be drawn at the right size.
    picture.setDevicePixelRatio(dpr);
    painter.save();
    // The position already includes the world translation, so keeping the transform would apply it
    // twice. Dividing by the ratio turns device pixels back into the painter's logical units.
    painter.setWorldTransform(QTransform());
    painter.drawPixmap(QPointF(whole - QPoint(margin, margin)) / dpr, picture);
    painter.restore();
    return true;
}

} // namespace

void PanelDecoration::paint(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // False means that nothing has been drawn yet, so the direct path can draw the whole panel
    // without doubling any layer.
    if (!paintCachedPanel(*this, painter, box)) {
        if (shadow)
            Shadow::paint(painter, box, radius, *shadow);
        paintBody(*this, painter, box);
    }
    painter.restore();
}

// ---- BoxInputBorder ----

void BoxInputBorder::paint(QPainter &painter, const QRectF &rect) const
{
    // The width test is needed because Qt draws a pen of width 0 as a hairline, not as nothing.
    if (m_side.width <= 0 || m_side.color.alpha() == 0)
        return;
    const qreal h = m_side.width / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_side.color, m_side.width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(h, h, -h, -h), m_radius, m_radius);
    painter.restore();
}

QPainterPath BoxInputBorder::outerPath(const QRectF &rect) const
{
    QPainterPath path;
    path.addRoundedRect(rect, m_radius, m_radius);
    return path;
}

// Width and radius shrink or grow together, the colour stays: t = 0.5 turns width 2 and radius 12
// into 1 and 6.
BoxInputBorder BoxInputBorder::scale(qreal t) const
{
    return BoxInputBorder(BorderSide{m_side.color, m_side.width * t}, m_radius * t);
}

// t = 0 gives the other border's side and t = 1 this one's. The radius takes no part in the blend;
// it is this border's own throughout.
BoxInputBorder BoxInputBorder::lerpFrom(const BoxInputBorder &from, qreal t) const
{
    return BoxInputBorder(BorderSide::lerp(from.m_side, m_side, t), m_radius);
}

// The reverse direction of lerpFrom(): t = 0 is this border's side, and the radius again stays its
// own.
BoxInputBorder BoxInputBorder::lerpTo(const BoxInputBorder &to, qreal t) const
{
    return BoxInputBorder(BorderSide::lerp(m_side, to.m_side, t), m_radius);
}

BoxInputBorder BoxInputBorder::copyWith(std::optional<BorderSide> side) const
{
    return BoxInputBorder(side.value_or(m_side), m_radius);
}

// ---- ThemeState ----

namespace {

// A local static is built on first use, so the stack exists even if a ThemeState is constructed
// during static initialisation.
OwnerStack<ThemeState> &owners()
{
    static OwnerStack<ThemeState> stack;
    return stack;
}

QColor argb(QRgb v)
{
    return QColor::fromRgba(v);
}

// Works on a copy, since update() has to compare the new switches with the stored ones before they
// are replaced.
ThemeSwitches withSwitch(ThemeSwitches switches, bool ThemeSwitches::*which, bool on)
{
    switches.*which = on;
    return switches;
}

} // namespace

ThemeState::ThemeState(QObject *parent) : QObject(parent)
{
    owners().add(this);
}

// Leaving the stack here keeps current() from returning a destroyed object.
ThemeState::~ThemeState()
{
    owners().remove(this);
}

// Null while no ThemeState exists; N3::switches() covers that case with defaults.
ThemeState *ThemeState::current()
{
    return owners().newest();
}

// Changes the palette alone and keeps the other switches. The id "luro_glass" is accepted as
// another name for the carbon glass palette, and an id that is not in the list selects entry 0.
void ThemeState::use(const QString &id)
{
    const QString wanted = id == QLatin1String("luro_glass") ? QStringLiteral("luro_glass_carbon") : id;
    const QList<Palette> &list = N3::palettes();
    ThemeSwitches next = m_switches;
    next.palette = 0;
    for (int i = 0; i < list.size(); ++i) {
        if (list[i].id == wanted) {
            next.palette = i;
            break;
        }
    }
    update(next);
}

// An empty optional removes the highlight, so the palette's own accent shows again.
void ThemeState::setHighlight(std::optional<QColor> colour)
{
    ThemeSwitches next = m_switches;
    next.highlight = colour;
    update(next);
}

void ThemeState::setFlat(bool on)
{
    update(withSwitch(m_switches, &ThemeSwitches::flat, on));
}

void ThemeState::setGlass(bool on)
{
    update(withSwitch(m_switches, &ThemeSwitches::glass, on));
}

void ThemeState::setHighContrast(bool on)
{
    update(withSwitch(m_switches, &ThemeSwitches::highContrast, on));
}

void ThemeState::setColourSafe(bool on)
{
    update(withSwitch(m_switches, &ThemeSwitches::colourSafe, on));
}

// The one place where the switches change. Equal switches emit nothing, so setting a value again
// causes no restyling. The new value is stored before the signal, so a slot that reads switches()
// already sees it.
void ThemeState::update(const ThemeSwitches &switches)
{
    if (switches == m_switches)
        return;
    m_switches = switches;
    Q_EMIT changed();
}

// ---- N3 ----

const QList<Palette> &N3::palettes()
{
    // ThemeSwitches::palette is a position in this list, so reordering entries changes what a
    // stored index means. The first entry is also the fallback of ThemeState::use() and
    // N3::palette(). The numbers are colours as 0xAARRGGBB.
    static const QList<Palette> list{
        {QStringLiteral("luro_onyx"), QStringLiteral("Luro Onyx (default)"), 0xFF0B0C10, 0xFF14161D, 0xFF1B1D24,
         0xFF252831, 0xFF5BD6C2, 0xFF28766E, 0xFF04201C, false, PanelStyle::flat, 0xFFF2F4F7, 0xFF818796},
        {QStringLiteral("luro_midnight"), QStringLiteral("Luro Midnight"), 0xFF070C22, 0xFF121A3E, 0xFF1B2552,
         0xFF1C2D57, 0xFF72F6F5, 0xFF1E6F86, 0xFF03181C, false, PanelStyle::flat, 0xFFF2F5FB, 0xFF8790AA},
        {QStringLiteral("luro_carbon"), QStringLiteral("Carbon Fibre"), 0xFF0D0D0E, 0xFF1A1A1A, 0xFF222222,
         0xFF2C2C2E, 0xFF34D399, 0xFF10B981, 0xFF022C1E, false, PanelStyle::carbon, 0xFFFFFFFF, 0xFF9CA3AF},
        {QStringLiteral("luro_steel"), QStringLiteral("Brushed Steel"), 0xFF1C2833, 0xFF2C3E50, 0xFF34495E,
         0xFF5D6D7E, 0xFF34D399, 0xFF0F7A5C, 0xFF022C1E, false, PanelStyle::steel, 0xFFF5F7FA, 0xFFC3CBD4},
        {QStringLiteral("luro_glass_carbon"), QString::fromUtf8("Luro Glass \u2014 Carbon"), 0xFF080A0D, 0xFF151A1F,
         0xFF232A31, 0xFF3C4750, 0xFF5BD6C2, 0xFF24766D, 0xFF03201C, false, PanelStyle::glass, 0xFFF4F7F8, 0xFFA6B0B8},
        {QStringLiteral("luro_glass_cobalt"), QString::fromUtf8("Luro Glass \u2014 Cobalt"), 0xFF06112A, 0xFF0B1F49,
         0xFF15366F, 0xFF315CA8, 0xFF70D7FF, 0xFF2A68C7, 0xFF04162F, false, PanelStyle::glass, 0xFFF4F8FF, 0xFFA9BCE0},
        {QStringLiteral("kids_space"), QStringLiteral("Space Pals"), 0xFF0A0C30, 0xFF141A4A, 0xFF1F2662, 0xFF353E86,
         0xFF4FD8FF, 0xFF0B3ECB, 0xFF041226, true, PanelStyle::flat, 0xFFF2F4F8, 0xFF9AA3B2},
        {QStringLiteral("kids_storybook"), QStringLiteral("Storybook Pals"), 0xFF3B2A6E, 0xFF4A3884, 0xFF5A479A,
         0xFF7A66BC, 0xFFFF8FC4, 0xFF8C70D8, 0xFF3A0B2A, true, PanelStyle::flat, 0xFFF2F4F8, 0xFF9AA3B2},
        {QStringLiteral("kids_dinosaur"), QStringLiteral("Dinosaur Pals"), 0xFF0B2A24, 0xFF123C33, 0xFF1A4D42,
         0xFF2E6B5C, 0xFF5FE6C4, 0xFF00624F, 0xFF032019, true, PanelStyle::flat, 0xFFF2F4F8, 0xFF9AA3B2},
        {QStringLiteral("kids_adventure"), QStringLiteral("Adventure Pals"), 0xFF141C2B, 0xFF1C2740, 0xFF263552,
         0xFF3A4C72, 0xFF6FA8FF, 0xFF1F62CA, 0xFF06152E, true, PanelStyle::flat, 0xFFF2F4F8, 0xFF9AA3B2},
    };
    return list;
}

const QList<Highlight> &N3::highlights()
{
    // The first entry carries no colour: handing its empty optional to ThemeState::setHighlight()
    // restores the palette's accent.
    static const QList<Highlight> list{
        {QString(), QStringLiteral("Signature (the theme's own)"), std::nullopt},
        {QStringLiteral("mint"), QStringLiteral("Luro mint"), 0xFF5BD6C2},
        {QStringLiteral("emerald"), QStringLiteral("Emerald"), 0xFF34D399},
        {QStringLiteral("cyan"), QStringLiteral("Cyan"), 0xFF22D3EE},
        {QStringLiteral("blue"), QStringLiteral("Sky blue"), 0xFF60A5FA},
        {QStringLiteral("purple"), QStringLiteral("Purple"), 0xFFA78BFA},
        {QStringLiteral("pink"), QStringLiteral("Pink"), 0xFFF472B6},
        {QStringLiteral("red"), QStringLiteral("Red"), 0xFFF87171},
        {QStringLiteral("orange"), QStringLiteral("Orange"), 0xFFFB923C},
        {QStringLiteral("gold"), QStringLiteral("Gold"), 0xFFFBBF24},
        {QStringLiteral("silver"), QStringLiteral("Silver"), 0xFFCBD5E1},
    };
    return list;
}

// Returns a reference to the live switches of the newest ThemeState, so it must not be kept beyond
// that object's life. The default set is static and can be referred to at any time.
const ThemeSwitches &N3::switches()
{
    static const ThemeSwitches start;
    const ThemeState *owner = ThemeState::current();
    return owner ? owner->switches() : start;
}

const Palette &N3::palette()
{
    const QList<Palette> &list = palettes();
    const int index = switches().palette;
    // An index outside the list falls back to the first palette instead of reading out of bounds.
    return list[index >= 0 && index < list.size() ? index : 0];
}

// A kids palette hides the highlight without clearing the switch, so the chosen colour is back as
// soon as another palette is used.
std::optional<QColor> N3::highlightInForce()
{
    if (palette().kids)
        return std::nullopt;
    return switches().highlight;
}

QColor N3::bg() { return argb(palette().bg); }
QColor N3::surface() { return argb(palette().surface); }
QColor N3::surface2() { return argb(palette().surface2); }
QColor N3::text() { return argb(palette().text); }

QColor N3::accent()
{
    return highlightInForce().value_or(argb(palette().accent));
}

// A highlight has no deep shade of its own, so it is mixed half way to black: 5BD6C2 becomes
// 2E6B61.
QColor N3::accentDeep()
{
    if (const auto h = highlightInForce())
        return mix(*h, QColor(0, 0, 0), 0.5);
    return argb(palette().accentDeep);
}

QColor N3::onAccent()
{
    // Text on a highlight is dark or white by the highlight's luminance: mint, at about 0.54, gets
    // the dark ink, and sky blue, at about 0.36, gets white.
    if (const auto h = highlightInForce())
        return luminance(*h) > 0.45 ? argb(0xFF0B0C10) : argb(0xFFFFFFFF);
    return argb(palette().onAccent);
}

QColor N3::muted()
{
    const QColor m = argb(palette().muted);
    // High contrast moves the grey 55% of the way to the text colour: in the first palette its red
    // channel goes from 129 to 191.
    return switches().highContrast ? mix(m, text(), 0.55) : m;
}

QColor N3::line()
{
    const QColor l = argb(palette().line);
    return switches().highContrast ? mix(l, text(), 0.45) : l;
}

// The colour-safe switch replaces the red with orange and, below, the amber with blue, so the two
// differ in more than a red and green balance.
QColor N3::danger() { return argb(switches().colourSafe ? 0xFFFF9F43 : 0xFFF87171); }
QColor N3::gold() { return argb(switches().colourSafe ? 0xFF56B4E9 : 0xFFF5B83D); }
QColor N3::ink(qreal opacity) { return withOpacity(text(), opacity); }

// On glass the opacity asked for is ignored and 0.72 is used.
QColor N3::fill(qreal opacity)
{
    return withOpacity(surface(), glassy() ? 0.72 : opacity);
}

// Flat wins over glass when both switches are on, and a kids palette is never glassy.
bool N3::glassy()
{
    return switches().glass && !switches().flat && !palette().kids;
}

std::optional<BorderSide> N3::glassEdge()
{
    if (!glassy())
        return std::nullopt;
    return BorderSide{withOpacity(mix(line(), Qt::white, 0.10), 0.75), 1};
}

// Does not look at the flat switch by itself: a carbon palette still reports carbon while flat is
// on. panel() tests flat first for that reason. A glass palette reports glass even with the glass
// switch off.
PanelStyle N3::style()
{
    return glassy() ? PanelStyle::glass : palette().style;
}

std::chrono::milliseconds N3::anim()
{
    if (switches().flat)
        return 0ms;
    return Ui::scaled(Ui::isTv() ? 80ms : 160ms);
}

// fadeRoute() takes its forward time from here, so this also sets how long a page fades in.
std::chrono::milliseconds N3::animSlow()
{
    if (switches().flat)
        return 0ms;
    return Ui::scaled(Ui::isTv() ? 120ms : 220ms);
}

// The radius is given in unscaled design units and is multiplied by the interface scale here; a
// caller that scales it first would scale it twice. The lit look is the brighter variant of the
// same style.
PanelDecoration N3::panel(bool lit, qreal radius)
{
    PanelDecoration d;
    d.radius = radius * Ui::scale();
    const PanelStyle effective = switches().flat ? PanelStyle::flat : (glassy() ? PanelStyle::glass : palette().style);
    switch (effective) {
    case PanelStyle::flat:
        d.fill = {{0, lit ? surface2() : surface()}};
        // Only the flat style scales its border width; the other styles keep 1.
        d.border = BorderSide{line(), 1 * Ui::scale()};
        break;
    case PanelStyle::carbon:
        d.fill = lit ? QGradientStops{{0, argb(0xFF1C1F1E)}, {1, argb(0xFF252927)}}
                     : QGradientStops{{0, argb(0xFF121212)}, {0.5, argb(0xFF1A1A1A)}, {1, argb(0xFF202020)}};
        d.border = BorderSide{argb(0x14FFFFFF), 1};
        d.shadow = BoxShadowSpec{argb(0xCC000000), QPointF(-1, -1), 4};
        break;
    case PanelStyle::steel:
        d.fill = lit ? QGradientStops{{0, argb(0xFF6E8296)}, {0.35, argb(0xFF3E566E)}, {0.7, argb(0xFF2C3E50)}, {1, argb(0xFF4A6178)}}
                     : QGradientStops{{0, argb(0xFF5D6D7E)}, {0.35, argb(0xFF34495E)}, {0.7, argb(0xFF2C3E50)}, {1, argb(0xFF3D5166)}};
        d.border = BorderSide{argb(0x4DE5E7EB), 1};
        d.shadow = BoxShadowSpec{argb(0x80000000), QPointF(4, 4), 10};
        break;
    case PanelStyle::glass: {
        // The middle stop is 0.08 more transparent than the ends: 0.86, 0.78, 0.86 when lit and
        // 0.70, 0.62, 0.70 otherwise.
        const qreal a = lit ? 0.86 : 0.70;
        const QColor s = surface();
        d.fill = {{0, withOpacity(mix(s, Qt::white, lit ? 0.12 : 0.08), a)},
                  {0.5, withOpacity(s, a - 0.08)},
                  {1, withOpacity(surface2(), a)}};
        d.border = BorderSide{withOpacity(mix(line(), Qt::white, lit ? 0.25 : 0.10), lit ? 0.95 : 0.75), 1};
        d.shadow = BoxShadowSpec{argb(0x40000000), QPointF(0, 6), 16};
        break;
    }
    }
    return d;
}

namespace {

QString css(const QColor &c)
{
    // The alpha is written as a fraction with three decimals: an opacity of 0.14 is stored as 36
    // of 255 and comes out as 0.141.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
}

QString px(qreal v)
{
    return QString::number(qRound(v)) + QStringLiteral("px");
}

} // namespace

// Builds the palette, the style sheet and the loose values from the switches as they are at the
// call. Lengths are multiplied by the interface scale here, so the result is also out of date once
// that scale changes.
N3Theme N3::theme()
{
    const double s = Ui::scale();
    const QColor acc = accent();
    const qreal ring = Layout::focusRing();

    QPalette pal;
    pal.setColor(QPalette::Window, bg());
    pal.setColor(QPalette::Base, surface2());
    pal.setColor(QPalette::AlternateBase, surface());
    pal.setColor(QPalette::WindowText, text());
    pal.setColor(QPalette::Text, text());
    pal.setColor(QPalette::ButtonText, text());
    pal.setColor(QPalette::Button, surface2());
    pal.setColor(QPalette::Highlight, acc);
    pal.setColor(QPalette::HighlightedText, onAccent());
    pal.setColor(QPalette::PlaceholderText, muted());
    pal.setColor(QPalette::ToolTipBase, surface2());
    pal.setColor(QPalette::ToolTipText, text());
    pal.setColor(QPalette::Link, acc);
    pal.setColor(QPalette::Mid, line());

    // Written with two decimals because px() rounds to whole pixels and would turn a ring of 1.25
    // into 1px.
    const QString ringPx = QString::number(ring, 'f', 2) + QStringLiteral("px");
    // The rules build on each other: those with a tvStyle property restate only what differs from
    // the plain button, so a text button keeps the 15px font and the padding of the first rule.
    QString sheet;
    // Filled buttons (the default push button).
    sheet += QStringLiteral("QPushButton { background: %1; color: %2; font-size: 15px; font-weight: 700;"
                            " padding: %3 %4; border-radius: %5; border: %6 solid transparent; }\n")
                 .arg(css(acc), css(onAccent()), px(16 * s), px(22 * s), px(10 * s), ringPx);
    // The unfocused button already has a transparent border of the ring's width, so focus changes
    // colours alone and the button keeps its size.
    sheet += QStringLiteral("QPushButton:focus { background: %1; border-color: %2; }\n")
                 .arg(css(mix(acc, Qt::white, 0.12)), css(acc));
    // Text buttons.
    sheet += QStringLiteral("QPushButton[tvStyle=\"text\"] { background: transparent; color: %1; border-radius: %2; }\n"
                            "QPushButton[tvStyle=\"text\"]:focus { background: %3; border-color: %1; }\n")
                 .arg(css(acc), px(10 * s), css(withOpacity(acc, 0.14)));
    // Outlined buttons.
    sheet += QStringLiteral("QPushButton[tvStyle=\"outlined\"] { background: %1; color: %2; padding: %3 %4;"
                            " border: 1px solid %5; border-radius: %6; }\n"
                            "QPushButton[tvStyle=\"outlined\"]:focus { background: %7; border: %8 solid %9; }\n")
                 .arg(css(ink(0.08)), css(text()), px(16 * s), px(20 * s), css(line()), px(10 * s), css(ink(0.18)), ringPx,
                      css(acc));
    // Chips.
    sheet += QStringLiteral("QPushButton[tvStyle=\"chip\"] { background: %1; color: %2; font-weight: 600;"
                            " border: 1px solid %3; padding: %4 %5; }\n"
                            "QPushButton[tvStyle=\"chip\"]:checked { background: %6; color: %7; }\n"
                            "QPushButton[tvStyle=\"chip\"]:focus { border: %8 solid %6; }\n")
                 .arg(css(surface2()), css(text()), css(line()), px(6 * s), px(12 * s), css(acc), css(onAccent()), ringPx);
    // Icon buttons.
    sheet += QStringLiteral("QToolButton { background: transparent; border: %1 solid transparent; border-radius: %2; }\n"
                            "QToolButton:focus { border-color: %3; }\n")
                 .arg(ringPx, px(10 * s), css(acc));
    // Text inputs.
    sheet += QStringLiteral("QLineEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                            " border-radius: %4; padding: %5; }\n"
                            "QLineEdit:focus, QPlainTextEdit:focus { border: %6 solid %7; }\n")
                 .arg(css(surface2()), css(text()), css(line()), px(12 * s), px(12 * s), ringPx, css(acc));
    // List rows.
    sheet += QStringLiteral("QListView::item { border-radius: %1; }\n"
                            "QListView::item:selected { background: %2; color: %3; }\n"
                            "QListView::item:hover { background: %4; }\n")
                 .arg(px(12 * s), css(withOpacity(acc, 0.14)), css(text()), css(ink(0.06)));

    std::optional<qreal> noticeWidth;
    // Phones get no fixed width. Elsewhere it is 640 scaled, but at most the screen less 32: a
    // screen 500 wide at scale 1 gives 468. The inner max keeps the upper bound from falling below
    // 0, which std::clamp does not allow.
    if (Ui::form() != FormFactor::phone)
        noticeWidth = std::clamp<qreal>(640 * s, 0, std::max<qreal>(0, Ui::screen().width() - 32));

    // The values are matched to the fields of N3Theme by position, and several neighbours share a
    // type, so a swapped pair would still compile. The accent gives way to the text colour where
    // it does not stand out enough from surface2.
    return N3Theme{
        pal,
        sheet,
        withOpacity(acc, 0.22),
        ink(0.06),
        line(),
        12 * s,
        withOpacity(acc, 0.14),
        surface2(),
        BoxInputBorder(BorderSide{line(), 1}, 12 * s),
        BoxInputBorder(BorderSide{acc, ring}, 12 * s),
        surface2(),
        text(),
        readable(acc, surface2()) ? acc : text(),
        14 * s,
        noticeWidth,
    };
}

// Blends all four channels, alpha included: p = 0 gives a, p = 1 gives b. Going from 91 to 255 at
// 0.12 yields 110.68, rounded to 111.
QColor N3::mix(const QColor &a, const QColor &b, qreal p)
{
    auto ch = [p](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * p)), 0, 255); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()), ch(a.alpha(), b.alpha()));
}

// Replaces the alpha instead of multiplying it, so a colour that was already translucent loses its
// old value. 0.22 becomes 56 of 255.
QColor N3::withOpacity(const QColor &c, qreal opacity)
{
    QColor out = c;
    out.setAlpha(std::clamp(int(std::lround(opacity * 255)), 0, 255));
    return out;
}

// The relative luminance of WCAG, from 0 for black to 1 for white. The channels are made linear
// before they are weighted, and alpha is ignored.
double N3::luminance(const QColor &c)
{
    auto lin = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// The order of the colours does not matter. The result runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black on white; the added 0.05 also prevents a division by zero.
double N3::contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// 3 is the ratio WCAG asks of large text. Alpha plays no part, so a translucent colour is judged
// as if it were opaque.
bool N3::readable(const QColor &a, const QColor &b)
{
    return contrast(a, b) >= 3;
}
