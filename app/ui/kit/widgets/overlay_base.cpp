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
    // Posted events are delivered in order: the answer's queued call is posted before the
    // deletion, so it still reaches its awaiting coroutine.
    const QPointer<OverlayBase> self(this);
    answer();
    if (self)
        deleteLater();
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
