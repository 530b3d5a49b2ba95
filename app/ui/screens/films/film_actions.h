#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>

class QWidget;

// The actions every film view offers the same way. UI thread only.
namespace FilmActions {

// Plays a film alone, from its resume point 45 seconds back (not below 0), or from the start
// when it has none or fromStart is set.
QCoro::Task<void> playFilm(QWidget *context, MediaItem item, bool fromStart = false);

// Opens the trailer's watch page with the link launcher; nothing without a trailer key.
void openTrailer(const TmdbInfo *info);

} // namespace FilmActions
