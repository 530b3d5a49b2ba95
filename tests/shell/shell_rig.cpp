/*
 * Builds, drives and takes down the shell for the tests. The constructor makes the state, then the
 * scope and its navigator; activate may load a source, and open then creates the shell as the
 * navigator's root page.
 */
#include "shell_rig.h"

#include "support/test_state.h"

#include "services/backup/profile_backup.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QLayout>

#include <QDir>
#include <QTest>

ShellRig::ShellRig(FormFactor form, QSizeF window) : kit(form, window)
{
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), std::make_shared<MemorySecureStore>(),
                          clock, timers);
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    nav = new Navigator(scope.get());
    scope->layout()->addWidget(nav);
}

ShellRig::~ShellRig()
{
    // The scope owns the navigator and its pages, so they go first, while the state they use still
    // exists.
    scope.reset();
    // Reads the pages started (the settings page's stored PIN) end while the state is there.
    ManualTimers::settle();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

void ShellRig::activate(std::shared_ptr<CatalogProvider> source)
{
    // QVERIFY returns only from this helper; the calling test runs on.
    QVERIFY(awaitTask(state->sources().activate(std::move(source), false)).ok());
    awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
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
