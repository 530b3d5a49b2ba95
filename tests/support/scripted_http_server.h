#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>

class QSslCertificate;
class QSslKey;
class QTcpServer;
class QTcpSocket;

// A loopback HTTP/1.1 server for tests whose replies are scripted per path, with the faults a
// real server can show: slow or stalled bodies, lying lengths, resets. It listens on 127.0.0.1
// at a free port from construction and records every request it receives. UI thread only.
//
//   ScriptedHttpServer server;
//   ScriptedHttpServer::Reply reply;
//   reply.body = "hello";
//   reply.dripBytes = 1;
//   reply.dripInterval = 10ms;
//   server.script("/slow", reply);
//   client.open({server.url("/slow")});
class ScriptedHttpServer : public QObject
{
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request
    {
        QByteArray method;
        QByteArray target; // the path with its query, as sent
        QByteArray path;   // without the query
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };

    enum class Framing {
        Length,  // Content-Length: declaredLength, or the body's size
        Chunked, // Transfer-Encoding: chunked, one chunk per piece written
        Close,   // no length: the body ends when the server closes the connection
    };

    struct Reply
    {
        int status = 200;
        Headers headers; // sent as given, after the status line
        QByteArray body;
        Framing framing = Framing::Length;
        qint64 declaredLength = -1; // Length framing: the Content-Length sent in place of the body's size

        std::chrono::milliseconds headDelay{0}; // silence between the request and the head
        qsizetype dripBytes = 0;                // > 0: the body in pieces of this many bytes...
        std::chrono::milliseconds dripInterval{0}; // ...one piece every interval
        qsizetype pauseAfter = -1;              // >= 0: after this many body bytes...
        std::chrono::milliseconds pause{0};     // ...silence this long once
        qsizetype resetAfter = -1;              // >= 0: reset the connection after this many body bytes

        static Reply redirect(const QByteArray &location, int status = 302);
    };

    // Takes over the connection for a request whose path it was scripted for: everything written
    // to the socket is the answer; the server reads nothing more on that connection.
    using RawHandler = std::function<void(QTcpSocket *socket, const Request &request)>;

    enum class Transport {
        Plain,
        SelfSignedTls, // TLS with a certificate for 127.0.0.1 that no client trusts
        Tls,           // TLS with the certificate a test gives (one its own authority signed)
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr) : ScriptedHttpServer(Transport::Plain, parent) {}
    explicit ScriptedHttpServer(Transport transport, QObject *parent = nullptr);
    // TLS with the given certificate and key.
    ScriptedHttpServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    quint16 port() const;
    QUrl url(const QString &pathAndQuery) const; // "http(s)://127.0.0.1:<port>" + pathAndQuery

    // Scripts the answer to every request for this path (without query); a later call replaces it.
    // Unscripted paths answer 404 unless a responder is set.
    void script(const QByteArray &path, Reply reply);
    void scriptRaw(const QByteArray &path, RawHandler handler);
    // Answers every request whose path has no script of its own (instead of 404).
    using Responder = std::function<Reply(const Request &request)>;
    void setResponder(Responder responder) { m_responder = std::move(responder); }

    const QList<Request> &requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }

private:
    class Connection;
    void onNewConnection();
    void listenTls(const QSslCertificate &certificate, const QSslKey &key);
    void listen();

    const Transport m_transport;
    QTcpServer *m_server = nullptr;
    QHash<QByteArray, Reply> m_replies;
    QHash<QByteArray, RawHandler> m_raw;
    Responder m_responder;
    QList<Request> m_requests;
    int m_connections = 0;
};

// A file of tests/fixtures/tls (certificates and keys of the loopback servers).
QByteArray tlsFixture(const QString &name);

// A port on 127.0.0.1 that listens but whose backlog is full, so a new connection stays in its
// handshake: for connect time-outs. Linux drops the handshake's first packet in that state.
class StalledListener
{
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    bool isValid() const { return m_port != 0; }
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
};
