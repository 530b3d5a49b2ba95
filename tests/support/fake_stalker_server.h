#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QHttpServer;
class QTcpServer;

// A loopback Stalker middleware portal for tests and benchmarks, answering at "/c/portal.php",
// "/portal.php" and "/stalker_portal/server/load.php" as real portals do: every reply wrapped in
// {"js": ...}, numbers often sent as text, fields missing or null. It hands out a token by
// handshake and refuses (401) a request whose token it did not issue or has since forgotten;
// refusals and repeated or 1-based paging can be switched on. Listings come from tests/fixtures/
// stalker or from setListing/setGenerated. Listens on 127.0.0.1 at a free port from
// construction. UI thread only.
class FakeStalkerServer
{
public:
    struct Request
    {
        QString path;
        QUrlQuery query;
        QByteArray cookie;
        QByteArray authorization;
        QByteArray userAgent;
        QByteArray xUserAgent;
        QByteArray rawQuery; // as sent

        QString value(const char *name) const { return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); }
        QString type() const { return value("type"); }
        QString action() const { return value("action"); }
    };

    // How get_ordered_list pages a listing.
    struct Paging
    {
        int perPage = 14;
        bool fromOne = false;   // page 0 is answered with page 1
        bool repeating = false; // every page number gets the first page
        bool total = true;      // "total_items" and "max_page_items" are sent
    };

    using Handler = std::function<QByteArray(const Request &)>;

    FakeStalkerServer();
    ~FakeStalkerServer();
    FakeStalkerServer(const FakeStalkerServer &) = delete;
    FakeStalkerServer &operator=(const FakeStalkerServer &) = delete;

    // "http://127.0.0.1:<port>" followed by path ("/c/" until given).
    QString address(const QString &path = QStringLiteral("/c/")) const;
    quint16 port() const;

    // The handshake gives no token while this is set.
    void setHandshakeWithoutToken(bool on) { m_noToken = on; }
    // The handshake itself is answered with this status (0: normally).
    void setHandshakeStatus(int status) { m_handshakeStatus = status; }
    // The next count authenticated requests are answered with status.
    void refuseNext(int count, int status);
    // Tokens handed out so far stop being accepted (401 until the next handshake).
    void forgetTokens() { m_tokens.clear(); }
    // Each handshake makes the tokens handed out before it stop being accepted, as many portals do.
    void setLatestTokenOnly(bool on) { m_latestOnly = on; }

    void setPaging(Paging paging) { m_paging = paging; }
    // The rows (JSON objects) of a get_ordered_list listing of type with "category" or
    // "movie_id" equal to key.
    void setListing(const QString &type, const QString &key, QList<QByteArray> rows);
    // The "js" value of one type and action, replacing the fixture.
    void setReply(const QString &type, const QString &action, const QByteArray &js);
    // The whole reply body (not wrapped) of one type and action, computed per request.
    void setHandler(const QString &type, const QString &action, Handler handler);
    // create_link of type answers "ffmpeg " + base + the command's last path part; an empty
    // base answers without a "cmd". Until set: the portal's own host for every type.
    void setLinkBase(const QString &type, const QString &base);
    // Called with each request before it is answered (a test moves its clock here).
    void setOnRequest(std::function<void(const Request &)> hook) { m_onRequest = std::move(hook); }

    // A generated portal: channels in genres, films in one listing (and by category).
    void setGenerated(int channels, int genres, int films);

    const QList<Request> &requests() const { return m_requests; }
    int count(const QString &type, const QString &action) const;
    void clearRequests() { m_requests.clear(); }

private:
    QByteArray answer(const Request &request, int &status);
    QByteArray listingPage(const Request &request) const;
    QByteArray createLink(const Request &request) const;

    std::unique_ptr<QHttpServer> m_http;
    QTcpServer *m_listener = nullptr; // owned by m_http once bound
    bool m_noToken = false;
    bool m_latestOnly = false;
    int m_handshakeStatus = 0;
    int m_refusals = 0;
    int m_refusalStatus = 401;
    int m_issued = 0;
    QList<QByteArray> m_tokens;
    Paging m_paging;
    QHash<QString, QList<QByteArray>> m_listings; // type "|" key -> rows
    QHash<QString, QByteArray> m_replies;         // type "|" action -> js
    QHash<QString, Handler> m_handlers;           // type "|" action -> body
    QHash<QString, QString> m_linkBases;          // type -> base
    std::function<void(const Request &)> m_onRequest;
    QList<Request> m_requests;
};
