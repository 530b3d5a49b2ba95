// Playables for every kind of entry the player plays, the addresses the recorder uses, and the
// backup streams of a channel that drops.
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/playables.h"

#include "state/app_state.h"
#include "state/sources.h"

#include "platform/background.h"
#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/metadata/metadata_service.h"
#include "services/metadata/tmdb_client.h"
#include "services/settings/settings_store.h"
#include "services/sources/channel_names.h"
#include "services/sources/merged_live_provider.h"
#include "services/sources/title_cleaner.h"
#include "services/storage/library_store.h"

#include <algorithm>
#include <vector>

namespace {

// Text of the StateError thrown when an address to play turns out empty. The catch-up calls return
// none instead.
const QString kNoPlayLink = QStringLiteral("The provider did not return a play link.");

// Empty without a client, a record or a picture path, so callers test one value before falling
// back to the provider's picture.
QString imageOf(const std::shared_ptr<TmdbClient> &client, const TmdbInfoPtr &info,
                const QString &size, bool backdrop)
{
    if (!client || !info)
        return {};
    return client->image(backdrop ? info->backdropPath : info->posterPath, size).value_or(QString());
}

// Turns the empty text of imageOf() into none, so a missing backdrop is not passed on as an empty
// address.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Takes the text by value because the call is detached: the coroutine's frame owns it after
// storeVideoFit() has returned. The settings are held by pointer and must outlive the write.
QCoro::Task<void> writeFit(SettingsStore *settings, QString fit)
{
    auto set = settings->playback().setVideoFit(std::move(fit));
    co_await std::move(set);
}

} // namespace

Playables::Playables(AppState &state) : m_state(state) {}

Playables::~Playables() = default;

// ---- Live channels ---------------------------------------------------------------------------

Playable Playables::livePlayable(const MediaItem &channel, const std::optional<QString> &resolvedUrl) const
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    QString url;
    if (resolvedUrl)
        url = *resolvedUrl;
    else if (source)
        url = source->liveUrl(channel);
    // The channel's own address stands in only when no resolved one was given. With none given and
    // an empty answer from the source, channel.url() is used; a resolved address is kept even when
    // empty, so a failed resolve is not hidden behind an unresolved address.
    if (url.isEmpty() && !resolvedUrl)
        url = channel.url().value_or(QString());
    return Playable{.url = url,
                    .title = channel.name(),
                    .subtitle = std::nullopt,
                    .key = channel.key(),
                    .isLive = true,
                    .image = channel.icon(),
                    .backdrop = std::nullopt,
                    .headers = source ? source->playbackHeaders() : QMap<QString, QString>()};
}

QCoro::Task<Playable> Playables::resolveLivePlayable(MediaItem channel)
{
    // The local shared pointer keeps the source alive across the wait, even if the state changes
    // its live source meanwhile.
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    QString url;
    if (source) {
        auto resolve = source->resolveLiveUrl(channel);
        url = co_await std::move(resolve);
    } else {
        url = channel.url().value_or(QString());
    }
    // With a source there is no fallback to the channel's own address: an empty answer is an
    // error.
    if (url.isEmpty())
        throw StateError(kNoPlayLink);
    co_return livePlayable(channel, url);
}

QCoro::Task<Playable> Playables::refreshLivePlayable(MediaItem channel)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    // Without a source nothing can be refreshed, so the plain resolve answers from the channel's
    // own address, with the same error when that is empty.
    if (!source) {
        auto plain = resolveLivePlayable(channel);
        co_return co_await std::move(plain);
    }
    auto refresh = source->refreshLiveUrl(channel);
    const QString url = co_await std::move(refresh);
    if (url.isEmpty())
        throw StateError(kNoPlayLink);
    co_return livePlayable(channel, url);
}

QCoro::Task<QPair<QList<Playable>, int>> Playables::resolveLivePlaylist(QList<MediaItem> channels, MediaItem start)
{
    // Stays 0 when the start channel is not in the list, so playback then begins with the first
    // entry.
    int index = 0;
    const QString startKey = start.key();
    for (qsizetype i = 0; i < channels.size(); ++i) {
        // The first equal key wins: with keys A, B, A and the third entry as start, the index is
        // 0. A caller that must tell copies apart uses resolveLivePlaylistAt() with the position.
        if (channels[i].key() == startKey) {
            index = int(i);
            break;
        }
    }
    auto resolving = m_state.liveLists().resolveLivePlaylistAt(std::move(channels), index);
    co_return co_await std::move(resolving);
}

// ---- Films and episodes ----------------------------------------------------------------------

std::optional<Playable> Playables::catchupResumePlayable(const ResumeEntry &entry) const
{
    if (!entry.url)
        return std::nullopt;
    // The stored address is completed with the current source login; when that gives none, the
    // entry cannot be resumed.
    const std::optional<QString> url = LibraryStore::restoreLogin(*entry.url, m_state.library().sourceLogin());
    if (!url)
        return std::nullopt;
    Playable playable;
    playable.url = *url;
    playable.title = entry.title;
    playable.subtitle = entry.subtitle;
    // The entry's key is taken over as it is, so the resumed playback carries the same resume key
    // as before.
    playable.key = entry.key;
    playable.image = entry.image;
    return playable;
}

Playable Playables::moviePlayable(const MediaItem &film) const
{
    // peek() starts no lookup, so this stays synchronous; until a record is known, the title is
    // the cleaned provider name and the picture the provider's icon.
    const TmdbInfoPtr info = m_state.metadata().peek(film);
    const std::shared_ptr<TmdbClient> client = m_state.metadata().client();
    const std::shared_ptr<CatalogProvider> source = m_state.sources().vod();
    QString url = source ? source->movieUrl(film) : QString();
    // The address may still be empty after this. No error is raised here; resolveVodPlayable()
    // makes that check before playing.
    if (url.isEmpty())
        url = film.url().value_or(QString());
    const QString title = info && !info->title.isEmpty() ? info->title : cleanTitle(film.name()).title;
    const QString poster = imageOf(client, info, QStringLiteral("w342"), false);
    return Playable{.url = url,
                    .title = title,
                    .subtitle = std::nullopt,
                    .key = film.key(),
                    .isLive = false,
                    .image = poster.isEmpty() ? film.icon() : std::optional<QString>(poster),
                    .backdrop = nonEmpty(imageOf(client, info, QStringLiteral("w1280"), true)),
                    .headers = source ? source->playbackHeaders() : QMap<QString, QString>()};
}

Playable Playables::episodePlayable(const MediaItem &series, const Episode &episode) const
{
    const TmdbInfoPtr info = m_state.metadata().peek(series);
    const std::shared_ptr<TmdbClient> client = m_state.metadata().client();
    const std::shared_ptr<CatalogProvider> source = m_state.sources().vod();
    QString url = source ? source->episodeUrl(episode) : QString();
    if (url.isEmpty())
        url = episode.url.value_or(QString());
    const QString title = info && !info->title.isEmpty() ? info->title : cleanTitle(series.name()).title;
    const QString poster = imageOf(client, info, QStringLiteral("w342"), false);
    // The episode's own picture comes before the series backdrop, while title and poster are
    // always those of the series.
    std::optional<QString> backdrop = episode.image;
    if (!backdrop || backdrop->isEmpty())
        backdrop = nonEmpty(imageOf(client, info, QStringLiteral("w1280"), true));
    // Season 2, number 5, title "Pilot" gives "S2 E5 · Pilot". The title is filled in last, so a
    // "%1" inside it is not taken for a placeholder. The key joins series and episode, which gives
    // each episode its own resume position; itemKeyForResume() leads back from it to the series.
    return Playable{.url = url,
                    .title = title,
                    .subtitle = QStringLiteral("S%1 E%2 · %3").arg(episode.season).arg(episode.number).arg(episode.title),
                    .key = episodeResumeKey(series.key(), episode.id),
                    .isLive = false,
                    .image = poster.isEmpty() ? series.icon() : std::optional<QString>(poster),
                    .backdrop = backdrop,
                    .headers = source ? source->playbackHeaders() : QMap<QString, QString>()};
}

QCoro::Task<Playable> Playables::resolveVodPlayable(Playable playable)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().vod();
    // Only the address and headers are replaced; title, pictures and resume key stay as the caller
    // built them. Without a source the playable passes through with the address it already has.
    Playable resolved = playable;
    if (source) {
        auto resolve = source->resolveVodUrl(playable);
        resolved.url = co_await std::move(resolve);
        resolved.headers = source->playbackHeaders();
    }
    // Checks both paths, the source's answer and the address passed through.
    if (resolved.url.isEmpty())
        throw StateError(kNoPlayLink);
    co_return resolved;
}

// ---- Catch-up and recordings -----------------------------------------------------------------

QCoro::Task<std::optional<Playable>> Playables::resolveCatchupPlayable(MediaItem channel, EpgProgramme programme)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    if (!source)
        co_return std::nullopt;
    auto resolve = source->resolveCatchupUrl(channel, programme);
    const std::optional<QString> url = co_await std::move(resolve);
    // No archive is an ordinary result here, so it is told by none and not by an error as for live
    // channels.
    if (!url || url->isEmpty())
        co_return std::nullopt;
    const QString day = prettyDate(programme.start.date().toString(Qt::ISODate), false).value_or(QString());
    // The key holds the start time in milliseconds, so two programmes of one channel keep separate
    // resume positions.
    co_return Playable{.url = *url,
                       .title = programme.title,
                       .subtitle = channel.name() + QStringLiteral(" · ") + day + QLatin1Char(' ') + hhmm(programme.start),
                       .key = catchupResumeKey(channel.key(), programme.start.toMSecsSinceEpoch()),
                       .isLive = false,
                       .image = channel.icon(),
                       .backdrop = std::nullopt,
                       .headers = source->playbackHeaders()};
}

QCoro::Task<std::optional<Playable>> Playables::catchupForHit(GuideHit hit)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    if (!source || !hit.channel.hasCatchup())
        co_return std::nullopt;
    try {
        auto fetch = source->epg(hit.channel);
        const QList<EpgProgramme> programmes = co_await std::move(fetch);
        // Takes the guide offset back out of the hit's start, to compare it with the starts the
        // source itself reports. With an offset of one hour, a hit at 21:00 is sought at 20:00.
        const QDateTime target = hit.start().addSecs(-std::chrono::seconds(m_state.epg().offset()).count());
        for (const EpgProgramme &programme : programmes) {
            // Whole minutes, cut toward zero: a gap of 359 seconds counts as 5 minutes, to either
            // side. The first programme in the source's order that falls within the window is
            // taken, without looking for a nearer one.
            const qint64 minutes = programme.start.secsTo(target) / 60;
            if (qAbs(minutes) <= kCatchupWindow.count()) {
                auto resolve = resolveCatchupPlayable(hit.channel, programme);
                // Awaited inside the try block, so a failure while resolving gives none, just like
                // a failed guide request.
                co_return co_await std::move(resolve);
            }
        }
    } catch (...) {
        // No archive for this hit.
    }
    co_return std::nullopt;
}

QCoro::Task<QString> Playables::resolveRecordingUrl(MediaItem channel)
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    // Without a source this is the channel's own address. An empty address is returned on either
    // path, not thrown, so the caller has to test for it.
    if (!source)
        co_return livePlayable(channel).url;
    auto resolve = source->resolveRecordingUrl(channel);
    co_return co_await std::move(resolve);
}

std::optional<QMap<QString, QString>> Playables::recordingResolver(const MediaItem &channel) const
{
    const std::shared_ptr<CatalogProvider> source = m_state.sources().live();
    return source ? source->recordingResolver(channel) : std::nullopt;
}

void Playables::markWatched(const MediaItem &channel)
{
    m_state.library().markChannelWatched(channel.key(), m_state.kidsMode());
    // Not awaited: the call returns without waiting for the key to be stored, so starting a
    // channel is not held up by the settings write.
    detach(m_state.settings().playback().setLastChannel(channel.key()), QStringLiteral("Last channel"));
}

// ---- Keys and names --------------------------------------------------------------------------

QString Playables::itemKeyForResume(const QString &key)
{
    if (!key.startsWith(QLatin1String("ep:")))
        return key;
    // "ep:a:42:7" splits into four parts and gives "a:42"; whatever follows the third part is
    // dropped. "ep:42" has only two parts and comes back unchanged, as does a key without the
    // "ep:" start.
    const QStringList parts = key.split(QLatin1Char(':'));
    if (parts.size() < 3)
        return key;
    return parts[1] + QLatin1Char(':') + parts[2];
}

int Playables::channelQuality(const QString &name)
{
    return ChannelNames::quality(name);
}

QString Playables::channelBaseName(const QString &name)
{
    return ChannelNames::baseName(name);
}

// ---- Backup streams --------------------------------------------------------------------------

Playables::DuplicateMap Playables::buildDuplicates(const QList<MediaItem> &channels)
{
    // Most keys belong to one channel only: a key is looked up once, and gets a list only when
    // a second channel has it.
    QHash<QString, qsizetype> firstWith; // one more than the first channel with the key
    firstWith.reserve(channels.size());
    DuplicateMap map;
    const auto add = [&](const QString &key, qsizetype n) {
        // A key not seen before reads as 0, which is why positions are stored one higher. If
        // channels 0 and 3 share a key, the first call stores 1 and the second starts the list
        // with channel 0, then adds channel 3.
        qsizetype &first = firstWith[key];
        if (first == 0) {
            first = n + 1;
            return;
        }
        QList<MediaItem> &copies = map[key];
        if (copies.isEmpty())
            copies.append(channels[first - 1]);
        copies.append(channels[n]);
    };
    for (qsizetype n = 0; n < channels.size(); ++n) {
        const MediaItem &channel = channels[n];
        const QString base = ChannelNames::baseName(channel.name());
        // An empty or one-character base name says too little to match on and would group
        // unrelated channels.
        if (base.size() > 1)
            add(base, n);
        const std::optional<QString> guideId = channel.epgChannelId();
        // The "epg:" start keeps guide ids apart from base names in the shared map, and lower case
        // makes ids match whatever their case. A channel can be listed under both its keys.
        if (guideId && !guideId->isEmpty())
            add(QStringLiteral("epg:") + guideId->toLower(), n);
    }
    return map;
}

QList<MediaItem> Playables::backupsFor(const MediaItem &channel)
{
    // Built on first need and then kept. It comes from the parent catalogue, so it also holds
    // channels that may not be played now; these are sorted out below at each call, because a lock
    // or Kids mode can change while the map stays.
    if (!m_dupes)
        m_dupes = buildDuplicates(m_state.catalogues().parentCatalogue(MediaKind::live));

    QList<MediaItem> result;
    // Starts with the channel itself, so it is never its own backup, and covers both steps below,
    // so no key is offered twice.
    QSet<QString> taken{channel.key()};
    // Only a merged source names spares. The cast gives null for another kind of source and for no
    // source at all, and the search goes on with the duplicates. Spares go in first, in the order
    // the source gives them.
    if (const auto *merged = dynamic_cast<const MergedLiveProvider *>(m_state.sources().live().get())) {
        for (const MediaItem &spare : merged->sparesFor(channel)) {
            if (!m_state.liveLists().channelKeptAway(spare) && !taken.contains(spare.key())) {
                taken.insert(spare.key());
                result << spare;
            }
        }
    }

    // These keys must be formed exactly as in buildDuplicates(), or the copies are not found. A
    // base name too short for the map simply has no entry.
    QStringList keys{channelBaseName(channel.name())};
    const std::optional<QString> guideId = channel.epgChannelId();
    if (guideId && !guideId->isEmpty())
        keys << QStringLiteral("epg:") + guideId->toLower();
    QList<QPair<int, MediaItem>> duplicates;
    for (const QString &key : std::as_const(keys)) {
        const auto it = m_dupes->constFind(key);
        if (it == m_dupes->cend())
            continue;
        for (const MediaItem &copy : *it) {
            if (taken.contains(copy.key()) || m_state.liveLists().channelKeptAway(copy))
                continue;
            // A copy listed under both the base name and the guide id is taken at the first, and
            // skipped at the second.
            taken.insert(copy.key());
            duplicates.append({channelQuality(copy.name()), copy});
        }
    }
    // Best quality first. The sort is stable, so equal copies stay as found, those by base name
    // before those by guide id: qualities 2, 3, 2 become 3, 2, 2 with the two 2s in their old
    // order. The spares already in the result are not reordered.
    std::stable_sort(duplicates.begin(), duplicates.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &entry : std::as_const(duplicates))
        result << entry.second;
    return result;
}

void Playables::offerDuplicates(DuplicateMap map)
{
    // A map already in use is kept and the offered one dropped, so an offer that comes after
    // backupsFor() has built its own changes nothing.
    if (!m_dupes)
        m_dupes = std::move(map);
}

// ---- Player page ---------------------------------------------------------------------------

PlayerStartSettings Playables::playerStartSettings() const
{
    const PlaybackPreferences &p = m_state.settings().playback();
    // The values are copied out at the time of the call; a setting changed later does not reach a
    // structure already handed out.
    PlayerStartSettings s;
    s.playback = p.playbackSettings();
    s.flatLook = m_state.settings().looks().flatMode();
    s.autoBackup = p.autoBackup();
    s.audioDelay = p.audioDelay();
    s.subtitlesAuto = p.subtitlesAuto();
    s.videoFit = p.videoFit();
    return s;
}

PlayerVolumePreferences Playables::playerVolume() const
{
    return m_state.settings().playback().playerVolume();
}

void Playables::storePlayerVolume(double volume, bool muted)
{
    // Not awaited, so a volume change does not make the player wait for the write.
    detach(m_state.settings().playback().setPlayerVolume(volume, muted), QStringLiteral("Player volume"));
}

void Playables::storeVideoFit(QString fit)
{
    detach(writeFit(&m_state.settings(), std::move(fit)), QStringLiteral("Picture size"));
}
