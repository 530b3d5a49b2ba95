// luro-bench-update
//
// The update service against a loopback TLS maker's site served from a thread of its own: a
// signed manifest and a 256 MiB installer made piece by piece as it is sent (the server holds
// no copy). Runs a check, the download and the install (with a launcher that only records the
// call) and prints one JSON line:
//   verify_us:        one verification of the signed manifest (mean of 2,000),
//   check_ms:         the whole check, request to offer,
//   download_mb_s:    the installer's MiB per second, written to file and digest,
//   install_hash_ms:  install() until started: the file's length and SHA-256 read again,
//   ui_block_ms:      the longest gap between two ticks of a 1 ms timer on the UI thread while
//                     the three ran,
//   peak_growth_mb:   the peak resident memory at the end less the resident memory before,
//   progress_calls:   how often the download reported progress, and progress_per_s.
#include "source_load.h"
#include "support/test_authority.h"
#include "support/update_signing.h"

#include "platform/prefs/preferences_store.h"
#include "platform/seal/signature.h"
#include "services/updates/signed_update_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

using BenchSource::LoopWatch;
using BenchSource::peakMb;

constexpr qint64 kBlock = 1024 * 1024;
constexpr qint64 kInstallerBytes = 256 * kBlock;

double residentMb()
{
    return BenchSource::statusMb("VmRSS:");
}

QByteArray block()
{
    QByteArray bytes(kBlock, Qt::Uninitialized);
    quint32 x = 2463534242u;
    for (qint64 i = 0; i < kBlock; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = char(x);
    }
    return bytes;
}

// Answers "/version.json" with the manifest and every other path with the installer, written as
// the socket drains.
class InstallerSite : public QObject
{
public:
    InstallerSite(const TestAuthority &authority, QByteArray block) : m_block(std::move(block))
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(authority.server);
        tls.setPrivateKey(authority.serverKey);
        m_server->setSslConfiguration(tls);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        m_server->listen(QHostAddress::LocalHost, 0);
    }
    quint16 port() const { return m_server->serverPort(); }
    void setManifest(QByteArray manifest) { m_manifest = std::move(manifest); }

private:
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        auto sent = std::make_shared<qint64>(-1);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, sent] {
            request->append(socket->readAll());
            if (*sent >= 0 || !request->contains("\r\n\r\n"))
                return;
            const bool manifest = request->startsWith("GET /version.json ");
            request->clear();
            if (manifest) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_manifest.size())
                              + "\r\nContent-Type: application/json\r\n\r\n" + m_manifest);
                return;
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kInstallerBytes)
                          + "\r\nContent-Type: application/octet-stream\r\n\r\n");
            *sent = 0;
            pump(socket, sent);
        });
        auto *tls = static_cast<QSslSocket *>(socket);
        connect(tls, &QSslSocket::encryptedBytesWritten, socket, [this, socket, sent] { pump(socket, sent); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
    void pump(QTcpSocket *socket, const std::shared_ptr<qint64> &sent)
    {
        // Both the plain and the encrypted bytes still queued count, or the socket's buffer would
        // take the whole installer.
        auto *tls = static_cast<QSslSocket *>(socket);
        while (*sent >= 0 && *sent < kInstallerBytes && tls->bytesToWrite() + tls->encryptedBytesToWrite() < 2 * kBlock) {
            socket->write(m_block);
            *sent += kBlock;
        }
    }

    QSslServer *m_server = new QSslServer(this); // a child, so that it moves with the site
    QByteArray m_manifest;
    QByteArray m_block;
};

struct Figures
{
    double verifyUs = 0, checkMs = 0, downloadMbS = 0, installHashMs = 0, uiBlockMs = 0, peakGrowthMb = 0;
    int progressCalls = 0;
    bool ok = false;
};

QCoro::Task<void> run(SignedUpdateService &service, Figures &out)
{
    LoopWatch watch;
    QElapsedTimer timer;
    timer.start();
    auto check = service.check();
    co_await std::move(check);
    out.checkMs = double(timer.nsecsElapsed()) / 1e6;
    const std::optional<UpdateInfo> offer = service.offer();
    if (!offer)
        co_return;
    timer.restart();
    auto download = service.download(*offer, [&out](double) { ++out.progressCalls; });
    const std::optional<QString> file = co_await std::move(download);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!file)
        co_return;
    out.downloadMbS = double(kInstallerBytes) / double(kBlock) / seconds;
    timer.restart();
    auto install = service.install(*file);
    const UpdateResult result = co_await std::move(install);
    out.installHashMs = double(timer.nsecsElapsed()) / 1e6;
    out.uiBlockMs = watch.longestMs();
    out.ok = result == UpdateResult::started;
}

class NoLaunch final : public InstallerLauncher
{
public:
    bool launch(const QString &, const QStringList &) override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const TestAuthority authority = TestAuthority::make();
    TestSigner signer;
    QByteArray data = block();
    Sha256 digest;
    for (qint64 i = 0; i < kInstallerBytes / kBlock; ++i)
        digest.add(data);
    const QString sha = digest.finish();

    // Made and listening here, then moved to its own thread with what it serves.
    auto *site = new InstallerSite(authority, data);
    const QString origin = QStringLiteral("https://127.0.0.1:%1").arg(site->port());
    QJsonObject payload = TestManifest::payload(origin, 1, QDateTime::currentDateTime());
    payload.insert(QStringLiteral("windows_build"), 94);
    payload.insert(QStringLiteral("windows_url"), origin + QStringLiteral("/LuroPlayer-Setup.exe"));
    payload.insert(QStringLiteral("windows_sha256"), sha);
    payload.insert(QStringLiteral("windows_size"), double(kInstallerBytes));
    const QJsonObject envelope = TestManifest::envelope(signer, QStringLiteral("bench"), payload);
    site->setManifest(TestManifest::body(envelope));
    data.clear();
    QThread siteThread;
    site->moveToThread(&siteThread);
    QObject::connect(&siteThread, &QThread::finished, site, &QObject::deleteLater);
    siteThread.start();

    TrustedKeys keys;
    keys.put(QStringLiteral("bench"), signer.publicKey());
    Figures out;
    QElapsedTimer timer;
    timer.start();
    constexpr int kVerifies = 2000;
    for (int i = 0; i < kVerifies; ++i) {
        if (!UpdateManifest::verify(envelope, keys, QDateTime::currentDateTime(), std::nullopt, 0, origin))
            return 1;
    }
    out.verifyUs = double(timer.nsecsElapsed()) / 1e3 / kVerifies;

    QTemporaryDir support;
    SignedUpdateOptions options;
    options.origin = QUrl(origin);
    options.authorities = {authority.authority};
    options.keys = keys;
    options.launcher = std::make_shared<NoLaunch>();
    options.quit = [](int) {};
    options.applicationSupport = support.path();
    options.firstCheck = std::chrono::hours(1);
    SignedUpdateService service(options);
    auto prefs = QCoro::waitFor(PreferencesStore::open(support.filePath(QStringLiteral("preferences.json"))));
    QCoro::waitFor(service.start({prefs, {}}));
    const double before = residentMb();
    QCoro::waitFor(run(service, out));
    out.peakGrowthMb = peakMb() - before;
    service.dispose();
    siteThread.quit();
    siteThread.wait();
    if (!out.ok) {
        std::fprintf(stderr, "the update did not go through\n");
        return 1;
    }
    std::printf("{\"verify_us\":%.1f,\"check_ms\":%.1f,\"download_mb_s\":%.1f,\"install_hash_ms\":%.1f,"
                "\"ui_block_ms\":%.1f,\"peak_growth_mb\":%.1f,\"progress_calls\":%d,\"progress_per_s\":%.1f}\n",
                out.verifyUs, out.checkMs, out.downloadMbS, out.installHashMs, out.uiBlockMs, out.peakGrowthMb,
                out.progressCalls, out.progressCalls / (double(kInstallerBytes) / double(kBlock) / out.downloadMbS));
    return 0;
}
