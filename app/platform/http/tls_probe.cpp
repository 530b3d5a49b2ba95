/*
 * Finds out what listens at an address by connecting with up to two sockets. probeTls() starts
 * with a TLS handshake; only when that fails the way it would against a plain HTTP server does
 * answersPlainHttp() open a second connection and send a HEAD request. In both steps the socket's
 * signals and a timer report to one Attempt, whose outcome resumes the waiting coroutine.
 */
#include "platform/http/tls_probe.h"

#include "platform/async_wait.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// One attempt over one socket: the first outcome wins, the timer ends it as `other`.
struct Attempt
{
    SharedOutcome<TlsAnswer> outcome;
    QTimer timer;

    explicit Attempt(std::chrono::milliseconds limit)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { outcome.succeed(TlsAnswer::other); });
        timer.start(limit);
    }
};

QCoro::Task<TlsAnswer> handshake(QString host, quint16 port, std::chrono::milliseconds limit)
{
    auto attempt = std::make_shared<Attempt>(limit);
    QSslSocket socket;
    bool certificateSeen = false;
    QObject::connect(&socket, &QSslSocket::encrypted, &socket, [&] { attempt->outcome.succeed(TlsAnswer::secure); });
    // Nothing ignores these errors, so the socket goes on to fail; the flag tells the error
    // handler why.
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&](const QList<QSslError> &) { certificateSeen = true; });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket, [&](QAbstractSocket::SocketError error) {
        // Must come first: a rejected certificate also ends in a handshake error, which the branch
        // further down would take for plain HTTP.
        if (certificateSeen) {
            attempt->outcome.succeed(TlsAnswer::certificateRejected);
        } else if (error == QAbstractSocket::ConnectionRefusedError) {
            attempt->outcome.succeed(TlsAnswer::refused);
        } else if (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::RemoteHostClosedError
                   || error == QAbstractSocket::SslInternalError) {
            attempt->outcome.succeed(TlsAnswer::plainHttp); // to be confirmed by the plain request
        } else {
            attempt->outcome.succeed(TlsAnswer::other);
        }
    });
    socket.connectToHostEncrypted(host, port);
    auto wait = attempt->outcome.wait();
    const TlsAnswer answer = co_await wait;
    // Cuts the signals before the socket is closed, so that abort() cannot call the lambdas again.
    socket.disconnect();
    socket.abort();
    co_return answer;
}

QCoro::Task<bool> answersPlainHttp(QString host, quint16 port, std::chrono::milliseconds limit)
{
    auto attempt = std::make_shared<Attempt>(limit);
    QTcpSocket socket;
    QByteArray head;
    QObject::connect(&socket, &QAbstractSocket::connected, &socket, [&] {
        socket.write("HEAD / HTTP/1.0\r\nHost: " + host.toUtf8() + "\r\n\r\n");
    });
    QObject::connect(&socket, &QIODevice::readyRead, &socket, [&] {
        // The reply may come in pieces, so at most the missing part of five bytes is read: after
        // "HT", three more.
        head += socket.read(5 - head.size());
        if (head.size() >= 5)
            attempt->outcome.succeed(head == "HTTP/" ? TlsAnswer::plainHttp : TlsAnswer::other);
    });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                     [&](QAbstractSocket::SocketError) { attempt->outcome.succeed(TlsAnswer::other); });
    socket.connectToHost(host, port);
    auto wait = attempt->outcome.wait();
    const TlsAnswer answer = co_await wait;
    socket.disconnect();
    socket.abort();
    co_return answer == TlsAnswer::plainHttp;
}

} // namespace

QCoro::Task<TlsAnswer> probeTls(QUrl url, std::chrono::milliseconds limit)
{
    const QString host = url.host();
    if (!url.isValid() || host.isEmpty())
        co_return TlsAnswer::other;
    // An address without a port gives 443.
    const quint16 port = quint16(url.port(443));
    auto tls = handshake(host, port, limit);
    const TlsAnswer answer = co_await std::move(tls);
    // Only this answer is a guess. A server that merely drops the connection also gets here, and
    // without an HTTP reply it ends as other.
    if (answer != TlsAnswer::plainHttp)
        co_return answer;
    auto plain = answersPlainHttp(host, port, limit);
    const bool http = co_await std::move(plain);
    co_return http ? TlsAnswer::plainHttp : TlsAnswer::other;
}
