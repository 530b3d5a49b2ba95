/*
 * Talks to an Xtream portal: builds the request and stream addresses from one login and turns the
 * replies into accounts, categories, items, episodes and programmes. Requests go through fetch(),
 * which applies the limits and checks the status; request() adds JSON parsing, and XtreamReply
 * reads the result. Bodies above XtreamReply::kInPlaceParseLimit are parsed on a background
 * worker. The URL methods do no network work and just join text.
 */
#include "services/sources/xtream_provider.h"

#include "platform/background.h"
#include "platform/ecma_regex.h"
#include "platform/http/http_client.h"
#include "services/sources/bounded_provider_response.h"
#include "services/sources/xtream_reply.h"

#include <QUrl>

namespace {

using Parameters = QList<QPair<QString, QString>>;

// A login value as a URI component: everything but letters, digits and -_.!~*'() escaped.
QString uriComponent(const QString &text)
{
    // The escaped text is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// Pads with a zero to two digits: 7 gives "07" and 12 stays "12".
QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString XtreamProvider::defaultUserAgent()
{
    return QStringLiteral("LuroPlayer/1.0 (Linux; Android) ExoPlayerLib/2.19");
}

XtreamProvider::XtreamProvider(XtreamCredentials credentials, QString liveExtension, QString userAgent,
                               const Clock &clock, Limits limits)
    : m_credentials(std::move(credentials)), m_liveExtension(std::move(liveExtension)),
      m_userAgent(std::move(userAgent)), m_clock(clock), m_limits(limits), m_http(std::make_unique<HttpClient>())
{
}

// Defaulted here, where http_client.h makes HttpClient a complete type, as destroying m_http
// requires.
XtreamProvider::~XtreamProvider() = default;

QString XtreamProvider::label() const
{
    return QUrl(m_credentials.server).host();
}

// Two users of one portal get different ids, while a changed password keeps the id.
QString XtreamProvider::cacheId() const
{
    return m_credentials.server + u'|' + m_credentials.username;
}

QUrl XtreamProvider::apiUrl(const Parameters &parameters) const
{
    Parameters all{{QStringLiteral("username"), m_credentials.username},
                   {QStringLiteral("password"), m_credentials.password}};
    all += parameters;
    // Every name and value fully escaped, so that no login character can end a value early.
    QByteArray query;
    for (const auto &[name, value] : all) {
        if (!query.isEmpty())
            query += '&';
        // A value "a&b" goes out as "a%26b". The "=" and "&" that separate the parameters are
        // added after escaping and so keep their meaning.
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url(m_credentials.server + QStringLiteral("/player_api.php"));
    url.setQuery(QString::fromLatin1(query));
    return url;
}

// Tasks are named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<QByteArray> XtreamProvider::fetch(Parameters parameters)
{
    QCoro::Task<ProviderReply> get =
        boundedProviderGet(*m_http, apiUrl(parameters), {{QStringLiteral("User-Agent"), m_userAgent}},
                           m_limits.maxBytes, m_limits.timeLimit,
                           QStringLiteral("Provider response is larger than Luro can safely open."), cancelToken());
    ProviderReply reply = co_await std::move(get);
    // Any status but 200 ends in an exception, so callers never parse the body of an error page.
    if (reply.status != 200)
        throw LuroError(QStringLiteral("Provider returned ") + QString::number(reply.status));
    // A member of a local is not moved on its own when returned; without std::move the whole body
    // would be copied.
    co_return std::move(reply.body);
}

// Callers read the source again after this returns: it never returns once the source is cancelled.
QCoro::Task<std::optional<QJsonValue>> XtreamProvider::request(Parameters parameters)
{
    // Taken before the first await, so that the check after parsing needs no member of the source.
    const CancelToken cancel = cancelToken();
    QCoro::Task<QByteArray> get = fetch(std::move(parameters));
    QByteArray body = co_await std::move(get);
    if (body.size() <= XtreamReply::kInPlaceParseLimit)
        co_return XtreamReply::parse(body);
    // The job owns the bytes, because it runs on another thread while this coroutine is suspended.
    auto job = [body = std::move(body)] { return XtreamReply::parse(body); };
    QCoro::Task<std::optional<QJsonValue>> parse = runInBackground(std::move(job));
    std::optional<QJsonValue> parsed = co_await std::move(parse);
    // The job is not given the token, so a cancellation during parsing is noticed here. Without
    // this check a caller such as account() would go on to read members of a cancelled source.
    cancel.throwIfCancelled();
    co_return parsed;
}

QCoro::Task<std::optional<AccountInfo>> XtreamProvider::account()
{
    // With no action, the query holds just the user name and password.
    QCoro::Task<std::optional<QJsonValue>> get = request({});
    // m_clock is read after this await, which relies on request() throwing instead of returning
    // once the source is cancelled.
    const std::optional<QJsonValue> reply = co_await std::move(get);
    co_return XtreamReply::account(reply, m_clock.now());
}

QCoro::Task<QList<Category>> XtreamProvider::categories(MediaKind kind)
{
    QString action;
    switch (kind) {
    case MediaKind::movie:
        action = QStringLiteral("get_vod_categories");
        break;
    case MediaKind::series:
        action = QStringLiteral("get_series_categories");
        break;
    case MediaKind::live:
        action = QStringLiteral("get_live_categories");
        break;
    }
    QCoro::Task<std::optional<QJsonValue>> get = request({{QStringLiteral("action"), action}});
    const std::optional<QJsonValue> reply = co_await std::move(get);
    co_return XtreamReply::categories(reply, kind);
}

QCoro::Task<QList<MediaItem>> XtreamProvider::items(MediaKind kind)
{
    QString action;
    switch (kind) {
    case MediaKind::movie:
        action = QStringLiteral("get_vod_streams");
        break;
    case MediaKind::series:
        action = QStringLiteral("get_series");
        break;
    case MediaKind::live:
        action = QStringLiteral("get_live_streams");
        break;
    }
    // Uses fetch() and not request(), since decodeItems() works from the raw bytes. After the
    // awaits just locals and the parameter are used, so no cancel check like the one in request()
    // is needed before going on.
    QCoro::Task<QByteArray> get = fetch({{QStringLiteral("action"), action}});
    QByteArray body = co_await std::move(get);
    // Large lists are parsed and read on the worker in one go: the UI loop only gets the items.
    if (body.size() <= XtreamReply::kInPlaceParseLimit)
        co_return XtreamReply::decodeItems(body, kind).items;
    auto job = [body = std::move(body), kind] { return XtreamReply::decodeItems(body, kind); };
    QCoro::Task<XtreamReply::ItemList> decode = runInBackground(std::move(job));
    XtreamReply::ItemList list = co_await std::move(decode);
    co_return std::move(list.items);
}

QCoro::Task<QList<Episode>> XtreamProvider::episodes(MediaItem series)
{
    QCoro::Task<std::optional<QJsonValue>> get =
        request({{QStringLiteral("action"), QStringLiteral("get_series_info")}, {QStringLiteral("series_id"), series.id()}});
    const std::optional<QJsonValue> reply = co_await std::move(get);
    co_return XtreamReply::episodes(reply);
}

QCoro::Task<QList<EpgEntry>> XtreamProvider::shortEpg(MediaItem channel)
{
    std::optional<QJsonValue> reply;
    // A failed request, a cancelled one included, becomes an empty reply instead of an exception.
    // epg() differs: there the error reaches the caller.
    try {
        QCoro::Task<std::optional<QJsonValue>> get = request({{QStringLiteral("action"), QStringLiteral("get_short_epg")},
                                                              {QStringLiteral("stream_id"), channel.id()},
                                                              {QStringLiteral("limit"), QStringLiteral("2")}});
        reply = co_await std::move(get);
    } catch (...) {
        reply.reset();
    }
    co_return XtreamReply::shortEpg(reply);
}

QCoro::Task<QList<EpgProgramme>> XtreamProvider::epg(MediaItem channel)
{
    QCoro::Task<std::optional<QJsonValue>> get = request(
        {{QStringLiteral("action"), QStringLiteral("get_simple_data_table")}, {QStringLiteral("stream_id"), channel.id()}});
    const std::optional<QJsonValue> reply = co_await std::move(get);
    co_return XtreamReply::programmes(reply);
}

// Gives the server, kind, user name and password as path segments with a closing "/", ready for
// the id. User "a b" with password "c/d" under "live" gives "/live/a%20b/c%2Fd/" after the server;
// unescaped, the "/" would add a segment. The server must not end in "/", which holds for one made
// by XtreamCredentials::parse().
QString XtreamProvider::streamBase(const char *kind) const
{
    return m_credentials.server + u'/' + QLatin1String(kind) + u'/' + uriComponent(m_credentials.username) + u'/'
        + uriComponent(m_credentials.password) + u'/';
}

QString XtreamProvider::liveUrl(const MediaItem &channel) const
{
    return streamBase("live") + channel.id() + u'.' + m_liveExtension;
}

QString XtreamProvider::movieUrl(const MediaItem &film) const
{
    // "mp4" stands in just when the item carries no extension.
    return streamBase("movie") + film.id() + u'.' + film.containerExtension().value_or(QStringLiteral("mp4"));
}

QString XtreamProvider::episodeUrl(const Episode &episode) const
{
    return streamBase("series") + episode.id + u'.' + episode.containerExtension.value_or(QStringLiteral("mp4"));
}

std::optional<QString> XtreamProvider::catchupUrl(const MediaItem &channel, const EpgProgramme &programme) const
{
    static const QRegularExpression portalStart = Ecma::regex(u"^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}):(\\d{2})");
    if (!channel.hasCatchup())
        return std::nullopt;
    // The portal's own start text is preferred and used digit for digit, without any time zone
    // conversion. A time of "21:30:45" ends up as ":21-30" after the date; the seconds are
    // dropped.
    QString start;
    const QRegularExpressionMatch m = programme.sourceStart ? portalStart.match(*programme.sourceStart)
                                                            : QRegularExpressionMatch();
    if (m.hasMatch()) {
        start = m.captured(1) + u':' + m.captured(2) + u'-' + m.captured(3);
    } else {
        // Without a usable source text the start is converted to this device's time zone and
        // written in the same layout, zero-padded by two().
        const QDateTime local = programme.start.toLocalTime();
        const QDate d = local.date();
        const QTime t = local.time();
        start = QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day()) + u':' + two(t.hour()) + u'-'
            + two(t.minute());
    }
    // Whole minutes, with the rest cut off: 5430 seconds give 90.
    const qint64 minutes = programme.start.secsTo(programme.end) / 60;
    // Length and start come before the channel id in the path, and the ending is fixed to ".ts"
    // whatever m_liveExtension holds.
    return streamBase("timeshift") + QString::number(minutes) + u'/' + start + u'/' + channel.id() + QStringLiteral(".ts");
}

std::optional<QString> XtreamProvider::xmltvUrl() const
{
    // Always gives a value. uriComponent() escapes "&", "=" and "#", so a login character cannot
    // end its parameter early.
    return m_credentials.server + QStringLiteral("/xmltv.php?username=") + uriComponent(m_credentials.username)
        + QStringLiteral("&password=") + uriComponent(m_credentials.password);
}
