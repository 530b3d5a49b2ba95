/*
 * Starts a film in the player as a one-entry playlist, at its resume point or from the beginning,
 * and passes a trailer's address to the platform's link launcher.
 */
#include "ui/screens/films/film_actions.h"

#include "platform/platform_services.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/screens/films/detail_rules.h"

namespace FilmActions {

QCoro::Task<void> playFilm(QWidget *context, MediaItem item, bool fromStart)
{
    AppState &s = AppScope::read(context);
    const std::optional<ResumeEntry> entry = s.viewers().resumePoint(item.key());
    PlayerPage page;
    page.playlist = {s.playables().moviePlayable(item)};
    page.startIndex = 0;
    // With no entry, or with fromStart set, startAt is left untouched, so both cases begin at the
    // page's own default.
    if (!fromStart && entry)
        page.startAt = Nav::resumeRewind(entry->positionMs);
    auto open = Nav::openPlayer(context, std::move(page));
    co_await std::move(open);
}

void openTrailer(const TmdbInfo *info)
{
    // A null record, a missing key and an empty key are all ignored.
    if (!info || !info->trailerKey || info->trailerKey->isEmpty())
        return;
    if (auto *launcher = PlatformServices::get<LinkLauncher>(PlatformServices::Slot::LinkLauncher))
        launcher->openUrl(DetailRules::trailerUrl(*info->trailerKey));
}

} // namespace FilmActions
