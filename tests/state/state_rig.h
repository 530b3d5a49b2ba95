#pragma once

#include "support/await.h"
#include "support/fake_services.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_state.h"

#include <functional>
#include <memory>

// One state object over a fresh HOME, an in-memory secure store, a manual clock and manual
// timers, over the fake services (the crash reporter and the metadata kept at hand). The
// settings are opened.
struct StateRig
{
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    FakeCrashReporter *reporter = nullptr;
    FakeMetadata *metadata = nullptr;
    std::unique_ptr<AppState> state;

    // customise may add or replace parts before the state is made.
    explicit StateRig(const std::function<void(AppStateParts &)> &customise = {});
    ~StateRig();

    AppState &operator*() const { return *state; }
    AppState *operator->() const { return state.get(); }

    // Activates the source without its account check; true when that worked.
    bool activate(std::shared_ptr<CatalogProvider> source);
    // Waits for a task of the state on the event loop; the outcome.
    template<typename T>
    static Awaited<T> run(QCoro::Task<T> task)
    {
        return awaitTask(std::move(task));
    }
};
