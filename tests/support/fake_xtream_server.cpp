/*
 * Imitates an Xtream panel in the test process with a QHttpServer whose routes are set up in the
 * constructor. A request is first recorded, then its login is checked, and for /player_api.php the
 * current mode then decides whether replyFor() is answered at once, late, on demand or not at all.
 * Late and on-demand replies wait in m_held, from where a timer or the release methods send them.
 * The guide and live stream routes record and check the login too, but ignore the mode.
 */
#include "support/fake_xtream_server.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// A missing fixture aborts the test program, so a wrong path cannot pass for an empty reply.
QByteArray xtreamFixture(const QString &name)
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/xtream/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

bool isGuide(const QString &action)
{
    return action == u"get_short_epg" || action == u"get_simple_data_table";
}

} // namespace

// A reply held back in the slow mode.
struct FakeXtreamServer::Held
{
    // Takes the responder over from the route handler, so the reply can be written after the
    // handler has returned. The socket is watched through a QPointer, which turns null when the
    // connection is deleted; the senders check it before they write.
    explicit Held(QHttpServerResponder &&r) : responder(std::move(r)) {}
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    QTimer timer;
    QByteArray body; // the reply sent on releaseHeld (Held mode)
};

FakeXtreamServer::FakeXtreamServer(Transport transport)
    : m_transport(transport), m_http(std::make_unique<QHttpServer>())
{
    m_http->route(QStringLiteral("/player_api.php"), [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        const QUrlQuery query = request.query();
        // Recorded before the login check, so refused requests show up in requests() as well.
        m_requests.append({request.url().path(), query, request.value("User-Agent")});
        // Full decoding is needed for logins with reserved characters: the default password
        // arrives as p%40ss%20w%2Frd%26%2B and must compare equal to the plain text. QUrlQuery
        // leaves a bare "+" as a plus sign, so a client must send a space as %20.
        const QString action = query.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
        const bool loginOk = query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded) == m_username
            && query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) == m_password;
        const QByteArray json = "application/json";

        // Comes before the mode switch, so a wrong login gets the refusal at once in every mode,
        // even the slow and failing ones. The refusal has status 200; only "auth":0 in the body
        // tells it from a success.
        if (!loginOk || m_mode == Mode::RefusedLogin) {
            responder.write(QByteArray(R"({"user_info":{"auth":0}})"), json);
            return;
        }
        switch (m_mode) {
        case Mode::EmptyLists:
            // The account request still succeeds here, so a client gets past the login and then
            // meets the empty lists.
            if (action.isEmpty())
                responder.write(accountReply(), json);
            else
                responder.write(isGuide(action) ? QByteArray(R"({"epg_listings":[]})") : QByteArray("[]"), json);
            return;
        case Mode::NotJson:
            responder.write(QByteArray("<html><body>Service Unavailable</body></html>"), "text/html");
            return;
        case Mode::ServerError:
            responder.write(QByteArray("Internal Server Error"), "text/plain",
                            QHttpServerResponder::StatusCode::InternalServerError);
            return;
        case Mode::Oversized: {
            QByteArray big = "[\"";
            // The brackets and quotes take 4 bytes, so 4096 asks for 4092 letters and the body is
            // exactly 4096 bytes. Sizes below 4 give the smallest list, [""], of 4 bytes.
            big += QByteArray(std::max<qsizetype>(m_oversizedBytes - 4, 0), 'x');
            big += "\"]";
            responder.write(big, json);
            return;
        }
        case Mode::Slow: {
            auto held = std::make_shared<Held>(std::move(responder));
            held->socket = held->responder.socket();
            held->timer.setSingleShot(true);
            // Built when the request arrives, so a later setReply() or setLogin() does not change
            // a reply that is already waiting.
            const QByteArray body = replyFor(action);
            // The lambda takes a raw pointer because a shared_ptr would make the entry own itself
            // through its timer's connection and never be freed. The timer is also the context
            // object, so the connection ends with the entry.
            QObject::connect(&held->timer, &QTimer::timeout, &held->timer, [held = held.get(), body] {
                if (held->socket && held->socket->state() == QAbstractSocket::ConnectedState)
                    held->responder.write(body, "application/json");
            });
            held->timer.start(m_slowDelay);
            m_held.push_back(std::move(held));
            return;
        }
        case Mode::Held: {
            auto held = std::make_shared<Held>(std::move(responder));
            held->socket = held->responder.socket();
            // A filled body marks the entry as waiting for release; slow entries leave it empty
            // and keep their text in the timer's lambda.
            held->body = replyFor(action);
            m_held.push_back(std::move(held));
            return;
        }
        // RefusedLogin was answered above and is listed only to complete the switch.
        case Mode::RefusedLogin:
        case Mode::Normal:
            break;
        }
        responder.write(replyFor(action), json);
    });
    m_http->route(QStringLiteral("/xmltv.php"), [this](const QHttpServerRequest &request) {
        const QUrlQuery query = request.query();
        m_requests.append({request.url().path(), query, request.value("User-Agent")});
        // This route refuses a wrong login with status 401, unlike /player_api.php.
        if (query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded) != m_username
            || query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded) != m_password)
            return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
        return QHttpServerResponse("application/xml", m_xmltv ? *m_xmltv : xtreamFixture(QStringLiteral("xmltv.xml")));
    });
    // The third part of the path, the stream's id and extension, is ignored: each stream yields
    // the same body. An unset body and a wrong login both give 404.
    m_http->route(QStringLiteral("/live/<arg>/<arg>/<arg>"),
                  [this](const QString &user, const QString &password, const QString &, const QHttpServerRequest &request) {
                      m_requests.append({request.url().path(), request.query(), request.value("User-Agent")});
                      if (m_liveStream.isEmpty() || user != m_username || password != m_password)
                          return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
                      return QHttpServerResponse("video/mp2t", m_liveStream);
                  });

    if (transport == Transport::SelfSignedTls) {
        auto tlsFixture = [](const QString &name) {
            QFile file(QStringLiteral(LURO_FIXTURES_DIR "/tls/") + name);
            if (!file.open(QIODevice::ReadOnly))
                qFatal("missing fixture %s", qPrintable(name));
            return file.readAll();
        };
        auto *tls = new QSslServer();
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(tlsFixture(QStringLiteral("self_signed.crt")), QSsl::Pem));
        config.setPrivateKey(QSslKey(tlsFixture(QStringLiteral("self_signed.key")), QSsl::Ec, QSsl::Pem));
        // The server asks the client for no certificate of its own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->setSslConfiguration(config);
        m_listener = tls;
    } else {
        m_listener = new QTcpServer();
    }
    // Port 0 lets the system pick a free port, which port() then reports. Listening has to come
    // before bind(), since QHttpServer takes over a server that is already listening.
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("the fake Xtream server cannot listen");
    m_http->bind(m_listener);
}

FakeXtreamServer::~FakeXtreamServer()
{
    // The waiting replies and their timers go before the HTTP server whose connections they would
    // write to.
    m_held.clear();
    m_http.reset();
}

QString FakeXtreamServer::server() const
{
    return m_transport == Transport::SelfSignedTls ? httpsServer() : QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString FakeXtreamServer::httpsServer() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(port());
}

void FakeXtreamServer::releaseHeldAt(qsizetype index)
{
    qsizetype n = 0;
    for (const std::shared_ptr<Held> &reply : m_held) {
        // Slow entries with a running timer do not count as positions.
        if (reply->body.isEmpty() && reply->timer.isActive())
            continue; // a slow reply: its timer sends it
        if (n++ != index)
            continue;
        if (reply->socket && reply->socket->state() == QAbstractSocket::ConnectedState && !reply->body.isEmpty())
            reply->responder.write(reply->body, "application/json");
        // Emptying the body marks the reply as sent, and the entry stays in the list so that
        // positions do not shift: after position 0 is released, the second request is still
        // position 1. An index past the end does nothing.
        reply->body.clear();
        return;
    }
}

void FakeXtreamServer::releaseHeld()
{
    for (const std::shared_ptr<Held> &reply : m_held) {
        if (reply->body.isEmpty())
            continue; // a slow reply: its timer sends it
        if (reply->socket && reply->socket->state() == QAbstractSocket::ConnectedState)
            reply->responder.write(reply->body, "application/json");
        // Keeps a second call from answering the same request twice. The body is dropped even if
        // the client has gone.
        reply->body.clear();
    }
}

quint16 FakeXtreamServer::port() const
{
    return m_listener->serverPort();
}

void FakeXtreamServer::setLogin(const QString &username, const QString &password)
{
    m_username = username;
    m_password = password;
}

QByteArray FakeXtreamServer::accountReply() const
{
    // The user name goes in as it is, so it must need no JSON escaping. The "time_now" text is
    // fixed and does not follow setTimestampNow().
    return QByteArray(R"({"user_info":{"username":")") + m_username.toUtf8()
        + R"(","password":"hidden","message":"Welcome","auth":1,"status":"Active","exp_date":"1798761600",)"
          R"("is_trial":"0","active_cons":"1","created_at":"1700000000","max_connections":"2",)"
          R"("allowed_output_formats":["m3u8","ts"]},"server_info":{"url":"127.0.0.1","port":"80",)"
          R"("https_port":"443","server_protocol":"http","rtmp_port":"8880","timezone":"Europe\/London",)"
          R"("timestamp_now":)"
        + QByteArray::number(m_timestampNow) + R"(,"time_now":"2025-12-29 09:20:00","process":true}})";
}

QByteArray FakeXtreamServer::replyFor(const QString &action) const
{
    // Replacements come first, so they can also stand in for the account reply (key "") and for
    // actions without a fixture.
    if (const auto it = m_replies.constFind(action); it != m_replies.constEnd())
        return it.value();
    if (action.isEmpty())
        return accountReply();
    // Only these actions have a fixture file; the list keeps an unknown action from reaching
    // xtreamFixture(), which would abort. It gets an empty list instead.
    static const QStringList known{
        QStringLiteral("get_live_categories"), QStringLiteral("get_vod_categories"),
        QStringLiteral("get_series_categories"), QStringLiteral("get_live_streams"),
        QStringLiteral("get_vod_streams"), QStringLiteral("get_series"),
        QStringLiteral("get_series_info"), QStringLiteral("get_short_epg"),
        QStringLiteral("get_simple_data_table"),
    };
    if (known.contains(action))
        return xtreamFixture(action + QStringLiteral(".json"));
    return "[]";
}
