/*
 * Answers the shell's requests from AppState and its settings, and puts StandInPage widgets that
 * show only a name where screens are wanted. Pages and the kids shell are handed back to the
 * caller, while the player and the film set-up are pushed on the Navigator found from the caller's
 * context. The coroutines that change settings write first and notify AppState's listeners
 * afterwards, if the state still exists. A few operations finish at once with a fixed answer or no
 * effect.
 */
#include "ui/shell/stand_in_shell_services.h"

#include "platform/clock.h"
#include "services/guide/epg_service_clock.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/navigation/navigator.h"
#include "ui/shell/stand_in_page.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// The url is taken as given, even when empty. Without a live provider the playback headers are an
// empty map.
Playable playableOf(const AppState &state, const MediaItem &channel, const QString &url)
{
    const auto live = state.live();
    return Playable{url, channel.name(), std::nullopt, channel.key(), true, channel.icon(), std::nullopt,
                    live ? live->playbackHeaders() : QMap<QString, QString>()};
}

QCoro::Task<QVariant> pushStandIn(QWidget *context, const QString &name)
{
    // The page is created only once a navigator is found; otherwise the caller gets a null
    // QVariant and nothing is shown.
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return QVariant();
    co_return co_await nav->push(new StandInPage(name));
}

} // namespace

QString StandInShellServices::pageName(DestPage page)
{
    switch (page) {
    case DestPage::dashboard: return QStringLiteral("Home dashboard");
    case DestPage::filmHome: return QStringLiteral("Film home");
    case DestPage::live: return QStringLiteral("Live TV");
    case DestPage::sport: return QStringLiteral("Sport");
    case DestPage::movies: return QStringLiteral("Movies");
    case DestPage::series: return QStringLiteral("Series");
    case DestPage::search: return QStringLiteral("Search");
    case DestPage::filmSearch: return QStringLiteral("Search films and series");
    case DestPage::settings: return QStringLiteral("Settings");
    case DestPage::none: break;
    }
    return {};
}

QList<MediaItem> StandInShellServices::liveChannels(AppState &state)
{
    return state.itemsOf(MediaKind::live);
}

bool StandInShellServices::isLockedGroup(AppState &state, const std::optional<QString> &groupId)
{
    // A missing group id is never locked, and groupsUnlocked() lifts the lock from all groups at
    // once.
    return groupId && !state.groupsUnlocked() && state.settings().browse().lockedGroups().contains(*groupId);
}

QCoro::Task<LivePlaylist> StandInShellServices::resolveLivePlaylist(AppState &state, QList<MediaItem> channels,
                                                                    MediaItem channel)
{
    LivePlaylist out;
    if (channels.isEmpty())
        co_return out;
    const auto live = state.live();
    for (int i = 0; i < channels.size(); ++i) {
        // The first match wins: with keys a, b, b and a wanted key b, the index is 1.
        if (channels[i].key() == channel.key()) {
            out.index = i;
            break;
        }
    }
    for (const MediaItem &c : channels) {
        QString url = live ? live->liveUrl(c) : QString();
        // The provider's address comes first and the item's own url is the fallback. An entry with
        // neither stays in the list with an empty url, so positions in items and channels keep
        // matching.
        if (url.isEmpty())
            url = c.url().value_or(QString());
        out.items.append(playableOf(state, c, url));
    }
    QString resolved;
    // Only the chosen channel is resolved, since this may have to wait; the others keep the
    // address found above.
    if (live)
        resolved = co_await live->resolveLiveUrl(channels[out.index]);
    // An empty answer, or no live provider at all, ends in StateError, so a returned list that has
    // items has a non-empty url at its index.
    if (resolved.isEmpty())
        throw StateError(QStringLiteral("The provider did not return a play link."));
    out.items[out.index].url = resolved;
    co_return out;
}

std::optional<int> StandInShellServices::guideTimeOffer(AppState &state)
{
    // This check also guards the accountInfo() dereference below.
    if (state.kidsMode() || !state.accountInfo())
        return std::nullopt;
    const GuidePreferences &guide = state.settings().guide();
    return guideCorrectionOffer(state.clock().now(), state.accountInfo()->clockOffset, guide.epgOffsetMins(),
                                guide.epgOfferDeclined());
}

QCoro::Task<void> StandInShellServices::acceptGuideTimeOffer(AppState &state, int minutes)
{
    // The state may be destroyed while a write is awaited. The QPointer then turns null, and the
    // reference must not be used again, so it is tested after each wait.
    QPointer<AppState> alive = &state;
    co_await state.settings().guide().setEpgOffsetMins(minutes);
    if (!alive)
        co_return;
    // Marks the offset as set by the program: 60 minutes gives true, 0 gives false.
    co_await state.settings().guide().setEpgOffsetByLuro(minutes != 0);
    if (alive)
        alive->notifyListeners();
}

QCoro::Task<void> StandInShellServices::declineGuideTimeOffer(AppState &state, int minutes)
{
    QPointer<AppState> alive = &state;
    // Stores the declined minutes themselves, not a flag; guideTimeOffer() passes them on when it
    // next works out an offer.
    co_await state.settings().guide().setEpgOfferDeclined(minutes);
    if (alive)
        alive->notifyListeners();
}

QCoro::Task<bool> StandInShellServices::dropGuideCorrectionIfMended(AppState &)
{
    co_return false;
}

QCoro::Task<void> StandInShellServices::exitKidsMode(AppState &state)
{
    QPointer<AppState> alive = &state;
    co_await state.settings().kids().setKidsMode(false);
    if (alive)
        alive->notifyListeners();
}

QWidget *StandInShellServices::makePage(DestPage page, const ShellPageOps &)
{
    return new StandInPage(pageName(page));
}

QWidget *StandInShellServices::makeKidsShell(std::function<void()>)
{
    return new StandInPage(QStringLiteral("Kids"));
}

QCoro::Task<void> StandInShellServices::openPlayer(QWidget *context, LivePlaylist)
{
    co_await pushStandIn(context, QStringLiteral("Player"));
}

QCoro::Task<bool> StandInShellServices::vodLogin(QWidget *context)
{
    const QVariant done = co_await pushStandIn(context, QStringLiteral("Film and series set-up"));
    // A null result, as when there is no navigator, converts to false and so counts as not logged
    // in.
    co_return done.toBool();
}

QCoro::Task<void> StandInShellServices::startKidsMode(QWidget *)
{
    co_return;
}

QCoro::Task<bool> StandInShellServices::confirmExitKids(QWidget *)
{
    co_return true;
}

QCoro::Task<void> StandInShellServices::openRemote(QWidget *)
{
    co_return;
}

void StandInShellServices::exitProgram()
{
    QCoreApplication::exit(0);
}
