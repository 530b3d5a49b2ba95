#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <optional>

class QHttpServer;
class QTcpServer;

// A loopback Xtream panel for tests: "/player_api.php" for every action, "/xmltv.php" and the live
// streams, with replies shaped like a real panel's (numbers sent as text or as numbers, nulls,
// missing fields, elements of the wrong shape) from tests/fixtures/xtream. Listens on 127.0.0.1 at a free port
// from construction. A request with another login gets the panel's refusal. UI thread only.
class FakeXtreamServer
{
public:
    enum class Mode {
        Normal,
        RefusedLogin, // {"user_info":{"auth":0}} for every request
        EmptyLists,   // [] for every list, {"epg_listings":[]} for guides
        NotJson,      // an HTML error page with status 200
        ServerError,  // status 500
        Slow,         // the reply comes only after slowDelay
        Oversized,    // a valid JSON list of oversizedBytes bytes
        Held,         // every reply waits for releaseHeld()
    };
    enum class Transport {
        Plain,
        SelfSignedTls, // TLS with the fixture certificate for 127.0.0.1, which no client trusts
    };

    struct Request
    {
        QString path;
        QUrlQuery query;
        QByteArray userAgent;
        QString action() const { return query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded); }
    };

    explicit FakeXtreamServer(Transport transport = Transport::Plain);
    ~FakeXtreamServer();
    FakeXtreamServer(const FakeXtreamServer &) = delete;
    FakeXtreamServer &operator=(const FakeXtreamServer &) = delete;

    // "http://127.0.0.1:<port>", "https://" on TLS.
    QString server() const;
    // "https://127.0.0.1:<port>" on either transport; on the plain one, an https address whose
    // port answers plain HTTP.
    QString httpsServer() const;
    quint16 port() const;

    // The login the panel accepts; "ann" and "p@ss w/rd&+" until set.
    void setLogin(const QString &username, const QString &password);
    QString username() const { return m_username; }
    QString password() const { return m_password; }

    void setMode(Mode mode) { m_mode = mode; }
    void setSlowDelay(std::chrono::milliseconds delay) { m_slowDelay = delay; }
    void setOversizedBytes(qsizetype bytes) { m_oversizedBytes = bytes; }
    // "server_info"."timestamp_now" of the account reply (a number; 1767000000 until set).
    void setTimestampNow(qint64 seconds) { m_timestampNow = seconds; }
    // Replaces the reply of one action ("" for the account) in the normal mode.
    void setReply(const QString &action, const QByteArray &body) { m_replies.insert(action, body); }
    // Replaces the "/xmltv.php" document (the fixture xmltv.xml until set).
    void setXmltv(const QByteArray &document) { m_xmltv = document; }
    // Serves the body as every live stream, "/live/<user>/<password>/<id>.<ext>", for the
    // accepted login (a login of letters and digits; nothing is served until set).
    void setLiveStream(const QByteArray &body) { m_liveStream = body; }

    const QList<Request> &requests() const { return m_requests; }
    // Sends every reply held in the Held mode.
    void releaseHeld();
    // Sends the reply held at a position (in the order of the requests) alone.
    void releaseHeldAt(qsizetype index);

private:
    QByteArray replyFor(const QString &action) const;
    QByteArray accountReply() const;

    Transport m_transport;
    std::unique_ptr<QHttpServer> m_http;
    QTcpServer *m_listener = nullptr; // owned by m_http once bound
    QString m_username = QStringLiteral("ann");
    QString m_password = QStringLiteral("p@ss w/rd&+");
    Mode m_mode = Mode::Normal;
    std::chrono::milliseconds m_slowDelay{2000};
    qsizetype m_oversizedBytes = 4096;
    qint64 m_timestampNow = 1'767'000'000;
    QHash<QString, QByteArray> m_replies;
    std::optional<QByteArray> m_xmltv;
    QByteArray m_liveStream;
    QList<Request> m_requests;
    struct Held;
    std::vector<std::shared_ptr<Held>> m_held;
};
