#pragma once

#include "support/await.h"
#include "support/fake_xtream_server.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/program_restart.h"
#include "platform/secure/memory_secure_store.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"

#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class BackupPasswordDialog;
class OverlayDialog;
class PinDialog;
class ProfileEditor;
class SettingsScreen;
class WhoIsWatchingScreen;

// A file chooser that answers with the path a test sets (empty: cancelled) and keeps the folder
// it was opened in.
class ScriptedChooser final : public FileChooser
{
public:
    QString name() const override { return QStringLiteral("Scripted chooser"); }
    bool isAbsent() const override { return absent; }
    QCoro::Task<QString> chooseFile(QWidget *, QString, QStringList, QString folder) override
    {
        ++asked;
        lastFolder = folder;
        co_return answer;
    }

    QString answer;
    QString lastFolder;
    bool absent = false;
    int asked = 0;
};

// Counts the restarts a restore asks for in place of starting the program.
class RecordingRestart final : public ProgramRestart
{
public:
    void restart() override { ++count; }
    int count = 0;
};

// The profile screens' world: a state over fresh settings with the real profile backup over a
// memory secure store (its chooser and restart scripted), its profile stores open, under an
// AppScope holding a page stack with a plain first page, in a window of the given size.
// UI thread only.
struct ProfilesRig
{
    struct BackendReopen
    {
        ~BackendReopen();
    } reopen;
    QString home; // a fresh HOME: no store or backup of another test is seen
    KitTest::Environment kit;
    QTemporaryDir preferences;
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    ScriptedChooser chooser;
    std::shared_ptr<RecordingRestart> restart = std::make_shared<RecordingRestart>();
    bool failRestoreWrites = false;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    QWidget *root = nullptr;

    // sealWorks false: the device has no user seal, so automatic backups do not exist.
    explicit ProfilesRig(QSize window = QSize(1280, 720), bool sealWorks = true);
    ~ProfilesRig();

    void show();
    void settle();
    static bool waitFor(const std::function<bool()> &condition, int ms = 8000);

    // Profiles after the first ("Me"): each name, with a kids or locked flag by a leading "k:" or
    // "l:" ("k:Tom"). The profiles in store order afterwards.
    QList<Profile> addProfiles(const QStringList &names);
    Profile profile(const QString &name) const;
    QStringList names() const;
    void setPin(const std::optional<QString> &pin);
    void pick(const Profile &profile);
    // Signed in to the fake panel, so the phase is ready and a backup can be written.
    void signIn(FakeXtreamServer &panel);

    // The chooser as the root shows it (manage off) or as the settings push it (manage on).
    WhoIsWatchingScreen *openChooser(bool manage);
    SettingsScreen *openSettings();

    // The dialogs shown now, or null.
    ProfileEditor *editor() const;
    PinDialog *pinDialog() const;
    BackupPasswordDialog *passwordDialog() const;
    OverlayDialog *question(const QString &key) const;
    // Answers the PIN question that is open now (or the next one within the wait).
    bool answerPin(bool right);
    // The message at the foot of the window, empty when none.
    QString snack() const;
};

// A backup content as the real backup collects it, locked with the password into a file of the
// backup folder; its path.
QString writePasswordCopy(const QJsonObject &content, const QString &password, const QString &name);
