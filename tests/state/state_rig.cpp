/*
 * Builds an AppState over fakes and takes it down again in a fixed order. The constructor fills
 * the parts, lets the caller change them, then makes the state and opens its settings; the
 * destructor waits for backup saves before it destroys the state and settles the timers.
 */
#include "state_rig.h"

#include "services/settings/settings_store.h"
#include "state/sources.h"

#include <QDir>

StateRig::StateRig(const std::function<void(AppStateParts &)> &customise)
{
    AppStateParts parts;
    parts.secure = secure;
    parts.preferencesPath = QDir::homePath() + QStringLiteral("/preferences.json");
    parts.clock = &clock;
    parts.timers = &timers;
    auto crash = std::make_unique<FakeCrashReporter>();
    // reporter points at this object only as long as the parts keep it, so a customise that
    // replaces crashReporter leaves the pointer dangling.
    reporter = crash.get();
    parts.crashReporter = std::move(crash);
    auto meta = std::make_unique<FakeMetadata>();
    metadata = meta.get();
    parts.metadata = std::move(meta);
    parts.recorder = std::make_unique<FakeRecorder>();
    parts.reminderScheduler = std::make_unique<FakeReminderScheduler>();
    parts.familyPush = [](LuroLink &) { return std::make_unique<FakeFamilyPush>(); };
    if (customise)
        customise(parts);
    state = std::make_unique<AppState>(std::move(parts));
    awaitTask(state->settings().init());
}

StateRig::~StateRig()
{
    // The backup lives as long as the program does: a save still running ends first.
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

bool StateRig::activate(std::shared_ptr<CatalogProvider> source)
{
    return awaitTask(state->sources().activate(std::move(source), false)).ok();
}
