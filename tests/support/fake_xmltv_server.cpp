/*
 * Serves one guide document over loopback HTTP in several transfer forms, so that a client's
 * handling of gzip, redirects, slow bodies and broken connections can be tried on the same
 * content. The setters store their value and call script(), which builds the replies afresh, and
 * userAgents() reads back the requests the scripted server recorded.
 */
#include "support/fake_xmltv_server.h"

#include "support/gzip.h"
#include "support/scripted_http_server.h"

#include <QFile>

namespace {

ScriptedHttpServer::Reply reply(QByteArray body, QByteArray contentType)
{
    ScriptedHttpServer::Reply r;
    r.headers = {{"Content-Type", std::move(contentType)}};
    r.body = std::move(body);
    return r;
}

} // namespace

FakeXmltvServer::FakeXmltvServer(Transport transport, QObject *parent)
    : QObject(parent),
      m_server(std::make_unique<ScriptedHttpServer>(transport == Transport::SelfSignedTls
                                                        ? ScriptedHttpServer::Transport::SelfSignedTls
                                                        : ScriptedHttpServer::Transport::Plain))
{
    // Scripts the paths at once, so the fixture guide is served from construction on.
    setGuide(smallGuide());
}

// Defined here because the header only forward-declares ScriptedHttpServer, and unique_ptr needs
// the complete type to delete it.
FakeXmltvServer::~FakeXmltvServer() = default;

QByteArray FakeXmltvServer::smallGuide()
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/guide/small.xml"));
    if (!file.open(QIODevice::ReadOnly))
        qWarning("FakeXmltvServer: cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

void FakeXmltvServer::setGuide(QByteArray xml)
{
    m_guide = std::move(xml);
    script();
}

void FakeXmltvServer::setDrip(qsizetype bytes, std::chrono::milliseconds interval)
{
    m_dripBytes = bytes;
    m_dripInterval = interval;
    // The replies hold copies of the drip values, so they must be scripted again.
    script();
}

void FakeXmltvServer::script()
{
    const QByteArray packed = gzipCompress(m_guide);
    m_server->script("/guide.xml", reply(m_guide, "application/xml"));
    m_server->script("/guide.xml.gz", reply(packed, "application/gzip"));
    // The same packed bytes as /guide.xml.gz, but declared as a content encoding, which leaves the
    // unpacking to the HTTP layer.
    ScriptedHttpServer::Reply encoded = reply(packed, "application/xml");
    encoded.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    m_server->script("/encoded.xml", encoded);
    m_server->script("/moved", ScriptedHttpServer::Reply::redirect(url(QStringLiteral("/guide.xml")).toEncoded()));
    ScriptedHttpServer::Reply drip = reply(m_guide, "application/xml");
    drip.dripBytes = m_dripBytes;
    drip.dripInterval = m_dripInterval;
    m_server->script("/drip.xml", drip);
    ScriptedHttpServer::Reply cut = reply(m_guide, "application/xml");
    cut.resetAfter = m_guide.size() / 2;
    m_server->script("/cut.xml", cut);
}

QUrl FakeXmltvServer::url(const QString &pathAndQuery) const
{
    return m_server->url(pathAndQuery);
}

quint16 FakeXmltvServer::port() const
{
    return m_server->port();
}

// A client that follows /moved adds two entries, one for each hop.
QList<QByteArray> FakeXmltvServer::userAgents() const
{
    QList<QByteArray> agents;
    for (const ScriptedHttpServer::Request &request : m_server->requests())
        agents.append(request.header("User-Agent"));
    return agents;
}
