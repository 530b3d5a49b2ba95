#include "ui/kit/navigation/player_page.h"

#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QWidget>

PlayerPage PlayerPage::withDisposalObserver(DisposalObserver observer) const
{
    PlayerPage copy = *this;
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
    return FadeRoute{pageName, N3::animSlow(), N3::flat() ? 0ms : Ui::scaled(180ms)};
}

PageHost::~PageHost() = default;

PageHost *PageHost::of(const QWidget *view)
{
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        if (auto *host = dynamic_cast<PageHost *>(const_cast<QWidget *>(w)))
            return host;
    }
    return nullptr;
}
