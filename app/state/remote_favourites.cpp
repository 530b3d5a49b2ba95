/*
 * Turns stored favourites, which are only keys and text entries, into media items and phone tiles.
 * itemsFor gathers candidates in priority order and filters them, kidsLinksFor adds web links that
 * have no catalogue item, and tilesFor merges both and moves the kids picks to the front. A
 * favourite whose key the catalogues cannot resolve is left out, so warm asks for the needed
 * catalogues to be loaded and a later call can find more. Nothing is kept between calls here; the
 * caller of warm holds the time of its last run.
 */
#include "state/remote_favourites.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "services/kids/kids_content.h"
#include "services/kids/kids_shows.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"

#include <QCryptographicHash>
#include <QSet>
#include <QUrl>

namespace {

// A kids pick is one stored text whose beginning tells its sort; for a channel pick the rest is
// the channel's catalogue key.
const QString kChannelPick = QStringLiteral("channel:");
const QString kLinkPick = QStringLiteral("link:");

QString kindText(MediaKind kind)
{
    return mediaKindName(kind);
}

bool webAddress(const QString &address)
{
    // Strict parsing refuses malformed text instead of repairing it, and the host test drops
    // addresses that have a scheme but no host.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

QJsonObject RemoteTile::toJson() const
{
    return QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("name"), name}, {QStringLiteral("kind"), kind}};
}

namespace RemoteFavourites {

bool isKidChannel(AppState &app, const MediaItem &channel)
{
    if (channel.kind() != MediaKind::live)
        return false;
    const Catalogues::KidsLiveEntry &kept = app.catalogues().kidsLive();
    if (kept.keys.contains(channel.key()))
        return true;
    // A channel that is not kept itself still counts through its group. Groups are stored with
    // their kind in front, so live category 12 is looked up as "live:12".
    const std::optional<QString> category = channel.categoryId();
    return category && kept.groups.contains(mediaKindName(MediaKind::live) + u':' + *category);
}

QList<MediaItem> itemsFor(AppState &app)
{
    Catalogues &catalogues = app.catalogues();
    const bool kids = app.kidsMode();
    QList<MediaItem> candidates;
    // The order of the candidates matters: the loop below stops at kMaxItems, so what is appended
    // last is the first to be lost.
    for (const QString &key : catalogues.remoteVodPicks()) {
        if (const std::optional<MediaItem> item = catalogues.byKey(key); item && app.kids().kidsAllows(*item))
            candidates << *item;
    }
    if (kids) {
        for (const QString &pick : app.settings().kids().kidsPicks()) {
            if (!pick.startsWith(kChannelPick))
                continue;
            const std::optional<MediaItem> channel = catalogues.byKey(pick.mid(kChannelPick.size()));
            if (channel && isKidChannel(app, *channel))
                candidates << *channel;
        }
    }
    candidates << app.liveLists().favouriteChannels();
    if (!kids) {
        for (const QString &key : app.library().myList()) {
            if (const std::optional<MediaItem> item = catalogues.byKey(key))
                candidates << *item;
        }
    }

    const LiveLists &lists = app.liveLists();
    QList<MediaItem> items;
    QSet<QString> seen;
    for (const MediaItem &item : std::as_const(candidates)) {
        const QString key = item.key();
        // A locked group is tested by the item's own key as well as by its category, and a key
        // over the limit is dropped whole, since a shortened key would no longer match its item.
        if (key.size() > kMaxKeyChars || lists.isLockedGroup(key) || lists.isLockedGroup(item.categoryId()))
            continue;
        if (seen.contains(key))
            continue;
        seen.insert(key);
        items << item;
        if (items.size() == kMaxItems)
            break;
    }
    return items;
}

QString pickKey(const QString &entry)
{
    // Only the digest goes into the key, so its length is fixed at 69 characters (5 for the prefix
    // and 64 for the digest) however long the stored entry is.
    return QStringLiteral("pick:")
           + QString::fromLatin1(QCryptographicHash::hash(entry.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QList<RemoteTile> kidsLinksFor(AppState &app)
{
    if (!app.kidsMode())
        return {};
    const QString scope = app.catalogues().remoteContentScope();
    const QStringList entries = KidsShows::homePicks(app.settings(), scope) + KidsShows::visible(app.settings(), scope);
    QList<RemoteTile> tiles;
    for (const QString &entry : entries) {
        if (!entry.startsWith(kLinkPick))
            continue;
        const auto [address, name] = app.kidsContent().parseLink(entry);
        if (!webAddress(address))
            continue;
        // The key is taken from the full stored entry, not from the parsed address or the cut
        // name, so tilesFor gets the same key again from the raw pick.
        tiles << RemoteTile{pickKey(entry), name.left(kMaxNameChars), QStringLiteral("external")};
    }
    return tiles;
}

QList<RemoteTile> tilesFor(AppState &app)
{
    QStringList order;
    QHash<QString, RemoteTile> byKey;
    // A repeated key keeps its first place in the order but takes the later tile's contents.
    const auto put = [&order, &byKey](RemoteTile tile) {
        if (!byKey.contains(tile.key))
            order << tile.key;
        byKey.insert(tile.key, std::move(tile));
    };
    for (const MediaItem &item : itemsFor(app))
        put(RemoteTile{item.key(), item.name().left(kMaxNameChars), kindText(item.kind())});
    for (RemoteTile &tile : kidsLinksFor(app))
        put(std::move(tile));

    QList<RemoteTile> tiles;
    if (app.kidsMode()) {
        for (const QString &pick : app.settings().kids().kidsPicks()) {
            if (pick.isEmpty())
                continue;
            // This must form keys as the two lists above did: "channel:abc" becomes "abc", the
            // item's own key, and any other pick becomes its hashed pick key.
            const QString key = pick.startsWith(kChannelPick) ? pick.mid(kChannelPick.size()) : pickKey(pick);
            const auto found = byKey.constFind(key);
            if (found == byKey.cend())
                continue;
            tiles << *found;
            // Removing the tile keeps the second pass from adding it again, because its key is
            // still in the order list; it also makes a doubled pick harmless.
            byKey.erase(found);
        }
    }
    for (const QString &key : std::as_const(order)) {
        if (tiles.size() >= kMaxItems)
            break;
        if (const auto found = byKey.constFind(key); found != byKey.cend())
            tiles << *found;
    }
    // The loop over the picks has no limit of its own, and items and links together can exceed
    // kMaxItems, so the cut is still needed here.
    if (tiles.size() > kMaxItems)
        tiles.resize(kMaxItems);
    return tiles;
}

bool warm(AppState &app, std::optional<qint64> &warmedAtMs)
{
    const bool kids = app.kidsMode();
    const bool picks = !app.catalogues().remoteVodPicks().isEmpty();
    const bool favourites = !app.library().favouriteChannels().isEmpty();
    bool channelPick = false;
    for (const QString &pick : app.settings().kids().kidsPicks())
        channelPick = channelPick || pick.startsWith(kChannelPick);
    const bool myList = !kids && !app.library().myList().isEmpty();
    if (!picks && !favourites && !channelPick && !myList)
        return false;
    const qint64 now = app.clock().now().toMSecsSinceEpoch();
    // With a last run at 100,000 ms, a call at 159,999 returns false and one at 160,000 asks
    // again.
    if (warmedAtMs && now - *warmedAtMs < kWarmEvery.count())
        return false;
    // The time is set before the loads start, so a load that fails also waits for the next
    // interval rather than being repeated at each poll.
    warmedAtMs = now;
    QList<MediaKind> kinds;
    if (favourites || channelPick)
        kinds << MediaKind::live;
    if (picks || myList)
        kinds << MediaKind::movie << MediaKind::series;
    for (MediaKind kind : std::as_const(kinds))
        detach(app.catalogues().ensureLoaded(kind), QStringLiteral("Favourites warm-up"));
    return true;
}

} // namespace RemoteFavourites
