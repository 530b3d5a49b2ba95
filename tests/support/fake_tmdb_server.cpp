/*
 * Imitates a film database with two local HTTP servers, one for the JSON API and one for pictures.
 * An API request passes the rate limit first, then the mode, and only in normal mode reaches
 * normalAnswer(), which picks a fixture by path and query. Pictures are drawn from the path alone,
 * so neither the rate limit nor the mode touches them. requests() builds its list from what the
 * API server recorded, so nothing is stored twice.
 */
#include "support/fake_tmdb_server.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace std::chrono_literals;

namespace {

using Reply = ScriptedHttpServer::Reply;

Reply json(const QByteArray &body, int status = 200)
{
    Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json;charset=utf-8"}};
    reply.body = body;
    return reply;
}

// The search replies by the title asked.
const QHash<QString, QString> &searches()
{
    // The decoded title must match exactly, including case. Film and series searches share this
    // table, so a title gives the same file on both routes.
    static const QHash<QString, QString> files{
        {QStringLiteral("Solaris"), QStringLiteral("search_solaris.json")},
        {QStringLiteral("霧の中"), QStringLiteral("search_nonlatin.json")},
        {QStringLiteral("Das Boot"), QStringLiteral("search_original.json")},
        {QStringLiteral("Game of Thrones"), QStringLiteral("search_tv_thrones.json")},
        {QStringLiteral("The Matrix"), QStringLiteral("search_matrix.json")},
    };
    return files;
}

// A search reply keeping only the results of the year, as the service filters them.
QByteArray ofYear(const QByteArray &body, const QString &year)
{
    // Only "results" is replaced; other fields of the reply, such as any totals, keep the
    // fixture's values.
    QJsonObject reply = QJsonDocument::fromJson(body).object();
    QJsonArray kept;
    for (const QJsonValue &result : reply.value(QLatin1String("results")).toArray()) {
        const QJsonObject item = result.toObject();
        // Films carry release_date and series first_air_date. A missing field reads as empty text,
        // so the sum is whichever date is there, and "1972-03-20" is kept for the year "1972".
        const QString date = item.value(QLatin1String("release_date")).toString()
            + item.value(QLatin1String("first_air_date")).toString();
        if (date.startsWith(year))
            kept.append(item);
    }
    reply.insert(QLatin1String("results"), kept);
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Draws a picture with a 2:3 shape for a size word such as "w342", which gives 342 by 513 pixels.
// Sizes without a number, like "original", do not match the pattern and get 404.
Reply picture(const QByteArray &path)
{
    static const QRegularExpression form(QStringLiteral("^/t/p/w(\\d+)/[^/]+$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(path));
    if (!match.hasMatch())
        return json(R"({"status_code":34})", 404);
    // The limits keep a huge width from using up memory. A number too large for int reads as 0 and
    // so becomes 1 pixel.
    const int width = std::clamp(match.captured(1).toInt(), 1, 2000);
    QImage image(width, width * 3 / 2, QImage::Format_RGB32);
    // The hue comes from the path, so the same address gives the same colour again and different
    // pictures can usually be told apart.
    image.fill(QColor::fromHsv(int(qHash(path) % 360), 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Reply reply;
    // The data is PNG whatever file ending was asked for.
    reply.headers = {{"Content-Type", "image/png"}};
    reply.body = bytes;
    return reply;
}

} // namespace

FakeTmdbServer::FakeTmdbServer()
    : m_api(std::make_unique<ScriptedHttpServer>()), m_images(std::make_unique<ScriptedHttpServer>())
{
    m_api->setResponder([this](const ScriptedHttpServer::Request &request) { return answer(request); });
    m_images->setResponder([](const ScriptedHttpServer::Request &request) { return picture(request.path); });
}

FakeTmdbServer::~FakeTmdbServer() = default;

// Reads the file anew on each call and ends the process if it is missing, so a wrong name cannot
// pass as an empty reply.
QByteArray FakeTmdbServer::fixture(const QString &name)
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/tmdb/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture tmdb/%s", qPrintable(name));
    return file.readAll();
}

QUrl FakeTmdbServer::apiBase() const
{
    return m_api->url(QStringLiteral("/3"));
}

QUrl FakeTmdbServer::imageBase() const
{
    return m_images->url(QStringLiteral("/t/p"));
}

// Returns a new list each time, in the order in which the API server recorded the requests.
// Picture requests are not in it.
QList<FakeTmdbServer::Request> FakeTmdbServer::requests() const
{
    QList<Request> out;
    for (const ScriptedHttpServer::Request &request : m_api->requests()) {
        // Without a "?" the index is -1 and the query stays empty; otherwise everything after the
        // mark is parsed.
        const qsizetype mark = request.target.indexOf('?');
        out.append({request.path, request.target,
                    QUrlQuery(mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1))),
                    request.header("accept"), request.header("Authorization")});
    }
    return out;
}

Reply FakeTmdbServer::answer(const ScriptedHttpServer::Request &request)
{
    // Checked before the mode, so with a count of 2 in ServerError mode the first two requests get
    // 429 and the third 500.
    if (m_rateLimited > 0) {
        --m_rateLimited;
        return json(R"({"status_code":25,"status_message":"Your request count is over the allowed limit."})", 429);
    }
    switch (m_mode) {
    case Mode::Unauthorized:
        return json(R"({"status_code":7,"status_message":"Invalid API key: You must be granted a valid key."})", 401);
    case Mode::ServerError:
        return json(R"({"status_code":11,"status_message":"Internal error."})", 500);
    case Mode::Stall: {
        Reply reply = json("{}");
        // An hour is far beyond the time a test runs, so the client's own timeout or cancellation
        // has to end the request.
        reply.headDelay = 1h;
        return reply;
    }
    case Mode::NotUtf8:
        return json(fixture(QStringLiteral("not_utf8.json")));
    case Mode::NotJson:
        return json(fixture(QStringLiteral("not_json.json")));
    case Mode::NotObject:
        return json(fixture(QStringLiteral("not_object.json")));
    case Mode::BadId:
        return json(fixture(QStringLiteral("bad_id.json")));
    case Mode::Normal:
        break;
    }
    const qsizetype mark = request.target.indexOf('?');
    const QUrlQuery query(mark < 0 ? QString() : QString::fromUtf8(request.target.mid(mark + 1)));
    return normalAnswer(request.path, query);
}

Reply FakeTmdbServer::normalAnswer(const QByteArray &path, const QUrlQuery &query) const
{
    const auto value = [&query](const char *key) {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    if (path == "/3/search/movie" || path == "/3/search/tv") {
        // An unknown title gives an empty file name, which becomes a valid page without results
        // instead of a missing fixture.
        const QString file = searches().value(value("query"));
        const QByteArray body = file.isEmpty() ? QByteArray(R"({"page":1,"results":[]})") : fixture(file);
        // The two searches name their year parameter differently. A film search that sends
        // first_air_date_year is therefore not filtered, and neither is a series search that sends
        // year.
        const QString year = path.endsWith("movie") ? value("year") : value("first_air_date_year");
        return json(year.isEmpty() ? body : ofYear(body, year));
    }
    // Only the presence of append_to_response counts; which parts it names makes no difference to
    // the reply.
    if (path == "/3/movie/603")
        return json(fixture(query.hasQueryItem(QStringLiteral("append_to_response")) ? QStringLiteral("movie_603_full.json")
                                                                                      : QStringLiteral("movie_603.json")));
    if (path == "/3/tv/1399")
        return json(fixture(QStringLiteral("tv_1399.json")));
    if (path == "/3/tv/1399/season/1")
        return json(fixture(QStringLiteral("tv_1399_season_1.json")));
    // The page number becomes part of the file name, so page=2 reads discover_page2.json. A page
    // without a fixture ends the process through fixture(), so tests must stay within the pages on
    // disk.
    if (path == "/3/discover/movie")
        return json(fixture(QStringLiteral("discover_page%1.json").arg(value("page"))));
    if (path == "/3/configuration")
        return json(fixture(QStringLiteral("configuration.json")));
    // All these lists share one fixture, so a test can tell them apart only by the recorded path,
    // not by their content.
    static const QList<QByteArray> lists{"/3/trending/movie/week", "/3/movie/popular", "/3/movie/top_rated",
                                         "/3/movie/now_playing", "/3/trending/tv/week", "/3/tv/popular",
                                         "/3/tv/top_rated"};
    if (lists.contains(path))
        return json(fixture(QStringLiteral("list_popular.json")));
    return json(R"({"status_code":34,"status_message":"The resource you requested could not be found."})", 404);
}
