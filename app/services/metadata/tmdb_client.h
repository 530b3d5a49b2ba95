#pragma once

#include "luro_error.h"
#include "models/media.h"
#include "platform/http/http_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QPair>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class Timers;

// The service refused the credential (HTTP 401).
class TmdbAuthException : public LuroError
{
public:
    TmdbAuthException() : LuroError(QStringLiteral("TMDB rejected the API key")) {}
};

// Any other failed exchange with the service. The text names the request's path only, never
// its address or query (an API key rides in the query).
class TmdbError : public LuroError
{
public:
    using LuroError::LuroError;
};

// Where the client sends its requests and how long each may take; tests give loopback
// addresses, their own clock and timers and shorter caps.
struct TmdbClientOptions
{
    QUrl apiBase = defaultApiBase();     // the request paths follow it ("/3" included)
    QUrl imageBase = defaultImageBase(); // img() addresses follow it ("/t/p" included)
    const Clock *clock = nullptr;        // none: the system clock
    Timers *timers = nullptr;            // the waits after a 429; none: the event loop's
    std::chrono::milliseconds exchangeLimit{15'000}; // one attempt, body included
    qint64 maxBytes = HttpLimits{}.maxBytes;

    static QUrl defaultApiBase() { return QUrl(QStringLiteral("https://api.themoviedb.org/3")); }
    static QUrl defaultImageBase() { return QUrl(QStringLiteral("https://image.tmdb.org/t/p")); }
};

// The client of The Movie Database web API (version 3) with the user's own API key or
// read-access token. It keeps nothing but its credential: caching and queueing belong to the
// metadata service. Requests run on its own HTTP client; any number may be in flight. The
// operations are virtual so that tests can stand in for the service. UI thread only.
class TmdbClient
{
public:
    using Options = TmdbClientOptions;
    using Season = QMap<int, QJsonObject>; // episode number → the episode object as sent
    using Query = QList<QPair<QString, QString>>; // in the order sent

    explicit TmdbClient(QString credential, Options options = {});
    virtual ~TmdbClient();
    TmdbClient(const TmdbClient &) = delete;
    TmdbClient &operator=(const TmdbClient &) = delete;

    // The credential as entered; every use trims it.
    const QString &credential() const { return m_credential; }
    static QString language() { return QStringLiteral("en-GB"); }
    static QString region() { return QStringLiteral("GB"); }
    const Options &options() const { return m_options; }

    // Exactly 32 characters of 0-9 and a-f: an API key ("api_key"); anything else is a
    // read-access token ("Authorization: Bearer").
    static bool isV3Key(const QString &trimmed);
    bool isConfigured() const { return !m_credential.trimmed().isEmpty(); }

    // base, "/", the size word and the path as the service gives it; none for a missing or empty
    // path. No request is made.
    static std::optional<QString> img(const std::optional<QString> &path, const QString &size,
                                      const QUrl &base = Options::defaultImageBase());
    // img() on this client's image host.
    std::optional<QString> image(const std::optional<QString> &path, const QString &size) const
    {
        return img(path, size, m_options.imageBase);
    }

    // The best match for a title (and a year of four digits); none when the service has no
    // results. Asks again without the year when the year finds nothing.
    virtual QCoro::Task<std::optional<TmdbInfo>> search(MediaKind kind, QString title, std::optional<QString> year);
    virtual QCoro::Task<TmdbInfo> byId(MediaKind kind, qint64 id);
    // Details with credits, videos and images.
    virtual QCoro::Task<TmdbInfo> fullDetails(MediaKind kind, qint64 id);
    // The episodes of one season by "episode_number"; a later one with the same number wins.
    virtual QCoro::Task<Season> season(qint64 seriesId, int seasonNumber);
    // The first page of a list such as "/movie/popular", in the service's order.
    virtual QCoro::Task<QList<TmdbInfo>> list(MediaKind kind, QString path);
    // Films released from tomorrow to twelve months ahead, most popular first, two pages, each
    // film once, only those with a poster.
    virtual QCoro::Task<QList<TmdbInfo>> upcoming();
    // One read of "/configuration": whether the service answered with the credential. Never
    // fails.
    virtual QCoro::Task<bool> testCredential();

    // One GET of a path under the API base with the operation's query, up to three attempts
    // (429 waits 0.8, 1.6 and 2.4 s); the reply must be a JSON object.
    QCoro::Task<QJsonObject> get(QString path, Query query = {});

    // The reply mappings, for the client and its tests.
    static TmdbInfo fromListItem(const QJsonObject &item, MediaKind kind);
    static TmdbInfo fromDetails(const QJsonObject &details, MediaKind kind, bool full);
    // Lower case with everything but a-z and 0-9 removed.
    static QString norm(const QString &title);
    // The chosen result of a non-empty result list.
    static QJsonObject pickBest(const QJsonArray &results, const QString &title, const std::optional<QString> &year);
    // Every element of "results" as a list item; every element of "episodes" by its
    // "episode_number" (throws TmdbError for one without an integer number).
    static QList<TmdbInfo> listOf(const QJsonObject &reply, MediaKind kind);
    static Season seasonOf(const QJsonObject &reply, const QString &path);
    // The JSON object of a 200 reply body; throws TmdbError for text that is not UTF-8, not
    // JSON or not an object.
    static QJsonObject parseReply(const QByteArray &body, const QString &path);
    // The first and last release dates of upcoming() for a local date.
    static QPair<QString, QString> upcomingWindow(const QDateTime &now);

private:
    const Clock &clock() const;
    Timers &timers() const;

    const QString m_credential;
    const Options m_options;
    std::unique_ptr<HttpClient> m_http;
};
