/*
 * Assembles an AppState for tests out of fakes and the caller's own store, clock and timers. The
 * defaults are filled in first, then the caller may change them, and only then is the state built
 * from them.
 */
#include "support/test_state.h"

#include "support/await.h"
#include "support/fake_link.h"
#include "support/fake_services.h"

#include "services/link/luro_link.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"

std::unique_ptr<LuroLink> quietLink(const Clock &clock, Timers &timers)
{
    return std::make_unique<LuroLink>(nullptr, quietLinkPlatform(&clock, &timers));
}

std::unique_ptr<AppState> makeTestState(const QString &preferencesPath, std::shared_ptr<SecureStore> secure,
                                        const Clock &clock, Timers &timers,
                                        const std::function<void(AppStateParts &)> &adjust)
{
    AppStateParts parts;
    parts.secure = std::move(secure);
    parts.preferencesPath = preferencesPath;
    // Only addresses are stored, so the caller still owns the clock and timers.
    parts.clock = &clock;
    parts.timers = &timers;
    parts.crashReporter = std::make_unique<FakeCrashReporter>();
    parts.metadata = std::make_unique<FakeMetadata>();
    parts.link = quietLink(clock, timers);
    if (adjust)
        adjust(parts);
    auto state = std::make_unique<AppState>(std::move(parts));
    // Waits for the settings' init() task, so the caller doesn't receive a state that is still
    // opening them.
    awaitTask(state->settings().init());
    return state;
}
