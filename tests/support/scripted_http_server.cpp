/*
 * Serves HTTP over loopback from replies a test sets per path. Each accepted socket gets a
 * Connection that buffers input until a whole request is there, records it in the server's shared
 * list and looks the path up: raw handler first, then scripted reply, then responder, then 404.
 * From there a single-shot timer drives the reply, one head, piece, pause or reset at a time, and
 * the connection goes back to reading unless the framing or a fault ends it. The listener at the
 * end works on plain sockets and keeps a port busy by connecting to itself.
 */
#include "support/scripted_http_server.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

// 65,536 bytes, compared with the buffered input while the blank line that ends the head has not
// arrived.
constexpr qsizetype kMaxRequestHead = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Closes with a TCP reset instead of an orderly end.
void resetSocket(QTcpSocket *socket)
{
    // The descriptor is -1 once the socket is closed, and then there is no option to set.
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0) {
        // Linger on with a time of zero makes the close send RST and drop unsent data. It has to
        // be set before abort(), which closes the descriptor.
        const linger hard{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    socket->abort();
}

} // namespace

// The first match wins when a header is repeated.
QByteArray ScriptedHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// The body stays empty and the framing stays Length, so the client gets "Content-Length: 0" and
// can use the connection again.
ScriptedHttpServer::Reply ScriptedHttpServer::Reply::redirect(const QByteArray &location, int status)
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Location", location}};
    return reply;
}

// One client connection: reads requests one after another and plays each scripted reply.
class ScriptedHttpServer::Connection : public QObject
{
public:
    // The socket is the parent, so this object and its timer go when the socket is deleted.
    Connection(ScriptedHttpServer *server, QTcpSocket *socket) : QObject(socket), m_server(server), m_socket(socket)
    {
        m_timer.setSingleShot(true);
        // A coarse timer may be off by a few percent, which would blur the scripted delays.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { step(); });
        connect(socket, &QTcpSocket::readyRead, this, [this] { onReadable(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // Reading waits for a request, Head waits out headDelay, Body sends pieces. Raw is final:
    // nothing leads back from it.
    enum class Phase { Reading, Head, Body, Raw };

    void onReadable()
    {
        // The bytes stay in the socket for the raw handler, which may want to read them itself.
        if (m_phase == Phase::Raw)
            return;
        m_input += m_socket->readAll();
        // Input that arrives while a reply is playing is only stored; finishBody() parses it
        // later.
        if (m_phase == Phase::Reading)
            parseRequest();
    }

    // Takes one request off the front of m_input. An incomplete one is left untouched, so the next
    // call starts again from the same first byte with more data behind it.
    void parseRequest()
    {
        const qsizetype end = m_input.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_input.size() > kMaxRequestHead)
                m_socket->abort();
            return;
        }
        const QList<QByteArray> lines = m_input.left(end).split('\n');
        Request request;
        // value() gives an empty array for a missing part, so a malformed request line leads to an
        // empty method or target, not an access out of range. "GET /a?x=1 HTTP/1.1" gives the
        // target "/a?x=1" and the path "/a".
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        const qsizetype query = request.target.indexOf('?');
        request.path = query < 0 ? request.target : request.target.left(query);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // Without the header the value is empty, which converts to 0: a request with no body.
        const qsizetype bodyLength = request.header("Content-Length").toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With end at 40 and a length of 5, the request is
        // complete at 49 bytes.
        if (m_input.size() < end + 4 + bodyLength)
            return;
        request.body = m_input.mid(end + 4, bodyLength);
        // Bytes past this request belong to the next one and stay in the buffer.
        m_input.remove(0, end + 4 + bodyLength);
        // Recorded before the answer is chosen, so unscripted requests are listed too, and a
        // handler or responder finds the current request last in requests().
        m_server->m_requests.append(request);

        if (const auto raw = m_server->m_raw.constFind(request.path); raw != m_server->m_raw.cend()) {
            // Set before the handler runs, so that a readyRead raised during the call already
            // leaves the input alone.
            m_phase = Phase::Raw;
            (*raw)(m_socket, request);
            return;
        }
        if (const auto scripted = m_server->m_replies.constFind(request.path); scripted != m_server->m_replies.cend()) {
            // A copy: scripting the path again does not alter a reply that is already playing.
            m_reply = *scripted;
        } else if (m_server->m_responder) {
            m_reply = m_server->m_responder(request);
        } else {
            m_reply = Reply();
            m_reply.status = 404;
            m_reply.body = "not scripted";
        }
        m_sent = 0;
        m_paused = false;
        m_phase = Phase::Head;
        // Even a delay of zero goes through the event loop, so step() does not run inside this
        // call, nor nest when finishBody() calls in here.
        m_timer.start(m_reply.headDelay);
    }

    // Does one action per timer tick and starts the timer again while the reply goes on. The order
    // of the checks matters: a reset or pause set at exactly the body's size still happens,
    // because both are tested before the end of the body.
    void step()
    {
        if (m_phase == Phase::Head) {
            writeHead();
            m_phase = Phase::Body;
        }
        if (m_phase != Phase::Body)
            return;
        if (m_reply.resetAfter >= 0 && m_sent >= m_reply.resetAfter) {
            resetSocket(m_socket);
            return;
        }
        // m_paused lets the pause happen once; without it the same test would hold at every later
        // tick.
        if (m_reply.pauseAfter >= 0 && !m_paused && m_sent >= m_reply.pauseAfter) {
            m_paused = true;
            m_timer.start(m_reply.pause);
            return;
        }
        if (m_sent >= m_reply.body.size()) {
            finishBody();
            return;
        }
        qsizetype size = m_reply.body.size() - m_sent;
        if (m_reply.dripBytes > 0)
            size = std::min(size, m_reply.dripBytes);
        // Cuts the piece so that it ends exactly at the next reset or pause point. A body of 10
        // with dripBytes 4 and pauseAfter 6 goes out as 4, 2, the pause, then 4.
        for (qsizetype limit : {m_reply.resetAfter, m_paused ? qsizetype(-1) : m_reply.pauseAfter}) {
            if (limit > m_sent)
                size = std::min(size, limit - m_sent);
        }
        writePiece(m_reply.body.mid(m_sent, size));
        m_sent += size;
        const bool more = m_sent < m_reply.body.size();
        // The interval applies only between drips. After the last piece, or without dripping, the
        // next step follows at once.
        m_timer.start(more && m_reply.dripBytes > 0 ? m_reply.dripInterval : std::chrono::milliseconds(0));
    }

    void writeHead()
    {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(m_reply.status) + ' ' + reasonPhrase(m_reply.status) + "\r\n";
        for (const auto &[name, value] : m_reply.headers)
            head += name + ": " + value + "\r\n";
        switch (m_reply.framing) {
        case Framing::Length:
            // A declared length of 0 counts as given; only a negative one falls back to the body's
            // size.
            head += "Content-Length: "
                + QByteArray::number(m_reply.declaredLength >= 0 ? m_reply.declaredLength : m_reply.body.size()) + "\r\n";
            break;
        case Framing::Chunked:
            head += "Transfer-Encoding: chunked\r\n";
            break;
        case Framing::Close:
            head += "Connection: close\r\n";
            break;
        }
        m_socket->write(head + "\r\n");
    }

    // Chunk sizes are hexadecimal, so 26 bytes are announced as "1a". The piece must not be empty,
    // since a chunk of size 0 ends the body; step() returns before writing when nothing is left.
    void writePiece(const QByteArray &piece)
    {
        if (m_reply.framing == Framing::Chunked)
            m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            m_socket->write(piece);
    }

    // Ends the reply as its framing demands. Where it returns early the phase stays Body and no
    // timer runs, so later input is stored but not answered.
    void finishBody()
    {
        switch (m_reply.framing) {
        case Framing::Length:
            // A declared length beyond the body leaves the client waiting for the rest.
            if (m_reply.declaredLength > m_reply.body.size())
                return;
            break;
        case Framing::Chunked:
            m_socket->write("0\r\n\r\n");
            break;
        case Framing::Close:
            m_socket->disconnectFromHost();
            return;
        }
        m_phase = Phase::Reading;
        // A request that came in during the reply is already in m_input and may bring no further
        // readyRead, so it is looked for now.
        parseRequest();
    }

    ScriptedHttpServer *m_server;
    QTcpSocket *m_socket;
    QTimer m_timer;
    QByteArray m_input;
    Phase m_phase = Phase::Reading;
    Reply m_reply;
    qsizetype m_sent = 0;
    bool m_paused = false;
};

QByteArray tlsFixture(const QString &name)
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/tls/") + name);
    // A file that cannot be opened gives a warning and an empty result.
    if (!file.open(QIODevice::ReadOnly))
        qWarning("ScriptedHttpServer: cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

ScriptedHttpServer::ScriptedHttpServer(Transport transport, QObject *parent) : QObject(parent), m_transport(transport)
{
    if (transport == Transport::Plain)
        m_server = new QTcpServer(this);
    else
        listenTls(QSslCertificate(tlsFixture(QStringLiteral("self_signed.crt")), QSsl::Pem),
                  QSslKey(tlsFixture(QStringLiteral("self_signed.key")), QSsl::Ec, QSsl::Pem));
    // listen() uses m_server, so it comes after either branch has set it.
    listen();
}

ScriptedHttpServer::ScriptedHttpServer(const QSslCertificate &certificate, const QSslKey &key, QObject *parent)
    : QObject(parent), m_transport(Transport::Tls)
{
    listenTls(certificate, key);
    listen();
}

void ScriptedHttpServer::listenTls(const QSslCertificate &certificate, const QSslKey &key)
{
    auto *tls = new QSslServer(this);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate);
    config.setPrivateKey(key);
    // Concerns the client's certificate only: none is asked for. How the client checks this server
    // is not affected.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    tls->setSslConfiguration(config);
    m_server = tls;
}

void ScriptedHttpServer::listen()
{
    // Port 0 lets the system pick a free one, so test programs can run side by side. On failure
    // there is only the warning, and port() returns 0.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qWarning("ScriptedHttpServer: cannot listen: %s", qPrintable(m_server->errorString()));
    // For TLS this signal comes once the handshake is done, while newConnection comes earlier. A
    // handshake that fails is therefore not counted as a connection.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

quint16 ScriptedHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl ScriptedHttpServer::url(const QString &pathAndQuery) const
{
    const QString scheme = m_transport == Transport::Plain ? QStringLiteral("http") : QStringLiteral("https");
    // pathAndQuery needs its own leading slash. It is put in last because an escape in it such as
    // "%2F" would otherwise be taken for a place marker by a later arg().
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(pathAndQuery));
}

void ScriptedHttpServer::script(const QByteArray &path, Reply reply)
{
    // parseRequest() looks in m_raw first, so an older raw handler would hide this reply.
    m_raw.remove(path);
    m_replies.insert(path, std::move(reply));
}

void ScriptedHttpServer::scriptRaw(const QByteArray &path, RawHandler handler)
{
    m_replies.remove(path);
    m_raw.insert(path, std::move(handler));
}

void ScriptedHttpServer::onNewConnection()
{
    // Several connections may be waiting by the time this runs, so the queue is emptied.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        // Not leaked: the socket owns it.
        new Connection(this, socket);
    }
}

StalledListener::StalledListener()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    // getsockname() writes the port the system picked into address, which the filler then connects
    // to.
    socklen_t length = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 0) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    // One finished handshake fills a backlog of zero; it is never accepted.
    m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        return;
    // Set last, so after any failed step the port stays 0 and isValid() is false.
    m_port = ntohs(address.sin_port);
}

// Descriptors that were never opened are still -1, so a half-finished setup is cleaned up too.
StalledListener::~StalledListener()
{
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listener >= 0)
        ::close(m_listener);
}
