/*
 * Answers playback requests with loopback addresses formed from ids, each kind with its own path,
 * so a test can tell which method gave an address. The resolving methods and epg() write to
 * `asked` before they answer or fail, so a refused request is recorded too. The plain address
 * methods and episodes() leave no entry.
 */
#include "playback_source.h"

#include "luro_error.h"
#include "platform/timers.h"

namespace {

// Looks at the id alone: a channel and a film with the same id both lose their address.
QString linkOr(const QStringList &noLink, const QString &id, const QString &url)
{
    return noLink.contains(id) ? QString() : url;
}

} // namespace

QCoro::Task<QList<Episode>> PlaybackSource::episodes(MediaItem series)
{
    if (slowEpisodes) {
        auto later = Timers::system().sleep(std::chrono::milliseconds(10));
        co_await std::move(later);
    }
    // Checked after the wait, so with slowEpisodes set the failure arrives late as well. An id
    // that is in neither list gives no episodes.
    if (failingSeries.contains(series.id()))
        throw LuroError(QStringLiteral("The episodes could not be read."));
    co_return seriesEpisodes.value(series.id());
}

QString PlaybackSource::liveUrl(const MediaItem &channel) const
{
    return linkOr(noLink, channel.id(), QStringLiteral("http://127.0.0.1/live/") + channel.id());
}

QString PlaybackSource::movieUrl(const MediaItem &film) const
{
    return linkOr(noLink, film.id(), QStringLiteral("http://127.0.0.1/movie/") + film.id());
}

QString PlaybackSource::episodeUrl(const Episode &episode) const
{
    return linkOr(noLink, episode.id, QStringLiteral("http://127.0.0.1/episode/") + episode.id);
}

QCoro::Task<QString> PlaybackSource::resolveLiveUrl(MediaItem channel)
{
    asked << QStringLiteral("live:") + channel.id();
    co_return linkOr(noLink, channel.id(), QStringLiteral("http://127.0.0.1/resolved/") + channel.id());
}

QCoro::Task<QString> PlaybackSource::refreshLiveUrl(MediaItem channel)
{
    asked << QStringLiteral("refresh:") + channel.id();
    co_return linkOr(noLink, channel.id(), QStringLiteral("http://127.0.0.1/fresh/") + channel.id());
}

QCoro::Task<QString> PlaybackSource::resolveVodUrl(Playable playable)
{
    asked << QStringLiteral("vod:") + playable.url;
    // `noLink` plays no part here; only an empty address stays empty.
    co_return playable.url.isEmpty() ? QString() : playable.url + QStringLiteral("?token=1");
}

// A refusal is nullopt here, not an empty string.
QCoro::Task<std::optional<QString>> PlaybackSource::resolveCatchupUrl(MediaItem channel, EpgProgramme programme)
{
    const QString start = QString::number(programme.start.toMSecsSinceEpoch());
    asked << QStringLiteral("catchup:") + channel.id() + QLatin1Char('@') + start;
    if (noLink.contains(channel.id()))
        co_return std::nullopt;
    co_return QStringLiteral("http://127.0.0.1/archive/") + channel.id() + QLatin1Char('/') + start;
}

QCoro::Task<QString> PlaybackSource::resolveRecordingUrl(MediaItem channel)
{
    asked << QStringLiteral("record:") + channel.id();
    // Recording refuses by throwing, unlike the live methods, which answer an empty string.
    if (noLink.contains(channel.id()))
        throw LuroError(QStringLiteral("No recording address."));
    co_return QStringLiteral("http://127.0.0.1/record/") + channel.id();
}

QCoro::Task<QList<EpgProgramme>> PlaybackSource::epg(MediaItem channel)
{
    asked << QStringLiteral("epg:") + channel.id();
    if (failGuide)
        throw LuroError(QStringLiteral("The guide could not be read."));
    co_return guides.value(channel.id());
}
