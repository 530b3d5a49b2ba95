/*
 * Asks the video site for the videos behind a link or a channel and reports failures as values,
 * not exceptions. A link is first split into a playlist id and a video id; the playlist's feed is
 * tried, then the video's preview. Requests are built by siteRequest, which sets the size cap and
 * time limits, and the bodies go to the feed readers. Each lookup has its own HTTP client, so no
 * state is shared between lookups.
 */
#include "services/updates/youtube_lookup.h"

#include "platform/http/http_client.h"
#include "services/updates/youtube_feed.h"
#include "services/updates/youtube_links.h"

#include <QUrlQuery>

#include <algorithm>

namespace {

YouTubeLinkResult problem(YouTubeLinkProblem why)
{
    return YouTubeLinkResult{{}, {}, why};
}

HttpRequest siteRequest(const YouTubeSite &site, const QString &path, const QUrlQuery &query, qint64 maxBytes)
{
    QUrl url = site.origin;
    url.setPath(path);
    url.setQuery(query);
    HttpRequest request;
    request.url = url;
    request.extraAuthorities = site.authorities;
    request.limits.maxBytes = maxBytes;
    // All the limits get the same value, so the total limit is what bounds the exchange, however
    // the time is spread over its phases.
    request.limits.connectTimeout = site.timeout;
    request.limits.headTimeout = site.timeout;
    request.limits.idleTimeout = site.timeout;
    request.limits.totalTimeout = site.timeout;
    return request;
}

HttpRequest feedRequest(const YouTubeSite &site, const QString &playlistId)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("playlist_id"), playlistId);
    return siteRequest(site, QStringLiteral("/feeds/videos.xml"), query, YouTubeSite::kMaxFeedBytes);
}

// A body past its cap is an answer with nothing usable; every other failure is no answer.
YouTubeLinkProblem problemOf(const HttpError &error)
{
    return error.kind() == HttpError::Kind::TooLarge ? YouTubeLinkProblem::notFound : YouTubeLinkProblem::offline;
}

bool isChannelId(const QString &id)
{
    const auto idChar = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    };
    // The "UC" prefix leaves 22 characters, which lookUpChannelVideos relies on when it cuts the
    // first two off.
    return id.size() == 24 && id.startsWith(QLatin1String("UC")) && std::all_of(id.begin(), id.end(), idChar);
}

} // namespace

QCoro::Task<YouTubeLinkResult> lookUpYouTubeLink(QString link, YouTubeSite site)
{
    const QString trimmed = link.trimmed();
    const std::optional<QString> playlist = youtubePlaylistId(trimmed);
    const std::optional<QString> video = youtubeVideoId(trimmed);
    // Past this point at least one id is set, so a link without a playlist surely has a video.
    if (!playlist && !video)
        co_return problem(YouTubeLinkProblem::notYouTube);
    HttpClient http;
    try {
        if (playlist) {
            auto fetching = http.get(feedRequest(site, *playlist));
            const HttpResponse response = co_await std::move(fetching);
            if (response.head.status == 200) {
                YouTubeLinkResult feed = parseYouTubePlaylistFeed(QString::fromUtf8(response.body));
                // A feed with no videos, like a status other than 200, falls through to the
                // preview. A failed request does not: it throws to the handlers below, and the
                // preview is never asked.
                if (!feed.videos.isEmpty())
                    co_return feed;
            }
            if (!video)
                co_return problem(YouTubeLinkProblem::notFound);
        }
        // Reached only with a video id, since the playlist branch returns when there is none.
        QUrlQuery query;
        // The watch address is itself a query value. Encoding turns its "?v=" into "%3Fv%3D",
        // which keeps those signs apart from this request's own query.
        query.addQueryItem(QStringLiteral("url"), QString::fromLatin1(QUrl::toPercentEncoding(youtubeWatchUrl(*video))));
        query.addQueryItem(QStringLiteral("format"), QStringLiteral("json"));
        auto asking = http.get(siteRequest(site, QStringLiteral("/oembed"), query, YouTubeSite::kMaxPreviewBytes));
        const HttpResponse response = co_await std::move(asking);
        if (response.head.status != 200)
            co_return problem(YouTubeLinkProblem::notFound);
        const std::optional<YouTubeLinkVideo> one = parseYouTubeOembed(*video, response.body);
        if (!one)
            co_return problem(YouTubeLinkProblem::notFound);
        // A single video comes without a list title.
        co_return YouTubeLinkResult{{*one}, QString(), std::nullopt};
    } catch (const HttpError &error) {
        co_return problem(problemOf(error));
    } catch (...) {
        co_return problem(YouTubeLinkProblem::offline);
    }
}

// Both parameters are taken by value, so they live in the coroutine and stay valid across the
// await.
QCoro::Task<YouTubeLinkResult> lookUpChannelVideos(QString channelId, YouTubeSite site)
{
    if (!isChannelId(channelId))
        co_return problem(YouTubeLinkProblem::notFound);
    HttpClient http;
    try {
        // The 22 characters after "UC" are kept behind the new prefix, so a 24-character channel
        // id becomes a 26-character playlist id.
        auto fetching = http.get(feedRequest(site, QStringLiteral("UULF") + channelId.mid(2)));
        const HttpResponse response = co_await std::move(fetching);
        if (response.head.status != 200)
            co_return problem(YouTubeLinkProblem::notFound);
        // An empty feed is returned as a success here, while lookUpYouTubeLink treats it as
        // nothing found.
        co_return parseYouTubePlaylistFeed(QString::fromUtf8(response.body));
    } catch (const HttpError &error) {
        co_return problem(problemOf(error));
    } catch (...) {
        co_return problem(YouTubeLinkProblem::offline);
    }
}
