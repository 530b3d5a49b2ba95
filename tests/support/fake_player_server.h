#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <utility>

class QTcpServer;
class QTcpSocket;

// A loopback server of media files for the player: live channels (no length, the body ends
// when the connection closes), films with byte ranges, and the faults a channel shows: a stream
// that stalls after some bytes and keeps the connection open, one that drops, an error status.
// It listens on 127.0.0.1 at a free port from construction and records every request.
// UI thread only.
class FakePlayerServer final : public QObject
{
    Q_OBJECT
public:
    struct Route
    {
        QByteArray body;
        int status = 200;
        bool live = true;          // no length and no ranges; else a film with ranges
        qsizetype stallAfter = -1; // >= 0: after this many bytes, silence with the connection open
        qsizetype dropAfter = -1;  // >= 0: a live stream of this many bytes, then closed
        QByteArray contentType = "video/mp2t";
        QByteArray location;       // sent as Location with a status other than 200
        bool silent = false;       // the request is read and never answered
    };
    struct Request
    {
        QByteArray path;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    };

    explicit FakePlayerServer(QObject *parent = nullptr);
    ~FakePlayerServer() override;

    quint16 port() const;
    QUrl url(const QByteArray &path) const;
    // Serves the route at this path (without query); a later call replaces it. Others are 404.
    void serve(const QByteArray &path, Route route);
    // Serves `first` to the next `times` requests of the path, then `then`.
    void serveFirst(const QByteArray &path, Route first, int times, Route then);
    const QList<Request> &requests() const { return m_requests; }
    int requestsFor(const QByteArray &path) const;
    // Closes every open connection (stalled streams included).
    void closeAll();

private:
    void onConnection();
    void answer(QTcpSocket *socket, const QByteArray &head);

    QTcpServer *m_server;
    QHash<QByteArray, Route> m_routes;
    QHash<QByteArray, std::pair<int, Route>> m_turns; // requests left of a first route, the next
    QList<Request> m_requests;
};
