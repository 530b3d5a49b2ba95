#include "support/fake_xmltv_server.h"

#include "support/gzip.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSslCertificate>
#include <QSslKey>
#include <QTimer>

namespace {

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/guide/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

FakeXmltvServer::FakeXmltvServer(Transport transport, QObject *parent)
    : QObject(parent), m_server(std::make_unique<QHttpServer>()), m_transport(transport)
{
    using Responder = QHttpServerResponder;
    const auto note = [this](const QHttpServerRequest &request) {
        m_userAgents.append(request.value(QByteArrayLiteral("User-Agent")));
    };
    m_server->route(QStringLiteral("/guide.xml"), [this, note](const QHttpServerRequest &request, Responder &&responder) {
        note(request);
        responder.write(m_guide, QByteArrayLiteral("application/xml"));
    });
    m_server->route(QStringLiteral("/guide.xml.gz"), [this, note](const QHttpServerRequest &request, Responder &&responder) {
        note(request);
        responder.write(m_packed, QByteArrayLiteral("application/gzip"));
    });
    m_server->route(QStringLiteral("/encoded.xml"), [this, note](const QHttpServerRequest &request, Responder &&responder) {
        note(request);
        responder.write(m_packed, {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml")},
                                   {QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")}});
    });
    m_server->route(QStringLiteral("/moved"), [this, note](const QHttpServerRequest &request, Responder &&responder) {
        note(request);
        responder.write({{QByteArrayLiteral("Location"), url(QStringLiteral("/guide.xml")).toEncoded()}},
                        Responder::StatusCode::Found);
    });
    m_server->route(QStringLiteral("/drip.xml"), [this, note](const QHttpServerRequest &request, Responder &&responder) {
        note(request);
        auto held = std::make_shared<Responder>(std::move(responder));
        held->writeStatusLine();
        held->writeHeaders({{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/xml")},
                            {QByteArrayLiteral("Content-Length"), QByteArray::number(m_guide.size())}});
        auto *timer = new QTimer(this);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, held, sent] {
            const QByteArray piece = m_guide.mid(*sent, 512);
            *sent += piece.size();
            if (!piece.isEmpty())
                held->writeBody(piece);
            if (*sent >= m_guide.size())
                timer->deleteLater();
        });
        timer->start(m_dripInterval);
    });
    m_server->setMissingHandler([this, note](const QHttpServerRequest &request, Responder &&responder) {
        note(request);
        responder.write(Responder::StatusCode::NotFound);
    });
    if (m_transport == Transport::SelfSignedTls) {
        m_server->sslSetup(QSslCertificate(fixture("xmltv_tls.crt"), QSsl::Pem),
                           QSslKey(fixture("xmltv_tls.key"), QSsl::Ec, QSsl::Pem));
    }
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
}

FakeXmltvServer::~FakeXmltvServer() = default;

void FakeXmltvServer::setGuide(QByteArray xml)
{
    m_guide = std::move(xml);
    m_packed = gzipCompress(m_guide);
}

QUrl FakeXmltvServer::url(const QString &path) const
{
    const QString scheme = m_transport == Transport::SelfSignedTls ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path));
}
