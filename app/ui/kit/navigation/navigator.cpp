#include "ui/kit/navigation/navigator.h"

#include "platform/async_wait.h"
#include "platform/cancel_token.h"
#include "ui/kit/navigation/player_page.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>
#include <tuple>

Navigator::Navigator(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator() = default;

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return nullptr;
}

void Navigator::setRoot(QWidget *page)
{
    m_pages.insert(m_pages.begin(), page);
    m_stack->insertWidget(0, page);
    if (m_pages.size() == 1)
        m_stack->setCurrentWidget(page);
    Q_EMIT topChanged();
}

QCoro::Task<QVariant> Navigator::push(QWidget *page, const FadeRoute &route)
{
    page->setProperty("route", route.name);
    return push(page);
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    QPointer<QWidget> watched = page;
    m_pages.emplace_back(page);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    page->setFocus();
    Q_EMIT topChanged();
    // The outcome is owned by the connection alone: when the navigator goes first, the wait ends
    // as cancelled and the push completes with none. Waiters resume on a later turn of the loop,
    // never inside the pop that ended them.
    SharedOutcome<QVariant> outcome;
    auto popped = outcome.wait();
    auto *listener = new QObject(this);
    connect(this, &Navigator::popped, listener, [outcome, watched, listener](QWidget *which, const QVariant &value) mutable {
        if (which != watched.data() && watched)
            return;
        outcome.succeed(value);
        listener->deleteLater();
    });
    outcome = SharedOutcome<QVariant>();
    try {
        co_return co_await popped;
    } catch (const CancelledError &) {
        co_return QVariant();
    }
}

void Navigator::removePage(QWidget *page, const QVariant &value)
{
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    m_stack->removeWidget(page);
    if (!m_pages.empty() && m_pages.back())
        m_stack->setCurrentWidget(m_pages.back());
    page->hide();
    page->deleteLater();
    Q_EMIT topChanged();
    Q_EMIT popped(page, value);
}

void Navigator::popIfTop(QWidget *page)
{
    if (Navigator *nav = Navigator::of(page); nav && nav->top() == page)
        nav->pop();
}

void Navigator::pop(const QVariant &value)
{
    if (m_pages.size() < 2)
        return;
    removePage(m_pages.back(), value);
}

void Navigator::popToFirst()
{
    while (m_pages.size() > 1)
        pop();
}

QWidget *Navigator::top() const
{
    return m_pages.empty() ? nullptr : m_pages.back().data();
}

bool Navigator::isTop(const QWidget *page) const
{
    const QWidget *topPage = top();
    return m_overlays.empty() && topPage && (topPage == page || topPage->isAncestorOf(page));
}

void Navigator::addOverlay(QWidget *overlay)
{
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
    m_overlays.emplace_back(overlay);
    Q_EMIT topChanged();
}

void Navigator::removeOverlay(QWidget *overlay)
{
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [&](const QPointer<QWidget> &o) { return !o || o == overlay; }),
                     m_overlays.end());
    Q_EMIT topChanged();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (const auto &o : m_overlays) {
        if (o)
            o->setGeometry(rect());
    }
}

void focusWhenShown(QWidget *page, QWidget *target)
{
    QTimer::singleShot(0, target, [page = QPointer<QWidget>(page), target] {
        if (!page || !page->isVisible() || !target->isVisible() || !target->isEnabled())
            return;
        if (const Navigator *nav = Navigator::of(page); nav && !nav->isTop(page))
            return;
        if (QWidget *focus = QApplication::focusWidget(); focus && (focus == target || target->isAncestorOf(focus)))
            return;
        target->setFocus(Qt::OtherFocusReason);
    });
}
