/*
 * Answers media server requests over real loopback HTTP from data the test sets. Each request goes
 * to one handler, which records it, splits the path into decoded segments and passes both to
 * answer(), which picks status and body from the login, the mode, the items and the episodes. The
 * handler then writes the reply at once or, in slow mode, parks it with a timer in m_held. The
 * destructor drops the parked replies before the server.
 */
#include "support/fake_media_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QHttpServerResponder::StatusCode statusCode(int status)
{
    return static_cast<QHttpServerResponder::StatusCode>(status);
}

} // namespace

QByteArray FakeMediaServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// A reply held back in the slow mode.
struct FakeMediaServer::Held
{
    explicit Held(QHttpServerResponder &&r) : responder(std::move(r)) {}
    // The timer is declared after the responder and so is destroyed before it.
    QHttpServerResponder responder;
    QPointer<QTcpSocket> socket;
    QTimer timer;
};

FakeMediaServer::FakeMediaServer() : m_http(std::make_unique<QHttpServer>())
{
    // No routes are registered, so the missing handler receives every request and answer() does
    // the routing.
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        Request seen;
        seen.method = request.method() == QHttpServerRequest::Method::Post ? QByteArray("POST")
            : request.method() == QHttpServerRequest::Method::Get         ? QByteArray("GET")
                                                                          : QByteArray("OTHER");
        // Kept encoded so that the split below sees only real separators: "a%2Fb" stays one
        // segment and is decoded to "a/b" afterwards.
        seen.path = request.url().path(QUrl::FullyEncoded);
        seen.query = request.query();
        seen.body = request.body();
        for (const auto &pair : request.headers())
            seen.headers.append(pair);
        m_requests.append(seen);

        QStringList segments;
        for (const QString &part : seen.path.split(u'/', Qt::SkipEmptyParts))
            segments.append(QUrl::fromPercentEncoding(part.toUtf8()));
        // Worked out on arrival, also in slow mode, so items or a mode set during the delay do not
        // alter a reply already held.
        const Answer reply = answer(seen, segments);
        if (m_mode != Mode::Slow) {
            responder.write(reply.body, "application/json", statusCode(reply.status));
            return;
        }
        auto held = std::make_shared<Held>(std::move(responder));
        // A QPointer turns null when the socket is destroyed, so the timer can tell that the
        // client has gone before it writes.
        held->socket = held->responder.socket();
        held->timer.setSingleShot(true);
        // Captures the bare pointer, because a shared one would make the timer's connection keep
        // its own owner alive. The timer is also the context object, so the connection ends with
        // it.
        QObject::connect(&held->timer, &QTimer::timeout, &held->timer, [held = held.get(), reply] {
            if (held->socket && held->socket->state() == QAbstractSocket::ConnectedState)
                held->responder.write(reply.body, "application/json", statusCode(reply.status));
        });
        held->timer.start(m_slowDelay);
        // Entries stay in m_held after they have fired, until the destructor clears it.
        m_held.push_back(std::move(held));
    });

    m_listener = new QTcpServer();
    // Port 0 lets the system pick a free one, which address() reads back from the listener.
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("the fake media server cannot listen");
    m_http->bind(m_listener);
}

FakeMediaServer::~FakeMediaServer()
{
    // Goes first so that no timer is left to write through a server that is already gone.
    m_held.clear();
    m_http.reset();
}

QString FakeMediaServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_listener->serverPort());
}

void FakeMediaServer::setLogin(const QString &username, const QString &password)
{
    m_username = username;
    m_password = password;
}

void FakeMediaServer::setItems(const QString &type, QList<QJsonObject> items)
{
    m_items.insert(type, std::move(items));
}

// Every value follows from the index, so two calls give the same items. Item 47 has the year 1982
// (47 % 45 = 2) and the rating 9.7. A type other than "Series" gets the id prefix "m".
QList<QJsonObject> FakeMediaServer::generated(const QString &type, int n)
{
    static const QStringList genres{QStringLiteral("Drama"), QStringLiteral("Comedy"), QStringLiteral("Science Fiction"),
                                    QStringLiteral("Documentary")};
    const QString prefix = type == u"Series" ? QStringLiteral("s") : QStringLiteral("m");
    QList<QJsonObject> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        QJsonObject item{
            {QStringLiteral("Id"), prefix + QString::number(i)},
            {QStringLiteral("Name"), type + u' ' + QString::number(i)},
            {QStringLiteral("Type"), type},
            {QStringLiteral("Overview"), QStringLiteral("The story of item %1, told at some length so that pages "
                                                        "weigh what a real library's pages weigh.").arg(i)},
            {QStringLiteral("ProductionYear"), 1980 + i % 45},
            {QStringLiteral("CommunityRating"), 5.0 + (i % 50) / 10.0},
            {QStringLiteral("DateCreated"), QStringLiteral("2024-05-01T10:20:30.1234567Z")},
            {QStringLiteral("ProviderIds"), QJsonObject{{QStringLiteral("Tmdb"), QString::number(1000 + i)},
                                                        {QStringLiteral("Imdb"), QStringLiteral("tt%1").arg(i)}}},
            {QStringLiteral("ImageTags"), QJsonObject{{QStringLiteral("Primary"), QStringLiteral("tag%1").arg(i)}}},
        };
        // Items 4, 9, 14 and so on have no "Genres" field at all. The others cycle through four
        // genres: item 5 gets the second, "Comedy".
        if (i % 5 != 4)
            item.insert(QStringLiteral("Genres"), QJsonArray{genres[i % genres.size()]});
        out.append(item);
    }
    return out;
}

// Compares decoded paths, so "/Shows/a%20b/Episodes" counts for "/Shows/a b/Episodes". Refused
// requests count as well.
int FakeMediaServer::countOf(const QString &path) const
{
    return int(std::count_if(m_requests.cbegin(), m_requests.cend(), [&](const Request &r) {
        return QUrl::fromPercentEncoding(r.path.toUtf8()) == path;
    }));
}

// Takes the token bare in one header, or as a quoted Token field inside either of two
// authorization headers. An absent header reads as empty and does not match.
bool FakeMediaServer::authorised(const Request &request) const
{
    const QByteArray token = this->token().toUtf8();
    return request.header("X-Emby-Token") == token || request.header("Authorization").contains("Token=\"" + token + '"')
        || request.header("X-Emby-Authorization").contains("Token=\"" + token + '"');
}

FakeMediaServer::Answer FakeMediaServer::answer(const Request &request, const QStringList &segments) const
{
    // Handled before the mode and token checks, because a client has no token yet. Sign-in
    // therefore still works in the Unauthorized and Oversized modes.
    if (segments == QStringList{QStringLiteral("Users"), QStringLiteral("AuthenticateByName")}) {
        const QJsonObject login = QJsonDocument::fromJson(request.body).object();
        if (request.method != "POST" || login.value(QLatin1String("Username")).toString() != m_username
            || login.value(QLatin1String("Pw")).toString() != m_password)
            return {401, "{}"};
        return {200, json({{QStringLiteral("AccessToken"), token()},
                           {QStringLiteral("ServerId"), QStringLiteral("srv-1")},
                           {QStringLiteral("User"), QJsonObject{{QStringLiteral("Id"), userId()},
                                                                {QStringLiteral("Name"), m_username}}}})};
    }
    // Comes before the oversized reply, so a request without the token gets 401 in that mode too.
    if (m_mode == Mode::Unauthorized || !authorised(request))
        return {401, "{}"};
    if (m_mode == Mode::Oversized) {
        QByteArray big = "{\"Items\":[],\"Pad\":\"";
        // The opening text has 19 bytes and the closing quote and brace 2, so 4096 bytes need 4075
        // of padding. A size below 21 still gives 21 bytes, the least that stays valid JSON.
        big += QByteArray(std::max<qsizetype>(m_oversizedBytes - big.size() - 2, 0), 'x');
        return {200, big + "\"}"};
    }
    if (segments.size() == 2 && segments[0] == u"Users") {
        if (segments[1] != userId())
            return {404, "{}"};
        return {200, json({{QStringLiteral("Id"), userId()}, {QStringLiteral("Name"), m_username}})};
    }
    if (segments == QStringList{QStringLiteral("Items")}) {
        // The parameter is looked up whole, so a type with no items set, or a list of types, gives
        // an empty page.
        const QList<QJsonObject> all = m_items.value(request.query.queryItemValue(QStringLiteral("IncludeItemTypes")));
        const int start = std::max(request.query.queryItemValue(QStringLiteral("StartIndex")).toInt(), 0);
        // A missing, unreadable or negative Limit becomes 0 and gives no items.
        const int limit = std::max(request.query.queryItemValue(QStringLiteral("Limit")).toInt(), 0);
        QJsonArray page;
        // With 25 items, start 20 and limit 10, the end is min(25, 30), so items 20 to 24 are
        // sent. The sum is made in qsizetype so that a large limit cannot overflow an int.
        for (int i = start; i < std::min<qsizetype>(all.size(), qsizetype(start) + limit); ++i)
            page.append(all[i]);
        QJsonObject reply{{QStringLiteral("Items"), page}, {QStringLiteral("StartIndex"), start}};
        if (m_totalCount)
            reply.insert(QStringLiteral("TotalRecordCount"), all.size());
        return {200, json(reply)};
    }
    if (segments.size() == 3 && segments[0] == u"Shows" && segments[2] == u"Episodes") {
        // An array is sent bare, without an "Items" wrapper, and an object as it stands. Another
        // kind of value goes out as an empty object.
        const QJsonValue reply = m_episodes.value(segments[1], QJsonObject{{QStringLiteral("Items"), QJsonArray()}});
        if (reply.isArray())
            return {200, QJsonDocument(reply.toArray()).toJson(QJsonDocument::Compact)};
        return {200, json(reply.toObject())};
    }
    return {404, "{}"};
}
