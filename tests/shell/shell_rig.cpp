#include "shell_rig.h"

#include "services/backup/profile_backup.h"
#include "services/settings/settings_store.h"
#include "state/stand_in_services.h"

#include <QLayout>

#include <QDir>
#include <QTest>

ShellRig::ShellRig(FormFactor form, QSizeF window) : kit(form, window)
{
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = preferences.filePath(QStringLiteral("preferences.json"));
    parts.clock = &clock;
    parts.timers = &timers;
    parts.crashReporter = std::make_unique<StandInCrashReporter>();
    parts.metadata = std::make_unique<StandInMetadata>();
    state = std::make_unique<AppState>(std::move(parts));
    awaitTask(state->settings().init());
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    nav = new Navigator(scope.get());
    scope->layout()->addWidget(nav);
}

ShellRig::~ShellRig()
{
    scope.reset();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

void ShellRig::activate(std::shared_ptr<CatalogProvider> source)
{
    QVERIFY(awaitTask(state->activate(std::move(source), false)).ok());
    awaitTask(state->ensureLoaded(MediaKind::live));
}

void ShellRig::open()
{
    shell = new Shell(services, nav);
    nav->setRoot(shell);
    scope->show();
    settle();
}

void ShellRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void ShellRig::pressBack()
{
    QTest::keyClick(shell, Qt::Key_Escape);
    settle();
}
