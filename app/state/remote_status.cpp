/*
 * Assembles the status reply for a paired phone as one JSON object and keeps its sealed size
 * within a limit. build first fills in everything except the children's videos, then measures that
 * object with sealedBytes and gives the remaining bytes to fitting, which takes videos from the
 * front until the next one would not fit. Only the video list gives way to the limit; the other
 * fields are sent whole.
 */
#include "state/remote_status.h"

#include "services/link/link_seal.h"
#include "services/link/link_wire.h"
#include "services/link/parent_remote_requests.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/kids_mode.h"
#include "state/remote_favourites.h"
#include "state/sources.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

qsizetype jsonBytes(const QJsonValue &value)
{
    // The compact text of a one-element array, less its brackets.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).size() - 2;
}

// The longest beginning of the videos whose array adds at most `room` bytes to the reply in
// place of an empty array.
QJsonArray fitting(const QJsonArray &videos, qsizetype room)
{
    QJsonArray kept;
    qsizetype used = 0;
    for (const QJsonValue &video : videos) {
        // Each element after the first also costs a comma. With room 20 and two videos of 10
        // bytes, the first brings the total to 10 and the second needs 11, so only one is kept.
        const qsizetype more = jsonBytes(video) + (kept.isEmpty() ? 0 : 1);
        // Stopping here, rather than trying smaller videos further on, keeps the result an
        // unbroken beginning of the list. A negative room ends the loop at the first video.
        if (used + more > room)
            break;
        used += more;
        kept.append(video);
    }
    return kept;
}

} // namespace

namespace RemoteStatus {

// Measures the whole reply as it is put on the wire, wrapper included, and adds the seal's fixed
// extra bytes to the text size.
qsizetype sealedBytes(const QJsonObject &data)
{
    const QJsonObject wire{{QStringLiteral("ok"), true}, {QStringLiteral("why"), QString()}, {QStringLiteral("data"), data}};
    return LinkWire::text(wire).size() + LinkSeal::kMinEnvelope;
}

QJsonObject build(AppState &app, const QString &peerId)
{
    const bool kids = app.kidsMode();
    const std::optional<Profile> profile = app.currentProfile();
    // Without an active account this is empty, and the loop below then matches nothing, so the
    // general name stays.
    const QString account = app.sources().activeAccountId().value_or(QString());
    QString accountName = QStringLiteral("Current source");
    for (const SavedAccount &saved : app.accounts().savedAccounts()) {
        if (!account.isEmpty() && saved.id() == account) {
            accountName = saved.name();
            break;
        }
    }
    QJsonArray favourites;
    for (const RemoteTile &tile : remoteFavouriteTilesFor(app))
        favourites.append(tile.toJson());
    QJsonArray shows;
    QJsonArray starters;
    if (kids) {
        for (const KidsShowRow &row : app.kids().showRows())
            shows.append(row.toJson());
        starters = app.kids().starterVideos();
    }
    // Counts the stored keys, not the tiles, so it can be larger than the favourites list while
    // catalogues are not loaded or entries were filtered out.
    const qsizetype savedFavourites =
        kids ? 0 : app.library().favouriteChannels().size() + app.library().myList().size();

    QJsonObject data{
        {QStringLiteral("kids"), kids},
        {QStringLiteral("kidsTheme"), kids ? app.settings().kids().kidsTheme() : QString()},
        {QStringLiteral("profile"), profile ? profile->id() : QString()},
        {QStringLiteral("profileName"), profile ? profile->name() : QStringLiteral("Profile")},
        {QStringLiteral("account"), account},
        {QStringLiteral("accountName"), accountName},
        {QStringLiteral("parent"), kids ? app.parentRequests().status(peerId) : QJsonObject()},
        {QStringLiteral("favouritesTitle"), kids ? QStringLiteral("Kids Top Picks & favourites") : QStringLiteral("Favourites")},
        {QStringLiteral("savedFavourites"), qint64(savedFavourites)},
        {QStringLiteral("favourites"), favourites},
        {QStringLiteral("queue"), QJsonArray()},
        {QStringLiteral("queueDetails"), QJsonArray()},
        {QStringLiteral("queueIndex"), -1},
        {QStringLiteral("shows"), shows},
        {QStringLiteral("starterVideos"), QJsonArray()},
    };
    // The object already holds an empty starterVideos array, so its name and brackets are in the
    // measured size and only the elements have to fit the room.
    if (!starters.isEmpty()) {
        const qsizetype room = kMaxSealedBytes - sealedBytes(data);
        data.insert(QStringLiteral("starterVideos"), fitting(starters, room));
    }
    return data;
}

} // namespace RemoteStatus
