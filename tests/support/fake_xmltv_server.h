#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

class ScriptedHttpServer;

// A loopback XMLTV guide server on 127.0.0.1 at a free port, optionally over TLS with a
// self-signed certificate that no client trusts. One guide document (by default the fixture
// guide/small.xml) is offered in several forms:
//   /guide.xml      plain, with a length
//   /guide.xml.gz   the gzip file itself (application/gzip, no content encoding)
//   /encoded.xml    gzip as the content encoding
//   /moved          302 to /guide.xml
//   /drip.xml       the plain guide in tiny pieces, one every drip interval
//   /cut.xml        the plain guide with its full length declared, reset after half of it
// and every other path answers 404. Queries are ignored. UI thread only.
class FakeXmltvServer : public QObject
{
    Q_OBJECT
public:
    enum class Transport { Plain, SelfSignedTls };

    explicit FakeXmltvServer(Transport transport = Transport::Plain, QObject *parent = nullptr);
    ~FakeXmltvServer() override;

    // The fixture guide of tests/fixtures/guide/small.xml.
    static QByteArray smallGuide();

    void setGuide(QByteArray xml);
    // /drip.xml: `bytes` at a time, one piece every `interval` (default 61 bytes every 1 ms).
    void setDrip(qsizetype bytes, std::chrono::milliseconds interval);

    QUrl url(const QString &pathAndQuery) const;
    quint16 port() const;
    // The User-Agent header of every request, in order.
    QList<QByteArray> userAgents() const;

private:
    void script();

    std::unique_ptr<ScriptedHttpServer> m_server;
    QByteArray m_guide;
    qsizetype m_dripBytes = 61;
    std::chrono::milliseconds m_dripInterval{1};
};
