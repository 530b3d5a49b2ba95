// The full-guide load of the live source.
#include "state/app_state.h"

#include "services/guide/guide_index.h"
#include "services/sources/empty_provider.h"

// Loads the guide for the live source and then refreshes the series recordings, doing nothing for
// a missing or empty source and stopping after the load if cancelled meanwhile.
QCoro::Task<void> AppState::ensureGuide(bool force)
{
    const std::shared_ptr<CatalogProvider> source = live();
    if (!source || dynamic_cast<const EmptyProvider *>(source.get()))
        co_return;
    const CancelToken alive = m_life.token();
    auto load = guide().ensure(source, liveChannels(), force);
    co_await std::move(load);
    if (alive.cancelled())
        co_return;
    auto series = refreshSeriesRecordings();
    co_await std::move(series);
}
