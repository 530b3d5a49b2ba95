#pragma once

#include "models/media.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class AppState;

// One entry of the favourites row a paired phone shows: an item key (or the pick key of a kids
// link), the name cut to 120 characters and "live", "movie", "series" or "external". A value.
struct RemoteTile
{
    QString key;
    QString name;
    QString kind;

    QJsonObject toJson() const;
    bool operator==(const RemoteTile &other) const = default;
};

// What a paired phone may start from this device's favourites, computed afresh from the
// settings, the library and the loaded catalogues of the current profile and account. UI thread
// only.
namespace RemoteFavourites {

inline constexpr int kMaxItems = 40;
inline constexpr qsizetype kMaxKeyChars = 256;
inline constexpr qsizetype kMaxNameChars = 120;
inline constexpr std::chrono::milliseconds kWarmEvery{60'000};

// The playable favourites: remote film and series picks, in Kids mode the channel Top picks,
// the favourite channels, outside Kids mode My List; no long keys, nothing of a locked group,
// each key once, the first 40.
QList<MediaItem> itemsFor(AppState &app);
// The saved kids links and link Top picks with an http or https address; none outside Kids
// mode.
QList<RemoteTile> kidsLinksFor(AppState &app);
// "pick:" and the SHA-256 of the stored entry in 64 lower-case hex digits.
QString pickKey(const QString &entry);
// The tiles of the status reply: items, then kids links, Top picks first in Kids mode; 40.
QList<RemoteTile> tilesFor(AppState &app);
// Asks for the catalogues the favourites need, without waiting, unless there is nothing to
// warm or the last warm-up (warmedAt, epoch ms) is less than 60 s old; true when it asked.
bool warm(AppState &app, std::optional<qint64> &warmedAtMs);
// Whether the channel is one Kids mode allows (the kept kids channel set).
bool isKidChannel(AppState &app, const MediaItem &channel);

} // namespace RemoteFavourites

// The names the link host and the kids pages call them by.
inline QList<MediaItem> remoteFavouritesFor(AppState &app) { return RemoteFavourites::itemsFor(app); }
inline QList<RemoteTile> remoteKidsLinksFor(AppState &app) { return RemoteFavourites::kidsLinksFor(app); }
inline QString remotePickKey(const QString &entry) { return RemoteFavourites::pickKey(entry); }
inline QList<RemoteTile> remoteFavouriteTilesFor(AppState &app) { return RemoteFavourites::tilesFor(app); }
