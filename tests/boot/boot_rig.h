#pragma once

#include "support/await.h"
#include "support/fake_services.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_state.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class SettingsStore;

// A program start over a HOME of its own: settings written before the start through a store of
// their own, then a state object whose boot runs as the entry runs it (a failure goes to
// failBoot). Every start of the same rig is a new run over the same files. UI thread only.
struct BootRig
{
    KitTest::Environment kit;
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    FakeCrashReporter *reporter = nullptr;
    FakeUpdates *updates = nullptr;
    FakeKidsCatalogue *kidsList = nullptr;
    FakeRecorder *recorder = nullptr;
    std::unique_ptr<AppState> state;
    QList<AppPhase> phases; // the phase at every notice of the current run
    // Changes the parts of every state made after it is set.
    std::function<void(AppStateParts &)> customise;

    BootRig();
    ~BootRig();

    static QString preferencesPath();
    // The settings as the next start will find them (open; its writes are done when awaited).
    SettingsStore &before();
    // A new state object (the previous run ends first), not started.
    AppState &make();
    // make(), the boot started as the entry starts it, and the wait until it has ended.
    AppState &start();
    // Waits until the running boot has ended.
    void settle();

private:
    std::unique_ptr<SettingsStore> m_before;
};
