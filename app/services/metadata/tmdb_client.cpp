/*
 * Asks The Movie Database for films, series and seasons and turns its JSON into TmdbInfo records.
 * Every operation builds a path and query and goes through get(), which adds the language and the
 * credential, repeats after a 429 and hands back a parsed object. Static functions then map that
 * object: fromListItem() reads the fields that lists and details share, and fromDetails() builds
 * on it. Optional fields of the wrong type are read as missing, while a record without a
 * whole-number id throws. No state changes between requests, so they may overlap.
 */
#include "services/metadata/tmdb_client.h"

#include "platform/clock.h"
#include "platform/timers.h"
#include "services/sources/lenient_json.h"

#include <QJsonDocument>
#include <QSet>
#include <QUtf8StringView>

#include <cmath>

namespace {

// A JSON number with no fraction; anything else (a text "603" included) is none.
std::optional<qint64> integerOf(const QJsonValue &value)
{
    return value.isDouble() ? LenientJson::wholeNumber(value.toDouble()) : std::nullopt;
}

std::optional<QString> textOf(const QJsonValue &value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The first of the keys that holds a text; empty when none does.
QString firstText(const QJsonObject &object, std::initializer_list<QLatin1StringView> keys)
{
    for (const QLatin1StringView key : keys) {
        if (const QJsonValue value = object.value(key); value.isString())
            return value.toString();
    }
    return QString();
}

// Films carry the first key and series the second, so one function serves both kinds. The result
// is empty when neither holds a text.
QString dateOf(const QJsonObject &item)
{
    return firstText(item, {QLatin1StringView("release_date"), QLatin1StringView("first_air_date")});
}

QString endpoint(MediaKind kind)
{
    return kind == MediaKind::series ? QStringLiteral("tv") : QStringLiteral("movie");
}

// A missing key or a value that is no array gives an empty array, so the loops over it simply do
// not run.
QJsonArray arrayAt(const QJsonObject &object, QLatin1StringView key)
{
    return object.value(key).toArray();
}

QString isoDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reads the parts that fullDetails() has appended to the reply. Cast and languages are appended to
// what info holds, so it must be a fresh record; a second call on the same one would list them
// twice.
void mapFullDetails(const QJsonObject &details, TmdbInfo &info)
{
    for (const QJsonValue &entry : arrayAt(details.value(QLatin1StringView("images")).toObject(), QLatin1StringView("logos"))) {
        const QJsonObject logo = entry.toObject();
        const QJsonValue language = logo.value(QLatin1StringView("iso_639_1"));
        // A logo without a language counts as English, in line with the "en,null" that
        // fullDetails() asks for. The first PNG among these wins, in the order sent.
        const bool english = language.isUndefined() || language.isNull() || language.toString() == u"en";
        const std::optional<QString> path = textOf(logo.value(QLatin1StringView("file_path")));
        if (english && path && path->endsWith(QLatin1StringView(".png"), Qt::CaseInsensitive)) {
            info.logoPath = path;
            break;
        }
    }

    // Starts below the lowest score, so even a video of another type that is not official (0) is
    // taken when nothing better comes.
    int best = -1;
    for (const QJsonValue &entry : arrayAt(details.value(QLatin1StringView("videos")).toObject(), QLatin1StringView("results"))) {
        const QJsonObject video = entry.toObject();
        if (video.value(QLatin1StringView("site")).toString() != u"YouTube")
            continue;
        const QString type = video.value(QLatin1StringView("type")).toString();
        // A trailer gives 2, a teaser 1, and being official adds 1. Only a higher score replaces
        // the choice: after an official teaser (2) a plain trailer (2) changes nothing, but an
        // official trailer (3) takes over.
        const int score = (type == u"Trailer" ? 2 : type == u"Teaser" ? 1 : 0)
            + (video.value(QLatin1StringView("official")).toBool() ? 1 : 0);
        if (score > best) {
            best = score;
            info.trailerKey = textOf(video.value(QLatin1StringView("key")));
        }
    }

    const QJsonObject credits = details.value(QLatin1StringView("credits")).toObject();
    for (const QJsonValue &entry : arrayAt(credits, QLatin1StringView("cast"))) {
        // Keeps the first 15 members in the order sent.
        if (info.cast.size() == 15)
            break;
        const QJsonObject member = entry.toObject();
        info.cast.append(CastMember{
            .name = member.value(QLatin1StringView("name")).toString(),
            .character = textOf(member.value(QLatin1StringView("character"))),
            .profilePath = textOf(member.value(QLatin1StringView("profile_path"))),
        });
    }
    for (const QJsonValue &entry : arrayAt(credits, QLatin1StringView("crew"))) {
        const QJsonObject member = entry.toObject();
        // Only the first director listed is kept, as the record has room for one name.
        if (member.value(QLatin1StringView("job")).toString() == u"Director") {
            info.director = member.value(QLatin1StringView("name")).toString();
            break;
        }
    }

    for (const QJsonValue &entry : arrayAt(details, QLatin1StringView("spoken_languages"))) {
        const QString name = firstText(entry.toObject(), {QLatin1StringView("english_name"), QLatin1StringView("name")});
        if (!name.isEmpty())
            info.languages.append(name);
    }
}

// A failure of the HTTP client told again without its text, which may hold the address.
[[noreturn]] void rethrowWithoutAddress(const HttpError &error, const QString &path)
{
    // The kind is passed on unchanged, so callers can still tell a timeout from an oversized reply
    // or a lost connection; only the text is new.
    if (error.isTimeout())
        throw HttpError(error.kind(), QStringLiteral("TMDB took too long for ") + path);
    if (error.kind() == HttpError::Kind::TooLarge)
        throw HttpError(error.kind(), QStringLiteral("TMDB sent too much for ") + path);
    throw HttpError(error.kind(), QStringLiteral("TMDB could not be reached for ") + path);
}

} // namespace

TmdbClient::TmdbClient(QString credential, Options options)
    : m_credential(std::move(credential)), m_options(std::move(options)), m_http(std::make_unique<HttpClient>())
{
}

TmdbClient::~TmdbClient() = default;

const Clock &TmdbClient::clock() const
{
    return m_options.clock ? *m_options.clock : Clock::system();
}

Timers &TmdbClient::timers() const
{
    return m_options.timers ? *m_options.timers : Timers::system();
}

bool TmdbClient::isV3Key(const QString &trimmed)
{
    if (trimmed.size() != 32)
        return false;
    for (const QChar c : trimmed) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

std::optional<QString> TmdbClient::img(const std::optional<QString> &path, const QString &size, const QUrl &base)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    // One slash is added, before the size, because the path brings its own: size "w500" and path
    // "/a.png" after a base ending in "/t/p" give "/t/p/w500/a.png".
    QString out = base.toString(QUrl::StripTrailingSlash);
    out += u'/';
    out += size;
    out += *path;
    return out;
}

QJsonObject TmdbClient::parseReply(const QByteArray &body, const QString &path)
{
    // Tested before parsing, so that broken text gets its own message instead of the one for bad
    // JSON.
    if (!QUtf8StringView(body).isValidUtf8())
        throw TmdbError(QStringLiteral("TMDB sent text that is not UTF-8 for ") + path);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw TmdbError(QStringLiteral("TMDB sent a reply that is not JSON for ") + path);
    if (!document.isObject())
        throw TmdbError(QStringLiteral("TMDB sent a reply that is not an object for ") + path);
    return document.object();
}

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<QJsonObject> TmdbClient::get(QString path, Query query)
{
    const QString credential = m_credential.trimmed();
    const bool apiKey = isV3Key(credential);
    // The form of the credential decides where it travels: an API key goes last in the query, a
    // token goes into a header further down and never into the address.
    query.prepend({QStringLiteral("language"), language()});
    if (apiKey)
        query.append({QStringLiteral("api_key"), credential});
    // Each key and value is encoded on its own before being joined, so that a "&" or "+" in a
    // title cannot split or change the query: "Tom & Jerry" becomes "Tom%20%26%20Jerry".
    QByteArray queryText;
    for (const auto &[key, value] : std::as_const(query)) {
        if (!queryText.isEmpty())
            queryText += '&';
        queryText += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url(m_options.apiBase.toString(QUrl::StripTrailingSlash) + path);
    url.setQuery(QString::fromLatin1(queryText), QUrl::StrictMode);

    HttpRequest request;
    request.url = url;
    request.headers.append(qMakePair(QByteArray("accept"), QByteArray("application/json")));
    if (!apiKey)
        request.headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + credential.toUtf8()));
    request.limits.maxBytes = m_options.maxBytes;
    request.limits.connectTimeout = std::chrono::milliseconds(0);
    request.limits.headTimeout = std::chrono::milliseconds(0);
    request.limits.idleTimeout = std::chrono::milliseconds(0);
    // Of the four times, this is the only one taken from the options. The same request is sent for
    // each attempt, so each gets the full limit again.
    request.limits.totalTimeout = m_options.exchangeLimit;

    HttpClient *http = m_http.get();
    Timers &waits = timers();
    // Only a 429 leads to another round; every other status returns or throws at once. The third
    // 429 is also followed by its pause before the error, so the pauses add up to 4.8 s, and with
    // the default limit of 15 s a call can last about 49.8 s.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        HttpResponse response;
        try {
            auto exchange = http->get(request);
            response = co_await std::move(exchange);
        } catch (const HttpError &error) {
            rethrowWithoutAddress(error, path);
        }
        const int status = response.head.status;
        if (status == 200)
            co_return parseReply(response.body, path);
        // Has its own exception type, so that callers can tell a refused credential from a passing
        // failure; repeating the request would not help.
        if (status == 401)
            throw TmdbAuthException();
        if (status != 429)
            throw TmdbError(QStringLiteral("TMDB ") + QString::number(status) + QStringLiteral(" for ") + path);
        auto pause = waits.sleep(std::chrono::milliseconds(800 * attempt));
        co_await std::move(pause);
    }
    throw TmdbError(QStringLiteral("TMDB rate limit for ") + path);
}

// Also serves detail replies, which use the same names for these fields. The id is the one field
// that must be there, since later requests for details need it.
TmdbInfo TmdbClient::fromListItem(const QJsonObject &item, MediaKind kind)
{
    const std::optional<qint64> id = integerOf(item.value(QLatin1StringView("id")));
    if (!id)
        throw TmdbError(QStringLiteral("TMDB sent a result without a numeric id"));
    const QString date = dateOf(item);
    const QJsonValue rating = item.value(QLatin1StringView("vote_average"));
    // The year is the first four characters of the date: "1999-03-31" gives "1999". An empty date
    // gives neither a year nor a release date, and a missing rating stays none instead of becoming
    // 0.
    return TmdbInfo{
        .id = *id,
        .kind = kind,
        .title = firstText(item, {QLatin1StringView("title"), QLatin1StringView("name")}),
        .overview = textOf(item.value(QLatin1StringView("overview"))),
        .posterPath = textOf(item.value(QLatin1StringView("poster_path"))),
        .backdropPath = textOf(item.value(QLatin1StringView("backdrop_path"))),
        .year = date.size() >= 4 ? std::optional<QString>(date.left(4)) : std::nullopt,
        .rating = rating.isDouble() ? std::optional<double>(rating.toDouble()) : std::nullopt,
        .releaseDate = date.isEmpty() ? std::nullopt : std::optional<QString>(date),
    };
}

TmdbInfo TmdbClient::fromDetails(const QJsonObject &details, MediaKind kind, bool full)
{
    TmdbInfo info = fromListItem(details, kind);
    // Films give one "runtime". Series may give a list instead, of which the first entry is used:
    // [45, 60] gives 45 minutes.
    if (const std::optional<qint64> runtime = integerOf(details.value(QLatin1StringView("runtime"))))
        info.runtimeMinutes = int(*runtime);
    else if (const QJsonArray times = arrayAt(details, QLatin1StringView("episode_run_time")); !times.isEmpty())
        if (const std::optional<qint64> first = integerOf(times.first()))
            info.runtimeMinutes = int(*first);
    for (const QJsonValue &genre : arrayAt(details, QLatin1StringView("genres")))
        info.genres.append(genre.toObject().value(QLatin1StringView("name")).toString());
    // An empty tagline is treated like a missing one, so that a view need not test for both.
    if (const std::optional<QString> tagline = textOf(details.value(QLatin1StringView("tagline"))); tagline && !tagline->isEmpty())
        info.tagline = tagline;
    if (const std::optional<qint64> seasons = integerOf(details.value(QLatin1StringView("number_of_seasons"))))
        info.seasonCount = int(*seasons);
    // Tells a complete record from one that byId() made without cast, logo and trailer.
    info.full = full;
    if (full)
        mapFullDetails(details, info);
    return info;
}

// Makes titles comparable despite punctuation, spaces and case: "Spider-Man 2" and "Spider Man 2"
// both give "spiderman2". Accented letters are dropped, not replaced, so "Amélie" gives "amlie";
// the result is for comparing only, not for display.
QString TmdbClient::norm(const QString &title)
{
    QString out;
    out.reserve(title.size());
    for (const QChar c : title.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
    }
    return out;
}

// Prefers an equal title with the right year, then the first equal title, then simply the first
// result. For "Dune" and 2021, a Dune of 1984 listed first is remembered but the one of 2021 is
// returned; for 1999 the one of 1984 would be. The list must not be empty, because the last resort
// reads its first element.
QJsonObject TmdbClient::pickBest(const QJsonArray &results, const QString &title, const std::optional<QString> &year)
{
    const QString wanted = norm(title);
    std::optional<QJsonObject> firstMatch;
    // Only the first eight results are compared, so an equal title further down is not found.
    const qsizetype count = std::min<qsizetype>(results.size(), 8);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonObject result = results.at(i).toObject();
        const QString name = norm(firstText(result, {QLatin1StringView("title"), QLatin1StringView("name")}));
        const QString original
            = norm(firstText(result, {QLatin1StringView("original_title"), QLatin1StringView("original_name")}));
        // Either title may match, so a film is also found under the name of its original release.
        if (name != wanted && original != wanted)
            continue;
        if (!firstMatch)
            firstMatch = result;
        if (year && dateOf(result).startsWith(*year))
            return result;
    }
    return firstMatch ? *firstMatch : results.first().toObject();
}

QCoro::Task<std::optional<TmdbInfo>> TmdbClient::search(MediaKind kind, QString title, std::optional<QString> year)
{
    const QString path = QStringLiteral("/search/") + endpoint(kind);
    const Query plain{{QStringLiteral("query"), title}, {QStringLiteral("include_adult"), QStringLiteral("false")}};
    Query query = plain;
    // The service names the year differently for series and for films.
    if (year)
        query.append({kind == MediaKind::series ? QStringLiteral("first_air_date_year") : QStringLiteral("year"), *year});
    auto ask = get(path, query);
    QJsonObject reply = co_await std::move(ask);
    QJsonArray results = arrayAt(reply, QLatin1StringView("results"));
    // A wrong year must not hide the title, so the search runs once more without it. An error in
    // either request ends the search; only an empty list leads to the second.
    if (results.isEmpty() && year) {
        auto again = get(path, plain);
        reply = co_await std::move(again);
        results = arrayAt(reply, QLatin1StringView("results"));
    }
    if (results.isEmpty())
        co_return std::nullopt;
    // The year is still passed on after the wider search, where it can prefer a result but no
    // longer exclude one.
    co_return fromListItem(pickBest(results, title, year), kind);
}

QCoro::Task<TmdbInfo> TmdbClient::byId(MediaKind kind, qint64 id)
{
    auto ask = get(u'/' + endpoint(kind) + u'/' + QString::number(id));
    const QJsonObject reply = co_await std::move(ask);
    co_return fromDetails(reply, kind, false);
}

QCoro::Task<TmdbInfo> TmdbClient::fullDetails(MediaKind kind, qint64 id)
{
    // The appended parts come back inside the one details reply, which saves three more requests.
    // "null" lets in images and videos without a language.
    const Query query{
        {QStringLiteral("append_to_response"), QStringLiteral("credits,videos,images")},
        {QStringLiteral("include_image_language"), QStringLiteral("en,null")},
        {QStringLiteral("include_video_language"), QStringLiteral("en,null")},
    };
    auto ask = get(u'/' + endpoint(kind) + u'/' + QString::number(id), query);
    const QJsonObject reply = co_await std::move(ask);
    co_return fromDetails(reply, kind, true);
}

QCoro::Task<TmdbClient::Season> TmdbClient::season(qint64 seriesId, int seasonNumber)
{
    const QString path = QStringLiteral("/tv/") + QString::number(seriesId) + QStringLiteral("/season/")
        + QString::number(seasonNumber);
    auto ask = get(path);
    const QJsonObject reply = co_await std::move(ask);
    co_return seasonOf(reply, path);
}

// One bad episode fails the whole season rather than leaving a silent gap. The range is tested
// before the number is narrowed to int, as a larger one would turn into a different episode. A
// reply without "episodes" gives an empty season.
TmdbClient::Season TmdbClient::seasonOf(const QJsonObject &reply, const QString &path)
{
    Season out;
    for (const QJsonValue &entry : arrayAt(reply, QLatin1StringView("episodes"))) {
        const QJsonObject episode = entry.toObject();
        const std::optional<qint64> number = integerOf(episode.value(QLatin1StringView("episode_number")));
        if (!number || *number < INT_MIN || *number > INT_MAX)
            throw TmdbError(QStringLiteral("TMDB sent an episode without a number for ") + path);
        out.insert(int(*number), episode);
    }
    return out;
}

QList<TmdbInfo> TmdbClient::listOf(const QJsonObject &reply, MediaKind kind)
{
    QList<TmdbInfo> out;
    // An entry without a whole-number id throws, so the list is either complete or not returned.
    for (const QJsonValue &entry : arrayAt(reply, QLatin1StringView("results")))
        out.append(fromListItem(entry.toObject(), kind));
    return out;
}

QCoro::Task<QList<TmdbInfo>> TmdbClient::list(MediaKind kind, QString path)
{
    auto ask = get(path, {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("region"), region()}});
    const QJsonObject reply = co_await std::move(ask);
    co_return listOf(reply, kind);
}

// Works in local days, as text the service can compare. For 14 March 2025 at noon the result is
// "2025-03-15" and "2026-03-14".
QPair<QString, QString> TmdbClient::upcomingWindow(const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    const QDate earliest = now.toLocalTime().addSecs(24 * 3600).date();
    // The same day a year on; a day that month lacks rolls over (29 February gives 1 March).
    const QDate latest = QDate(today.year() + 1, today.month(), 1).addDays(today.day() - 1);
    return {isoDate(earliest), isoDate(latest)};
}

QCoro::Task<QList<TmdbInfo>> TmdbClient::upcoming()
{
    // Worked out once, before the loop, so that both pages belong to the same range even when
    // midnight passes between the requests.
    const auto [earliest, latest] = upcomingWindow(clock().now());
    QList<TmdbInfo> out;
    // Spans both pages, because a film can move from one page to the next when the order by
    // popularity shifts between the two requests.
    QSet<qint64> taken;
    for (int page = 1; page <= 2; ++page) {
        const Query query{
            {QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("region"), region()},
            {QStringLiteral("sort_by"), QStringLiteral("popularity.desc")},
            {QStringLiteral("include_adult"), QStringLiteral("false")},
            {QStringLiteral("with_release_type"), QStringLiteral("2|3")},
            {QStringLiteral("release_date.gte"), earliest},
            {QStringLiteral("release_date.lte"), latest},
        };
        auto ask = get(QStringLiteral("/discover/movie"), query);
        const QJsonObject reply = co_await std::move(ask);
        for (const QJsonValue &entry : arrayAt(reply, QLatin1StringView("results"))) {
            TmdbInfo film = fromListItem(entry.toObject(), MediaKind::movie);
            // Skipped films are not replaced, so the list can be shorter than two pages.
            if (!film.posterPath || film.posterPath->isEmpty() || taken.contains(film.id))
                continue;
            taken.insert(film.id);
            out.append(std::move(film));
        }
    }
    co_return out;
}

QCoro::Task<bool> TmdbClient::testCredential()
{
    try {
        auto ask = get(QStringLiteral("/configuration"));
        co_await std::move(ask);
    } catch (...) {
        // Every failure ends here, a timeout or a lasting 429 as much as a 401, so false does not
        // prove that the credential is wrong.
        co_return false;
    }
    co_return true;
}
