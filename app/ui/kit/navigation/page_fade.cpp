/*
 * Paints one page transition by laying one still picture over another at a changing opacity. The
 * constructor takes the picture of the page and prepares frame 0; start() runs an animation whose
 * progress goes through step() into paintEvent(). finish() ends it, whether the animation ran out
 * or a caller cut it short.
 */
#include "ui/kit/navigation/page_fade.h"

#include "ui/kit/widgets/kit_animation.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

double easeOut(double t)
{
    static const QEasingCurve curve = KitAnimation::easeOut();
    return curve.valueForProgress(t);
}

} // namespace

PageFade::PageFade(QWidget *parent, Direction direction, QPixmap still, QWidget *page, std::chrono::milliseconds duration)
    : QWidget(parent), m_direction(direction), m_still(std::move(still)), m_page(page), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pageFade"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    // A duration of 0 becomes 1 ms, so the animation still has a run to end.
    m_anim->setDuration(int(std::max<qint64>(1, duration.count())));
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { step(v.toDouble()); });
    connect(m_anim, &QVariantAnimation::finished, this, &PageFade::finish);
    if (m_page)
        m_live = m_page->grab();
    step(0);
}

PageFade::~PageFade() = default;

void PageFade::start()
{
    m_anim->start();
}

bool PageFade::isRunning() const
{
    return !m_done;
}

void PageFade::finish()
{
    if (m_done)
        return;
    // Set before the signal, so a slot that calls finish() again returns at once and finished() is
    // emitted a single time.
    m_done = true;
    m_anim->stop();
    hide();
    Q_EMIT finished();
}

void PageFade::step(double t)
{
    // Fading out mirrors the curve: progress 0 gives opacity 1, progress 1 gives 0.
    m_opacity = m_direction == Direction::in ? easeOut(t) : easeOut(1 - t);
    update();
}

void PageFade::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect box = rect();
    const QPixmap &under = m_direction == Direction::in ? m_still : m_live;
    const QPixmap &over = m_direction == Direction::in ? m_live : m_still;
    if (under.isNull())
        p.fillRect(box, palette().window());
    else
        p.drawPixmap(box, under);
    if (!over.isNull() && m_opacity > 0) {
        p.setOpacity(m_opacity);
        p.drawPixmap(box, over);
    }
}
