// The source-mode, first-run and home-network link preference keys.
#include "services/settings/setup_preferences.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kLocked = QStringLiteral("savedAccountsLocked");

} // namespace

// ---- Sources and examples -------------------------------------------------------------------

bool SetupPreferences::demoMode() const { return boolOr(QStringLiteral("demo"), false); }
QCoro::Task<bool> SetupPreferences::setDemoMode(bool on) { return put(QStringLiteral("demo"), on); }
bool SetupPreferences::examplesKept() const { return boolOr(QStringLiteral("examplesKept"), false); }
QCoro::Task<bool> SetupPreferences::setExamplesKept(bool kept) { return put(QStringLiteral("examplesKept"), kept); }
bool SetupPreferences::examplesHidden() const { return boolOr(QStringLiteral("examplesHidden"), false); }
QCoro::Task<bool> SetupPreferences::setExamplesHidden(bool hidden) { return put(QStringLiteral("examplesHidden"), hidden); }
bool SetupPreferences::noSourceMode() const { return boolOr(QStringLiteral("noSourceMode"), false); }
QCoro::Task<bool> SetupPreferences::setNoSourceMode(bool on) { return put(QStringLiteral("noSourceMode"), on); }
QCoro::Task<bool> SetupPreferences::leaveStartModes()
{
    auto demo = setDemoMode(false);
    const bool demoStored = co_await std::move(demo);
    auto kept = setExamplesKept(false);
    const bool keptStored = co_await std::move(kept);
    auto noSource = setNoSourceMode(false);
    const bool noSourceStored = co_await std::move(noSource);
    co_return demoStored && keptStored && noSourceStored;
}
QCoro::Task<bool> SetupPreferences::markLiveOffMain() { return put(QStringLiteral("liveUsesMain"), false); }
QString SetupPreferences::vodMode() const { return textOr(QStringLiteral("vodMode"), QString()); }
QCoro::Task<bool> SetupPreferences::setVodMode(QString mode) { return put(QStringLiteral("vodMode"), std::move(mode)); }
bool SetupPreferences::keepMasterBackup() const { return boolOr(QStringLiteral("keepMasterBackup"), false); }
QCoro::Task<bool> SetupPreferences::setKeepMasterBackup(bool keep) { return put(QStringLiteral("keepMasterBackup"), keep); }
bool SetupPreferences::savedAccountsLocked() const { return boolOr(kLocked, false); }

QCoro::Task<bool> SetupPreferences::unlockSavedAccounts()
{
    const bool before = savedAccountsLocked();
    auto unlock = put(kLocked, false);
    if (co_await std::move(unlock))
        co_return true;
    // The value is visible in memory even when its write failed: put the old one back.
    auto restore = put(kLocked, before);
    co_await std::move(restore);
    co_return false;
}

// ---- Start-up and first run -----------------------------------------------------------------

bool SetupPreferences::noticeAccepted() const { return boolOr(QStringLiteral("noticeAccepted"), false); }
QCoro::Task<bool> SetupPreferences::acceptNotice() { return put(QStringLiteral("noticeAccepted"), true); }
bool SetupPreferences::firstSetupOwed() const { return boolOr(QStringLiteral("firstSetupOwed"), false); }
QCoro::Task<bool> SetupPreferences::markFirstSetupOwed() { return put(QStringLiteral("firstSetupOwed"), true); }
bool SetupPreferences::profileSetupDone() const { return boolOr(QStringLiteral("profileSetupDone"), false); }
QCoro::Task<bool> SetupPreferences::setProfileSetupDone(bool done) { return put(QStringLiteral("profileSetupDone"), done); }

// ---- Home-network link and phone remote -----------------------------------------------------

QString SetupPreferences::linkId() const { return textOr(QStringLiteral("linkId"), QString()); }
QCoro::Task<bool> SetupPreferences::setLinkId(QString id) { return put(QStringLiteral("linkId"), std::move(id)); }
QString SetupPreferences::linkName() const { return textOr(QStringLiteral("linkName"), QString()); }
QCoro::Task<bool> SetupPreferences::setLinkName(QString name) { return put(QStringLiteral("linkName"), name.trimmed()); }
bool SetupPreferences::linkReceive(bool defaultValue) const { return boolOr(QStringLiteral("linkReceive"), defaultValue); }
QCoro::Task<bool> SetupPreferences::setLinkReceive(bool on) { return put(QStringLiteral("linkReceive"), on); }

QMap<QString, QString> SetupPreferences::linkHomes() const
{
    // The one getter that may run before init: it then gives its empty default.
    if (!m_prefs.store())
        return {};
    const std::optional<QString> stored = m_prefs.text(QStringLiteral("linkHomes"));
    if (!stored)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isObject())
        return {};
    QMap<QString, QString> homes;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        homes.insert(it.key(), it.value().toString());
    }
    return homes;
}

QCoro::Task<bool> SetupPreferences::setLinkHomes(QMap<QString, QString> homes)
{
    QJsonObject object;
    for (auto it = homes.cbegin(); it != homes.cend(); ++it)
        object.insert(it.key(), it.value());
    return put(QStringLiteral("linkHomes"), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

bool SetupPreferences::phoneRemoteEnabled() const { return boolOr(QStringLiteral("phoneRemoteEnabled"), true); }
QCoro::Task<bool> SetupPreferences::setPhoneRemoteEnabled(bool on) { return put(QStringLiteral("phoneRemoteEnabled"), on); }
bool SetupPreferences::remoteGuidePending() const { return boolOr(QStringLiteral("remoteGuidePending"), false); }
QCoro::Task<bool> SetupPreferences::setRemoteGuidePending(bool pending) { return put(QStringLiteral("remoteGuidePending"), pending); }
