/*
 * Shows the film-and-series screen on the Navigator found from the context and turns the value its
 * page closes with into a bool; an empty QVariant gives false.
 */
#include "ui/screens/sign_in/film_step.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/screens/sign_in/vod_login_screen.h"

#include <QVariant>

QCoro::Task<bool> openFilmStep(QWidget *context, FilmStepFlags flags)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return false;
    auto pushed = nav->push(new VodLoginScreen(flags.afterSignIn, flags.libraryOnly), fadeRoute(QStringLiteral("VodLoginScreen")));
    const QVariant done = co_await std::move(pushed);
    co_return done.toBool();
}
