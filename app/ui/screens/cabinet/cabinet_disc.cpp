/*
 * Composes fill, cover and face into the layer that PaintedLayer keeps, and at each paint draws
 * that layer turned by the spin's current value. The cover comes through a hidden NetImage; its
 * arrival invalidates the layer, while a tick of the spin only asks for a repaint, so a frame
 * costs one rotated copy. The first show sets up the spin, and followMotion() later removes or
 * remakes it as the motion preference changes.
 */
#include "ui/screens/cabinet/cabinet_disc.h"

#include "platform/motion_preference.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_painters.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {

constexpr int kTurnMs = 6000;
const DiscFace kFace;

} // namespace

CabinetDisc::CabinetDisc(QString image, double size, QWidget *parent) : PaintedLayer(parent), m_cover(new NetImage(this))
{
    setObjectName(QStringLiteral("cabinet-disc"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(QSizeF(size, size).toSize());
    m_cover->setAttribute(Qt::WA_DontShowOnScreen);
    m_cover->hide();
    m_cover->setGeometry(rect());
    // Decoded at the drawn size in device pixels: 120 at a pixel ratio of 2 asks for 240. The
    // floor of 1 covers a size that rounds to nothing.
    m_cover->setDecodeWidth(qMax(1, qRound(size * devicePixelRatioF())));
    connect(m_cover, &NetImage::finished, this, [this](bool ok) {
        if (ok) {
            invalidate();
            update();
        }
    });
    m_cover->setUrl(image);
}

CabinetDisc::~CabinetDisc()
{
    // The animation is made without a parent, so nothing else deletes it.
    delete m_spin;
}

double CabinetDisc::turn() const
{
    return m_spin ? m_spin->currentValue().toDouble() : 0;
}

bool CabinetDisc::hasCover() const
{
    return m_cover->hasPicture();
}

void CabinetDisc::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shows repeat; a second pass would connect the preference twice.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    m_motion = MotionPreference::current();
    if (m_motion)
        connect(m_motion, &MotionPreference::changed, this, &CabinetDisc::followMotion);
    followMotion();
}

void CabinetDisc::followMotion()
{
    if (cabinetCalm()) {
        // The pointer is null before the repaint, so turn() gives 0 and the disc comes to rest
        // upright.
        delete std::exchange(m_spin, nullptr);
        update();
        return;
    }
    if (m_spin)
        return;
    m_spin = new QVariantAnimation;
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(kTurnMs);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_spin->start();
}

void CabinetDisc::paintLayer(QPainter &p, QSizeF box)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF1B1F27));
    p.drawEllipse(QRectF(QPointF(), box));
    // Everything after the fill lands only inside the circle.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    if (m_cover->hasPicture()) {
        const QImage cover = m_cover->picture();
        // The larger ratio covers the box: a 300 by 450 cover in a 150 box gets 0.5, is drawn 150
        // by 225 and hangs over by 37.5 at top and bottom.
        const double s = std::max(box.width() / cover.width(), box.height() / cover.height());
        const QSizeF drawn = QSizeF(cover.size()) * s;
        p.drawImage(QRectF(QPointF((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2), drawn), cover);
    }
    kFace.paint(p, box);
}

void CabinetDisc::paintEvent(QPaintEvent *)
{
    const QPixmap &disc = layer();
    QPainter p(this);
    const double angle = turn() * 360;
    if (angle != 0) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(angle);
        p.translate(-width() / 2.0, -height() / 2.0);
    }
    p.drawPixmap(0, 0, disc);
}
