#pragma once

#include "luro_error.h"
#include "platform/server/http_request_parser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class Timers;

// The caps every connection of a server keeps.
struct HttpServerCaps
{
    qsizetype maxHeadBytes = 16 * 1024;          // request line and headers together
    int maxConnections = 32;                     // open at once; more are cut at once
    std::chrono::milliseconds idleTimeout{30'000}; // a connection with no request running
    std::chrono::milliseconds bodyWait{60'000};   // each wait for the next piece of a body
};

// A failure while a request's body was read: the wait for a piece ran out or the connection went.
class HttpServerError : public LuroError
{
public:
    using LuroError::LuroError;
};

class HttpConnection;

// One request and its reply. The handler reads the body (once, under its own cap) and answers
// once; the headers set before the answer go out with it. A reply to a connection that has gone
// is dropped. UI thread only.
class HttpExchange
{
public:
    const RequestHead &request() const { return m_head; }
    const QHostAddress &peer() const { return m_peer; }
    // The Content-Length declared; -1 for none or a chunked body.
    qint64 declaredLength() const { return m_declared; }

    // The whole body, or none when its declared length or the bytes read would pass cap (then
    // the rest is not read and the connection closes after the reply). Raises HttpServerError
    // when a wait for the next piece passes the server's bodyWait, when the whole read takes
    // longer than deadline (zero: no such limit) or when the connection goes.
    QCoro::Task<std::optional<QByteArray>> readBody(qint64 cap, std::chrono::milliseconds deadline = {});

    // Sets a header of the reply (replacing one of the same name).
    void setHeader(const QByteArray &name, const QByteArray &value);
    // Sends the reply with the headers set so far and the body; raises LuroError("Header already
    // sent") for a second answer.
    void respond(int status, const QByteArray &contentType, const QByteArray &body);
    bool responded() const { return m_responded; }

private:
    friend class HttpConnection;
    HttpExchange(HttpConnection *connection, RequestHead head, QHostAddress peer, qint64 declared);

    QPointer<HttpConnection> m_connection;
    RequestHead m_head;
    QHostAddress m_peer;
    qint64 m_declared;
    ServerHeaders m_replyHeaders;
    bool m_responded = false;
    bool m_bodyRead = false;
};

// One handler per request; it may wait, and requests of several connections may overlap.
using HttpHandler = std::function<QCoro::Task<void>(std::shared_ptr<HttpExchange>)>;

// The project's small HTTP/1.1 server on QTcpServer: requests one at a time per connection
// (kept alive), the head capped, bodies read only as far as the handler asks and under its cap,
// chunked bodies decoded, the number of connections capped, and a connection with no request
// running closed after idleTimeout. A handler that fails or ends without answering gets 500.
// It exists because Qt HttpServer (6.4) reads every body whole before a handler sees the request,
// with no hook to cap it. UI thread only.
class HttpServer final : public QObject
{
    Q_OBJECT
public:
    HttpServer(HttpServerCaps caps, Timers &timers, HttpHandler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    // Listens on the address (any-address, loopback, ...) at the port, 0 for one the system picks.
    bool listen(const QHostAddress &address, quint16 port = 0);
    bool isListening() const;
    quint16 port() const;
    // Stops listening and cuts every open connection; a body being read raises in its handler.
    void close();
    int openConnections() const;

    const HttpServerCaps &caps() const { return m_caps; }

Q_SIGNALS:
    // The listener reported an error while accepting connections.
    void failed();

private:
    friend class HttpConnection;
    void onNewConnection();

    const HttpServerCaps m_caps;
    Timers &m_timers;
    HttpHandler m_handler;
    QTcpServer *m_listener = nullptr;
    QList<QPointer<HttpConnection>> m_connections;
};

namespace HttpStatus {
// The reason phrase of a status ("Not Found"); "Unknown" for others.
QByteArray reason(int status);
} // namespace HttpStatus
