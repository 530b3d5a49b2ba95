#include "ui/screens/sign_in/film_step.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/pending_page.h"

#include <QVariant>

QCoro::Task<bool> openFilmStep(QWidget *context, FilmStepFlags)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return false;
    const QVariant done = co_await nav->push(new PendingPage(QStringLiteral("Film and series set-up")));
    co_return done.toBool();
}
