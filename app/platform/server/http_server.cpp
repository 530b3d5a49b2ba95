#include "platform/server/http_server.h"

#include "platform/background.h"
#include "platform/detach.h"
#include "platform/timers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <coroutine>
#include <cstring>

namespace {

// What the socket buffers ahead of the handler: a body nobody reads stays with the system.
constexpr qint64 kSocketBuffer = 64 * 1024;
// The most body bytes read from the socket in one go before other events get their turn: a
// fast client would otherwise hold the thread for the whole body.
constexpr qint64 kBodySlice = 256 * 1024;
// From this declared length on, a body's memory is prepared on a background worker.
constexpr qint64 kTouchedBodyFrom = 1024 * 1024;

} // namespace

QByteArray HttpStatus::reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 413: return "Content Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}

// One accepted connection: reads heads, runs the handler of each request in turn, writes the
// replies and closes when asked, on a failure, when a body was left unread, or when idle.
class HttpConnection final : public QObject
{
public:
    HttpConnection(HttpServer &server, QTcpSocket *socket)
        : QObject(&server), m_server(server), m_socket(socket), m_parser(server.caps().maxHeadBytes)
    {
        m_socket->setParent(this);
        m_socket->setReadBufferSize(kSocketBuffer);
        connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadable);
        connect(m_socket, &QTcpSocket::disconnected, this, [this] { drop(); });
        connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError || !m_exchange)
                drop();
        });
        becomeIdle();
        onReadable();
    }

    // Cuts the connection: a waiting body read resumes with the loss, the object goes later.
    void drop()
    {
        if (m_dropped)
            return;
        m_dropped = true;
        cut();
    }

    bool dropped() const { return m_dropped; }

    QCoro::Task<std::optional<QByteArray>> readBody(qint64 cap, std::chrono::milliseconds deadline);
    void respond(int status, const ServerHeaders &headers, const QByteArray &body);

private:
    enum class Woken { data, timeout, lost };

    struct BodyWait
    {
        HttpConnection *connection;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { connection->m_waiter = handle; }
        Woken await_resume() const noexcept { return connection->m_woken; }
    };

    // The waits below end early when their source is cancelled: a connection of 1,000 quick
    // requests holds one wait of each kind, not 1,000.
    static QCoro::Task<void> timeBodyWait(QPointer<HttpConnection> connection, quint64 generation, Timers &timers,
                                          std::chrono::milliseconds wait, CancelToken cancel)
    {
        auto sleeping = timers.sleepUnless(wait, cancel);
        co_await std::move(sleeping);
        if (!cancel.cancelled() && connection && connection->m_waitGeneration == generation)
            connection->wake(Woken::timeout);
    }

    // Ends the body read of the given run once the deadline has passed.
    static QCoro::Task<void> timeBodyDeadline(QPointer<HttpConnection> connection, quint64 run, Timers &timers,
                                              std::chrono::milliseconds deadline, CancelToken cancel)
    {
        auto sleeping = timers.sleepUnless(deadline, cancel);
        co_await std::move(sleeping);
        if (!cancel.cancelled() && connection && connection->m_bodyRun == run) {
            connection->m_deadlinePassed = true;
            connection->wake(Woken::timeout);
        }
    }

    static QCoro::Task<void> timeIdle(QPointer<HttpConnection> connection, quint64 generation, Timers &timers,
                                      std::chrono::milliseconds wait, CancelToken cancel)
    {
        auto sleeping = timers.sleepUnless(wait, cancel);
        co_await std::move(sleeping);
        if (!cancel.cancelled() && connection && connection->m_idleGeneration == generation && !connection->m_exchange) {
            // Also a connection closing after its reply whose client does not take the reply.
            connection->m_dropped = true;
            connection->cut();
        }
    }

    void cut()
    {
        ++m_idleGeneration;
        m_idleWait.cancel();
        m_socket->abort();
        wake(Woken::lost);
        deleteLater();
    }

    void wake(Woken why)
    {
        if (!m_waiter)
            return;
        m_woken = why;
        ++m_waitGeneration;
        m_stallWait.restart();
        std::exchange(m_waiter, nullptr).resume();
    }

    void becomeIdle()
    {
        const quint64 generation = ++m_idleGeneration;
        m_idleWait.restart();
        detach(timeIdle(this, generation, m_server.m_timers, m_server.caps().idleTimeout, m_idleWait.token()),
               QStringLiteral("Idle connection"));
    }

    void onReadable()
    {
        if (m_dropped)
            return;
        if (m_parser.state() == HttpRequestParser::State::head) {
            m_parser.feed(m_socket->readAll());
            startIfReady();
        } else if (m_waiter) {
            m_parser.feed(m_socket->readAll());
            wake(Woken::data);
        }
        // Otherwise the bytes wait in the socket until the handler asks for them.
    }

    void startIfReady()
    {
        if (m_dropped || m_exchange)
            return;
        switch (m_parser.state()) {
        case HttpRequestParser::State::head:
            return;
        case HttpRequestParser::State::failed:
            m_closeAfter = true;
            writeReply(m_parser.failure(), {{"Content-Type", "text/plain"}}, HttpStatus::reason(m_parser.failure()));
            return;
        case HttpRequestParser::State::body:
        case HttpRequestParser::State::done:
            break;
        }
        ++m_idleGeneration;
        m_idleWait.restart();
        m_closeAfter = m_parser.closeAfter();
        m_exchange = std::shared_ptr<HttpExchange>(
            new HttpExchange(this, m_parser.head(), m_socket->peerAddress(), m_parser.declaredLength()));
        detach(run(m_server.m_handler, m_exchange), QStringLiteral("HTTP request"));
    }

    static QCoro::Task<void> run(HttpHandler handler, std::shared_ptr<HttpExchange> exchange)
    {
        try {
            auto handling = handler(exchange);
            co_await std::move(handling);
        } catch (...) {
            if (!exchange->responded()) {
                try {
                    exchange->respond(500, "text/plain", "Error");
                } catch (...) {
                }
            }
            throw;
        }
        if (!exchange->responded())
            exchange->respond(500, "text/plain", "Error");
    }

    void writeReply(int status, const ServerHeaders &headers, const QByteArray &body)
    {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + HttpStatus::reason(status) + "\r\n";
        for (const auto &[name, value] : headers)
            out += name + ": " + value + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += m_closeAfter ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
        out += body;
        m_socket->write(out);
        if (m_closeAfter) {
            m_dropped = true;
            becomeIdle();
            connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
            m_socket->disconnectFromHost();
            if (m_socket->state() == QAbstractSocket::UnconnectedState)
                deleteLater();
        }
    }

    HttpServer &m_server;
    QTcpSocket *m_socket;
    HttpRequestParser m_parser;
    std::shared_ptr<HttpExchange> m_exchange;
    std::coroutine_handle<> m_waiter;
    Woken m_woken = Woken::data;
    quint64 m_waitGeneration = 0;
    quint64 m_idleGeneration = 0;
    quint64 m_bodyRun = 0;        // counts body reads; a deadline ends only its own
    bool m_deadlinePassed = false; // of the body read running now
    bool m_closeAfter = false;
    bool m_dropped = false;
    CancelSource m_idleWait;     // the wait for the connection's idle time
    CancelSource m_stallWait;    // the wait for the next piece of a body
    CancelSource m_deadlineWait; // the deadline of the body read running now
};

QCoro::Task<std::optional<QByteArray>> HttpConnection::readBody(qint64 cap, std::chrono::milliseconds deadline)
{
    QPointer<HttpConnection> self(this);
    if (m_parser.declaredLength() > cap) {
        m_closeAfter = true;
        co_return std::nullopt;
    }
    const quint64 run = ++m_bodyRun;
    m_deadlinePassed = false;
    // Whatever way the read ends, a deadline still running no longer applies to this connection.
    struct EndRun
    {
        QPointer<HttpConnection> connection;
        quint64 run;
        ~EndRun()
        {
            if (connection && connection->m_bodyRun == run) {
                ++connection->m_bodyRun;
                connection->m_deadlineWait.restart();
            }
        }
    } endRun{self, run};
    if (deadline.count() > 0)
        detach(timeBodyDeadline(this, run, m_server.m_timers, deadline, m_deadlineWait.token()),
               QStringLiteral("Body deadline"));
    QByteArray body;
    // Growing a large body copies it into fresh memory, which holds the thread far longer than
    // filling it: a declared length (within the cap) is reserved once. The first write to each
    // page of fresh memory costs a page fault (some 5,000 for 20 MiB), so a large body's memory
    // is first written on a background worker, while this coroutine waits and nothing else
    // touches it.
    if (m_parser.declaredLength() >= kTouchedBodyFrom) {
        body.resize(qsizetype(m_parser.declaredLength()));
        auto touching = runInBackground([start = body.data(), size = body.size()] { std::memset(start, 0, size_t(size)); });
        co_await std::move(touching);
        if (!self)
            throw HttpServerError(QStringLiteral("The connection was closed."));
        body.truncate(0); // the capacity stays
    } else if (m_parser.declaredLength() > 0) {
        body.reserve(qsizetype(m_parser.declaredLength()));
    }
    qint64 slice = 0; // bytes read from the socket since this coroutine last gave the thread back
    while (true) {
        if (m_deadlinePassed) {
            m_closeAfter = true;
            throw HttpServerError(QStringLiteral("The request body took too long."));
        }
        if (m_parser.state() == HttpRequestParser::State::failed) {
            m_closeAfter = true;
            throw HttpServerError(QStringLiteral("The request body is malformed."));
        }
        if (m_parser.state() != HttpRequestParser::State::body)
            break;
        // One byte past the cap tells a body that is too large from one that fits exactly.
        const QByteArray piece = m_parser.takeBody(qsizetype(cap - body.size() + 1));
        if (!piece.isEmpty()) {
            body.append(piece);
            if (body.size() > cap) {
                m_closeAfter = true;
                co_return std::nullopt;
            }
            continue;
        }
        if (m_parser.state() != HttpRequestParser::State::body)
            continue;
        const bool waiting = m_socket->bytesAvailable() > 0;
        if (waiting && slice < kBodySlice) {
            const QByteArray bytes = m_socket->readAll();
            slice += bytes.size();
            m_parser.feed(bytes);
            continue;
        }
        if (m_dropped)
            throw HttpServerError(QStringLiteral("The connection was closed."));
        const quint64 generation = ++m_waitGeneration;
        if (waiting) {
            // The bytes already here raise no further readyRead: come back on the next turn.
            QTimer::singleShot(0, this, [this, generation] {
                if (m_waitGeneration == generation)
                    wake(Woken::data);
            });
        } else {
            detach(timeBodyWait(this, generation, m_server.m_timers, m_server.caps().bodyWait, m_stallWait.token()),
                   QStringLiteral("Body wait"));
        }
        slice = 0;
        const Woken woken = co_await BodyWait{this};
        if (!self || woken == Woken::lost) {
            throw HttpServerError(QStringLiteral("The connection was closed."));
        }
        if (woken == Woken::timeout) {
            m_closeAfter = true;
            throw HttpServerError(m_deadlinePassed ? QStringLiteral("The request body took too long.")
                                                   : QStringLiteral("The request body stalled."));
        }
    }
    co_return body;
}

void HttpConnection::respond(int status, const ServerHeaders &headers, const QByteArray &body)
{
    if (m_dropped)
        return;
    // A body left unread cannot be told from the next request: the connection closes after this.
    if (m_parser.state() == HttpRequestParser::State::body)
        m_closeAfter = true;
    writeReply(status, headers, body);
    m_exchange.reset();
    if (m_dropped)
        return;
    m_parser.next();
    becomeIdle();
    // A request that came along already starts on the next turn of the loop.
    QTimer::singleShot(0, this, [this] {
        if (m_dropped)
            return;
        if (m_socket->bytesAvailable() > 0)
            m_parser.feed(m_socket->readAll());
        startIfReady();
    });
}

HttpExchange::HttpExchange(HttpConnection *connection, RequestHead head, QHostAddress peer, qint64 declared)
    : m_connection(connection), m_head(std::move(head)), m_peer(std::move(peer)), m_declared(declared)
{
}

QCoro::Task<std::optional<QByteArray>> HttpExchange::readBody(qint64 cap, std::chrono::milliseconds deadline)
{
    if (m_bodyRead)
        throw HttpServerError(QStringLiteral("The request body was read already."));
    m_bodyRead = true;
    QPointer<HttpConnection> connection = m_connection;
    if (!connection || connection->dropped())
        throw HttpServerError(QStringLiteral("The connection was closed."));
    auto reading = connection->readBody(cap, deadline);
    co_return co_await std::move(reading);
}

void HttpExchange::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[key, old] : m_replyHeaders)
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            old = value;
            return;
        }
    m_replyHeaders.append({name, value});
}

void HttpExchange::respond(int status, const QByteArray &contentType, const QByteArray &body)
{
    if (m_responded)
        throw LuroError(QStringLiteral("Header already sent"));
    m_responded = true;
    ServerHeaders headers = m_replyHeaders;
    headers.append({"Content-Type", contentType});
    if (m_connection)
        m_connection->respond(status, headers, body);
}

HttpServer::HttpServer(HttpServerCaps caps, Timers &timers, HttpHandler handler, QObject *parent)
    : QObject(parent), m_caps(caps), m_timers(timers), m_handler(std::move(handler))
{
}

HttpServer::~HttpServer()
{
    close();
}

bool HttpServer::listen(const QHostAddress &address, quint16 port)
{
    close();
    m_listener = new QTcpServer(this);
    connect(m_listener, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    connect(m_listener, &QTcpServer::acceptError, this, &HttpServer::failed);
    if (!m_listener->listen(address, port)) {
        delete m_listener;
        m_listener = nullptr;
        return false;
    }
    return true;
}

bool HttpServer::isListening() const
{
    return m_listener && m_listener->isListening();
}

quint16 HttpServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void HttpServer::close()
{
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    const QList<QPointer<HttpConnection>> open = std::exchange(m_connections, {});
    for (const QPointer<HttpConnection> &connection : open)
        if (connection)
            connection->drop();
}

int HttpServer::openConnections() const
{
    int count = 0;
    for (const QPointer<HttpConnection> &connection : m_connections)
        if (connection && !connection->dropped())
            ++count;
    return count;
}

void HttpServer::onNewConnection()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        m_connections.removeIf([](const QPointer<HttpConnection> &c) { return !c || c->dropped(); });
        if (openConnections() >= m_caps.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_connections.append(new HttpConnection(*this, socket));
    }
}
