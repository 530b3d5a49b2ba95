#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QList>

class AppState;
class QWidget;
class ShellServices;

// Plays a channel list from the entry at the index, as the channel views do: only that entry's
// link is resolved, then the player opens through the shell and is waited for. A link that cannot
// be had, or a player that fails to open, is told with the friendly sentence in the notice at the
// foot of the screen while the context is still shown; nothing is thrown. True when the player
// was opened. UI thread only.
QCoro::Task<bool> watchChannels(QWidget *context, AppState &state, ShellServices &services, QList<MediaItem> channels,
                                int index);
