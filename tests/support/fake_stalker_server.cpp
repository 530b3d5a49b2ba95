/*
 * Plays an IPTV portal over HTTP, with its state held in tables that tests may change between
 * requests. Each request is parsed, recorded, shown to the hook and then passed to answer(), which
 * deals with handshakes, refusals and tokens before it looks for content. Content is sought in a
 * fixed order: handler, stored reply, the paged listings and links, then the fixture files. The
 * constructor loads the default listings and starts to listen, so the address is valid as soon as
 * the object exists; a client must shake hands before its other requests are accepted.
 */
#include "support/fake_stalker_server.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>

namespace {

// Ends the test process when the file is missing, so callers never see an empty result for a wrong
// name. The text is trimmed because it is pasted into larger JSON texts.
QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/stalker/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll().trimmed();
}

// The object elements of a JSON array text, each as its own text.
QList<QByteArray> splitRows(const QByteArray &array)
{
    // Follows only braces and strings instead of parsing, so each row keeps its exact bytes, such
    // as numbers sent as text. For [{"a":"}"},{"b":{}}] it gives {"a":"}"} and {"b":{}}: the brace
    // in the string is skipped and the inner object only raises the depth to 2.
    QList<QByteArray> rows;
    int depth = 0;
    bool inString = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < array.size(); ++i) {
        const char c = array[i];
        if (inString) {
            // Skips the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{') {
            if (depth++ == 0)
                start = i;
        } else if (c == '}') {
            if (--depth == 0)
                rows.append(array.mid(start, i - start + 1));
        }
    }
    return rows;
}

// Builds the key shared by the listing, reply and handler tables and by the fixture table in
// answer(), such as "stb|get_profile". Setters and lookups must both use this form.
QString slot(const QString &type, const QString &name)
{
    return type + u'|' + name;
}

// Joins at most count rows into a JSON array and stops at the end of the list. With 20 rows, from
// 14 and count 14 it gives the last 6; a start past the end gives "[]".
QByteArray joined(const QList<QByteArray> &rows, qsizetype from, qsizetype count)
{
    QByteArray out = "[";
    for (qsizetype i = from; i < std::min<qsizetype>(rows.size(), from + count); ++i) {
        if (i > from)
            out += ',';
        out += rows[i];
    }
    return out + ']';
}

} // namespace

FakeStalkerServer::FakeStalkerServer() : m_http(std::make_unique<QHttpServer>())
{
    const auto serve = [this](const QHttpServerRequest &http, QHttpServerResponder &&responder) {
        // Form encoding: a "+" is a space (a plus itself comes as %2B).
        const QString raw = http.url().query(QUrl::FullyEncoded);
        // The plus signs are replaced before QUrlQuery reads the text, since it leaves "+" as it
        // is. An encoded plus, %2B, is untouched by this and still decodes to "+". rawQuery keeps
        // the text from before the replacement.
        Request request{http.url().path(),
                        QUrlQuery(QString(raw).replace(u'+', QStringLiteral("%20"))),
                        http.value("Cookie"),
                        http.value("Authorization"),
                        http.value("User-Agent"),
                        http.value("X-User-Agent"),
                        raw.toLatin1()};
        // Recorded and shown to the hook before answer() runs, so a hook that forgets tokens or
        // changes a reply already affects this same request.
        m_requests.append(request);
        if (m_onRequest)
            m_onRequest(request);
        int status = 200;
        const QByteArray body = answer(request, status);
        responder.write(body, "application/json", QHttpServerResponder::StatusCode(status));
    };
    for (const char *path : {"/c/portal.php", "/portal.php", "/stalker_portal/server/load.php"})
        m_http->route(QLatin1String(path), serve);

    setListing(QStringLiteral("vod"), QStringLiteral("*"), splitRows(fixture(QStringLiteral("films.json"))));
    setListing(QStringLiteral("series"), QStringLiteral("*"), splitRows(fixture(QStringLiteral("series.json"))));
    setListing(QStringLiteral("series"), QStringLiteral("7:7"), splitRows(fixture(QStringLiteral("episodes.json"))));

    // Port 0 lets the system choose a free port. The listener must be listening before it is
    // bound, and bind() then hands its ownership to the HTTP server.
    m_listener = new QTcpServer();
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qFatal("the fake Stalker portal cannot listen");
    m_http->bind(m_listener);
}

// Defined here because deleting m_http needs the complete QHttpServer type, which the header only
// declares.
FakeStalkerServer::~FakeStalkerServer() = default;

QString FakeStalkerServer::address(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + path;
}

quint16 FakeStalkerServer::port() const
{
    return m_listener->serverPort();
}

// Replaces what is left of an earlier call instead of adding to it. Handshakes do not use up the
// count.
void FakeStalkerServer::refuseNext(int count, int status)
{
    m_refusals = count;
    m_refusalStatus = status;
}

void FakeStalkerServer::setListing(const QString &type, const QString &key, QList<QByteArray> rows)
{
    m_listings.insert(slot(type, key), std::move(rows));
}

// The bytes go into the reply unparsed, so js must itself be JSON text: a string needs its own
// quotes.
void FakeStalkerServer::setReply(const QString &type, const QString &action, const QByteArray &js)
{
    m_replies.insert(slot(type, action), js);
}

void FakeStalkerServer::setHandler(const QString &type, const QString &action, Handler handler)
{
    m_handlers.insert(slot(type, action), std::move(handler));
}

void FakeStalkerServer::setLinkBase(const QString &type, const QString &base)
{
    m_linkBases.insert(type, base);
}

// Counts the requests recorded since the last clearRequests(), including the refused ones.
int FakeStalkerServer::count(const QString &type, const QString &action) const
{
    int n = 0;
    for (const Request &r : m_requests)
        n += r.type() == type && r.action() == action;
    return n;
}

// The status comes in as 200 and is changed only by a refusal. The order of the checks decides
// which setting wins.
QByteArray FakeStalkerServer::answer(const Request &request, int &status)
{
    const QString type = request.type();
    const QString action = request.action();
    if (type == u"stb" && action == u"handshake") {
        if (m_handshakeStatus) {
            status = m_handshakeStatus;
            return "Forbidden";
        }
        if (m_noToken)
            return R"({"js":{"token":"","random":"a1"}})";
        // m_issued keeps rising even after the tokens are forgotten, so an old token such as
        // "tok1" never becomes valid again through a later handshake.
        const QByteArray token = "tok" + QByteArray::number(++m_issued);
        if (m_latestOnly)
            m_tokens.clear();
        m_tokens.append(token);
        return R"({"js":{"token":")" + token + R"(","random":"a1"}})";
    }
    // Comes before the token check, so a request with a valid token is refused too, and one with a
    // bad token also uses up a refusal.
    if (m_refusals > 0) {
        --m_refusals;
        status = m_refusalStatus;
        return "Authorization failed.";
    }
    // "Bearer " has 7 characters; what follows must match an accepted token exactly.
    if (!request.authorization.startsWith("Bearer ") || !m_tokens.contains(request.authorization.mid(7))) {
        status = 401;
        return "Authorization failed.";
    }
    // A handler hides a stored reply for the same type and action, and both hide the built-in
    // answers below.
    if (const auto handler = m_handlers.constFind(slot(type, action)); handler != m_handlers.constEnd())
        return (*handler)(request);
    if (const auto js = m_replies.constFind(slot(type, action)); js != m_replies.constEnd())
        return "{\"js\":" + *js + '}';
    if (action == u"get_ordered_list")
        return listingPage(request);
    if (action == u"create_link")
        return createLink(request);

    static const QHash<QString, QString> kFixtures{
        {QStringLiteral("stb|get_profile"), QStringLiteral("profile.json")},
        {QStringLiteral("itv|get_genres"), QStringLiteral("genres.json")},
        {QStringLiteral("itv|get_all_channels"), QStringLiteral("channels.json")},
        {QStringLiteral("vod|get_categories"), QStringLiteral("film_categories.json")},
        {QStringLiteral("series|get_categories"), QStringLiteral("series_categories.json")},
        {QStringLiteral("itv|get_short_epg"), QStringLiteral("short_epg.json")},
        {QStringLiteral("itv|get_epg_info"), QStringLiteral("epg_info.json")},
        {QStringLiteral("epg|get_simple_data_table"), QStringLiteral("archive.json")},
    };
    if (const auto name = kFixtures.constFind(slot(type, action)); name != kFixtures.constEnd())
        return "{\"js\":" + fixture(*name) + '}';
    // Unknown requests get an empty list with status 200, not an error.
    return R"({"js":[]})";
}

QByteArray FakeStalkerServer::listingPage(const Request &request) const
{
    // A movie_id takes precedence over the category, which is how the episodes under "series|7:7"
    // are reached. A key without a listing gives a page with no rows.
    const QString movie = request.value("movie_id");
    const QList<QByteArray> rows = m_listings.value(slot(request.type(), movie.isEmpty() ? request.value("category") : movie));
    const int per = std::max(m_paging.perPage, 1);
    const int p = request.value("p").toInt();
    // With 14 rows a page, p=2 starts at row 28 when counting from 0 and at row 14 when counting
    // from 1. In the latter case p=0 and p=1 both give the first page.
    const int index = m_paging.repeating ? 0 : m_paging.fromOne ? std::max(p - 1, 0) : p;
    QByteArray js = "{";
    if (m_paging.total) {
        js += "\"total_items\":\"" + QByteArray::number(rows.size()) + "\",\"max_page_items\":" + QByteArray::number(per)
            + ',';
    }
    // cur_page repeats the page asked for, even when repeating paging sends the first page's rows.
    js += "\"selected_item\":0,\"cur_page\":" + QByteArray::number(p) + ",\"data\":" + joined(rows, qsizetype(index) * per, per)
        + '}';
    return "{\"js\":" + js + '}';
}

QByteArray FakeStalkerServer::createLink(const Request &request) const
{
    const QString command = request.value("cmd").trimmed();
    const QString base = m_linkBases.value(request.type(), address(QStringLiteral("/play/")));
    if (base.isEmpty())
        return R"({"js":{"id":"0","cmd":"","error":"nothing_to_play"}})";
    const QString last = command.section(u'/', -1).section(u' ', -1);
    return R"({"js":{"id":"1","cmd":"ffmpeg )" + (base + last).toUtf8() + R"(","streamer_id":0,"load":""}})";
}

// Stores its data through setReply() and setListing(), so it replaces the fixtures for genres,
// channels, films and the main series list, while episode listings stay.
void FakeStalkerServer::setGenerated(int channels, int genres, int films)
{
    QByteArray genreList = R"([{"id":"*","title":"All","alias":"*","censored":0})";
    for (int g = 1; g <= genres; ++g)
        genreList += R"(,{"id":")" + QByteArray::number(g) + R"(","title":"Genre )" + QByteArray::number(g)
            + R"(","alias":"genre)" + QByteArray::number(g) + R"(","censored":0})";
    setReply(QStringLiteral("itv"), QStringLiteral("get_genres"), genreList + ']');

    QByteArray channelList;
    // Reserves a rough 260 bytes per channel to avoid repeated growth; the widening to qsizetype
    // comes before the multiplication, so a large count does not overflow int.
    channelList.reserve(qsizetype(channels) * 260);
    channelList += R"({"total_items":)" + QByteArray::number(channels) + R"(,"max_page_items":)"
        + QByteArray::number(channels) + R"(,"data":[)";
    for (int c = 1; c <= channels; ++c) {
        const QByteArray n = QByteArray::number(c);
        if (c > 1)
            channelList += ',';
        // Genres are dealt out in turn: with 3 genres, channels 1, 2 and 3 get genres 2, 3 and 1.
        // std::max avoids a remainder by zero when there are no genres. Every fourth channel has
        // an archive, with its duration sent as text "3", while the others send the number 0.
        channelList += R"({"id":")" + n + R"(","name":"Channel )" + n + R"(","number":")" + n
            + R"(","cmd":"ffmpeg http://localhost/ch/)" + n + R"(_","tv_genre_id":")"
            + QByteArray::number(1 + c % std::max(genres, 1)) + R"(","logo":"http://logos.example/)" + n
            + R"(.png","xmltv_id":"ch)" + n + R"(.example","tv_archive":)" + (c % 4 == 0 ? "1" : "0")
            + R"(,"tv_archive_duration":)" + (c % 4 == 0 ? "\"3\"" : "0") + R"(,"censored":0,"status":1})";
    }
    channelList += "]}";
    setReply(QStringLiteral("itv"), QStringLiteral("get_all_channels"), channelList);

    QList<QByteArray> filmRows;
    filmRows.reserve(films);
    for (int f = 1; f <= films; ++f) {
        const QByteArray n = QByteArray::number(f);
        // Categories run from 1 to 30 and years from 1970 to 2019: film 29 is in category 30 and
        // film 30 in category 1, and film 50 is back at 1970.
        filmRows.append(R"({"id":")" + n + R"(","name":"Film )" + n + R"(","o_name":"Film )" + n
                        + R"(","category_id":")" + QByteArray::number(1 + f % 30) + R"(","year":")"
                        + QByteArray::number(1970 + f % 50) + R"(","rating_imdb":"7.1","added":"2024-01-01 10:00:00",)"
                        + R"("screenshot_uri":"http://covers.example/)" + n + R"(.jpg","description":"A film.",)"
                        + R"("cmd":"/media/film_)" + n + R"(.mpg","time":"95"})");
    }
    setListing(QStringLiteral("vod"), QStringLiteral("*"), std::move(filmRows));
    setListing(QStringLiteral("series"), QStringLiteral("*"), {});
}
