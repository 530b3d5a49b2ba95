/*
 * Speaks just enough HTTP over plain sockets to play media and to misbehave on purpose.
 * onConnection() gathers bytes until the request head is complete and hands it to answer(), which
 * records the request, looks up the route by path and writes the reply. The route decides whether
 * the body is a live stream or a film with ranges, and whether it is cut, stalled or withheld. A
 * connection serves one request, so a client must connect again for the next.
 */
#include "support/fake_player_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
// Bounds how much of an unfinished head is buffered before the connection is aborted.
constexpr qsizetype kMaxHead = 16 * 1024;
} // namespace

QByteArray FakePlayerServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakePlayerServer::FakePlayerServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FakePlayerServer::onConnection);
}

FakePlayerServer::~FakePlayerServer()
{
    closeAll();
}

quint16 FakePlayerServer::port() const
{
    return m_server->serverPort();
}

QUrl FakePlayerServer::url(const QByteArray &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(QString::fromLatin1(path)));
}

void FakePlayerServer::serve(const QByteArray &path, Route route)
{
    // A pending turn must go, or its second route would later replace the one set here.
    m_turns.remove(path);
    m_routes.insert(path, std::move(route));
}

void FakePlayerServer::serveFirst(const QByteArray &path, Route first, int times, Route then)
{
    serve(path, std::move(first));
    // Inserted after serve(), which removes the turns of this path.
    m_turns.insert(path, {times, std::move(then)});
}

int FakePlayerServer::requestsFor(const QByteArray &path) const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += r.path == path ? 1 : 0;
    return n;
}

void FakePlayerServer::closeAll()
{
    const auto sockets = findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

void FakePlayerServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // One buffer per connection, shared with the handler, because the head may arrive in
        // several pieces.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            // After the first head, further bytes are read and dropped, so a request body or a
            // second request is not taken for a new head.
            if (socket->property("answered").toBool()) {
                socket->readAll();
                return;
            }
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                if (buffer->size() > kMaxHead)
                    socket->abort();
                return;
            }
            socket->setProperty("answered", true);
            answer(socket, buffer->left(end));
        });
        // Deleted later, not at once, since the signal comes from within the socket's own code.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void FakePlayerServer::answer(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    Request request;
    // "GET /a?x=1 HTTP/1.1" gives the path "/a". The method is not looked at.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    QByteArray target = first.value(1);
    request.path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    m_requests.append(request);

    const auto it = m_routes.constFind(request.path);
    if (it == m_routes.cend()) {
        socket->write("HTTP/1.1 404 Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // A copy, because the insert below can replace the stored route while this request must still
    // get the old one.
    const Route route = *it;
    // With times = 2 the count goes to 1 on the first request and to 0 on the second, which still
    // gets the first route. The third gets the next one. A count of 0 or less serves the first
    // route once.
    if (auto turn = m_turns.find(request.path); turn != m_turns.end() && --turn->first <= 0) {
        m_routes.insert(request.path, std::move(turn->second));
        m_turns.erase(turn);
    }
    // Checked after the recording and the turn count, so an unanswered request counts in both.
    if (route.silent)
        return;
    if (route.status != 200) {
        const QByteArray location = route.location.isEmpty() ? QByteArray() : "Location: " + route.location + "\r\n";
        socket->write("HTTP/1.1 " + QByteArray::number(route.status) + " Refused\r\n" + location
                      + "Content-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    QByteArray body = route.body;
    QByteArray reply;
    if (route.live) {
        // A stream that drops ends where its announced length ends, so the engine does not
        // reconnect by itself.
        const QByteArray length = route.dropAfter >= 0 ? "Content-Length: " + QByteArray::number(route.dropAfter) + "\r\n" : QByteArray();
        reply = "HTTP/1.1 200 OK\r\nContent-Type: " + route.contentType + "\r\n" + length + "Connection: close\r\n\r\n";
    } else {
        qint64 from = 0;
        qint64 to = body.size() - 1;
        const QByteArray range = request.header("Range");
        bool partial = false;
        // For a body of 1000 bytes, "bytes=100-199" sends 100 bytes, and "bytes=900-" runs to byte
        // 999, as does an end beyond the body. A range without a start, or starting past the end,
        // leaves partial false, and the whole body goes out with 200.
        if (range.startsWith("bytes=")) {
            const QList<QByteArray> parts = range.mid(6).split('-');
            bool ok = false;
            const qint64 start = parts.value(0).toLongLong(&ok);
            if (ok && start < body.size()) {
                from = start;
                const qint64 stop = parts.value(1).toLongLong(&ok);
                if (ok && stop >= from)
                    to = std::min<qint64>(stop, body.size() - 1);
                partial = true;
            }
        }
        const QByteArray part = body.mid(from, to - from + 1);
        reply = (partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n");
        reply += "Content-Type: " + route.contentType + "\r\nConnection: close\r\nAccept-Ranges: bytes\r\nContent-Length: "
            + QByteArray::number(part.size()) + "\r\n";
        if (partial)
            reply += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(to) + "/"
                + QByteArray::number(body.size()) + "\r\n";
        reply += "\r\n";
        body = part;
    }
    socket->write(reply);
    // Tested before dropAfter, so a stall wins when both are set. The headers of a film have
    // already announced the full length, which keeps the client waiting for the rest.
    if (route.stallAfter >= 0) {
        socket->write(body.left(route.stallAfter));
        return; // the connection stays open and silent
    }
    if (route.dropAfter >= 0) {
        socket->write(body.left(route.dropAfter));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(body);
    // Closes only once the written bytes are sent. For a live stream without a length, this close
    // marks the end of the body.
    socket->disconnectFromHost();
}
