/*
 * Records page pushes instead of opening them, and lets a caller end player pages by hand.
 * pushPlayer suspends on an outcome that it shares with its entry in m_open, and closePlayer takes
 * the newest entry and settles that outcome, which lets the suspended push finish.
 */
#include "stand_in_pages.h"

namespace {

QCoro::Task<void> waitFor(SharedOutcome<> outcome)
{
    auto done = outcome.wait();
    co_await done;
}

} // namespace

QCoro::Task<void> StandInPageHost::pushPlayer(PlayerPage page, FadeRoute route)
{
    QStringList keys;
    for (const Playable &playable : std::as_const(page.playlist))
        keys << playable.key;
    calls << QStringLiteral("player:%1:%2:%3")
                 .arg(page.startIndex)
                 .arg(page.startAt ? QString::number(page.startAt->count()) : QStringLiteral("-"), keys.join(QLatin1Char(',')));
    players << page;
    routes << route;
    SharedOutcome<> closed;
    // page is moved from here, so calls and players take what they need first.
    m_open.append(Open{std::move(page), closed});
    auto gone = closed.wait();
    co_await gone;
}

void StandInPageHost::pushDetail(MediaItem item, FadeRoute route)
{
    calls << QStringLiteral("detail:") + item.key();
    routes << route;
}

void StandInPageHost::showMessage(QString text)
{
    calls << QStringLiteral("message:") + text;
}

void StandInPageHost::closePlayer(EngineRelease release)
{
    if (m_open.isEmpty())
        return;
    // The entry leaves the list before the observer runs, so openPlayers() no longer counts this
    // page there.
    Open top = m_open.takeLast();
    if (top.page.onDisposed)
        top.page.onDisposed(std::move(release));
    top.closed.succeed();
}

EngineRelease releaseWhen(SharedOutcome<> released)
{
    return [released] { return waitFor(released); };
}
