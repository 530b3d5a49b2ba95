/*
 * Points the program's update check at a scripted TLS server on loopback. service() packs the
 * server's current origin and the test authority's certificate into an UpdateSite, and the serve
 * methods decide what /version.json answers. Script the manifest before the program asks for it,
 * then use requestsFor() to count what arrived.
 */
#include "support/fake_update_site.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>

namespace {

class LoopbackUpdateSite final : public UpdateSite
{
public:
    LoopbackUpdateSite(QUrl origin, QSslCertificate authority)
        : m_origin(std::move(origin)), m_authority(std::move(authority))
    {
    }
    QString name() const override { return QStringLiteral("Update site (loopback)"); }
    QUrl origin() const override { return m_origin; }
    QList<QSslCertificate> authorities() const override { return {m_authority}; }

private:
    const QUrl m_origin;
    const QSslCertificate m_authority;
};

} // namespace

QUrl FakeUpdateSite::origin() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.port()));
}

std::shared_ptr<UpdateSite> FakeUpdateSite::service() const
{
    return std::make_shared<LoopbackUpdateSite>(origin(), authority.authority);
}

void FakeUpdateSite::serveManifest(const QByteArray &body, int status)
{
    ScriptedHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    server.script("/version.json", reply);
}

void FakeUpdateSite::serveUnsignedOffer(qint64 build)
{
    // The last part of the version is the build less 18, so build 118 is offered as 1.0.100. JSON
    // numbers are doubles, hence the cast, which is exact up to 2^53.
    const QJsonObject manifest{{QStringLiteral("windows_build"), double(build)},
                               {QStringLiteral("windows_version"), QStringLiteral("1.0.%1").arg(build - 18)},
                               {QStringLiteral("windows_url"), origin().toString() + QStringLiteral("/dl/LuroPlayer-Setup.exe")}};
    serveManifest(QJsonDocument(manifest).toJson(QJsonDocument::Compact));
}

int FakeUpdateSite::requestsFor(const QByteArray &path) const
{
    int count = 0;
    for (const ScriptedHttpServer::Request &request : server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}
