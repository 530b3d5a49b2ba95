#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace releasing {

// One turn's share: values from the end for about a millisecond, then the rest a turn later.
template<typename List>
void releaseSlice(std::shared_ptr<List> held)
{
    QElapsedTimer turn;
    turn.start();
    while (!held->empty() && turn.nsecsElapsed() < 1'000'000)
        held->pop_back();
    if (!held->empty())
        QTimer::singleShot(0, [held] { releaseSlice(held); });
}

} // namespace releasing

// Lets go of a long list of small values made on the UI thread (the channel orders of a large
// account, the rows of a long list page) from its end, about a millisecond of it per turn of the
// event loop from the next turn on, so that no one turn is held long. Freed on a worker instead,
// each of those values goes back to the UI thread's own allocator memory under the lock the UI
// thread takes for its own allocations, and tidying up that many freed pieces holds the lock for
// milliseconds. A short list goes at once. UI thread only; `List` is a QList or std::vector.
template<typename List>
void releaseOverTurns(List values)
{
    if (values.size() <= 64)
        return;
    // Not in this turn: it is already busy with whatever let the values go.
    QTimer::singleShot(0, [held = std::make_shared<List>(std::move(values))] { releasing::releaseSlice(held); });
}
