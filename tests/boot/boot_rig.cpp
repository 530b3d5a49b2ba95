/*
 * Runs the program's state object over fakes, manual time and a fresh HOME, so that a test can
 * start it several times over the same files. before() prepares the settings, make() ends the last
 * run and builds the next state, and start() adds the boot and the wait for its end. The state
 * owns the fakes; the rig's bare pointers to them are renewed by each make().
 */
#include "boot_rig.h"

#include "support/test_env.h"
#include "support/test_state.h"

#include "services/settings/settings_store.h"

#include <QDir>
#include <QTest>

BootRig::BootRig()
{
    // Each rig is a device of its own.
    TestEnv::freshHome();
}

BootRig::~BootRig()
{
    if (state) {
        // Work the boot awaits holds on to the stores: let a start end before the state goes.
        if (!QTest::qWaitFor([this] { return state->phase() != AppPhase::booting || state->bootError(); }, 10000))
            qWarning("the boot was still running when its rig went");
        awaitTask(state->backup().waitForSaves());
    }
    state.reset();
    ManualTimers::settle();
}

QString BootRig::preferencesPath()
{
    return QDir::homePath() + QStringLiteral("/preferences.json");
}

SettingsStore &BootRig::before()
{
    if (!m_before) {
        m_before = std::make_unique<SettingsStore>(secure, clock, preferencesPath());
        awaitTask(m_before->init());
    }
    return *m_before;
}

AppState &BootRig::make()
{
    if (state) {
        awaitTask(state->backup().waitForSaves());
        state.reset();
    }
    // Closed before the new state opens the same preferences file, so a reference taken from
    // before() ends here.
    m_before.reset();
    phases.clear();
    AppStateParts parts;
    parts.secure = secure;
    parts.preferencesPath = preferencesPath();
    parts.clock = &clock;
    parts.timers = &timers;
    auto crash = std::make_unique<FakeCrashReporter>();
    reporter = crash.get();
    parts.crashReporter = std::move(crash);
    auto update = std::make_unique<FakeUpdates>();
    updates = update.get();
    parts.updates = std::move(update);
    auto kids = std::make_unique<FakeKidsCatalogue>();
    kidsList = kids.get();
    parts.kidsCatalogue = std::move(kids);
    auto rec = std::make_unique<FakeRecorder>();
    recorder = rec.get();
    parts.recorder = std::move(rec);
    parts.link = quietLink(clock, timers);
    // Runs once the fakes are in place, so it can replace them; one that does must also set the
    // matching rig pointer.
    if (customise)
        customise(parts);
    state = std::make_unique<AppState>(std::move(parts));
    // The state is the context object as well, so the connection ends with it.
    QObject::connect(state.get(), &AppState::changed, state.get(), [this] { phases << state->phase(); });
    return *state;
}

AppState &BootRig::start()
{
    make();
    state->startBoot();
    settle();
    return *state;
}

void BootRig::settle()
{
    // An error ends the wait as well. On a timeout the macro fails the test but returns from this
    // function only.
    QTRY_VERIFY_WITH_TIMEOUT(state->phase() != AppPhase::booting || state->bootError(), 10000);
    QTest::qWait(1);
}
