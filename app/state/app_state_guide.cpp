// The full-guide load of the live source.
#include "state/app_state.h"

#include "services/guide/guide_index.h"

QCoro::Task<void> AppState::ensureGuide(bool force)
{
    const std::shared_ptr<CatalogProvider> source = live();
    if (!source)
        co_return;
    auto load = guide().ensure(source, itemsOf(MediaKind::live), force);
    co_await std::move(load);
}
