#pragma once

#include "models/media.h"
#include "ui/kit/navigation/player_page.h"

#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class QWidget;
struct ResumeEntry;

// What "play now" of a film or series starts with.
struct PlayPlan
{
    int index = 0;
    QList<Playable> playlist;
    std::optional<std::chrono::milliseconds> startAt;
};

// The operations through which screens start playback and open titles. Each takes the calling
// view (its place in the view tree), reaches the state through AppScope::read and pushes onto
// the PageHost above the view. Nothing is pushed for a view that has left the tree meanwhile.
// UI thread only.
namespace Nav {

// Resume points start this long before the stored position, never below 0.
inline constexpr std::chrono::milliseconds kResumeRewind{45'000};
std::chrono::milliseconds resumeRewind(qint64 positionMs);

// Opens the player page; completes when it has closed and its engine has been released. A call
// while a player opened here has not released its engine waits for that and opens nothing.
QCoro::Task<void> openPlayer(QWidget *context, PlayerPage page);
// Pushes the player page and completes after it is gone and waitRelease has completed.
QCoro::Task<void> pushPlaybackRoute(QWidget *context, PlayerPage page, EngineRelease waitRelease);
// Plays a live channel within siblings (or alone), not waiting; opens a film's or series'
// detail page.
void openItem(QWidget *context, const MediaItem &item, const std::optional<QList<MediaItem>> &siblings = std::nullopt);
// Plays at once, or opens the detail page when there is nothing to play.
QCoro::Task<void> playNow(QWidget *context, MediaItem item);
// The playlist, start entry and position of a film or series; none for a channel, a series
// without episodes or whose episodes cannot be read. Never fails.
QCoro::Task<std::optional<PlayPlan>> planPlayNow(AppState &state, MediaItem item);
// Continues a resume point of the library.
QCoro::Task<void> openResume(QWidget *context, ResumeEntry entry);

} // namespace Nav
