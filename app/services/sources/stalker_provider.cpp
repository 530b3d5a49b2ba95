/*
 * Answers for one portal account: its status, categories, items, episodes, play links and
 * programme guides, each obtained through m_portal and mapped by the StalkerReply functions.
 * Reading a listing also stores the play command of each listed id, and the link resolvers look
 * there first, falling back to the address the caller's item carries. A command that is not
 * directly playable is exchanged for a link by create_link, checked, and held for a limited time.
 * Guides are held with an expiry, and callers who ask while a load is running share its outcome.
 * The caches are plain members without locks, so they are touched on the UI thread alone;
 * background workers get only data handed to them.
 */
#include "services/sources/stalker_provider.h"

#include "platform/detach.h"

#include "platform/background.h"
#include "services/sources/lenient_json.h"
#include "services/sources/reserved_live_groups.h"
#include "services/sources/source_errors.h"
#include "services/sources/stalker_play_link.h"
#include "services/sources/stalker_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

using Key = QLatin1StringView;

// Listings of more rows than this are mapped on a background worker.
constexpr qsizetype kRowsMappedInPlace = 1'000;

// Adds the newly listed commands; entries of items that have since gone stay.
void keepCommands(QHash<QString, QString> &kept, QHash<QString, QString> &&listed)
{
    // When an id is in both hashes, the newly listed command replaces the kept one.
    if (kept.isEmpty())
        kept = std::move(listed); // the first listing: no 50,000 inserts on the UI thread
    else
        kept.insert(listed);
}

constexpr qint64 kBulkGuideSeconds = 15 * 60;
// Shorter than for a guide with rows, because fetchBulkGuide() turns a failure into an empty
// guide, and that must not hold for the full fifteen minutes.
constexpr qint64 kEmptyGuideSeconds = 5 * 60;
constexpr qint64 kArchiveSeconds = 30 * 60;
// Applies to days whose fetch failed. A day the portal answered with no rows counts as available
// and is held for kArchiveSeconds.
constexpr qint64 kArchiveRetrySeconds = 5 * 60;
constexpr int kArchivePages = 20;
// Whichever of the two limits is reached first ends the paging: with 14 rows a page, the row limit
// is met on page 15; with 5 rows a page, the page limit stops at 100 rows.
constexpr qsizetype kArchiveRows = 200;

// The create_link parameters after "cmd": the series flag, the recording flag when asked for,
// then the fixed three.
PortalParams linkParams(const QString &command, const char *series, bool forRecording = false)
{
    // PortalParams keeps the order of its entries, so the order of the appends below is the order
    // in which they are handed to the request.
    PortalParams params{{QStringLiteral("cmd"), command}, {QStringLiteral("series"), QLatin1String(series)}};
    if (forRecording)
        params.append({QStringLiteral("for_pvr"), QStringLiteral("1")});
    params.append({QStringLiteral("forced_storage"), QStringLiteral("undefined")});
    params.append({QStringLiteral("disable_ad"), QStringLiteral("0")});
    params.append({QStringLiteral("download"), QStringLiteral("0")});
    return params;
}

// Pads with a leading zero to at least two digits: 7 gives "07" and 12 gives "12".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A free function because readPortalReply() takes a plain function pointer. It may run on a
// background worker, so it must work from the body alone and touch no provider state.
StalkerProvider::GuideRows guideOf(const QByteArray &body)
{
    return StalkerReply::bulkGuide(StalkerReply::parse(body));
}

} // namespace

StalkerProvider::StalkerProvider(ProviderConfig config, const Clock &clock, Limits limits)
    : m_portal(std::move(config), clock, limits), m_clock(clock)
{
    // The portal calls this at the start of each request, so every request gets the token current
    // at that moment. The lambda holds this, which ties the provider to its address: it must not
    // be moved while m_portal keeps the callback.
    m_portal.setCancelToken([this] { return cancelToken(); });
}

StalkerProvider::~StalkerProvider() = default;

QString StalkerProvider::label() const
{
    return config().defaultName();
}

QString StalkerProvider::cacheId() const
{
    return config().id();
}

// Tasks are named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<std::optional<AccountInfo>> StalkerProvider::account()
{
    // Without force, a token already held is kept, so checking the account again does not by
    // itself cost another handshake.
    QCoro::Task<void> shake = m_portal.handshake();
    co_await std::move(shake);
    QCoro::Task<QJsonValue> get =
        m_portal.request(QStringLiteral("stb"), QStringLiteral("get_profile"),
                         {{QStringLiteral("hd"), QStringLiteral("1")},
                          {QStringLiteral("ver"), QStringLiteral("ImageDescription: 0.2.18-r23-pub-250")}});
    const QJsonValue reply = co_await std::move(get);
    // The portal can answer 200 without recognising the box, so a profile that is no object or has
    // an empty id is reported as a refusal, just like a 401.
    if (!reply.isObject() || LenientJson::text(reply.toObject().value(Key("id"))).isEmpty())
        throw StalkerAuthException();
    // A missing or null status counts as "1" and so reads "Active". Any other value is passed on
    // as its text, not translated.
    const QJsonValue status = reply.toObject().value(Key("status"));
    const QString text = (status.isUndefined() || status.isNull()) ? QStringLiteral("1") : LenientJson::text(status);
    co_return AccountInfo{.status = text == u"1" ? QStringLiteral("Active") : text};
}

QCoro::Task<QList<Category>> StalkerProvider::fetchCategories(MediaKind kind, PortalListing *listing)
{
    // The listing may be null: categories() asks on its own account, while vodItems() passes its
    // listing so that the category request counts against the same bytes and deadline.
    const bool live = kind == MediaKind::live;
    const QString type = live ? QStringLiteral("itv") : kind == MediaKind::movie ? QStringLiteral("vod") : QStringLiteral("series");
    QCoro::Task<QJsonValue> get = m_portal.request(type, live ? QStringLiteral("get_genres") : QStringLiteral("get_categories"),
                                                   {}, StalkerPortal::Options{.listing = listing});
    const QJsonValue reply = co_await std::move(get);
    QList<Category> list = StalkerReply::categories(reply, kind);
    // Only live groups are filtered; film and series categories pass through as the portal names
    // them.
    if (live)
        list = ReservedLiveGroups::withoutReserved(std::move(list));
    co_return list;
}

QCoro::Task<QList<Category>> StalkerProvider::categories(MediaKind kind)
{
    QCoro::Task<QList<Category>> get = fetchCategories(kind, nullptr);
    co_return co_await std::move(get);
}

QCoro::Task<QList<MediaItem>> StalkerProvider::items(MediaKind kind)
{
    // Channels come in a single reply, whereas films and series are paged and take the route
    // through vodItems().
    if (kind != MediaKind::live) {
        QCoro::Task<QList<MediaItem>> list = vodItems(kind);
        co_return co_await std::move(list);
    }
    QCoro::Task<QByteArray> get =
        m_portal.requestBody(QStringLiteral("itv"), QStringLiteral("get_all_channels"), {}, StalkerPortal::Options{});
    QByteArray body = co_await std::move(get);
    // The channel reply may be parsed on a worker, which returns items and commands together. The
    // commands are merged only after the co_await, so m_liveCommands is never changed from the
    // worker.
    QCoro::Task<StalkerReply::ItemList> read = readPortalReply(std::move(body), &StalkerReply::channels);
    StalkerReply::ItemList list = co_await std::move(read);
    keepCommands(m_liveCommands, std::move(list.commands));
    co_return std::move(list.items);
}

QCoro::Task<QList<MediaItem>> StalkerProvider::vodItems(MediaKind kind)
{
    const QString type = kind == MediaKind::movie ? QStringLiteral("vod") : QStringLiteral("series");
    // One allowance covers the whole operation: the "*" listing, the category request and every
    // listing by category. It lives in this coroutine's frame and is passed by pointer, so each
    // task using it has to be awaited before the function returns.
    PortalListing listing(m_portal.limits(), m_clock);
    QCoro::Task<QList<QJsonObject>> all = m_portal.orderedRows(type, {{QStringLiteral("category"), QStringLiteral("*")}}, &listing);
    QList<QJsonObject> rows = co_await std::move(all);
    // Some portals give nothing for the category "*". Then each category is listed in turn and the
    // rows are joined; orderedRows() drops repeated ids within one listing, but this loop does not
    // compare rows between categories.
    if (rows.isEmpty()) {
        QCoro::Task<QList<Category>> getCategories = fetchCategories(kind, &listing);
        const QList<Category> groups = co_await std::move(getCategories);
        for (const Category &group : groups) {
            QCoro::Task<QList<QJsonObject>> one =
                m_portal.orderedRows(type, {{QStringLiteral("category"), group.id}}, &listing);
            rows += co_await std::move(one);
        }
    }
    StalkerReply::ItemList list;
    // 1,000 rows are still mapped here and 1,001 go to the worker. The rows are moved into the
    // job, so they must not be read after that branch.
    if (rows.size() <= kRowsMappedInPlace) {
        list = StalkerReply::vodItems(rows, kind);
    } else {
        auto job = [rows = std::move(rows), kind] { return StalkerReply::vodItems(rows, kind); };
        QCoro::Task<StalkerReply::ItemList> map = runInBackground(std::move(job));
        list = co_await std::move(map);
    }
    // Series commands are not kept, since resolveVodUrl() looks up films and episodes only.
    if (kind == MediaKind::movie)
        keepCommands(m_filmCommands, std::move(list.commands));
    co_return std::move(list.items);
}

QCoro::Task<QList<Episode>> StalkerProvider::episodes(MediaItem series)
{
    QCoro::Task<QList<QJsonObject>> get =
        m_portal.orderedRows(QStringLiteral("series"), {{QStringLiteral("movie_id"), series.id()}}, nullptr);
    QList<QJsonObject> rows = co_await std::move(get);
    StalkerReply::EpisodeList list;
    if (rows.size() <= kRowsMappedInPlace) {
        list = StalkerReply::episodes(rows);
    } else {
        auto job = [rows = std::move(rows)] { return StalkerReply::episodes(rows); };
        QCoro::Task<StalkerReply::EpisodeList> map = runInBackground(std::move(job));
        list = co_await std::move(map);
    }
    keepCommands(m_episodeCommands, std::move(list.commands));
    // An episode key joins the series key and the episode id, and either may hold ":", so it
    // cannot be split reliably afterwards. The pairs are recorded here for resolveVodUrl(), which
    // needs the bare id.
    const QString seriesKey = series.key();
    for (const Episode &episode : std::as_const(list.episodes))
        m_episodeIdsByKey.insert(episodeResumeKey(seriesKey, episode.id), episode.id);
    co_return std::move(list.episodes);
}

// The listed command wins over the address in the item, which serves for a channel that no listing
// read by this provider has contained. With neither, the result is empty, and callers have to
// check for that.
QString StalkerProvider::liveCommand(const MediaItem &channel) const
{
    const auto it = m_liveCommands.constFind(channel.id());
    return it != m_liveCommands.constEnd() ? *it : channel.url().value_or(QString());
}

// Makes no request: it gives what the command itself holds as an address. A link the portal has to
// create comes from resolveLiveUrl().
QString StalkerProvider::liveUrl(const MediaItem &channel) const
{
    return StalkerReply::plainAddress(liveCommand(channel));
}

QString StalkerProvider::movieUrl(const MediaItem &film) const
{
    const auto it = m_filmCommands.constFind(film.id());
    return StalkerReply::plainAddress(it != m_filmCommands.constEnd() ? *it : film.url().value_or(QString()));
}

QString StalkerProvider::episodeUrl(const Episode &episode) const
{
    const auto it = m_episodeCommands.constFind(episode.id);
    return StalkerReply::plainAddress(it != m_episodeCommands.constEnd() ? *it : episode.url.value_or(QString()));
}

// A link is stale once its age reaches kLinkReuseSeconds exactly. Stale entries are not removed
// here; the next successful resolve overwrites them under the same key.
std::optional<QString> StalkerProvider::freshLink(const QHash<QString, Link> &links, const QString &key) const
{
    const auto it = links.constFind(key);
    if (it == links.constEnd() || it->created.secsTo(m_clock.now()) >= kLinkReuseSeconds)
        return std::nullopt;
    return it->url;
}

// Throws FormatError for an address the player may not open. The portal's own host is passed along
// because it is the one local host that is accepted.
QString StalkerProvider::validated(const QString &address) const
{
    return StalkerPlayLink::validated(address, m_portal.portalHost());
}

// An empty result means the portal made no link. It is left to the callers, who differ: some ask
// again under another type, some throw, and catch-up returns nothing.
QCoro::Task<QString> StalkerProvider::createLink(QString type, PortalParams params)
{
    QCoro::Task<QJsonValue> get = m_portal.request(std::move(type), QStringLiteral("create_link"), std::move(params));
    const QJsonValue reply = co_await std::move(get);
    co_return StalkerReply::createdLink(reply);
}

QCoro::Task<QString> StalkerProvider::resolveLiveUrl(MediaItem channel)
{
    // The held link is looked up before the command, so a recent link is reused even when the
    // channel now has no command.
    if (auto link = freshLink(m_liveLinks, channel.id()))
        co_return *link;
    const QString command = liveCommand(channel).trimmed();
    if (command.isEmpty())
        throw LuroError(QStringLiteral("The portal did not provide a stream command."));
    QCoro::Task<QString> create = createLink(QStringLiteral("itv"), linkParams(command, "0"));
    const QString link = co_await std::move(create);
    if (link.isEmpty())
        throw LuroError(QStringLiteral("The portal did not create a play link."));
    QString url = validated(link);
    // Stored only after validated() has accepted it, so a rejected link is not handed out from the
    // cache later. The time is taken after the reply, so the link's age does not include the wait
    // for it.
    m_liveLinks.insert(channel.id(), Link{url, m_clock.now()});
    co_return url;
}

QCoro::Task<QString> StalkerProvider::refreshLiveUrl(MediaItem channel)
{
    // Must come before the resolve, which would otherwise return the very link the caller wants
    // replaced. If the new request fails, the old link is gone as well.
    m_liveLinks.remove(channel.id());
    QCoro::Task<QString> resolve = resolveLiveUrl(std::move(channel));
    co_return co_await std::move(resolve);
}

QCoro::Task<QString> StalkerProvider::resolveVodUrl(Playable playable)
{
    // The key decides which command table, cache prefix and series flag are used below; whatever
    // does not start with "ep:" is treated as a film.
    const bool episode = playable.key.startsWith(u"ep:");
    QString id;
    if (episode) {
        // Ids may hold ":" themselves, so the id is what follows the series key it was listed under.
        id = m_episodeIdsByKey.value(playable.key);
        // For an episode not listed in this session the id is taken as all that follows "ep:", so
        // "ep:123" gives "123".
        if (id.isEmpty())
            id = playable.key.mid(3);
    } else {
        id = playable.key;
        // Cuts out the first "movie:" wherever it stands and keeps the text around it: "movie:42"
        // becomes "42", and "a:movie:42" becomes "a:42".
        const qsizetype at = id.indexOf(u"movie:");
        if (at >= 0)
            id.remove(at, 6);
    }
    const QHash<QString, QString> &commands = episode ? m_episodeCommands : m_filmCommands;
    const auto known = commands.constFind(id);
    const QString command = (known != commands.constEnd() ? *known : playable.url).trimmed();
    if (command.isEmpty())
        throw LuroError(QStringLiteral("The portal did not provide a play command."));

    // A command that already holds an acceptable address is played without create_link and is not
    // put in the link cache. Only FormatError leads on to the portal; other exceptions reach the
    // caller.
    const QString direct = StalkerReply::stripCommand(command);
    if (StalkerPlayLink::hasAuthority(direct)) {
        try {
            co_return validated(direct);
        } catch (const FormatError &) {
            // not an address the player may open itself: the portal is asked instead
        }
    }
    // Films and episodes share m_vodLinks, and the prefix keeps film 42 apart from episode 42.
    const QString cacheKey = (episode ? QStringLiteral("episode:") : QStringLiteral("movie:")) + id;
    if (auto link = freshLink(m_vodLinks, cacheKey))
        co_return *link;
    const char *series = episode ? "1" : "0";
    QCoro::Task<QString> create = createLink(QStringLiteral("vod"), linkParams(command, series));
    QString link = co_await std::move(create);
    // Episodes are asked for under "vod" first and under "series" only if that reply held no link.
    // A request that throws ends the resolve without the second attempt.
    if (episode && link.isEmpty()) {
        QCoro::Task<QString> again = createLink(QStringLiteral("series"), linkParams(command, series));
        link = co_await std::move(again);
    }
    if (link.isEmpty())
        throw LuroError(QStringLiteral("The portal did not create a play link."));
    QString url = validated(link);
    m_vodLinks.insert(cacheKey, Link{url, m_clock.now()});
    co_return url;
}

QCoro::Task<std::optional<QString>> StalkerProvider::resolveCatchupUrl(MediaItem channel, EpgProgramme programme)
{
    // Having no archive is an ordinary answer, not an error, so these cases return nullopt before
    // any request is made.
    if (!channel.hasCatchup() || !programme.hasArchive || !programme.archiveCommand
        || programme.archiveCommand->trimmed().isEmpty())
        co_return std::nullopt;
    const QString command = *programme.archiveCommand;
    const QString direct = StalkerReply::stripCommand(command);
    if (StalkerPlayLink::hasAuthority(direct)) {
        try {
            co_return validated(direct);
        } catch (const FormatError &) {
            // asked of the portal instead
        }
    }
    // The start time is part of the key because one channel has many recordings: channel 12 with a
    // start at 1700000000000 ms gives "12:1700000000000".
    const QString cacheKey = channel.id() + u':' + QString::number(programme.start.toMSecsSinceEpoch());
    if (auto link = freshLink(m_catchupLinks, cacheKey))
        co_return *link;
    QCoro::Task<QString> create = createLink(QStringLiteral("tv_archive"), linkParams(command, "0"));
    QString link = co_await std::move(create);
    if (link.isEmpty()) {
        QCoro::Task<QString> again = createLink(QStringLiteral("itv"), linkParams(command, "0"));
        link = co_await std::move(again);
    }
    // Two empty replies mean that there is no recording to play. A link that was created but fails
    // validation still throws below.
    if (link.isEmpty())
        co_return std::nullopt;
    QString url = validated(link);
    m_catchupLinks.insert(cacheKey, Link{url, m_clock.now()});
    co_return url;
}

// Neither reads nor fills m_liveLinks: a recording gets its own link, asked for with the "for_pvr"
// flag, and does not share the one made for watching.
QCoro::Task<QString> StalkerProvider::resolveRecordingUrl(MediaItem channel)
{
    const QString command = liveCommand(channel).trimmed();
    if (command.isEmpty())
        throw LuroError(QStringLiteral("The portal did not provide a stream command."));
    QCoro::Task<QString> create = createLink(QStringLiteral("itv"), linkParams(command, "0", true));
    const QString link = co_await std::move(create);
    if (link.isEmpty())
        throw LuroError(QStringLiteral("The portal did not create a recording link."));
    co_return validated(link);
}

// Describes how to obtain the stream instead of resolving it: the map carries the portal address,
// the MAC and the raw command, and no link, which could go stale. Without a command there is
// nothing to describe and the result is nullopt.
std::optional<QMap<QString, QString>> StalkerProvider::recordingResolver(const MediaItem &channel) const
{
    const QString command = liveCommand(channel).trimmed();
    if (command.isEmpty())
        return std::nullopt;
    return QMap<QString, QString>{{QStringLiteral("kind"), QStringLiteral("stalker")},
                                  {QStringLiteral("portal"), m_portal.portalUrl()},
                                  {QStringLiteral("mac"), config().mac().value_or(QString())},
                                  {QStringLiteral("cmd"), command}};
}

QCoro::Task<QList<EpgProgramme>> StalkerProvider::shortGuide(MediaItem channel)
{
    QCoro::Task<QJsonValue> get = m_portal.request(QStringLiteral("itv"), QStringLiteral("get_short_epg"),
                                                   {{QStringLiteral("ch_id"), channel.id()}, {QStringLiteral("size"), QStringLiteral("8")}});
    const QJsonValue reply = co_await std::move(get);
    co_return StalkerReply::programmes(channel, StalkerReply::rows(reply));
}

QCoro::Task<StalkerProvider::GuideRows> StalkerProvider::fetchBulkGuide()
{
    try {
        QCoro::Task<QByteArray> get = m_portal.requestBody(QStringLiteral("itv"), QStringLiteral("get_epg_info"),
                                                           {{QStringLiteral("period"), QStringLiteral("48")}},
                                                           StalkerPortal::Options{});
        QByteArray body = co_await std::move(get);
        // Awaited inside the try block, so that a reply that cannot be parsed ends as an empty
        // guide just like a failed request.
        QCoro::Task<GuideRows> read = readPortalReply(std::move(body), &guideOf);
        co_return co_await std::move(read);
    } catch (...) {
        // The guide of all channels never fails: an empty one is tried again after a while.
    }
    co_return GuideRows{};
}

// Runs detached, and succeed() is the only thing that releases the callers waiting in bulkGuide().
// It therefore relies on fetchBulkGuide() catching its own errors. The load is taken by value, so
// resetting the member below does not end the outcome.
QCoro::Task<void> StalkerProvider::runBulkGuide(SharedOutcome<GuideRows> load)
{
    QCoro::Task<GuideRows> fetch = fetchBulkGuide();
    GuideRows guide = co_await std::move(fetch);
    m_bulkGuideExpiry = m_clock.now().addSecs(guide.isEmpty() ? kEmptyGuideSeconds : kBulkGuideSeconds);
    m_bulkGuide = guide;
    // The guide and its expiry are stored and the load is cleared before the waiters are released,
    // so a waiter that asks again at once finds the finished guide and not the old load.
    m_bulkGuideLoad.reset();
    load.succeed(std::move(guide));
}

QCoro::Task<StalkerProvider::GuideRows> StalkerProvider::bulkGuide()
{
    if (m_bulkGuide && m_bulkGuideExpiry && *m_bulkGuideExpiry > m_clock.now())
        co_return *m_bulkGuide;
    if (!m_bulkGuideLoad) {
        // Set before the load starts, so that further callers join this one instead of sending a
        // second request for the whole guide.
        m_bulkGuideLoad.emplace();
        detach(runBulkGuide(*m_bulkGuideLoad), QStringLiteral("Portal guide"));
    }
    // A local copy, because runBulkGuide() resets the member before it releases the waiters.
    const SharedOutcome<GuideRows> load = *m_bulkGuideLoad;
    co_return co_await load.wait();
}

QCoro::Task<QList<EpgProgramme>> StalkerProvider::epg(MediaItem channel)
{
    QCoro::Task<GuideRows> all = bulkGuide();
    // Held as a copy of its own, so the row iterator below stays valid even if m_bulkGuide is
    // replaced.
    const GuideRows guide = co_await std::move(all);
    const auto rows = guide.constFind(channel.id());
    if (rows != guide.constEnd() && !rows->isEmpty()) {
        QList<EpgProgramme> programmes = StalkerReply::programmes(channel, *rows);
        // Rows may exist and still yield no programme; the portal is then asked for this channel
        // alone, as it is when the channel is absent from the guide.
        if (!programmes.isEmpty())
            co_return programmes;
    }
    QCoro::Task<QList<EpgProgramme>> fallback = shortGuide(std::move(channel));
    co_return co_await std::move(fallback);
}

QCoro::Task<QList<EpgEntry>> StalkerProvider::shortEpg(MediaItem channel)
{
    QList<EpgProgramme> programmes;
    // Unlike epg(), this does not start a load of the whole guide: it uses the held one if it has
    // not expired and otherwise asks for the single channel.
    const bool fresh = m_bulkGuide && m_bulkGuideExpiry && *m_bulkGuideExpiry > m_clock.now();
    // The default-made iterator stands in when there is no fresh guide. It must not be compared or
    // read, which is why the condition below tests fresh first.
    const auto rows = fresh ? m_bulkGuide->constFind(channel.id()) : GuideRows::const_iterator();
    if (fresh && rows != m_bulkGuide->constEnd() && !rows->isEmpty()) {
        programmes = StalkerReply::programmes(channel, *rows);
    } else {
        QCoro::Task<QList<EpgProgramme>> get = shortGuide(std::move(channel));
        programmes = co_await std::move(get);
    }
    co_return QList<EpgEntry>(programmes.size());
}

QCoro::Task<ArchiveGuideRows> StalkerProvider::fetchArchive(MediaItem channel, QString day)
{
    // Everything is collected inside one try block, so a failure on a later page also discards the
    // rows of earlier pages and the day counts as unavailable.
    try {
        QList<QJsonObject> collected;
        QSet<QByteArray> seenPages;
        std::optional<qsizetype> pageSize;
        for (int p = 1; p <= kArchivePages && collected.size() < kArchiveRows; ++p) {
            QCoro::Task<QJsonValue> get = m_portal.request(
                QStringLiteral("epg"), QStringLiteral("get_simple_data_table"),
                {{QStringLiteral("ch_id"), channel.id()}, {QStringLiteral("date"), day}, {QStringLiteral("p"), QString::number(p)}});
            const QJsonValue reply = co_await std::move(get);
            // Tells a reply of the wrong shape from an empty day: the former throws and becomes
            // unavailable, while an empty array ends the loop and gives an available day without
            // programmes.
            if (!reply.isArray() && !(reply.isObject() && reply.toObject().value(Key("data")).isArray()))
                throw FormatError(QStringLiteral("Archive listings unavailable"));
            const QList<QJsonObject> rows = StalkerReply::rows(reply);
            if (rows.isEmpty())
                break;
            QJsonArray encoded;
            for (const QJsonObject &row : rows)
                encoded.append(row);
            // The whole page serves as its own fingerprint. A portal that ignores "p" sends the
            // same rows again and is stopped at the second page, before they are added twice.
            const QByteArray text = QJsonDocument(encoded).toJson(QJsonDocument::Compact);
            if (seenPages.contains(text))
                break; // the portal repeats itself
            seenPages.insert(text);

            // The size of the first page stands for a full page when the portal does not name one.
            // If page 1 has 14 rows and page 2 has 9, then 9 < 14 marks page 2 as the last.
            const qsizetype thisSize = pageSize.value_or(rows.size());
            // Takes only what still fits: with 196 rows collected and a page of 14, the first 4
            // are added.
            collected += rows.mid(0, kArchiveRows - collected.size());
            const std::optional<qint64> total = StalkerReply::metaInteger(reply, Key("total_items"));
            const std::optional<qint64> max = StalkerReply::metaInteger(reply, Key("max_page_items"));
            if (total && collected.size() >= *total)
                break;
            const qint64 full = max.value_or(thisSize);
            // Compares the rows the portal sent, not the possibly shortened part that was kept. A
            // stated page size of 0 or less says nothing about the end, so paging goes on.
            if (full >= 1 && rows.size() < full)
                break;
            pageSize = thisSize;
        }
        co_return ArchiveGuideRows(StalkerReply::programmes(channel, collected), true);
    } catch (...) {
        // An archive the portal does not give counts as an empty, unavailable day.
    }
    co_return ArchiveGuideRows();
}

QCoro::Task<void> StalkerProvider::runArchive(MediaItem channel, QString day, QString key,
                                              SharedOutcome<ArchiveGuideRows> load)
{
    QCoro::Task<ArchiveGuideRows> fetch = fetchArchive(std::move(channel), std::move(day));
    ArchiveGuideRows rows = co_await std::move(fetch);
    const QDateTime expiry = m_clock.now().addSecs(rows.available() ? kArchiveSeconds : kArchiveRetrySeconds);
    // New entries go to the end and surplus ones are dropped from the front. archiveEpg() has
    // removed an expired entry of this key before starting the load, so a key is not stored twice.
    m_archiveGuides.push_back(ArchiveEntry{key, rows, expiry});
    while (qsizetype(m_archiveGuides.size()) > kMaxArchiveGuides)
        m_archiveGuides.erase(m_archiveGuides.begin());
    // Removed before the waiters are released, so a later request for this day goes by the stored
    // entry and its expiry.
    m_archiveLoads.remove(key);
    load.succeed(std::move(rows));
}

QCoro::Task<ArchiveGuideRows> StalkerProvider::archiveEpg(MediaItem channel, QDateTime day)
{
    if (!channel.hasCatchup())
        co_return ArchiveGuideRows();
    // The calendar day is read in the time zone that the given QDateTime carries, without
    // conversion. 5 March 2024 becomes "2024-03-05", which is both the request's date and the end
    // of the cache key.
    const QDate date = day.date();
    const QString dayText = QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month()) + u'-'
        + twoDigits(date.day());
    const QString key = channel.key() + u':' + dayText;

    const auto stored = std::find_if(m_archiveGuides.begin(), m_archiveGuides.end(),
                                     [&](const ArchiveEntry &e) { return e.key == key; });
    if (stored != m_archiveGuides.end()) {
        // The entry is taken out in either case. If still valid it is put back at the end, which
        // makes the front the least recently used one; if expired it stays out and a new load
        // follows.
        ArchiveEntry entry = std::move(*stored);
        m_archiveGuides.erase(stored);
        if (entry.expiry > m_clock.now()) {
            // Copied before the entry is moved back into the list, since its rows may not be read
            // after the move.
            ArchiveGuideRows rows = entry.rows;
            m_archiveGuides.push_back(std::move(entry));
            co_return rows;
        }
    }
    if (!m_archiveLoads.contains(key)) {
        const SharedOutcome<ArchiveGuideRows> load;
        // Registered under the key before the load starts, so that a second caller for the same
        // channel and day waits for this outcome instead of paging through the archive again.
        m_archiveLoads.insert(key, load);
        detach(runArchive(std::move(channel), dayText, key, load), QStringLiteral("Portal archive guide"));
    }
    const SharedOutcome<ArchiveGuideRows> load = m_archiveLoads.value(key);
    co_return co_await load.wait();
}
