/*
 * Paints two kinds of background: one follows the theme, the other shows a picture under a scrim.
 * Both derive from a layer whose paint event has paintBackdrop() fill a pixmap, then copies that
 * pixmap until the size, the pixel ratio or the content changes. A theme change is compared field
 * by field and drops the pixmap when a value used for painting differs. Where there is a TV-safe
 * margin the layer sits inside a TvBleed, and the wrapper is what gets the geometry.
 */
#include "ui/kit/widgets/theme_backdrop.h"

#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/tv_bleed.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>

namespace {

// A radial shade of the box: centre in -1..1 box coordinates, radius in units of the half
// diagonal's shorter side as the toolkit's alignment radii.
void radial(QPainter &p, QSizeF size, QPointF centre, double radius, QColor inner, QColor outer)
{
    // Maps -1..1 onto the box: at 1920 by 1080 the centre (0, -0.6) becomes (960, 216) and a
    // radius of 1.4 becomes 1512 pixels. Beyond the radius the gradient goes on with the outer
    // colour.
    const QPointF c((centre.x() + 1) / 2 * size.width(), (centre.y() + 1) / 2 * size.height());
    const double r = radius * qMin(size.width(), size.height());
    QRadialGradient g(c, r);
    g.setColorAt(0, inner);
    g.setColorAt(1, outer);
    p.fillRect(QRectF(QPointF(0, 0), size), g);
}

void tiled(QPainter &p, QSizeF size, const QImage &texture, double scale)
{
    if (texture.isNull())
        return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.scale(scale, scale);
    // The painter is already scaled, so the rectangle is divided by the scale to fill the box: a
    // width of 1920 at 0.75 is given as 2560.
    p.fillRect(QRectF(0, 0, size.width() / scale, size.height() / scale), QBrush(texture));
    p.restore();
}

} // namespace

ThemeBackdropPainter ThemeBackdropPainter::current()
{
    const Palette &pal = N3::palette();
    // The flat look overrides the style here, so paint() needs no test of its own for it.
    return {N3::flat() ? PanelStyle::flat : N3::style(), N3::glassy(), QColor(pal.bg), QColor(pal.surface2),
            N3::accentDeep()};
}

bool ThemeBackdropPainter::shouldRepaint(const ThemeBackdropPainter &old) const
{
    return !(old == *this);
}

void ThemeBackdropPainter::paint(QPainter &p, QSizeF size) const
{
    const QRectF box(QPointF(0, 0), size);
    switch (style) {
    case PanelStyle::flat:
        p.fillRect(box, bg);
        return;
    case PanelStyle::carbon:
        p.fillRect(box, QColor(0xFF0D0D0E));
        tiled(p, size, AssetPicture::of(QStringLiteral("textures/carbon.png")), 0.75);
        // Clear at its centre and darker outwards; it goes on last so that it shades the texture
        // too.
        radial(p, size, QPointF(0, -0.6), 1.4, Qt::transparent, QColor(0, 0, 0, 140));
        return;
    case PanelStyle::steel: {
        p.fillRect(box, bg);
        const QImage &brushed = AssetPicture::of(QStringLiteral("textures/brushed.png"));
        if (!brushed.isNull()) {
            // Soft light blends with what is already there, so the plain fill comes first. Without
            // the restore, the gradient below would also be drawn faint and blended.
            p.save();
            p.setOpacity(0.22);
            p.setCompositionMode(QPainter::CompositionMode_SoftLight);
            p.fillRect(box, QBrush(brushed));
            p.restore();
        }
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, QColor::fromRgba(0x332C3E50));
        g.setColorAt(0.4, QColor::fromRgba(0x1A5D6D7E));
        g.setColorAt(0.75, QColor::fromRgba(0x40141E28));
        g.setColorAt(1, QColor::fromRgba(0x262C3E50));
        p.fillRect(box, g);
        return;
    }
    case PanelStyle::glass: {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setColorAt(0, bg);
        g.setColorAt(1, N3::mix(bg, surface2, 0.55));
        p.fillRect(box, g);
        // The gradient shows through the half-clear picture, and stands alone when the picture is
        // missing.
        if (glassy) {
            const QImage &picture = AssetPicture::of(QStringLiteral("look/glass/backdrop.webp"));
            if (!picture.isNull()) {
                p.save();
                p.setOpacity(0.55);
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                const QSizeF cover = QSizeF(picture.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
                p.drawImage(QRectF(QPointF((size.width() - cover.width()) / 2, (size.height() - cover.height()) / 2), cover),
                            picture);
                p.restore();
            }
        }
        // Both glows fade to transparent, so outside their radius the picture or gradient stays as
        // it is.
        radial(p, size, QPointF(-0.55, -0.45), 0.9, N3::withOpacity(accentDeep, 0.18), Qt::transparent);
        radial(p, size, QPointF(0.75, 0.6), 0.9, N3::withOpacity(surface2, 0.35), Qt::transparent);
        return;
    }
    }
}

BackdropLayer::BackdropLayer(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void BackdropLayer::invalidate()
{
    // A null pixmap tells the next paint to build the picture anew; update() alone would copy the
    // old one again.
    m_cache = QPixmap();
    update();
}

void BackdropLayer::paintEvent(QPaintEvent *)
{
    if (!worthKeeping()) {
        // Frees a picture kept from a time when the backdrop was worth keeping.
        m_cache = QPixmap();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBackdrop(p, QSizeF(size()));
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Compared in device pixels: 800 by 450 at a ratio of 2 needs 1600 by 900, so a change of
    // ratio rebuilds the picture as a resize does.
    if (m_cache.isNull() || m_cache.size() != size() * dpr) {
        m_cache = QPixmap(size() * dpr);
        // Set before the painter opens, so paintBackdrop() draws in the widget's logical units at
        // full resolution.
        m_cache.setDevicePixelRatio(dpr);
        // A new pixmap holds undefined pixels, which would show through wherever the backdrop is
        // translucent.
        m_cache.fill(Qt::transparent);
        QPainter cp(&m_cache);
        cp.setRenderHint(QPainter::Antialiasing);
        paintBackdrop(cp, QSizeF(size()));
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_cache);
}

namespace {

class ThemeLayer final : public BackdropLayer
{
public:
    explicit ThemeLayer(QWidget *parent) : BackdropLayer(parent), m_painter(ThemeBackdropPainter::current())
    {
        // Without a theme state the layer keeps the painter taken at construction.
        if (ThemeState *theme = ThemeState::current())
            connect(theme, &ThemeState::changed, this, [this] {
                const ThemeBackdropPainter now = ThemeBackdropPainter::current();
                if (now.shouldRepaint(m_painter)) {
                    // Stored before invalidate(), because the next paint reads it.
                    m_painter = now;
                    invalidate();
                }
            });
    }

protected:
    void paintBackdrop(QPainter &p, QSizeF size) const override { m_painter.paint(p, size); }

private:
    ThemeBackdropPainter m_painter;
};

} // namespace

ThemeBackdrop::ThemeBackdrop(QWidget *child, QWidget *parent)
    : QWidget(parent), m_background(new ThemeLayer(nullptr)), m_child(child)
{
    m_background->setObjectName(QStringLiteral("theme-backdrop"));
    // wrap() may hand back the background itself, so m_bleed and m_background can be the same
    // widget. The child must not be null.
    m_bleed = TvBleed::wrap(m_background, this);
    m_bleed->setParent(this);
    m_child->setParent(this);
    m_bleed->lower();
    m_child->raise();
}

void ThemeBackdrop::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_bleed->setGeometry(rect());
    m_child->setGeometry(rect());
}

StillBackdrop::StillBackdrop(QString assetPath, Qt::Alignment alignment, Scrim scrim, QWidget *parent)
    : BackdropLayer(nullptr), m_asset(std::move(assetPath)), m_alignment(alignment), m_scrim(std::move(scrim))
{
    // With a safe margin this backdrop ends up inside the wrapper's layer, so callers lay out
    // placed() and not the backdrop; without one the two are the same widget.
    m_placed = TvBleed::wrap(this, parent);
    m_placed->setParent(parent);
}

const QImage &StillBackdrop::picture() const
{
    return AssetPicture::of(m_asset);
}

void StillBackdrop::paintBackdrop(QPainter &p, QSizeF size) const
{
    const QRectF box(QPointF(0, 0), size);
    const QImage &picture = this->picture();
    if (!picture.isNull()) {
        // The picture grows until it covers the box and the excess is cut off. A 1000 by 500
        // picture in an 800 by 600 box becomes 1200 by 600: x is -200 when centred, 0 with
        // AlignLeft and -400 with AlignRight.
        const QSizeF cover = QSizeF(picture.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
        double x = (size.width() - cover.width()) / 2;
        double y = (size.height() - cover.height()) / 2;
        if (m_alignment & Qt::AlignLeft)
            x = 0;
        else if (m_alignment & Qt::AlignRight)
            x = size.width() - cover.width();
        if (m_alignment & Qt::AlignTop)
            y = 0;
        else if (m_alignment & Qt::AlignBottom)
            y = size.height() - cover.height();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(x, y), cover), picture);
    }
    if (const auto *colour = std::get_if<QColor>(&m_scrim)) {
        p.fillRect(box, *colour);
    } else if (const auto *diagonal = std::get_if<Diagonal>(&m_scrim)) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setStops(diagonal->stops);
        p.fillRect(box, g);
    } else {
        QLinearGradient g(box.topLeft(), box.bottomLeft());
        g.setStops(std::get<QGradientStops>(m_scrim));
        p.fillRect(box, g);
    }
}
