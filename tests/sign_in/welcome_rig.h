#pragma once

#include "sign_in_rig.h"
#include "support/fake_xtream_server.h"

#include "platform/platform_services.h"
#include "platform/program_restart.h"

#include <QJsonObject>

#include <memory>

// A file chooser that answers with the path a test sets (empty: cancelled) and counts its uses.
class PickedFile final : public FileChooser
{
public:
    QString name() const override { return QStringLiteral("Test chooser"); }
    bool isAbsent() const override { return false; }
    QCoro::Task<QString> chooseFile(QWidget *, QString, QStringList, QString) override
    {
        ++asked;
        co_return answer;
    }

    QString answer;
    int asked = 0;
};

// Counts the restarts a restore asks for instead of starting the program.
class CountedRestart final : public ProgramRestart
{
public:
    void restart() override { ++count; }
    int count = 0;
};

// The sign-in rig over the real profile backup: a chooser and restart of the test's, a write gate
// that fails every restore write while failWrites is set, and the fake panel to sign in to. A
// restore closes the store backend of the process; the rig opens it again when it goes.
struct WelcomeRig
{
    struct BackendReopen
    {
        ~BackendReopen();
    } reopen;
    PickedFile chooser;
    std::shared_ptr<CountedRestart> restart = std::make_shared<CountedRestart>();
    bool failWrites = false;
    FakeXtreamServer panel;
    SignInRig rig;

    explicit WelcomeRig(QSize window = QSize(1280, 720));

    // This device signed in to the panel with a second profile "Sam" and, when given, the PIN;
    // the content a backup of it holds.
    QJsonObject household(const std::optional<QString> &pin);
    // The automatic backup of this household, written by the real backup.
    void writeAutomatic();
    // No automatic backup on the device (once the saves under way have ended).
    void dropAutomatic();
    // A file of the content locked with the password, in the backup folder; its path.
    static QString writeCopy(const QJsonObject &content, const QString &password, const QString &name);
    // Sets the household lock and this device's PIN.
    void lockHousehold(const QString &devicePin);
};

// The password of the test's password copies (14 characters, with a leading blank).
inline const QString kCopyPassword = QStringLiteral(" horse battery");
