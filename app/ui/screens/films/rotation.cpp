/*
 * Swaps the views of a rotating area with a fade, and supplies the tick that can drive such a
 * rotation. FadeStage::show takes a picture of the old view, deletes that view, makes the new one
 * and lets the cover fade out above it. One animation drives the cover's opacity and ends it.
 * StepTicker is independent of the stage: a coroutine that sleeps and emits until its object is
 * gone.
 */
#include "ui/screens/films/rotation.h"

#include "platform/detach.h"
#include "platform/timers.h"
#include "ui/kit/ui_scale.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>

// The last picture of the view going, drawn at the fade's opacity.
class FadeStage::Cover final : public QWidget
{
public:
    explicit Cover(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    void start(QPixmap picture)
    {
        m_picture = std::move(picture);
        m_opacity = 1;
        show();
        raise();
    }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }
    void end()
    {
        // Dropping the picture frees its memory between fades.
        m_picture = QPixmap();
        hide();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        // The source rectangle counts the pixmap's own pixels while the event's area is in widget
        // units: at a ratio of 2, an area at x 10 and 50 wide reads from x 20, 100 wide.
        const qreal ratio = m_picture.devicePixelRatio();
        const QRect area = event->rect();
        p.drawPixmap(area, m_picture,
                     QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio).toRect());
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

namespace {

// The view as drawn, children included, over nothing: unlike QWidget::grab, no window background
// fills what the view leaves unpainted (a rounded card's corners).
QPixmap pictureOf(QWidget *view)
{
    const qreal ratio = view->devicePixelRatioF();
    QPixmap picture(view->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    view->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return picture;
}

} // namespace

FadeStage::FadeStage(std::chrono::milliseconds fade, QWidget *parent)
    : QWidget(parent), m_fade(fade), m_cover(new Cover(this)), m_anim(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::NoFocus);
    m_anim->setStartValue(1.0);
    m_anim->setEndValue(0.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { m_cover->setOpacity(v.toReal()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] { m_cover->end(); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { onFocusChanged(now); });
}

FadeStage::~FadeStage() = default;

// Without a visible, non-empty area or with a fade scaled to zero, the view is swapped at once. An
// empty make leaves the area blank.
void FadeStage::show(const QString &key, const std::function<QWidget *(QWidget *parent)> &make)
{
    if (m_current && key == m_key)
        return;
    m_key = key;
    const std::chrono::milliseconds fade = Ui::scaled(m_fade);
    if (m_current) {
        if (isVisible() && fade.count() > 0 && !size().isEmpty()) {
            m_cover->setGeometry(rect());
            // The picture must be taken before the old view is deleted below.
            m_cover->start(pictureOf(m_current));
            // Starting a running animation does nothing, so it is stopped first to begin again at
            // full opacity. A manual stop does not emit finished, so the cover just started is not
            // ended by it.
            m_anim->stop();
            m_anim->setDuration(int(fade.count()));
            m_anim->start();
            ++m_fades;
        }
        delete m_current.data();
    }
    m_current = make ? make(this) : nullptr;
    if (m_current) {
        m_current->setGeometry(rect());
        m_current->show();
    }
    // A new child is stacked above its older siblings and would hide the fading picture.
    if (m_cover->isVisible())
        m_cover->raise();
    onFocusChanged(QApplication::focusWidget());
}

bool FadeStage::fading() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

void FadeStage::resizeEvent(QResizeEvent *)
{
    if (m_current)
        m_current->setGeometry(rect());
    m_cover->setGeometry(rect());
}

void FadeStage::onFocusChanged(QWidget *now)
{
    // isAncestorOf is false for the widget itself, so the focus counts as inside when it is on a
    // descendant of the view.
    const bool inside = m_current && now && m_current->isAncestorOf(now);
    if (inside == m_focusInside)
        return;
    m_focusInside = inside;
    Q_EMIT focusInsideChanged(inside);
}

StepTicker::StepTicker(Timers &timers, std::chrono::milliseconds period, QObject *parent) : QObject(parent)
{
    detach(run(timers, period), QStringLiteral("Rotation"));
}

QCoro::Task<void> StepTicker::run(Timers &timers, std::chrono::milliseconds period)
{
    // The object may be deleted during the sleep or by a slot of tick, so the guarded pointer is
    // tested after both, before any member is used. The first tick comes after one full period.
    const QPointer<StepTicker> self(this);
    while (self) {
        auto wait = timers.sleep(period);
        co_await std::move(wait);
        if (!self)
            co_return;
        Q_EMIT self->tick();
    }
}
