#pragma once

// The event-loop step the page benchmarks time their keys with. Header only.
#include <QAbstractEventDispatcher>
#include <QEventLoop>

namespace BenchLoop {

// Runs the event loop until a turn finds nothing ready (at most 10 turns): the update requests
// and the zero-time work a key queued are drawn and done, timers due later are not waited for.
inline void drainReadyEvents()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int i = 0; i < 10 && dispatcher->processEvents(QEventLoop::AllEvents); ++i) {
    }
}

} // namespace BenchLoop
