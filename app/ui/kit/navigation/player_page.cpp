/*
 * Supplies what opening a full page needs: a player page with chained disposal observers, the fade
 * times of its route, and the host found by walking up the widget's parents.
 */
#include "ui/kit/navigation/player_page.h"

#include "platform/motion_preference.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QWidget>

PlayerPage PlayerPage::withDisposalObserver(DisposalObserver observer) const
{
    PlayerPage copy = *this;
    // The page's observer is captured by value, so the copy outlives this page; repeated wrapping
    // calls the newest observer first.
    copy.onDisposed = [observer = std::move(observer), own = onDisposed](EngineRelease release) {
        if (observer)
            observer(release);
        if (own)
            own(release);
    };
    return copy;
}

FadeRoute fadeRoute(const QString &pageName)
{
    using namespace std::chrono_literals;
    if (N3::flat() || MotionPreference::reduced())
        return FadeRoute{pageName, 0ms, 0ms};
    return FadeRoute{pageName, N3::animSlow(), Ui::scaled(180ms)};
}

PageHost::~PageHost() = default;

PageHost *PageHost::of(const QWidget *view)
{
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        // PageHost is no QWidget, so this casts across to a sibling base.
        if (auto *host = dynamic_cast<PageHost *>(const_cast<QWidget *>(w)))
            return host;
    }
    return nullptr;
}
