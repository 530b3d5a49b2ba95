#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <memory>

class QHttpServer;
class QTcpServer;

// A loopback XMLTV guide server on 127.0.0.1 at a free port, optionally over TLS with a
// self-signed certificate (for the name guide.test, so no client trusts it). One guide document
// is offered in several forms:
//   /guide.xml      plain, with a length
//   /guide.xml.gz   the gzip file itself (application/gzip, no content encoding)
//   /encoded.xml    gzip as the content encoding
//   /moved          302 to /guide.xml
//   /drip.xml       the plain guide, 512 bytes every dripInterval
// and every other path answers 404. UI thread only.
class FakeXmltvServer : public QObject
{
    Q_OBJECT
public:
    enum class Transport { Plain, SelfSignedTls };

    explicit FakeXmltvServer(Transport transport = Transport::Plain, QObject *parent = nullptr);
    ~FakeXmltvServer() override;

    void setGuide(QByteArray xml);
    void setDripInterval(std::chrono::milliseconds interval) { m_dripInterval = interval; }

    QUrl url(const QString &path) const;
    quint16 port() const { return m_port; }
    // The User-Agent header of every request, in order.
    const QList<QByteArray> &userAgents() const { return m_userAgents; }

private:
    std::unique_ptr<QHttpServer> m_server;
    Transport m_transport;
    quint16 m_port = 0;
    QByteArray m_guide;
    QByteArray m_packed;
    std::chrono::milliseconds m_dripInterval{20};
    QList<QByteArray> m_userAgents;
};
