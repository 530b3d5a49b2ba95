#pragma once

#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"
#include "services/updates/installer_launcher.h"
#include "services/updates/signed_update_service.h"
#include "services/updates/update_manifest.h"
#include "support/fake_update_site.h"
#include "support/manual_timers.h"
#include "support/scripted_http_server.h"
#include "support/update_signing.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

// Records what it was asked to start and answers as told.
class RecordingLauncher final : public InstallerLauncher
{
public:
    bool launch(const QString &file, const QStringList &arguments) override
    {
        launched.append(file);
        lastArguments = arguments;
        return answer;
    }
    QStringList launched;
    QStringList lastArguments;
    bool answer = true;
};

// The update service over a loopback TLS maker's site whose certificate a test authority signed
// (trusted by this service only), with a manual clock and timers, a temporary app-support folder
// and its own preferences file.
class UpdateRig
{
public:
    static constexpr qint64 kInstallerSize = 2000;

    explicit UpdateRig(SignedUpdateOptions tuned = {});
    ~UpdateRig();

    QUrl origin() const;
    QString issuer() const;
    QString installerUrl() const { return origin().toString() + QStringLiteral("/dl/LuroPlayer-Setup.exe"); }
    QString installerSha() const;

    // The payload of an installable offer of `build` with the installer's digest and size.
    QJsonObject offerPayload(qint64 sequence, qint64 build = 94) const;
    void serveManifest(const QJsonObject &payload);
    void serveBody(const QByteArray &body, int status = 200);
    void serveInstaller(ScriptedHttpServer::Reply reply);
    void serveInstaller() { serveInstaller(installerReply()); }
    ScriptedHttpServer::Reply installerReply() const;
    int requestsFor(const QByteArray &path) const;

    // A new run of the service over the same folder and preferences, started.
    void startService();
    // Runs a check to its end.
    void check();
    std::optional<QString> download(const UpdateInfo &info);
    UpdateResult install(const QString &file);
    bool folderEmpty() const;

    ManualClock clock;
    ManualTimers timers{clock};
    FakeUpdateSite site;
    ScriptedHttpServer &server = site.server;
    TestSigner signer;
    QTemporaryDir support;
    std::shared_ptr<PreferencesStore> prefs;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    QList<int> quitCodes;
    bool recorderBusy = false;
    QByteArray installer;
    SignedUpdateOptions options;
    std::unique_ptr<SignedUpdateService> service;
};
