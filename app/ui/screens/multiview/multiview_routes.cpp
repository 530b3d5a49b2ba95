/*
 * Pushes one of two full pages on the navigator around the context and waits for its route to end.
 * Both coroutines share one shape: look up the navigator, push, await.
 */
#include "ui/screens/multiview/multiview_routes.h"

#include "state/app_scope.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/screens/multiview/multiview_screen.h"
#include "ui/screens/multiview/sound_check_screen.h"

namespace MultiviewRoutes {

QCoro::Task<void> openMultiview(QWidget *context, QList<MediaItem> channels)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    // A QCoro task starts when it is called, so the page is pushed here; the await below only
    // waits for the end.
    auto pushing = nav->push(new MultiviewScreen(AppScope::read(context), std::move(channels)), fadeRoute(QStringLiteral("MultiviewScreen")));
    co_await std::move(pushing);
}

QCoro::Task<void> openSoundCheck(QWidget *context)
{
    Navigator *nav = context ? Navigator::of(context) : nullptr;
    if (!nav)
        co_return;
    auto pushing = nav->push(new SoundCheckScreen(AppScope::read(context)), fadeRoute(QStringLiteral("SoundCheckScreen")));
    co_await std::move(pushing);
}

} // namespace MultiviewRoutes
