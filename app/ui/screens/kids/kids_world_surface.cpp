/*
 * Paints a kids look's scene and glass panel behind a single child widget and keeps that child
 * inset within the panel. The surface owns the geometry and the skin; its layer reads both back
 * through a pointer whenever it has to draw. Both the painted panel and the child's box come from
 * panelRect, so a change there moves the two together.
 */
#include "ui/screens/kids/kids_world_surface.h"

#include "ui/kit/widgets/asset_picture.h"
#include "ui/kit/widgets/theme_backdrop.h"

#include <QPainter>

#include <algorithm>

// The scene and the panel behind the child, drawn once for the surface's size and kept while
// the child repaints over them (a row of cards scrolls in front of it on every key).
class KidsWorldSurface::Layer final : public BackdropLayer
{
public:
    // The drawing is kept between repaints, so a theme change has to invalidate it or the old
    // picture would stay. Without a current theme there is nothing to listen to.
    explicit Layer(KidsWorldSurface *surface) : BackdropLayer(surface), m_surface(surface)
    {
        if (ThemeState *theme = ThemeState::current())
            connect(theme, &ThemeState::changed, this, [this] { invalidate(); });
    }

protected:
    void paintBackdrop(QPainter &p, QSizeF size) const override
    {
        p.setRenderHint(QPainter::Antialiasing, false);
        const QRectF box(QPointF(0, 0), size);
        p.fillRect(box, QColor::fromRgba(m_surface->m_skin.backdrop));
        const QImage &scene = AssetPicture::of(m_surface->m_skin.scene);
        // Without a picture the plain backdrop colour filled above remains, and the panel is still
        // drawn on it.
        if (!scene.isNull()) {
            // Cover: the scene fills the area, cut at the longer sides.
            const QSizeF covered = QSizeF(scene.size()).scaled(size, Qt::KeepAspectRatioByExpanding);
            // A square 1000 x 1000 scene on a 1920 x 1080 surface grows to 1920 x 1920 and starts
            // at y = -420, so equal strips are cut at top and bottom.
            const QRectF target(QPointF((size.width() - covered.width()) / 2, (size.height() - covered.height()) / 2), covered);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, scene);
        }
        m_surface->panelDecoration().paint(p, m_surface->panelRect());
    }

private:
    KidsWorldSurface *m_surface;
};

KidsWorldSurface::KidsWorldSurface(const KidsSkin &skin, QWidget *child, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_layer(new Layer(this)), m_child(child)
{
    setObjectName(QStringLiteral("kids-world-surface"));
    m_layer->lower();
    child->setParent(this);
    child->setAutoFillBackground(false);
    child->setAttribute(Qt::WA_TranslucentBackground);
    QPalette colours = child->palette();
    const QColor tint = m_skin.worldPanelTint();
    const QColor text = m_skin.worldPanelText();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        colours.setColor(role, tint);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(role, text);
    child->setPalette(colours);
}

QRectF KidsWorldSurface::panelRect() const
{
    const qreal margin = 12;
    // A surface 1920 wide gives a panel of 1060 at x = 430; one 800 wide gives 776 at x = 12.
    // Below 24 the width stops at zero instead of turning negative.
    const qreal width = std::min<qreal>(1060, std::max<qreal>(0, this->width() - 2 * margin));
    return QRectF((this->width() - width) / 2, margin, width, std::max<qreal>(0, height() - 2 * margin));
}

PanelDecoration KidsWorldSurface::panelDecoration() const
{
    const bool storybook = m_skin.id == QStringLiteral("kids_storybook");
    return m_skin.glass(m_skin.worldPanelTint(), 24, KidsGlassOptions{storybook ? 0.93 : 0.88, false, 1.2});
}

// No layout manages the two children, so their boxes are set here on each resize. A 1060 wide
// panel leaves the child 1028 after the 16 pixel inset on both sides.
void KidsWorldSurface::resizeEvent(QResizeEvent *)
{
    m_layer->setGeometry(rect());
    const QRect panel = panelRect().toAlignedRect();
    m_child->setGeometry(panel.adjusted(16, 16, -16, -16));
}
