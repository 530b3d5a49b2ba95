/*
 * Holds the look of the cascade screens: decorations made of fill, border, radius and shadows,
 * small label widgets, and the surface, progress bar and button that use them. The functions in
 * Zodovad build CascadeDecoration values from the current theme and scale; CascadeSurface and the
 * button's face paint such values, while picture() renders one into a cached pixmap. CascadeButton
 * puts its face inside a FocusTile, which handles tap and focus, and the face blends between the
 * idle and focused looks of lookOf(). Decorations are plain values, so a theme or scale change
 * shows only once they are built again.
 */
#include "ui/kit/cascade/cascade_style.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/kept_underlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A flat colour is expressed as a gradient with a single stop, so that decorations need just one
// kind of fill.
QGradientStops cascadeSolid(QRgb colour)
{
    return {{0.0, QColor::fromRgba(colour)}};
}

QString cascadeRgba(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString cascadePillSheet(const QColor &fill, const QColor &border, const QColor &text, qreal radius, qreal padX, qreal padY,
                  qreal size, int weight)
{
    // A style sheet drops a corner radius above half the box's height: keep it a pill.
    QFont font;
    // setPixelSize() refuses sizes of 0 and below, hence the lower limit of 1.
    font.setPixelSize(std::max(1, qRound(size * Ui::textScale())));
    // Half the label's height, counting text, padding and the two 1-pixel borders, less 1 for
    // safety against rounding. A text height of 16 with padY 4 gives (16 + 8 + 2) / 2 - 1 = 12, so
    // an asked radius of 22 becomes 12.
    const qreal half = (QFontMetricsF(font).height() + 2 * padY + 2) / 2 - 1;
    // Style sheets list the vertical padding first, which is why padY is filled in before padX.
    return QStringLiteral("QLabel{background:%1;border:1px solid %2;color:%3;border-radius:%4px;padding:%5px %6px;"
                          "font-size:%7px;font-weight:%8;}")
        .arg(cascadeRgba(fill), cascadeRgba(border), cascadeRgba(text))
        .arg(std::max(0, int(std::min(radius, half))))
        .arg(qRound(padY))
        .arg(qRound(padX))
        .arg(qRound(size * Ui::textScale()))
        .arg(weight);
}

} // namespace

void CascadeDecoration::paint(QPainter &painter, const QRectF &box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Shadows go first so that the fill and border lie over them. Their painter changes are undone
    // before the panel part draws with the caller's settings.
    for (const BoxShadowSpec &shadow : shadows)
        Shadow::paint(painter, box, radius, shadow);
    painter.restore();
    // Fill and border as every themed panel draws them.
    PanelDecoration{fill, border, radius, std::nullopt}.paint(painter, box);
}

// Renders the decoration once per distinct look and size and shares the result through the pixmap
// cache. The pixmap is exactly as large as the box, so the part of a shadow that falls outside the
// box is not in it.
QPixmap CascadeDecoration::picture(QSize box, qreal dpr) const
{
    // Uses 16 bits per channel, so colours that differ by less than an 8-bit step still get
    // separate keys.
    const auto colour = [](const QColor &c) { return QString::number(c.rgba64(), 16); };
    QString key = QStringLiteral("luro-decoration:%1x%2@%3:r%4:b%5,%6")
                      .arg(box.width())
                      .arg(box.height())
                      .arg(dpr)
                      .arg(radius)
                      .arg(colour(border.color))
                      .arg(border.width);
    // Any new field of the decoration that affects painting has to join the key as well, or two
    // different looks would share one picture.
    for (const QGradientStop &stop : fill)
        key += QStringLiteral(":f%1,%2").arg(stop.first).arg(colour(stop.second));
    for (const BoxShadowSpec &shadow : shadows)
        key += QStringLiteral(":s%1,%2,%3,%4,%5")
                   .arg(colour(shadow.color))
                   .arg(shadow.offset.x())
                   .arg(shadow.offset.y())
                   .arg(shadow.blur)
                   .arg(shadow.spread);
    QPixmap kept;
    if (QPixmapCache::find(key, &kept))
        return kept;
    // Sized in device pixels: a box of 100 x 40 at ratio 1.5 becomes 150 x 60, and the ratio set
    // next lets paint() keep working in logical units.
    QPixmap drawn((QSizeF(box) * dpr).toSize());
    drawn.setDevicePixelRatio(dpr);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        paint(p, QRectF(QPointF(0, 0), QSizeF(box)));
    }
    QPixmapCache::insert(key, drawn);
    return drawn;
}

namespace Zodovad {

CascadeDecoration panel(bool focused)
{
    CascadeDecoration d;
    // The glassy theme gets a three-stop gradient, lighter at its start; other themes get one
    // translucent colour. Focus changes both the fill and the border, from 1 wide to 2 wide in the
    // accent.
    if (N3::glassy()) {
        d.fill = focused ? QGradientStops{{0.0, QColor(255, 255, 255, qRound(0.24 * 255))},
                                          {0.35, argb(0xA0122A30)},
                                          {1.0, argb(0xC00B171B)}}
                         : QGradientStops{{0.0, argb(0x22FFFFFF)}, {0.35, argb(0x6A10191D)}, {1.0, argb(0x8C0A1215)}};
        d.border = focused ? BorderSide{accent(), Ui::u(2)} : BorderSide{argb(0x55FFFFFF), Ui::u(1)};
    } else {
        d.fill = cascadeSolid(focused ? 0xB0122329 : 0x7010191D);
        d.border = focused ? BorderSide{accent(), Ui::u(2)} : BorderSide{argb(kPanelBorder), Ui::u(1)};
    }
    return d;
}

CascadeDecoration row(bool focused, bool selected)
{
    CascadeDecoration d;
    // Selection outranks focus for the fill, so a selected row looks the same with or without
    // focus. Border and glow treat the two states alike.
    d.fill = cascadeSolid(selected ? 0xB51B504A : focused ? 0xA6253339 : 0x731C2429);
    d.border = selected || focused ? BorderSide{accent(), Ui::u(2)} : BorderSide{argb(kQuietBorder), Ui::u(1)};
    d.radius = Ui::u(12);
    if (selected || focused)
        d.shadows = glow();
    return d;
}

std::vector<BoxShadowSpec> glow()
{
    // The flat theme has no glow at all, and callers can use the empty list as it is.
    if (N3::flat())
        return {};
    std::vector<BoxShadowSpec> shadows;
    // Blur and spread stay unscaled; the offset follows the interface scale.
    if (N3::glassy())
        shadows.push_back({QColor(0, 0, 0, qRound(0.5 * 255)), QPointF(0, Ui::u(8)), 20, 0});
    // Two layers make the glow: a wide one pulled in by its negative spread, and a tight, fainter
    // one along the edge.
    shadows.push_back({N3::withOpacity(accent(), 0.42), QPointF(), 18, -4});
    shadows.push_back({N3::withOpacity(accent(), 0.26), QPointF(), 5, 0});
    return shadows;
}

CascadeDecoration shell()
{
    CascadeDecoration d;
    d.border = BorderSide{argb(kShellBorder), Ui::u(1)};
    d.radius = Ui::u(18);
    // Unlike in glow(), the blur here follows the interface scale, and the shadow is kept in the
    // flat theme too.
    d.shadows.push_back({QColor(0, 0, 0, 0x88), QPointF(), Ui::u(28), 0});
    return d;
}

CascadeDecoration frame()
{
    CascadeDecoration d;
    d.border = BorderSide{accent(), Ui::u(2)};
    d.radius = Ui::u(14);
    // The negative spread shrinks the shadow's box, so the wide blur shows as a soft rim instead
    // of a broad halo.
    if (!N3::flat())
        d.shadows.push_back({N3::withOpacity(accent(), 0.46), QPointF(), Ui::u(20), Ui::u(-5)});
    return d;
}

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = Layout::textFont(22, 900);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(0.2));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, argb(kHeading));
    label->setPalette(palette);
    // Plain text keeps a title with angle brackets or other markup from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(0);
    // With the Ignored policy the layout may make the heading narrower than its text; otherwise a
    // long title would force its column wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QWidget *hereTag(const QString &text, QWidget *parent)
{
    auto *tag = new QLabel(text, parent);
    tag->setObjectName(QStringLiteral("cascade-you-are-here"));
    tag->setTextFormat(Qt::PlainText);
    tag->setStyleSheet(cascadePillSheet(accent(), accent(), argb(kOnAccent), Ui::u(20), Ui::u(9), Ui::u(2), Ui::u(11.5), 800));
    // Maximum keeps the tag at the width of its text when the row has room to spare.
    tag->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return tag;
}

// Builds a row of numbered pills with chevrons between them. With a trailing text the pills keep
// their natural width and the hint takes the rest; without it the pills share the width equally. A
// current index outside the list highlights none.
QWidget *steps(const QStringList &labels, int current, const std::optional<QString> &trailing, QWidget *parent)
{
    auto *trail = new QWidget(parent);
    trail->setObjectName(QStringLiteral("cascade-steps"));
    auto *row = new QHBoxLayout(trail);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        if (i > 0) {
            // The direction is read once, while the row is built; the arrow then points the way
            // the row runs. The text is the icon's name, drawn in the icon font.
            auto *chevron = new QLabel(trail->layoutDirection() == Qt::RightToLeft ? QStringLiteral("chevron_left")
                                                                                   : QStringLiteral("chevron_right"));
            chevron->setFont(IconGlyphs::font(Ui::u(16)));
            QPalette palette = chevron->palette();
            palette.setColor(QPalette::WindowText, argb(kSecondary));
            chevron->setPalette(palette);
            chevron->setContentsMargins(qRound(Ui::u(5)), 0, qRound(Ui::u(5)), 0);
            // Labels are made without a parent here; adding them to the layout makes them children
            // of the trail, which then deletes them.
            row->addWidget(chevron);
        }
        const bool now = i == current;
        auto *pill = new QLabel(QString::number(i + 1) + QStringLiteral(" \u00b7 ") + labels[i]);
        // Names count from 0 while the shown numbers count from 1. With three labels and current 1
        // the names are cascade-step-0, cascade-step-now and cascade-step-2.
        pill->setObjectName(now ? QStringLiteral("cascade-step-now") : QStringLiteral("cascade-step-%1").arg(i));
        pill->setTextFormat(Qt::PlainText);
        pill->setAlignment(Qt::AlignCenter);
        pill->setStyleSheet(now ? cascadePillSheet(accent(), accent(), argb(kOnAccent), Ui::u(22), Ui::u(12), Ui::u(4),
                                            Ui::u(13), 800)
                                : cascadePillSheet(Qt::transparent, argb(kPanelBorder), argb(kSecondary), Ui::u(22),
                                            Ui::u(12), Ui::u(4), Ui::u(13), 800));
        if (trailing) {
            pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            row->addWidget(pill);
        } else {
            pill->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            row->addWidget(pill, 1);
        }
    }
    if (trailing) {
        row->addSpacing(qRound(Ui::u(14)));
        auto *hint = new QLabel(*trailing);
        hint->setObjectName(QStringLiteral("cascade-steps-hint"));
        hint->setTextFormat(Qt::PlainText);
        hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Lets the hint shrink below its text, so a long one does not push the pills out of the
        // row.
        hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        hint->setFont(Layout::textFont(12.5, 600));
        QPalette palette = hint->palette();
        palette.setColor(QPalette::WindowText, argb(kSecondary));
        hint->setPalette(palette);
        row->addWidget(hint, 1);
    }
    return trail;
}

} // namespace Zodovad

void CascadeSurface::setDecoration(CascadeDecoration decoration)
{
    // Setting an equal decoration costs nothing, so callers can set it again on any state change.
    if (decoration == m_decoration)
        return;
    m_decoration = std::move(decoration);
    // The underlay has to be invalidated before the repaint, since paintEvent() asks it first and
    // would return without drawing the new decoration.
    if (m_underlay)
        m_underlay->invalidate();
    update();
}

// May be called repeatedly; the first call creates the underlay and later ones change nothing.
void CascadeSurface::keepUnderlay()
{
    if (!m_underlay)
        m_underlay = new KeptUnderlay(this);
}

void CascadeSurface::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // When the underlay can serve the asked rectangle, the event ends here. Otherwise the
    // decoration is drawn in full and then handed to the underlay through the same painter.
    if (m_underlay && m_underlay->paint(p, event->rect()))
        return;
    m_decoration.paint(p, QRectF(rect()));
    if (m_underlay)
        m_underlay->keep(p, event->region());
}

CascadeBar::CascadeBar(qreal value, qreal thickness, QWidget *parent)
    : QWidget(parent), m_value(std::clamp<qreal>(value, 0, 1)), m_thickness(thickness)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // At least one pixel high, so a thin bar does not vanish at a small scale.
    setFixedHeight(std::max(1, qRound(Ui::u(thickness))));
}

void CascadeBar::setValue(qreal value)
{
    const qreal v = std::clamp<qreal>(value, 0, 1);
    // Compares after clamping, so setting 1.4 on a full bar causes no repaint.
    if (v == m_value)
        return;
    m_value = v;
    update();
}

QSize CascadeBar::sizeHint() const
{
    return QSize(qRound(Ui::u(40)), std::max(1, qRound(Ui::u(m_thickness))));
}

void CascadeBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    const qreal r = std::min(box.height() / 2, Ui::u(m_thickness));
    p.setPen(Qt::NoPen);
    p.setBrush(Zodovad::argb(Zodovad::kQuietBorder));
    p.drawRoundedRect(box, r, r);
    // An empty bar gets no fill at all. Above 0 the fill is a share of the width: 0.25 of a bar
    // 200 wide is 50.
    if (m_value > 0) {
        p.setBrush(Zodovad::accent());
        p.drawRoundedRect(QRectF(box.left(), box.top(), box.width() * m_value, box.height()), r, r);
    }
}

// The painted row of a button inside its tile.
class CascadeButton::Face final : public QWidget
{
public:
    explicit Face(CascadeButton *button) : m_button(button)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        // The face keeps its own progress in m_t, 0 for idle and 1 for focused, and paintEvent()
        // reads nothing else of the animation.
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
    }
    // Runs from the current progress rather than from an end, so a quick change of focus does not
    // jump: focus lost at 0.6 fades from 0.6 to 0. With animations off the target is set directly.
    void setLit(bool lit)
    {
        m_anim->stop();
        const qreal target = lit ? 1.0 : 0.0;
        const int ms = int(N3::anim().count());
        if (ms <= 0) {
            m_t = target;
            update();
            return;
        }
        m_anim->setDuration(ms);
        m_anim->setStartValue(m_t);
        m_anim->setEndValue(target);
        m_anim->start();
    }
    qreal lit() const { return m_t; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Both looks are fetched on each paint, so a repaint after a theme change already uses the
        // new colours.
        const Look idle = CascadeButton::lookOf(m_button->kind(), false);
        const Look focused = CascadeButton::lookOf(m_button->kind(), true);
        const qreal t = m_t;
        CascadeDecoration d;
        d.fill = {{0.0, N3::mix(idle.fill, focused.fill, t)}};
        d.border = BorderSide::lerp(idle.border, focused.border, t);
        d.radius = Ui::u(11);
        // The shadows are not blended like the fill and border; they switch on once the fade is
        // past its middle.
        if (t > 0.5)
            d.shadows = Zodovad::glow();
        const QRectF box = QRectF(rect());
        d.paint(p, box);
        const QFont font = Layout::textFont(14, 800);
        const QFontMetricsF metrics(font);
        const qreal icon = Ui::u(20);
        const qreal gap = Ui::u(8);
        // What is left for the text after the padding, icon and gap: at scale 1 a button 200 wide
        // has 200 - 28 - 20 - 8 = 144. The lower limit covers boxes too narrow for even the icon.
        const qreal room = std::max<qreal>(0, box.width() - 2 * Ui::u(14) - icon - gap);
        const QString text = metrics.elidedText(m_button->label(), Qt::ElideRight, room);
        const qreal content = icon + gap + metrics.horizontalAdvance(text);
        // Icon and text are centred as one group, using the width of the text after shortening.
        qreal x = box.center().x() - content / 2;
        IconGlyphs::paint(p, QRectF(x, box.center().y() - icon / 2, icon, icon), Glyph{m_button->m_icon, GlyphStyle::rounded},
                          N3::mix(idle.icon, focused.icon, t));
        x += icon + gap;
        p.setFont(font);
        p.setPen(N3::mix(idle.label, focused.label, t));
        p.drawText(QRectF(x, 0, box.right() - x, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    CascadeButton *m_button;
    QVariantAnimation *m_anim;
    qreal m_t = 0;
};

CascadeButton::CascadeButton(QString label, QString icon, CascadeButtonKind kind, std::function<void()> onTap,
                             std::function<void()> onFocus, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_icon(std::move(icon)), m_kind(kind), m_tile(new FocusTile(this)),
      m_face(new Face(this))
{
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_tile);
    m_tile->setContent(m_face);
    // The tile's own ring and scaling are turned off because the face shows focus itself, through
    // its fill, border and glow.
    m_tile->setRing(false);
    m_tile->setFocusedScale(1);
    m_tile->setRadius(Ui::u(11));
    m_tile->setOnTap(std::move(onTap));
    m_tile->setAccessibleName(m_label);
    // The face follows focus both ways, while the caller's function runs on gaining focus only and
    // may be empty.
    m_tile->setOnFocus([this, focus = std::move(onFocus)](bool on) {
        m_face->setLit(on);
        if (on && focus)
            focus();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(qRound(Ui::u(54)));
}

void CascadeButton::setLabel(QString label, QString icon)
{
    if (label == m_label && icon == m_icon)
        return;
    m_label = std::move(label);
    m_icon = std::move(icon);
    // The accessible name was copied into the tile at construction, so it has to be renewed with
    // the label.
    m_tile->setAccessibleName(m_label);
    m_face->update();
}

bool CascadeButton::isFocusedButton() const
{
    // Keyboard focus sits on the inner tile, so hasFocus() on the button itself would not tell.
    return m_tile->hasFocus();
}

CascadeButton::Look CascadeButton::lookOf(CascadeButtonKind kind, bool focused)
{
    const QColor accent = Zodovad::accent();
    const QColor heading = Zodovad::argb(Zodovad::kHeading);
    const QColor secondary = Zodovad::argb(Zodovad::kSecondary);
    switch (kind) {
    case CascadeButtonKind::filled:
        // A filled button has its accent border in both states; focus just lightens the fill,
        // mixing in 30 % white.
        return {focused ? N3::mix(accent, Qt::white, 0.3) : accent, BorderSide{accent, Ui::u(2)}, N3::onAccent(),
                N3::onAccent()};
    case CascadeButtonKind::accent:
        return {N3::withOpacity(Zodovad::argb(0xFF174C46), focused ? 0.78 : 0.5),
                BorderSide{accent, Ui::u(focused ? 2 : 1)}, heading, focused ? accent : secondary};
    case CascadeButtonKind::quiet:
        // The quiet look is returned after the switch, so the function also returns a value for a
        // kind not listed.
        break;
    }
    return {N3::withOpacity(N3::surface2(), focused ? 0.66 : 0.52),
            focused ? BorderSide{accent, Ui::u(2)} : BorderSide{Zodovad::argb(Zodovad::kQuietBorder), Ui::u(1)}, heading,
            focused ? accent : secondary};
}

QSize CascadeButton::sizeHint() const
{
    const QFontMetricsF metrics(Layout::textFont(14, 800));
    // Has to match the face's layout: 14 of padding on both sides and 28 for the icon (20) and gap
    // (8). At scale 1 a label 100 wide gives 28 + 28 + 100 = 156, just enough to show it
    // unshortened.
    return QSize(qRound(2 * Ui::u(14) + Ui::u(28) + metrics.horizontalAdvance(m_label)), qRound(Ui::u(54)));
}
