#include "ui/screens/sign_in/sign_in_services.h"

#include "i18n.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/connection_health_screen.h"
#include "ui/screens/sign_in/film_step.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSnackMs = 4000;

} // namespace

QCoro::Task<bool> ProgramSignInServices::askPin(QWidget *context, QString pin)
{
    auto asking = ::askPin(context, std::move(pin));
    co_return co_await std::move(asking);
}

void ProgramSignInServices::showSnack(QWidget *context, const QString &text)
{
    if (!context)
        return;
    QWidget *window = context->window();
    auto *snack = new QLabel(text, window);
    snack->setObjectName(QStringLiteral("snack-bar"));
    snack->setWordWrap(true);
    snack->setAlignment(Qt::AlignCenter);
    snack->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:12px 18px;font-size:%3px;")
                             .arg(N3::surface2().name(), N3::text().name())
                             .arg(qRound(Ui::u(15))));
    const int width = qMin(window->width() - 40, qRound(Ui::u(560)));
    snack->setFixedWidth(width);
    snack->adjustSize();
    snack->move((window->width() - width) / 2, window->height() - snack->height() - qRound(Ui::u(24)));
    snack->show();
    snack->raise();
    QTimer::singleShot(kSnackMs, snack, &QObject::deleteLater);
}

QWidget *ProgramSignInServices::makeWelcomeView(LoginScreen &page, std::function<void()> showSourceChoice)
{
    auto *view = new QWidget(&page);
    auto *column = new QVBoxLayout(view);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(qRound(Ui::u(18)));
    column->addWidget(new Wordmark(Ui::u(Ui::isTv() ? 30 : 40), view), 0, Qt::AlignHCenter);
    QLabel *greeting = SignInLook::text(Luro::tr(QStringLiteral("Welcome. How would you like to start?")), 20, view, false, 700);
    greeting->setAlignment(Qt::AlignCenter);
    column->addWidget(greeting);
    auto *start = new PageButton(Luro::tr(QStringLiteral("Start free")), PageButton::Look::filled, view);
    start->setObjectName(QStringLiteral("welcome-start"));
    start->setMinimumWidth(qRound(Ui::u(260)));
    QObject::connect(start, &QPushButton::clicked, view, [showSourceChoice] { showSourceChoice(); });
    column->addWidget(start, 0, Qt::AlignHCenter);
    view->setFocusProxy(start);
    return view;
}

QCoro::Task<void> ProgramSignInServices::loadMasterProfile(LoginScreen &)
{
    co_return;
}

QWidget *ProgramSignInServices::makePhoneSetupPanel(LoginScreen &, bool, bool)
{
    return nullptr;
}

QCoro::Task<void> ProgramSignInServices::chooseCodePicture(LoginScreen &page)
{
    auto choosing = LoginInputs::chooseCodePicture(page, *this, m_inputs);
    co_await std::move(choosing);
}

QCoro::Task<void> ProgramSignInServices::pickPlaylist(LoginScreen &page)
{
    auto picking = LoginInputs::pickPlaylist(page, *this, m_inputs);
    co_await std::move(picking);
}

QCoro::Task<void> ProgramSignInServices::openConnectionHealth(QWidget *context, ConnectionChecker::Limits limits,
                                                               ProviderConfig config)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto pushing = nav->push(new ConnectionHealthScreen(limits, std::move(config)));
    co_await std::move(pushing);
}

QCoro::Task<bool> ProgramSignInServices::vodLogin(QWidget *context, VodStep step)
{
    auto opening = openFilmStep(context, {.afterSignIn = step == VodStep::afterSignIn,
                                          .libraryOnly = step == VodStep::libraryOnly});
    co_return co_await std::move(opening);
}

QCoro::Task<void> ProgramSignInServices::applyFirstRunHome(AppState &)
{
    co_return;
}

QCoro::Task<void> ProgramSignInServices::firstSetupSteps(QWidget *)
{
    co_return;
}

std::optional<QString> ProgramSignInServices::bootError(const AppState &state)
{
    return state.bootError();
}
