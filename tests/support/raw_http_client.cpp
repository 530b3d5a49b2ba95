/*
 * Talks HTTP over a plain socket, sending bytes untouched and cutting replies out of the incoming
 * stream by their Content-Length. next() and waitClosed() both collect into m_in, so bytes after
 * one reply, such as a second pipelined one, wait there for the next call.
 */
#include "support/raw_http_client.h"

#include <QHostAddress>
#include <QTest>

QByteArray RawHttpClient::Reply::header(const QByteArray &name) const
{
    // When a header is repeated, the first one wins.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

RawHttpClient::RawHttpClient(quint16 port, const QHostAddress &host) : m_socket(std::make_unique<QTcpSocket>())
{
    m_socket->connectToHost(host, port);
    m_socket->waitForConnected(5000);
}

bool RawHttpClient::connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

void RawHttpClient::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

RawHttpClient::Reply RawHttpClient::next(int timeoutMs)
{
    Reply reply;
    // qWaitFor() calls this until it returns true. Nothing leaves m_in before the reply is whole,
    // so after a timeout a later next() can still complete it.
    const auto whole = [&]() -> bool {
        m_in += m_socket->readAll();
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = m_in.left(end).split('\n');
        qint64 length = 0;
        Reply parsed;
        parsed.status = lines.value(0).split(' ').value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                parsed.headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
        }
        // An absent header counts as 0, ending the reply at the blank line. With end at 40 and a
        // length of 5, 49 bytes are needed.
        length = parsed.header("Content-Length").toLongLong();
        if (m_in.size() < end + 4 + length)
            return false;
        parsed.body = m_in.mid(end + 4, length);
        m_in.remove(0, end + 4 + length);
        reply = parsed;
        return true;
    };
    [[maybe_unused]] const bool arrived = QTest::qWaitFor(whole, timeoutMs);
    return reply;
}

bool RawHttpClient::waitClosed(int timeoutMs)
{
    return QTest::qWaitFor([&] {
        // Replies that arrive before the close are kept for next().
        m_in += m_socket->readAll();
        return m_socket->state() == QAbstractSocket::UnconnectedState;
    }, timeoutMs);
}

RawHttpClient::Reply RawHttpClient::exchange(quint16 port, const QByteArray &request, const QHostAddress &host)
{
    RawHttpClient client(port, host);
    client.send(request);
    return client.next();
}

QByteArray RawHttpClient::request(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                                  const QByteArray &extraHeaders)
{
    // Each line in extraHeaders must bring its own "\r\n".
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
    // A POST without a body still states a length of 0.
    if (!body.isEmpty() || method == "POST")
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
}
