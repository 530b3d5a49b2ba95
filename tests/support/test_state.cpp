#include "support/test_state.h"

#include "support/await.h"

#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/stand_in_services.h"

std::unique_ptr<AppState> makeTestState(const QString &preferencesPath, std::shared_ptr<SecureStore> secure,
                                        const Clock &clock, Timers &timers)
{
    AppStateParts parts;
    parts.secure = std::move(secure);
    parts.preferencesPath = preferencesPath;
    parts.clock = &clock;
    parts.timers = &timers;
    parts.crashReporter = std::make_unique<StandInCrashReporter>();
    parts.metadata = std::make_unique<StandInMetadata>();
    auto state = std::make_unique<AppState>(std::move(parts));
    awaitTask(state->settings().init());
    return state;
}
