/*
 * Copies the pixels a window has drawn under a widget and from then on paints that copy in place
 * of the layers below. keep() fills the picture and marks the owner opaque; paint() draws from it
 * and returns false while it is empty. invalidate() undoes both, whether the theme, the event
 * filter or the owner asks, and the next paint covering the whole owner can fill the picture
 * again.
 */
#include "ui/kit/widgets/kept_underlay.h"

#include "ui/kit/theme/n3.h"

#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

KeptUnderlay::KeptUnderlay(QWidget *owner) : QObject(owner), m_owner(owner)
{
    if (ThemeState *theme = ThemeState::current())
        connect(theme, &ThemeState::changed, this, &KeptUnderlay::invalidate);
}

KeptUnderlay::~KeptUnderlay() = default;

bool KeptUnderlay::paint(QPainter &painter, const QRect &exposed)
{
    if (m_picture.isNull())
        return false;
    painter.save();
    // Source replaces the pixels, alpha included; an opaque widget gets no fresh ground, so
    // blending a see-through picture would build up over its last paint.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const qreal dpr = m_picture.devicePixelRatio();
    // The source rectangle is in picture pixels: at ratio 1.5 an exposed x of 10 reads from 15.
    painter.drawPixmap(exposed, m_picture,
                       QRectF(exposed.x() * dpr, exposed.y() * dpr, exposed.width() * dpr, exposed.height() * dpr));
    painter.restore();
    return true;
}

void KeptUnderlay::keep(QPainter &painter, const QRegion &exposed)
{
    if (!m_picture.isNull() || !(QRegion(m_owner->rect()) - exposed).isEmpty())
        return;
    // The window's drawing is painted from the bottom up, so while the owner paints, the part
    // under it holds every layer below and now its own background, and none of its children.
    QPaintEngine *engine = painter.paintEngine();
    QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    // The image check makes the cast below valid, and a rotated box would not be a plain rectangle
    // to copy.
    if (!device || device->devType() != QInternal::Image || toDevice.type() > QTransform::TxScale)
        return;
    const auto *drawing = static_cast<const QImage *>(device);
    const QRect box = toDevice.mapRect(QRectF(m_owner->rect())).toAlignedRect();
    if (!drawing->rect().contains(box))
        return;
    QPixmap picture = QPixmap::fromImage(drawing->copy(box));
    picture.setDevicePixelRatio(m_owner->devicePixelRatioF());
    m_picture = picture;
    watchAncestors();
    m_owner->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void KeptUnderlay::invalidate()
{
    if (m_picture.isNull())
        return;
    m_picture = QPixmap();
    // Without this the layers below would stay undrawn, and the next keep() would copy stale
    // pixels.
    m_owner->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_owner->update();
}

void KeptUnderlay::watchAncestors()
{
    // The parents may have changed since the last picture, so the filter leaves the old chain
    // first.
    for (const QPointer<QWidget> &widget : std::as_const(m_watched))
        if (widget)
            widget->removeEventFilter(this);
    m_watched.clear();
    for (QWidget *widget = m_owner; widget; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        m_watched << widget;
        if (widget->isWindow())
            break;
    }
}

bool KeptUnderlay::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ParentChange:
        invalidate();
        break;
    default:
        break;
    }
    return false;
}
