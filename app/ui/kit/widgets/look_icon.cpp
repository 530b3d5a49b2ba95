/*
 * Draws an icon either as a font glyph or as a glass picture that plays a short move on becoming
 * active. A glyph leads to a picture name through glassIconFor(), and that name gives both the
 * asset path and the kind of move. setActive() runs m_move from 0 to 1, each value asks for a
 * repaint, and paintEvent() turns the current value into a pose. Nothing about the pose is stored
 * between paints.
 */
#include "ui/kit/widgets/look_icon.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"

#include <QEasingCurve>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr auto kMoveTime = std::chrono::milliseconds(700);

} // namespace

std::optional<QString> glassIconFor(const Glyph &glyph)
{
    using S = GlyphStyle;
    struct Row
    {
        const char *glyph;
        bool outlined;
        const char *picture;
    };
    // Several glyphs may share a picture, as both stars do. The flag says whether the outlined
    // style has the picture too; the rounded style has it in each row.
    static const Row rows[] = {
        {"home", true, "home"},           {"dashboard", true, "home"},     {"live_tv", true, "live_tv"},
        {"sports_soccer", true, "sport"}, {"search", false, "search"},     {"movie", true, "movies"},
        {"tv", true, "tv_shows"},         {"star_outline", false, "favourites"}, {"star", false, "favourites"},
        {"child_care", true, "kids"},     {"settings", true, "settings"},  {"settings_remote", true, "remote"},
        {"grid_view", false, "tv_guide"}, {"calendar_view_week", false, "tv_guide"},
        {"history", false, "catch_up"},   {"view_quilt", false, "multiview"},
        {"fiber_manual_record", false, "recordings"},
    };
    for (const Row &r : rows) {
        if (glyph.name != QLatin1String(r.glyph))
            continue;
        // An outlined "search" finds its row but fails here and ends with none, while a rounded
        // one gives "search".
        if (glyph.style == S::rounded || r.outlined)
            return QString::fromLatin1(r.picture);
    }
    return std::nullopt;
}

IconMove moveFor(const QString &name)
{
    if (name == QLatin1String("live_tv") || name == QLatin1String("remote") || name == QLatin1String("kids")
        || name == QLatin1String("movies"))
        return IconMove::wiggle;
    if (name == QLatin1String("settings") || name == QLatin1String("catch_up") || name == QLatin1String("sport"))
        return IconMove::turn;
    if (name == QLatin1String("favourites") || name == QLatin1String("recordings"))
        return IconMove::twinkle;
    return IconMove::bob;
}

IconPose iconPose(IconMove move, double v, double size)
{
    const double half = size / 2;
    double scale = 1;
    double turn = 0;
    double shiftUp = 0;
    double opacity = 1;
    // Rises from 0 to 1 at half time and falls back to 0, so scales and shifts built on it start
    // and end at rest.
    const double arc = std::sin(M_PI * v);
    switch (move) {
    case IconMove::bob:
        scale = 1 + 0.12 * arc;
        // For size 24 at v = 0.5 the picture stands 2.4 higher and is 1.12 times as large.
        shiftUp = 0.1 * size * arc;
        break;
    case IconMove::wiggle:
        scale = 1 + 0.12 * arc;
        // Three half swings that die away: at v = 0.5 the sine is -1 and the turn -0.06 radians.
        turn = 0.12 * (1 - v) * std::sin(3 * M_PI * v);
        break;
    case IconMove::turn:
        // OutBack runs past the 60 degrees and then settles on them.
        turn = M_PI / 3 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(v);
        break;
    case IconMove::twinkle:
        // The opacity dips to 0.75 four times, at v = 1/8, 3/8, 5/8 and 7/8.
        opacity = 0.75 + 0.25 * std::abs(std::cos(4 * M_PI * v));
        scale = 1 + 0.2 * arc * (1 - 0.5 * v);
        break;
    }
    QTransform t;
    // A point goes through these steps from the last to the first: centre to the origin, scale,
    // turn, then back and up. The shift is therefore neither scaled nor turned.
    t.translate(half, half - shiftUp);
    t.rotateRadians(turn);
    t.scale(scale, scale);
    t.translate(-half, -half);
    return {t, opacity};
}

LookIcon::LookIcon(QWidget *parent) : QWidget(parent), m_move(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_move->setStartValue(0.0);
    m_move->setEndValue(1.0);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The last value arrives while the move still counts as running; this repaint draws the
    // picture without a pose.
    connect(m_move, &QVariantAnimation::finished, this, [this] { update(); });
}

std::optional<QString> LookIcon::assetFor(const Glyph &glyph)
{
    const std::optional<QString> name = glassIconFor(glyph);
    if (!name)
        return std::nullopt;
    return QStringLiteral("assets/look/glass/") + *name + QStringLiteral(".webp");
}

void LookIcon::setIcon(const Glyph &glyph)
{
    if (glyph == m_icon)
        return;
    m_icon = glyph;
    update();
}

void LookIcon::setIconSize(double size)
{
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void LookIcon::setColor(std::optional<QColor> colour)
{
    m_colour = colour;
    update();
}

void LookIcon::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Leaving the active state cuts the move short, and the repaint below shows the picture at
    // rest.
    m_move->stop();
    if (active && N3::glassy() && assetFor(m_icon)) {
        m_move->setDuration(int(Ui::scaled(kMoveTime).count()));
        m_move->start();
    }
    update();
}

bool LookIcon::isMoving() const
{
    return m_move->state() == QAbstractAnimation::Running;
}

bool LookIcon::drawsPicture() const
{
    if (!N3::glassy())
        return false;
    const std::optional<QString> path = assetFor(m_icon);
    return path && !AssetPicture::of(*path).isNull();
}

QSize LookIcon::sizeHint() const
{
    // Rounds up so that a fractional size is not cut off: 24.5 asks for 25.
    const int side = qCeil(m_size);
    return {side, side};
}

void LookIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    if (drawsPicture()) {
        // The path is known to be there, since drawsPicture() has just looked it up and found a
        // picture.
        const QImage &img = AssetPicture::of(*assetFor(m_icon));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(box.topLeft());
        if (isMoving()) {
            // The kind of move is looked up at each paint, so an icon changed during a run goes on
            // with its own move from the same point.
            const IconPose pose = iconPose(moveFor(*glassIconFor(m_icon)), m_move->currentValue().toDouble(), m_size);
            // Combined with the translation to the box; replacing it would draw the picture at the
            // widget's corner.
            p.setTransform(pose.transform, true);
            p.setOpacity(pose.opacity);
        }
        p.drawImage(QRectF(0, 0, m_size, m_size), img);
        return;
    }
    // Without a colour of its own the glyph takes the theme's text colour as it is at this paint.
    IconGlyphs::paint(p, box, m_icon, m_colour.value_or(N3::text()));
}
