/*
 * Turns a request from a screen into a page on the PageHost above it: a detail page, or a player
 * page with its playlist, start entry and start position. playNow and openResume work out those
 * three values, openItem does so for live channels, and they all hand over to openPlayer, which
 * pushes through pushPlaybackRoute. The host keeps the outcome of the open player, and that is how
 * a second call finds the first. Views are held in a QPointer across waits and their host is
 * looked up again afterwards, because the screen may be gone by then.
 */
#include "ui/kit/navigation/navigation.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state/viewers.h"
#include "ui/kit/navigation/page_host.h"

#include <QPointer>
#include <QWidget>

namespace {

const QString kPlayerScreen = QStringLiteral("PlayerScreen");
const QString kDetailScreen = QStringLiteral("DetailScreen");

// The host of a view still in the view tree, else none.
PageHost *hostOf(const QPointer<QWidget> &view)
{
    return view ? PageHost::of(view) : nullptr;
}

void openDetail(const QPointer<QWidget> &view, const MediaItem &item)
{
    // Does nothing when the view or its host is gone, so callers may come here straight after a
    // wait without checking first.
    if (PageHost *host = hostOf(view))
        host->pushDetail(item, fadeRoute(kDetailScreen));
}

// Finishes the guard of an open player when the call that set it ends, however it ends.
struct PlayerGuard
{
    SharedOutcome<> outcome;
    // Being a destructor, this runs on early returns and exceptions too. Without it a second
    // openPlayer call could wait for ever on an outcome nobody completes.
    ~PlayerGuard() { outcome.succeed(); }
};

// Waits for the engine release a closed page handed over; at once when it handed none.
QCoro::Task<void> releaseKept(std::shared_ptr<EngineRelease> kept)
{
    // The holder is a by-value parameter, so the coroutine's own frame keeps it alive during the
    // wait, whatever becomes of the lambda that started it.
    if (*kept) {
        auto release = (*kept)();
        co_await std::move(release);
    }
}

} // namespace

namespace Nav {

std::chrono::milliseconds resumeRewind(qint64 positionMs)
{
    // A stored 120000 ms gives 75000 ms; 30000 ms would give -15000 and is raised to 0.
    return std::chrono::milliseconds(std::max<qint64>(0, positionMs - kResumeRewind.count()));
}

QCoro::Task<void> pushPlaybackRoute(QWidget *context, PlayerPage page, EngineRelease waitRelease)
{
    // The context is used before the first wait only, so it may be destroyed while the player is
    // open. Without a host the task ends at once and waitRelease is not called.
    PageHost *host = PageHost::of(context);
    if (!host)
        co_return;
    auto shown = host->pushPlayer(std::move(page), fadeRoute(kPlayerScreen));
    co_await std::move(shown);
    if (waitRelease) {
        auto release = waitRelease();
        co_await std::move(release);
    }
}

QCoro::Task<void> openPlayer(QWidget *context, PlayerPage page)
{
    const QPointer<QWidget> view(context);
    PageHost *host = hostOf(view);
    if (!host)
        co_return;
    // One full player at a time: a second call waits for the first one's engine and stops.
    if (host->openPlayer() && !host->openPlayer()->done()) {
        auto first = host->openPlayer()->wait();
        try {
            co_await first;
        } catch (...) {
        }
        co_return;
    }
    PlayerGuard guard;
    // Set before anything is pushed, so that a call arriving from here on sees an unfinished
    // player. The guard completes it when this coroutine ends, which is after the engine release
    // awaited below.
    host->openPlayer() = guard.outcome;

    AppState &state = AppScope::read(context);
    // The index is checked against the playlist before use. A live entry is marked as watched only
    // when the catalogue still finds its key.
    if (page.startIndex >= 0 && page.startIndex < page.playlist.size() && page.playlist[page.startIndex].isLive) {
        if (const std::optional<MediaItem> item = state.catalogues().byKey(page.playlist[page.startIndex].key))
            state.playables().markWatched(*item);
    }
    if (!hostOf(view))
        co_return;

    // Shared by two closures: the page's observer fills the holder, and the release step reads it
    // after the page has closed. Reading it earlier would find it empty and skip the wait.
    auto kept = std::make_shared<EngineRelease>();
    PlayerPage copy = page.withDisposalObserver([kept](EngineRelease release) { *kept = std::move(release); });
    auto shown = pushPlaybackRoute(view, std::move(copy), [kept] { return releaseKept(kept); });
    co_await std::move(shown);
}

void openItem(QWidget *context, const MediaItem &item, const std::optional<QList<MediaItem>> &siblings)
{
    if (item.kind() != MediaKind::live) {
        openDetail(context, item);
        return;
    }
    AppState &state = AppScope::read(context);
    const QList<MediaItem> list = siblings ? *siblings : QList<MediaItem>{item};
    PlayerPage page;
    const QString key = item.key();
    // The first entry with the item's key wins. If siblings lacks the item, startIndex keeps the
    // default of PlayerPage.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].key() == key) {
            page.startIndex = int(i);
            break;
        }
    }
    for (const MediaItem &channel : list)
        page.playlist << state.playables().livePlayable(channel);
    detach(openPlayer(context, std::move(page)), QStringLiteral("Player"));
}

QCoro::Task<std::optional<PlayPlan>> planPlayNow(AppState &state, MediaItem item)
{
    if (item.kind() == MediaKind::movie) {
        PlayPlan plan{0, {state.playables().moviePlayable(item)}, std::nullopt};
        if (const std::optional<ResumeEntry> entry = state.viewers().resumePoint(item.key()))
            plan.startAt = resumeRewind(entry->positionMs);
        co_return plan;
    }
    if (item.kind() != MediaKind::series)
        co_return std::nullopt;
    QList<Episode> episodes;
    try {
        // The state is held by reference across this wait, so it must outlive the task; the item
        // is a copy in the coroutine's frame.
        auto read = state.catalogues().episodes(item);
        episodes = co_await std::move(read);
    } catch (...) {
        co_return std::nullopt;
    }
    if (episodes.isEmpty())
        co_return std::nullopt;
    const std::optional<qsizetype> latest = state.viewers().latestEpisode(item.key(), episodes);
    // The index counts within episodes, and the playlist is filled in the same order, so both stay
    // in step. With no latest episode the plan begins at entry 0 without a start position.
    PlayPlan plan{int(latest.value_or(0)), {}, std::nullopt};
    for (const Episode &episode : std::as_const(episodes))
        plan.playlist << state.playables().episodePlayable(item, episode);
    if (latest) {
        const std::optional<ResumeEntry> entry =
            state.viewers().resumePoint(episodeResumeKey(item.key(), episodes[*latest].id));
        plan.startAt = resumeRewind(entry->positionMs);
    }
    co_return plan;
}

QCoro::Task<void> playNow(QWidget *context, MediaItem item)
{
    // A channel needs no plan. openItem does not wait for the player, so this task completes while
    // the channel may still be playing.
    if (item.kind() == MediaKind::live) {
        openItem(context, item);
        co_return;
    }
    const QPointer<QWidget> view(context);
    auto plan = planPlayNow(AppScope::read(context), item);
    const std::optional<PlayPlan> found = co_await std::move(plan);
    // Reading the episodes may have taken a while; a view that left the tree meanwhile gets
    // neither player nor detail page.
    if (!hostOf(view))
        co_return;
    if (!found) {
        openDetail(view, item);
        co_return;
    }
    auto open = openPlayer(view, PlayerPage{.playlist = found->playlist, .startIndex = found->index, .startAt = found->startAt});
    co_await std::move(open);
}

QCoro::Task<void> openResume(QWidget *context, ResumeEntry entry)
{
    const QPointer<QWidget> view(context);
    AppState &state = AppScope::read(context);
    const std::optional<MediaItem> item = state.catalogues().byKey(entry.itemKey);
    if (!item) {
        if (PageHost *host = hostOf(view))
            host->showMessage(Luro::tr(QStringLiteral("Still loading your catalogue — try again in a moment.")));
        co_return;
    }
    const std::chrono::milliseconds start = resumeRewind(entry.positionMs);
    if (item->kind() == MediaKind::movie) {
        auto open = openPlayer(view, PlayerPage{.playlist = {state.playables().moviePlayable(*item)}, .startIndex = 0, .startAt = start});
        co_await std::move(open);
        co_return;
    }
    if (item->kind() == MediaKind::series && entry.key.startsWith(QLatin1String("ep:"))) {
        // Takes what follows the last colon: "ep:abc:42" gives "42". This relies on episode ids
        // that contain no colon.
        const QString episodeId = entry.key.mid(entry.key.lastIndexOf(QLatin1Char(':')) + 1);
        QList<Episode> episodes;
        try {
            auto read = state.catalogues().episodes(*item);
            episodes = co_await std::move(read);
        } catch (...) {
            // A failed read is treated like an empty list: the loop finds nothing and the detail
            // page opens instead.
            episodes.clear();
        }
        for (qsizetype i = 0; i < episodes.size(); ++i) {
            if (episodes[i].id != episodeId)
                continue;
            if (!hostOf(view))
                co_return;
            PlayerPage page{.playlist = {}, .startIndex = int(i), .startAt = start};
            // The whole series goes into the playlist, not just the resumed episode, so that i is
            // also the right position in it.
            for (const Episode &episode : std::as_const(episodes))
                page.playlist << state.playables().episodePlayable(*item, episode);
            auto open = openPlayer(view, std::move(page));
            co_await std::move(open);
            co_return;
        }
    }
    // Reached when no episode matched, when a series entry has no "ep:" key, and for items that
    // are neither film nor series.
    openDetail(view, *item);
}

} // namespace Nav
