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

qint64 PaintedLayer::layerBytes() const
{
    return m_layer.isNull() ? 0 : qint64(m_layer.width()) * m_layer.height() * (m_layer.depth() / 8);
}

const QPixmap &PaintedLayer::layer()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_dirty || m_layer.size() != pixels || m_layer.devicePixelRatioF() != dpr) {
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

void PaintedLayer::paintEvent(QPaintEvent *event)
{
    const QPixmap &picture = layer();
    if (picture.isNull())
        return;
    QPainter p(this);
    const QRect r = event->rect();
    const qreal dpr = picture.devicePixelRatioF();
    p.drawPixmap(r, picture, QRectF(QPointF(r.topLeft()) * dpr, QSizeF(r.size()) * dpr).toRect());
}
