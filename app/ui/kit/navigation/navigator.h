#pragma once

#include "platform/async_wait.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class NavigatorObserver;
class PageFade;
class QStackedLayout;
struct FadeRoute;

// The one page stack of the window: the first page is the shell; pages pushed above it cover it
// until they are popped. push() completes with the value the page was popped with (none when
// it was closed by Back or taken away). Overlays (dialogs) lie above the top page and count as
// covering it. UI thread only.
class Navigator final : public QWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator above the widget, or null.
    static Navigator *of(const QWidget *widget);

    // Shows the first page (owned from now on).
    void setRoot(QWidget *page);
    // Shows a page above the others (owned until it is popped) and waits until it is popped.
    QCoro::Task<QVariant> push(QWidget *page);
    // The same in a fade route: the page carries the route's name as its "route" property, fades
    // in over the route's forward time and gets the focus once it is shown in full; popped, it
    // fades out over the reverse time. A time of 0 (the flat look) changes pages at once.
    QCoro::Task<QVariant> push(QWidget *page, const FadeRoute &route);
    // Pops the top page (never the first) with a value.
    void pop(const QVariant &value = {});
    // Pops every page above the first.
    void popToFirst();
    // Pops `page` when it is the top page of its navigator (a page leaving by its own Back).
    static void popIfTop(QWidget *page);

    QWidget *top() const;
    int depth() const { return int(m_pages.size()); }
    // Whether the page (or a view inside the top page, such as the one the first page shows)
    // is on top and nothing covers it.
    bool isTop(const QWidget *page) const;

    // Whether a page transition is under way, and a wait that ends once none is (at once when
    // none is).
    bool isFading() const;
    QCoro::Task<void> settled();

    // The one observer told of every push and pop (owned).
    void setObserver(std::unique_ptr<NavigatorObserver> observer);
    NavigatorObserver *observer() const { return m_observer.get(); }

    // An overlay covering the top page (a dialog); it is laid over the whole navigator.
    void addOverlay(QWidget *overlay);
    void removeOverlay(QWidget *overlay);
    bool hasOverlay() const { return !m_overlays.empty(); }
    // Whether the overlay is the uppermost one.
    bool isTopOverlay(const QWidget *overlay) const { return !m_overlays.empty() && m_overlays.back() == overlay; }

Q_SIGNALS:
    // The top page or the overlays changed.
    void topChanged();
    void popped(QWidget *page, const QVariant &value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend void focusWhenShown(QWidget *page, QWidget *target);

    QCoro::Task<QVariant> show(QWidget *page, std::chrono::milliseconds fadeIn, std::chrono::milliseconds fadeOut);
    bool fadingIn() const;
    void removePage(QWidget *page, const QVariant &value);
    void startFade(PageFade *fade);
    void endFade();
    // The focus a page asked for while it was fading in.
    void focusLater(QWidget *target) { m_focusAfterFade = target; }

    QStackedLayout *m_stack;
    std::vector<QPointer<QWidget>> m_pages;
    std::vector<QPointer<QWidget>> m_overlays;
    std::vector<std::chrono::milliseconds> m_fadeOut; // per page: its route's reverse time
    QPointer<PageFade> m_fade;
    QPointer<QWidget> m_focusAfterFade;
    WaitList m_settled;
    std::unique_ptr<NavigatorObserver> m_observer;
};

// Gives the target the focus on the next turn of the loop, unless the page has been hidden again
// or is covered by then (a page above it, a dialog over it) or the focus is inside the target
// already; a page still fading in gets it once it is shown in full. A page calls it when it is
// shown, so its first focus never waits for a key.
void focusWhenShown(QWidget *page, QWidget *target);
