#pragma once

#include "support/await.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"

#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

class KidsShell;
class SettingsStore;

// What lasts across a restart: the preferences file, the secure store and the clock (a local
// winter morning).
struct KidsWorld
{
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2026, 12, 18), QTime(10, 0))};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();

    QString preferences() const { return dir.filePath(QStringLiteral("preferences.json")); }
};

// One run of the program over a world: a state object, its scope and page stack in a window of
// the size given, and the Kids shell as the first page once opened. UI thread only.
struct KidsRig
{
    KitTest::Environment kit;
    ManualTimers timers;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    QPointer<KidsShell> shell;
    int exits = 0; // the shell's leave action ran

    explicit KidsRig(KidsWorld &world, QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::desktop);
    ~KidsRig();

    SettingsStore &settings() const;
    // Makes the shell the first page and shows the window.
    void open();
    // Shows the window with a plain first page instead, for flows that start from a page.
    QWidget *openPlain();
    void settle();
    // Moves the clock, ending the waits that fall due.
    void tick(std::chrono::milliseconds by);
    bool write(QCoro::Task<bool> task) { return awaitTask(std::move(task)).ok(); }
    void setPin(const QString &pin);
    // Tells the state's listeners, as a change of a setting does.
    void notify();
};
