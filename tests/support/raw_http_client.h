#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QTcpSocket>

#include <memory>

// A client that writes bytes as they are given to a loopback port and reads replies as they
// come, for servers under test: lying lengths, stalls, pipelined requests. UI thread only.
class RawHttpClient
{
public:
    struct Reply
    {
        int status = 0; // 0: no whole reply arrived
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };

    explicit RawHttpClient(quint16 port, const QHostAddress &host = QHostAddress(QHostAddress::LocalHost));

    bool connected() const;
    void send(const QByteArray &bytes);
    // The next whole reply, waiting for it up to timeoutMs of real time (loopback I/O only).
    Reply next(int timeoutMs = 5000);
    // Whether the server closed the connection, waiting up to timeoutMs.
    bool waitClosed(int timeoutMs = 5000);

    // One request on a new connection and its reply.
    static Reply exchange(quint16 port, const QByteArray &request,
                          const QHostAddress &host = QHostAddress(QHostAddress::LocalHost));
    // A request of the method and path with the body and its Content-Length.
    static QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                              const QByteArray &extraHeaders = {});

private:
    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_in;
};
