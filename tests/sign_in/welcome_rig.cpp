/*
 * Puts a real app state, signed in to a fake panel, into the backup situations that sign-in tests
 * need. The constructor plugs the test's chooser, restart counter and write gate into the backup,
 * then checks that the device supports backups. household() fills the stores and returns what a
 * backup would hold, which writeCopy() can lock with a password, while writeAutomatic() and
 * dropAutomatic() create and remove the automatic backup. Asynchronous steps are awaited one by
 * one, so each starts after the one before has ended.
 */
#include "welcome_rig.h"

#include "backup/password_copy.h"

#include "platform/prefs/preferences_store.h"
#include "services/backup/backup_platform_io.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/library_store.h"
#include "state/accounts.h"
#include "state/viewers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

// The reopen member is declared first in WelcomeRig, so it is destroyed last, when the rig is
// already gone.
WelcomeRig::BackendReopen::~BackendReopen()
{
    reopenBackend();
}

WelcomeRig::WelcomeRig(QSize window)
    : rig(FormFactor::desktop, window, [this](AppStateParts &parts) {
          parts.backupPlatform.chooser = &chooser;
          parts.backupPlatform.restart = restart;
          // Reads failWrites at each call, so a test can switch failures on and off after
          // construction.
          parts.backupPlatform.writeGate = [this](const QString &) { return !failWrites; };
      })
{
    QVERIFY(awaitTask(rig.state->backup().checkDevice()).ok());
    QVERIFY(rig.state->backup().supported());
}

QJsonObject WelcomeRig::household(const std::optional<QString> &pin)
{
    AppState &state = *rig.state;
    // QVERIFY returns without a value, which this function can't do. Inside a lambda a failure is
    // recorded and the function goes on.
    [&] { QVERIFY(awaitTask(state.openProfileStores()).ok()); }();
    const Awaited<void> signedIn =
        awaitTask(state.accounts().loginSource(ProviderConfig::xtream(panel.server(), panel.username(), panel.password())));
    [&] { QVERIFY2(signedIn.ok(), qPrintable(signedIn.errorMessage())); }();
    awaitTask(state.viewers().addProfile(2, false, QStringLiteral("Sam")));
    if (pin)
        awaitTask(state.settings().grownUpsPin().setPin(*pin));
    awaitTask(state.library().flush());
    const Awaited<QJsonObject> content = awaitTask(state.backup().collect());
    return content.value.value_or(QJsonObject());
}

void WelcomeRig::writeAutomatic()
{
    QVERIFY(awaitTask(rig.state->backup().save(true)).value.value_or(false));
    QVERIFY(QFile::exists(BackupPlatformIo::automaticFilePath()));
}

void WelcomeRig::dropAutomatic()
{
    // A save still under way could write the file again after the deletion.
    awaitTask(rig.state->backup().waitForSaves());
    QVERIFY(BackupPlatformIo::deleteAutomatic());
}

QString WelcomeRig::writeCopy(const QJsonObject &content, const QString &password, const QString &name)
{
    QDir().mkpath(BackupPlatformIo::backupFolder());
    const QString path = BackupPlatformIo::backupFolder() + QStringLiteral("/") + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(passwordCopy(QJsonDocument(content).toJson(QJsonDocument::Compact), password));
    return path;
}

void WelcomeRig::lockHousehold(const QString &devicePin)
{
    QVERIFY(awaitTask(rig.state->settings().grownUpsPin().setPin(devicePin)).ok());
    QVERIFY(awaitTask(rig.state->settings().preferences()->setBool(QStringLiteral("savedAccountsLocked"), true)).ok());
}
