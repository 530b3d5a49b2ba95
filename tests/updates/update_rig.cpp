/*
 * Sets up what the update tests share: a local site, a signing key, preferences in a temporary
 * folder, a manual clock and timers, and a running service tied to them. Tests put a manifest or
 * an installer on the site, then call check(), download() or install(), which wait for the
 * service's task and turn it into a plain result. The service can be replaced by startService()
 * while the site, preferences and clock live on.
 */
#include "update_rig.h"

#include "platform/seal/signature.h"
#include "support/await.h"

#include <QDir>
#include <QJsonDocument>
#include <QTest>

UpdateRig::UpdateRig(SignedUpdateOptions tuned)
{
    // Repeats A to Z: index 0 is 'A', 25 is 'Z' and 26 is 'A' again.
    for (int i = 0; i < int(kInstallerSize); ++i)
        installer.append(char('A' + i % 26));
    prefs = awaitTask(PreferencesStore::open(support.filePath(QStringLiteral("preferences.json")))).value.value();
    options = std::move(tuned);
    // Origin, authorities and keys are set over whatever the caller passed; only a launcher given
    // by the caller is kept.
    options.origin = site.origin();
    options.authorities = site.service()->authorities();
    TrustedKeys keys;
    keys.put(QStringLiteral("test-key"), signer.publicKey());
    options.keys = keys;
    if (!options.launcher)
        options.launcher = launcher;
    // Records the code instead of ending the test program.
    options.quit = [this](int code) { quitCodes.append(code); };
    options.applicationSupport = support.path();
    startService();
}

void UpdateRig::startService()
{
    // The old service goes first, so two never share the preferences and timers.
    service.reset();
    service = std::make_unique<SignedUpdateService>(options);
    // The clock and timers come as the state hands them over.
    const Awaited<void> started =
        awaitTask(service->start({prefs, [this] { return recorderBusy; }, &clock, &timers}));
    QVERIFY(started.ok());
}

UpdateRig::~UpdateRig()
{
    // The service holds pointers to the rig's clock and timers, so it has to go before they do.
    service.reset();
    ManualTimers::settle();
}

QUrl UpdateRig::origin() const
{
    return site.origin();
}

QString UpdateRig::issuer() const
{
    return origin().toString();
}

QString UpdateRig::installerSha() const
{
    // Hashes the bytes as they are now; a test that changes the installer must do so before it
    // builds a payload.
    return Sha256::hex(installer);
}

QJsonObject UpdateRig::offerPayload(qint64 sequence, qint64 build) const
{
    QJsonObject payload = TestManifest::payload(issuer(), sequence, clock.now());
    payload.insert(QStringLiteral("windows_build"), double(build));
    payload.insert(QStringLiteral("windows_version"), QStringLiteral("1.0.76"));
    payload.insert(QStringLiteral("windows_url"), installerUrl());
    payload.insert(QStringLiteral("windows_sha256"), installerSha());
    payload.insert(QStringLiteral("windows_size"), double(kInstallerSize));
    return payload;
}

void UpdateRig::serveManifest(const QJsonObject &payload)
{
    serveBody(TestManifest::body(TestManifest::envelope(signer, QStringLiteral("test-key"), payload)));
}

void UpdateRig::serveBody(const QByteArray &body, int status)
{
    site.serveManifest(body, status);
}

ScriptedHttpServer::Reply UpdateRig::installerReply() const
{
    ScriptedHttpServer::Reply reply;
    reply.body = installer;
    return reply;
}

void UpdateRig::serveInstaller(ScriptedHttpServer::Reply reply)
{
    server.script("/dl/LuroPlayer-Setup.exe", std::move(reply));
}

int UpdateRig::requestsFor(const QByteArray &path) const
{
    return site.requestsFor(path);
}

void UpdateRig::check()
{
    // On failure QVERIFY by default leaves only this helper, and the calling test runs on.
    QVERIFY(awaitTask(service->check()).ok());
}

std::optional<QString> UpdateRig::download(const UpdateInfo &info)
{
    Awaited<std::optional<QString>> done = awaitTask(service->download(info, {}));
    // A failed task and a refused download both come back empty; a test that must tell them apart
    // starts the task itself.
    return done.ok() ? *done.value : std::nullopt;
}

UpdateResult UpdateRig::install(const QString &file)
{
    Awaited<UpdateResult> done = awaitTask(service->install(file));
    return done.ok() ? *done.value : UpdateResult::failed;
}

bool UpdateRig::folderEmpty() const
{
    // A folder that does not exist lists nothing and counts as empty.
    return QDir(service->downloadFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty();
}
