#include "ui/screens/live/shared/live_overlay.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

QString liveButtonSheet(bool filled)
{
    return dialogButtonSheet(filled);
}

LiveOverlay::LiveOverlay(bool bold, int panelWidth, QWidget *parent) : QWidget(parent), m_panel(new SurfacePanel(20, this))
{
    TvFocusPolicy::markScope(this);
    setFocusPolicy(Qt::StrongFocus);
    if (bold)
        m_panel->setBold(24);
    centreInOverlay(this, m_panel);
    m_panel->setFixedWidth(qMin(qRound(Ui::u(panelWidth)), qRound(Ui::screen().width() * 0.9)));
}

QWidget *LiveOverlay::panel() const
{
    return m_panel;
}

void LiveOverlay::present(QWidget *context, QWidget *first)
{
    m_focusBefore = QApplication::focusWidget();
    Navigator *nav = Navigator::of(context);
    if (nav) {
        nav->addOverlay(this);
    } else {
        QWidget *host = context->window();
        setParent(host);
        setGeometry(host->rect());
        show();
        raise();
    }
    if (first) {
        setFocusProxy(first);
        first->setFocus(Qt::OtherFocusReason);
    }
}

bool LiveOverlay::dismiss(const std::function<void()> &answer)
{
    if (m_closed)
        return false;
    m_closed = true;
    QWidget *focus = QApplication::focusWidget();
    const bool focusInside = !focus || focus == this || isAncestorOf(focus);
    hide();
    if (Navigator *nav = Navigator::of(this))
        nav->removeOverlay(this);
    // Hiding the overlay would leave the focus wherever the window's focus chain goes next.
    if (focusInside && m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    // Posted events are delivered in order: the answer's queued call is posted before the
    // deletion, so it still reaches its awaiting coroutine.
    answer();
    deleteLater();
    return true;
}

void LiveOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 140));
}

void LiveOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LiveOverlay::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        cancel();
}
