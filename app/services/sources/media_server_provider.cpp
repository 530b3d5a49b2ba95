/*
 * Serves films and series from a Jellyfin or Emby server over its HTTP interface. Requests go
 * through fetch and exchange, which turn failures into the sentences shown to the user. Items and
 * categories both wait on one shared load per kind, kept in State; the first caller starts it, and
 * runLoad collects the pages and records the outcome. A successful load stays there as the cache
 * until refreshCatalog clears it, while a failed one removes itself so that the next call tries
 * again. The account check and episode lists are asked for anew on each call. signIn stands apart
 * and produces the configuration, with token and user id, that the other requests rely on.
 */
#include "services/sources/media_server_provider.h"

#include "platform/async_wait.h"
#include "platform/background.h"
#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "services/sources/bounded_provider_response.h"
#include "services/sources/media_server_reply.h"
#include "services/sources/media_server_request.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {

using MediaServerRequest::Query;
using Load = SharedOutcome<MediaServerReply::Catalogue>;

const QString kUnreachable = QStringLiteral("Could not reach your media server.");
const QString kSignInAgain = QStringLiteral("Your media server asked you to sign in again.");
const QString kUnexpected = QStringLiteral("Your media server did not answer as expected.");
// Also used as a marker: exchange hands this text to boundedProviderSend and recognises an
// oversize reply by comparing the error's message with it, so both places must use the same
// constant.
const QString kServerTooLarge = QStringLiteral("Your media server sent more than Luro can safely open.");
const QString kSignInFields = QStringLiteral("Enter the server address and your username.");
const QString kSignInUnreachable = QStringLiteral("Could not reach that server. Check the address and that it is switched on.");
const QString kSignInRefused = QStringLiteral("The server did not accept that username and password.");
const QString kNotMediaServer = QStringLiteral("That address did not answer like a media server.");

bool isEmby(ProviderKind kind)
{
    return kind == ProviderKind::emby;
}

QString withoutEndSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// What every request of one source needs, copied into loads so that they outlive the source.
// Cancelling the token (the source's) aborts the request in flight and stops the load.
struct Connection
{
    ProviderConfig config;
    MediaServerLimits limits;
    // Shared ownership keeps the client alive for a load that is still running after its source
    // has been destroyed.
    std::shared_ptr<HttpClient> http;
    CancelToken cancel;

    MediaServerRequest::Headers headers() const
    {
        return MediaServerRequest::headers(config.address(), config.username(), isEmby(config.kind()), config.token());
    }
};

HttpHeaders wireHeaders(const MediaServerRequest::Headers &headers)
{
    return ProviderHttp::requestHeaders(headers);
}

// One bounded exchange; failures of the exchange itself become unreachable, an oversize reply
// tooLarge. Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<ProviderReply> exchange(HttpClient &http, HttpRequest request, qint64 maxBytes,
                                    std::chrono::milliseconds limit, QString unreachable, CancelToken cancel = {})
{
    try {
        QCoro::Task<ProviderReply> send =
            boundedProviderSend(http, std::move(request), maxBytes, limit, kServerTooLarge, std::move(cancel));
        ProviderReply reply = co_await std::move(send);
        co_return reply;
    } catch (const CancelledError &) {
        // Cancellation passes through unchanged. This handler has to stand before the general
        // ones, or a stopped load would be reported as an unreachable server.
        throw;
    } catch (const HttpError &) {
        throw MediaServerException(unreachable);
    } catch (const LuroError &e) {
        // The sentence for an oversize reply is kept, because the server did answer; other errors
        // of this type become the caller's own unreachable text, which differs between signing in
        // and later requests.
        throw MediaServerException(e.message() == kServerTooLarge ? kServerTooLarge : unreachable);
    } catch (...) {
        throw MediaServerException(unreachable);
    }
}

// The body of a GET with status 200.
QCoro::Task<QByteArray> fetch(Connection connection, QStringList segments, Query query)
{
    HttpRequest request;
    request.url = MediaServerRequest::address(connection.config.address(), segments, query);
    request.headers = wireHeaders(connection.headers());
    // exchange takes the client by reference. The connection parameter lives in this coroutine's
    // frame and holds a share of the client, so the reference stays valid until the reply is in.
    QCoro::Task<ProviderReply> get = exchange(*connection.http, std::move(request), connection.limits.maxBytes,
                                              connection.limits.requestTime, kUnreachable, connection.cancel);
    ProviderReply reply = co_await std::move(get);
    // These two statuses mean that the stored token is no longer accepted, so the user is asked to
    // sign in rather than told of an unexpected answer.
    if (reply.status == 401 || reply.status == 403)
        throw MediaServerException(kSignInAgain);
    if (reply.status != 200)
        throw MediaServerException(kUnexpected);
    co_return std::move(reply.body);
}

QCoro::Task<QJsonObject> fetchJson(Connection connection, QStringList segments, Query query)
{
    // Copied first because the connection is moved into fetch on the next line, while the token is
    // needed again after the parse.
    const CancelToken cancel = connection.cancel;
    QCoro::Task<QByteArray> get = fetch(std::move(connection), std::move(segments), std::move(query));
    const QByteArray body = co_await std::move(get);
    if (body.size() <= MediaServerReply::kInPlaceParseLimit)
        co_return MediaServerReply::parse(body);
    // Larger replies are parsed on a worker to keep this thread free. The lambda's copy of the
    // body shares its bytes, as QByteArray is implicitly shared.
    auto job = [body] { return MediaServerReply::parse(body); };
    QCoro::Task<QJsonObject> parse = runInBackground(std::move(job));
    QJsonObject parsed = co_await std::move(parse);
    // The worker is not given the token, so a cancellation during the parse is noticed only here,
    // before the result is handed on.
    cancel.throwIfCancelled();
    co_return parsed;
}

QString itemType(MediaKind kind)
{
    // Anything but series is asked for as films, live included; items and categories therefore
    // return for live before a load can start.
    return kind == MediaKind::series ? QStringLiteral("Series") : QStringLiteral("Movie");
}

Query pageQuery(const ProviderConfig &config, MediaKind kind, int start, int pageSize)
{
    // StartIndex and Limit cut a window out of the sorted list, so each page of a load has to use
    // the same sort and filters for the windows to join up.
    return {{QStringLiteral("userId"), config.userId().value_or(QString())},
            {QStringLiteral("IncludeItemTypes"), itemType(kind)},
            {QStringLiteral("Recursive"), QStringLiteral("true")},
            {QStringLiteral("SortBy"), QStringLiteral("SortName")},
            {QStringLiteral("Fields"), QStringLiteral("Overview,Genres,ProviderIds,DateCreated")},
            {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary")},
            {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")},
            {QStringLiteral("StartIndex"), QString::number(start)},
            {QStringLiteral("Limit"), QString::number(pageSize)}};
}

// All items of a kind, page by page.
QCoro::Task<MediaServerReply::Catalogue> loadAll(Connection connection, MediaKind kind)
{
    MediaServerReply::Catalogue all;
    qsizetype kept = 0;
    // The page size is also the loop's step, so a limit of 0 would ask for the same start for
    // ever.
    const int pageSize = std::max(connection.limits.pageSize, 1);
    // maxItems bounds the start index, not the exact number of items: with pages of 500 and a
    // maximum of 1200, the starts are 0, 500 and 1000, so up to 1500 items are requested.
    for (int start = 0; start < connection.limits.maxItems; start += pageSize) {
        QCoro::Task<QByteArray> get = fetch(connection, {QStringLiteral("Items")},
                                            pageQuery(connection.config, kind, start, pageSize));
        QByteArray body = co_await std::move(get);
        // The page is read and added to the pages before it on a worker, so that nothing on this
        // thread grows with the library: the catalogue only passes through here.
        auto job = [body = std::move(body), soFar = std::move(all), kind, server = connection.config.address()]() mutable {
            MediaServerReply::ItemPage page = MediaServerReply::decodeItemPage(body, kind, server);
            // The new page goes behind the earlier ones, which keeps the server's order, and the
            // joined catalogue travels back inside the page. Until it is moved back below, all is
            // in a moved-from state and must not be read.
            soFar.append(page.catalogue);
            page.catalogue = std::move(soFar);
            return page;
        };
        QCoro::Task<MediaServerReply::ItemPage> decode = runInBackground(std::move(job));
        MediaServerReply::ItemPage page = co_await std::move(decode);
        connection.cancel.throwIfCancelled();
        all = std::move(page.catalogue);
        if (page.entries == 0)
            break;
        kept += page.objects;
        // A short page is the last one. With pages of 100 and a total of 200, the second full page
        // brings kept to 200 and saves a third request; without a total, that third request is
        // made and its empty page ends the loop.
        if (page.entries < pageSize || (page.totalCount && kept >= *page.totalCount))
            break;
    }
    co_return all;
}

} // namespace

struct JellyfinProvider::State
{
    std::shared_ptr<HttpClient> http = std::make_shared<HttpClient>();
    // At most one load per kind, running or finished. Callers hold their own share of a load, so
    // taking it out of the map does not disturb those who wait on it.
    QHash<MediaKind, std::shared_ptr<Load>> loads;
};

namespace {

// Runs one load to its end and records the outcome; the source may go meanwhile (its token then
// stops the load).
QCoro::Task<void> runLoad(std::weak_ptr<JellyfinProvider::State> weakState, std::shared_ptr<Load> load,
                          Connection connection, MediaKind kind)
{
    try {
        QCoro::Task<MediaServerReply::Catalogue> get = loadAll(std::move(connection), kind);
        MediaServerReply::Catalogue catalogue = co_await std::move(get);
        load->succeed(std::move(catalogue));
    } catch (...) {
        // After a refresh a newer load may stand under this kind, so only this load's own entry is
        // removed. That happens before fail, so a caller who tries again on hearing of the failure
        // starts a new load instead of meeting the failed one.
        if (const auto state = weakState.lock(); state && state->loads.value(kind) == load)
            state->loads.remove(kind);
        load->fail(std::current_exception());
    }
}

} // namespace

JellyfinProvider::JellyfinProvider(ProviderConfig config, Limits limits)
    : m_config(std::move(config)), m_limits(limits), m_state(std::make_shared<State>())
{
}

JellyfinProvider::~JellyfinProvider() = default;

QCoro::Task<ProviderConfig> JellyfinProvider::signIn(ProviderKind kind, QString address, QString username,
                                                     QString password, Limits limits)
{
    const QString server = withoutEndSlashes(address.trimmed());
    const QString user = username.trimmed();
    // Checked after trimming, so fields holding only spaces count as empty and no request is sent.
    // The password is left as typed, since spaces in it can matter.
    if (server.isEmpty() || user.isEmpty())
        throw MediaServerException(kSignInFields);

    HttpRequest request;
    request.url = MediaServerRequest::address(server, {QStringLiteral("Users"), QStringLiteral("AuthenticateByName")});
    // There is no token yet, so the headers are built without one; the reply supplies it.
    MediaServerRequest::Headers headers = MediaServerRequest::headers(server, user, isEmby(kind), std::nullopt);
    headers.append({QStringLiteral("Content-Type"), QStringLiteral("application/json")});
    request.headers = wireHeaders(headers);
    request.method = "POST";
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("Username"), user}, {QStringLiteral("Pw"), password}})
                       .toJson(QJsonDocument::Compact);

    // A client of its own, closed when the sign-in ends either way.
    const auto http = std::make_unique<HttpClient>();
    QCoro::Task<ProviderReply> post =
        exchange(*http, std::move(request), limits.maxBytes, limits.signInTime, kSignInUnreachable);
    const ProviderReply reply = co_await std::move(post);
    if (reply.status == 401 || reply.status == 403)
        throw MediaServerException(kSignInRefused);
    if (reply.status != 200)
        throw MediaServerException(kNotMediaServer);
    QJsonObject json;
    try {
        json = MediaServerReply::parse(reply.body);
    } catch (const std::exception &) {
        // An ordinary web page can also answer with status 200, so a body that does not parse is
        // reported as a wrong address.
        throw MediaServerException(kNotMediaServer);
    }
    const QJsonValue token = json.value(QLatin1String("AccessToken"));
    // A missing "User" needs no test of its own: toObject gives an empty object, the id is then
    // undefined, and the check below refuses it.
    const QJsonValue userId = json.value(QLatin1String("User")).toObject().value(QLatin1String("Id"));
    if (!token.isString() || token.toString().isEmpty() || !userId.isString() || userId.toString().isEmpty())
        throw MediaServerException(kNotMediaServer);
    // The configuration receives the token and the user id but not the password, so later requests
    // depend on the token alone.
    co_return ProviderConfig::mediaServer(kind, server, token.toString(), user, userId.toString());
}

QString JellyfinProvider::label() const
{
    return m_config.defaultName();
}

QString JellyfinProvider::cacheId() const
{
    return m_config.id();
}

QCoro::Task<std::optional<AccountInfo>> JellyfinProvider::account()
{
    QCoro::Task<QJsonObject> get =
        fetchJson(Connection{m_config, m_limits, m_state->http, cancelToken()},
                  {QStringLiteral("Users"), m_config.userId().value_or(QString())}, {});
    // The reply's content is not used. Getting a readable one shows that the server accepts the
    // token; a refusal or failure leaves here as an exception.
    co_await std::move(get);
    co_return AccountInfo{.status = QStringLiteral("Active")};
}

QCoro::Task<MediaServerReply::Catalogue> JellyfinProvider::catalogue(MediaKind kind)
{
    std::shared_ptr<Load> load = m_state->loads.value(kind);
    if (!load) {
        load = std::make_shared<Load>();
        // The entry must be in the map before the load starts, because the coroutine runs at once
        // up to its first suspension. Entered afterwards, a load that failed straight away would
        // find nothing to remove and would stay there as a failure.
        m_state->loads.insert(kind, load);
        detach(runLoad(m_state, load, Connection{m_config, m_limits, m_state->http, cancelToken()}, kind),
               QStringLiteral("Media server load")); // the load carries its outcome
    }
    Load::Awaiter outcome = load->wait();
    co_return co_await outcome;
}

QCoro::Task<QList<MediaItem>> JellyfinProvider::items(MediaKind kind)
{
    if (kind == MediaKind::live)
        co_return QList<MediaItem>();
    QCoro::Task<MediaServerReply::Catalogue> load = catalogue(kind);
    const MediaServerReply::Catalogue loaded = co_await std::move(load);
    co_return loaded.items;
}

QCoro::Task<QList<Category>> JellyfinProvider::categories(MediaKind kind)
{
    if (kind == MediaKind::live)
        co_return QList<Category>();
    QCoro::Task<MediaServerReply::Catalogue> load = catalogue(kind);
    const MediaServerReply::Catalogue loaded = co_await std::move(load);
    const QString other = QStringLiteral("genre:other");
    QSet<QString> used;
    // Collects the categories that items really use, so that genres without items are not listed.
    // An item without a category adds an empty text.
    for (const MediaItem &item : loaded.items)
        used.insert(item.categoryId().value_or(QString()));
    QList<Category> out;
    for (auto it = loaded.genres.cbegin(); it != loaded.genres.cend(); ++it) {
        // A genre named "Other" is the fallback group, listed once at the end.
        if (it.key() != other && used.contains(it.key()))
            out.append(Category{.id = it.key(), .name = it.value(), .kind = kind});
    }
    // Sorted before the fallback group is added, so that group stays last whatever its name:
    // "Western" and "action" come out as "action", "Western", "Other".
    std::sort(out.begin(), out.end(), [](const Category &a, const Category &b) { return a.name.toLower() < b.name.toLower(); });
    if (used.contains(other))
        out.append(Category{.id = other, .name = QStringLiteral("Other"), .kind = kind});
    co_return out;
}

QCoro::Task<QList<Episode>> JellyfinProvider::episodes(MediaItem series)
{
    const Query query{{QStringLiteral("userId"), m_config.userId().value_or(QString())},
                      {QStringLiteral("Fields"), QStringLiteral("Overview")},
                      {QStringLiteral("EnableImageTypes"), QStringLiteral("Primary")},
                      {QStringLiteral("ImageTypeLimit"), QStringLiteral("1")}};
    QCoro::Task<QJsonObject> get =
        fetchJson(Connection{m_config, m_limits, m_state->http, cancelToken()},
                  {QStringLiteral("Shows"), series.id(), QStringLiteral("Episodes")}, query);
    const QJsonObject reply = co_await std::move(get);
    co_return MediaServerReply::episodes(reply, m_config.address());
}

QCoro::Task<void> JellyfinProvider::refreshCatalog()
{
    // Nothing is fetched here; the next call for items or categories starts a new load. A load
    // already running still answers those waiting on it, but its result is not put back into the
    // map.
    m_state->loads.clear();
    co_return;
}

QString JellyfinProvider::streamAddress(const QString &id) const
{
    // static=true asks the server for the stored file without conversion. The token is not passed
    // in here; a player needs playbackHeaders along with this address.
    return MediaServerRequest::address(m_config.address(), {QStringLiteral("Videos"), id, QStringLiteral("stream")},
                                       {{QStringLiteral("static"), QStringLiteral("true")}})
        .toString(QUrl::FullyEncoded);
}

QString JellyfinProvider::liveUrl(const MediaItem &) const
{
    // This source offers no live channels, so the address is empty, in line with the empty lists
    // for live.
    return {};
}

QString JellyfinProvider::movieUrl(const MediaItem &film) const
{
    return streamAddress(film.id());
}

QString JellyfinProvider::episodeUrl(const Episode &episode) const
{
    return streamAddress(episode.id);
}

QMap<QString, QString> JellyfinProvider::playbackHeaders() const
{
    QMap<QString, QString> out;
    // Built from the same values as the headers of catalogue requests, so the server sees playback
    // as the same signed-in user.
    const MediaServerRequest::Headers headers =
        MediaServerRequest::headers(m_config.address(), m_config.username(), isEmby(m_config.kind()), m_config.token());
    for (const auto &[name, value] : headers) {
        if (name != u"Accept")
            out.insert(name, value);
    }
    return out;
}
