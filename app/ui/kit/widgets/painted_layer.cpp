/*
 * Keeps a widget's painting in a pixmap and copies from it on each paint event. paintEvent asks
 * layer() for the picture, which calls paintLayer only when the kept one is stale, and
 * drawPictureIn then copies the exposed rectangles.
 */
#include "ui/kit/widgets/painted_layer.h"

#include <QPainter>
#include <QPaintEvent>

PaintedLayer::PaintedLayer(QWidget *parent) : QWidget(parent)
{
}

void PaintedLayer::invalidate()
{
    m_dirty = true;
    update();
}

void PaintedLayer::dropLayer()
{
    m_layer = QPixmap();
    m_dirty = true;
}

qint64 PaintedLayer::layerBytes() const
{
    // Widening the first factor keeps the product out of int range limits; 100 x 50 at 32 bits
    // gives 20000.
    return m_layer.isNull() ? 0 : qint64(m_layer.width()) * m_layer.height() * (m_layer.depth() / 8);
}

const QPixmap &PaintedLayer::layer()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_dirty || m_layer.size() != pixels || m_layer.devicePixelRatioF() != dpr) {
        // Cleared before painting, so an invalidate() made during paintLayer still counts for the
        // next paint.
        m_dirty = false;
        if (pixels.isEmpty()) {
            m_layer = QPixmap();
            return m_layer;
        }
        m_layer = QPixmap(pixels);
        m_layer.setDevicePixelRatio(dpr);
        m_layer.fill(Qt::transparent);
        QPainter p(&m_layer);
        p.setRenderHint(QPainter::Antialiasing);
        paintLayer(p, QSizeF(size()));
        ++m_renders;
    }
    return m_layer;
}

void drawPictureIn(QPainter &painter, const QRegion &region, QPoint at, const QPixmap &picture)
{
    if (picture.isNull())
        return;
    const qreal dpr = picture.devicePixelRatioF();
    const QRect whole(at, (QSizeF(picture.size()) / dpr).toSize());
    for (const QRect &rect : region) {
        const QRect r = rect.intersected(whole);
        if (r.isEmpty())
            continue;
        // The target is in logical pixels, the source in the picture's own: at ratio 2, an offset
        // of 10 reads from 20.
        painter.drawPixmap(r, picture, QRectF(QPointF(r.topLeft() - at) * dpr, QSizeF(r.size()) * dpr).toRect());
    }
}

void PaintedLayer::paintEvent(QPaintEvent *event)
{
    const QPixmap &picture = layer();
    if (picture.isNull())
        return;
    QPainter p(this);
    drawPictureIn(p, event->region(), QPoint(), picture);
}
