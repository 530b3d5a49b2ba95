#include "ui/screens/player/player_page_host.h"

#include "state/app_scope.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/player/extras/player_page_extras.h"

#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QPointer>

PlayerPageHost::PlayerPageHost(QWidget *parent, Handlers handlers)
    : QWidget(parent), m_navigator(new Navigator(this)), m_handlers(std::move(handlers))
{
    setObjectName(QStringLiteral("pageHost"));
}

void PlayerPageHost::resizeEvent(QResizeEvent *)
{
    m_navigator->setGeometry(rect());
}

QCoro::Task<void> PlayerPageHost::pushPlayer(PlayerPage page, FadeRoute route)
{
    QPointer<PlayerPageHost> self(this);
    AppState &state = AppScope::read(this);
    PlayerScreenOptions options = m_handlers.playerOptions ? m_handlers.playerOptions() : PlayerScreenOptions{};
    if (!options.extras)
        options.extras = m_handlers.extras ? m_handlers.extras() : std::make_shared<PlayerPageExtras>();
    QPointer<PlayerScreen> screen = new PlayerScreen(state, std::move(page), std::move(options));
    QPointer<Navigator> navigator = m_navigator;
    // Back comes home to the control that opened the player.
    const QPointer<QWidget> cameFrom = QApplication::focusWidget();
    connect(screen, &PlayerScreen::closeRequested, m_navigator, [navigator, screen] {
        if (navigator && screen && navigator->top() == screen)
            navigator->pop();
    });
    auto shown = m_navigator->push(screen, route);
    co_await std::move(shown);
    // The engine's release starts before the caller goes on, not when the page is deleted.
    if (screen)
        screen->dispose();
    if (navigator && cameFrom && cameFrom->isVisible() && navigator->isTop(cameFrom))
        cameFrom->setFocus(Qt::OtherFocusReason);
    // The caller goes on once the closing fade is over and its last frame has been drawn.
    if (navigator) {
        auto closing = navigator->settled();
        co_await std::move(closing);
    }
    auto frame = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(frame);
}

void PlayerPageHost::pushDetail(MediaItem item, FadeRoute route)
{
    Q_UNUSED(route);
    if (m_handlers.detail)
        m_handlers.detail(this, std::move(item));
}

void PlayerPageHost::showMessage(QString text)
{
    if (m_handlers.message)
        m_handlers.message(this, std::move(text));
}
