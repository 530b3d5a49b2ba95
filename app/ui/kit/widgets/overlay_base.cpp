#include "ui/kit/widgets/overlay_base.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

OverlayBase::OverlayBase(qreal radius, QWidget *parent) : QWidget(parent), m_panel(new SurfacePanel(radius, this))
{
    TvFocusPolicy::markScope(this);
    setFocusPolicy(Qt::StrongFocus);
}

QWidget *OverlayBase::panel() const
{
    return m_panel;
}

void OverlayBase::enter(QWidget *context, QWidget *first)
{
    m_focusBefore = QApplication::focusWidget();
    if (Navigator *nav = context ? Navigator::of(context) : nullptr) {
        nav->addOverlay(this);
    } else {
        QWidget *host = context ? context->window() : nullptr;
        setParent(host);
        setGeometry(host ? host->rect() : QRect(0, 0, 1280, 720));
        show();
        raise();
    }
    if (first) {
        setFocusProxy(first);
        first->setFocus(Qt::OtherFocusReason);
    }
}

bool OverlayBase::dismiss(const std::function<void()> &answer)
{
    if (m_dismissed)
        return false;
    m_dismissed = true;
    QWidget *focus = QApplication::focusWidget();
    const bool focusInside = !focus || focus == this || isAncestorOf(focus);
    hide();
    if (Navigator *nav = Navigator::of(this))
        nav->removeOverlay(this);
    if (m_returnFocus && focusInside && m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    // A waiter hears the answer through a queued call bound to this overlay. The deletion is asked
    // for through a queued call of its own, behind the answer's, so that a loop that flushes
    // deferred deletions before other events (a test's wait, a nested loop) cannot delete the
    // overlay first and drop the answer.
    const QPointer<OverlayBase> self(this);
    answer();
    if (self)
        QMetaObject::invokeMethod(this, &QObject::deleteLater, Qt::QueuedConnection);
    return true;
}

void OverlayBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 140));
}

void OverlayBase::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayBase::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        cancel();
}
