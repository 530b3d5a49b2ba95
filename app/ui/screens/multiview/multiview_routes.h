#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QList>

class QWidget;

// The ways into this family's pages. Each pushes its page above the context's page stack and
// completes when it has been closed; nothing is pushed for a context outside any page stack.
// UI thread only.
namespace MultiviewRoutes {

// Multiview over the channels (their first two or four).
QCoro::Task<void> openMultiview(QWidget *context, QList<MediaItem> channels);
// "Match sound to picture".
QCoro::Task<void> openSoundCheck(QWidget *context);

} // namespace MultiviewRoutes
