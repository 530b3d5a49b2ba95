/*
 * Keeps a stack of pages in one widget, shows the last of them and lets the code that pushed a
 * page await the value it is popped with. show adds a page and then waits for the popped signal
 * that removePage emits at its end. Either step may lay a PageFade over the pages; while it runs,
 * an application-wide event filter watches for keys, and endFade is the common way out for a fade
 * that finishes, is replaced or is cut short. m_pages and m_fadeOut run in parallel, so an
 * insertion or removal must touch both. Overlays lie above pages and fades, and while one is
 * listed no page counts as top.
 */
#include "ui/kit/navigation/navigator.h"

#include "platform/async_wait.h"
#include "platform/cancel_token.h"
#include "ui/kit/navigation/navigator_observer.h"
#include "ui/kit/navigation/page_fade.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>
#include <tuple>

using namespace std::chrono_literals;

NavigatorObserver::~NavigatorObserver() = default;

Navigator::Navigator(QWidget *parent) : QWidget(parent), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
}

Navigator::~Navigator()
{
    qApp->removeEventFilter(this);
}

Navigator *Navigator::of(const QWidget *widget)
{
    // The search starts at the widget itself and goes outwards, so with nested navigators the
    // innermost one is found.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(const_cast<QWidget *>(w)))
            return nav;
    }
    return nullptr;
}

void Navigator::setRoot(QWidget *page)
{
    FocusTile::markHost(page);
    // The root goes in at the bottom, beneath pages pushed earlier, and becomes the current page
    // only if it is the sole one.
    m_pages.insert(m_pages.begin(), page);
    m_fadeOut.insert(m_fadeOut.begin(), 0ms);
    m_stack->insertWidget(0, page);
    if (m_pages.size() == 1)
        m_stack->setCurrentWidget(page);
    Q_EMIT topChanged();
}

QCoro::Task<QVariant> Navigator::push(QWidget *page, const FadeRoute &route)
{
    // This function is not a coroutine: show takes the durations by value, so the route need not
    // outlive the call.
    page->setProperty("route", route.name);
    return show(page, route.forward, route.reverse);
}

QCoro::Task<QVariant> Navigator::push(QWidget *page)
{
    return show(page, 0ms, 0ms);
}

QCoro::Task<QVariant> Navigator::show(QWidget *page, std::chrono::milliseconds fadeIn, std::chrono::milliseconds fadeOut)
{
    // QCoro tasks start eagerly, so the page is already on the stack when push returns; only the
    // wait for its result is left.
    QPointer<QWidget> watched = page;
    QWidget *previous = top();
    const bool fading = fadeIn > 0ms && previous && isVisible();
    QPixmap under;
    if (fading) {
        // Ended while the previous page is still top, because endFade settles the focus only for
        // the top page; startFade would come too late for that.
        endFade();
        under = previous->grab();
        // The keys wait with the navigator until the page is shown in full.
        setFocus(Qt::OtherFocusReason);
    }
    // Every page holds the skins of its tiles, so that they fade with it, under a fade's picture.
    FocusTile::markHost(page);
    m_pages.emplace_back(page);
    m_fadeOut.push_back(fadeOut);
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (fading)
        startFade(new PageFade(this, PageFade::Direction::in, std::move(under), page, fadeIn));
    else
        page->setFocus();
    Q_EMIT topChanged();
    if (m_observer)
        m_observer->didPush(page, previous);
    // The outcome is owned by the connection alone: when the navigator goes first, the wait ends
    // as cancelled and the push completes with none. Waiters resume on a later turn of the loop,
    // never inside the pop that ended them.
    SharedOutcome<QVariant> outcome;
    auto popped = outcome.wait();
    auto *listener = new QObject(this);
    connect(this, &Navigator::popped, listener, [outcome, watched, listener](QWidget *which, const QVariant &value) mutable {
        // Pops of other pages are ignored while the watched page exists. Once it has been
        // destroyed, the next pop ends the wait, so the caller is not left hanging.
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

bool Navigator::isFading() const
{
    return m_fade && m_fade->isRunning();
}

bool Navigator::fadingIn() const
{
    return isFading() && m_fade->direction() == PageFade::Direction::in && m_fade->page() == top();
}

QCoro::Task<void> Navigator::settled()
{
    if (!isFading())
        co_return;
    // endFade wakes the waiters, also when startFade ends one fade to begin another, so a waiter
    // may find a new fade running.
    auto wait = m_settled.wait();
    co_await wait;
}

void Navigator::setObserver(std::unique_ptr<NavigatorObserver> observer)
{
    m_observer = std::move(observer);
}

void Navigator::startFade(PageFade *fade)
{
    endFade();
    m_fade = fade;
    fade->setGeometry(rect());
    fade->show();
    fade->raise();
    // The fade was just raised above its siblings, so the overlays are raised again to stay in
    // front of it.
    for (const auto &o : m_overlays) {
        if (o)
            o->raise();
    }
    connect(fade, &PageFade::finished, this, &Navigator::endFade);
    qApp->installEventFilter(this);
    fade->start();
}

void Navigator::endFade()
{
    if (!m_fade)
        return;
    PageFade *fade = m_fade;
    // Cleared before finish(), so that a nested call through the finished signal returns at the
    // check above.
    m_fade = nullptr;
    qApp->removeEventFilter(this);
    fade->finish();
    fade->deleteLater();
    QWidget *page = fade->page();
    // The request is taken and cleared whichever way the fade went, so it cannot leak into a later
    // one.
    const QPointer<QWidget> asked = std::exchange(m_focusAfterFade, nullptr);
    if (fade->direction() == PageFade::Direction::in && page && page == top() && m_overlays.empty()) {
        QWidget *focus = QApplication::focusWidget();
        // Focus already on or inside the page is left alone. Otherwise it goes to the requested
        // widget if that is visible, enabled and within the page, else to the page itself.
        if (!focus || (focus != page && !page->isAncestorOf(focus))) {
            QWidget *target = asked && asked->isVisible() && asked->isEnabled() && page->isAncestorOf(asked) ? asked.data() : page;
            target->setFocus(Qt::OtherFocusReason);
        }
    }
    m_settled.wakeAll();
}

// A key pressed while a page fades in ends the fade, and goes to where the focus is then.
bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    // The application's filter also sees objects that are not widgets, so isWidgetType() must come
    // before the cast. Keys for other windows leave the fade running.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && isFading()
        && watched->isWidgetType() && window() == static_cast<QWidget *>(watched)->window()) {
        // ShortcutOverride precedes the key press itself; it passes through and the fade goes on
        // until the real KeyPress.
        if (event->type() == QEvent::ShortcutOverride)
            return false;
        endFade();
        QWidget *focus = QApplication::focusWidget();
        // endFade may have moved the focus away from the receiver. The key is then sent as a copy
        // to the new focus widget and the original is swallowed; if the focus did not move, normal
        // delivery continues.
        if (focus && focus != watched) {
            const auto *key = static_cast<QKeyEvent *>(event);
            QKeyEvent again(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                            key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
            QApplication::sendEvent(focus, &again);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Navigator::removePage(QWidget *page, const QVariant &value)
{
    const auto at = std::find(m_pages.begin(), m_pages.end(), page);
    const auto index = std::size_t(at - m_pages.begin());
    // Read before the erase below shifts the entries. A page that is not listed has an index equal
    // to the size and gets no fade.
    const std::chrono::milliseconds fadeOut = index < m_fadeOut.size() ? m_fadeOut[index] : 0ms;
    const bool fading = fadeOut > 0ms && page == top() && m_pages.size() > 1 && isVisible() && page->isVisible();
    QPixmap leaving;
    // The picture must be taken now, while the page is still shown and has its size.
    if (fading) {
        endFade();
        leaving = page->grab();
    }
    if (at != m_pages.end()) {
        m_pages.erase(at);
        if (index < m_fadeOut.size())
            m_fadeOut.erase(m_fadeOut.begin() + qsizetype(index));
    }
    m_stack->removeWidget(page);
    if (!m_pages.empty() && m_pages.back())
        m_stack->setCurrentWidget(m_pages.back());
    page->hide();
    // A child widget marks its parent's area for painting when it is destroyed, even hidden: a
    // page of no size marks nothing, so the page under it is not drawn whole a second time.
    page->setGeometry(QRect());
    // Deletion is deferred because the observer and the popped handlers below still receive the
    // pointer, and show compares it with its own page.
    page->deleteLater();
    if (fading && top())
        startFade(new PageFade(this, PageFade::Direction::out, std::move(leaving), top(), fadeOut));
    Q_EMIT topChanged();
    if (m_observer)
        m_observer->didPop(page, top());
    // Emitted last, when the stack already shows the page below, so that receivers see the final
    // state.
    Q_EMIT popped(page, value);
}

void Navigator::popIfTop(QWidget *page)
{
    // A late or repeated call from a page that is covered or already popped does nothing.
    if (Navigator *nav = Navigator::of(page); nav && nav->top() == page)
        nav->pop();
}

void Navigator::pop(const QVariant &value)
{
    // The last page always stays: with two pages one goes, with one nothing happens.
    if (m_pages.size() < 2)
        return;
    removePage(m_pages.back(), value);
}

void Navigator::popToFirst()
{
    // Pages go one by one through pop, so each push waiting on one of them completes, with an
    // empty value.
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
    // Also true for a widget inside the top page, not just for the page itself.
    return m_overlays.empty() && topPage && (topPage == page || topPage->isAncestorOf(page));
}

void Navigator::addOverlay(QWidget *overlay)
{
    overlay->setParent(this);
    overlay->setGeometry(rect());
    // setParent() hides a widget, so it has to be shown again.
    overlay->show();
    overlay->raise();
    m_overlays.emplace_back(overlay);
    Q_EMIT topChanged();
}

void Navigator::removeOverlay(QWidget *overlay)
{
    // Entries whose widget was destroyed go too, since isTop and endFade go by whether the list is
    // empty. The overlay itself is neither hidden nor deleted here.
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [&](const QPointer<QWidget> &o) { return !o || o == overlay; }),
                     m_overlays.end());
    Q_EMIT topChanged();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Overlays and the fade are not in the stacked layout, so their size has to follow by hand.
    for (const auto &o : m_overlays) {
        if (o)
            o->setGeometry(rect());
    }
    if (m_fade)
        m_fade->setGeometry(rect());
}

void focusWhenShown(QWidget *page, QWidget *target)
{
    // Runs on a later turn of the event loop. With target as the timer's context the call is
    // dropped if target is destroyed, so its plain pointer is valid inside; the page needs a
    // QPointer.
    QTimer::singleShot(0, target, [page = QPointer<QWidget>(page), target] {
        if (!page || !page->isVisible() || !target->isVisible() || !target->isEnabled())
            return;
        Navigator *nav = Navigator::of(page);
        if (nav && !nav->isTop(page))
            return;
        // During a fade-in the navigator holds the focus to catch keys, so the wish is left with
        // it instead of being carried out now.
        if (nav && nav->fadingIn()) {
            nav->focusLater(target);
            return;
        }
        if (QWidget *focus = QApplication::focusWidget(); focus && (focus == target || target->isAncestorOf(focus)))
            return;
        target->setFocus(Qt::OtherFocusReason);
    });
}
