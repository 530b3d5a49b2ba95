#pragma once

#include <QString>

// The media engine's library (libmpv) is loaded at run time, not linked, so programs that never
// play do not pay for it and the player's first window does not wait for it. Any thread.
namespace MpvLibrary {

// Loads the library and resolves its entry points once; later calls return the first answer at
// once, and a call made while another thread loads waits for that load. False when the library or
// one of its entry points is missing.
bool load();

// Starts load() on a worker and returns at once, so the first play finds the library ready.
void preloadInBackground();

bool isLoaded();

// Why load() failed, for logs and the error text of an engine that cannot start.
QString loadError();

} // namespace MpvLibrary
