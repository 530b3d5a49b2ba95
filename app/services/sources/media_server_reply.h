#pragma once

#include "models/media.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The reading of Jellyfin and Emby replies, lenient throughout: an object without the required
// fields is skipped and an optional field of the wrong type is absent. Plain functions of their
// input: any thread, so large pages are read on a background worker.
namespace MediaServerReply {

// Pages longer than this are read on a background worker.
inline constexpr qsizetype kInPlaceParseLimit = 200'000;

// The body as strict UTF-8 JSON: an object as it is, any other value as {"Items": value}.
// Throws FormatError when the body is not valid UTF-8 or not JSON.
QJsonObject parse(const QByteArray &body);

// The picture of an object: server + "/Items/" + id + "/Images/Primary?maxWidth=480&tag=…"
// when "ImageTags"."Primary" and "Id" are texts; none otherwise.
std::optional<QString> imageAddress(const QString &server, const QJsonObject &object);

// Items of a kind in reply order, with the genre names by category id ("genre:" and the
// genre trimmed and lower-cased) of every object with a genre; a later name replaces an
// earlier one.
struct Catalogue
{
    QList<MediaItem> items;
    QHash<QString, QString> genres;

    // Appends a later page.
    void append(const Catalogue &page);
};

// One page of "/Items" for a kind.
struct ItemPage
{
    qsizetype entries = 0;              // elements of "Items"; 0 when it is not a list
    qsizetype objects = 0;              // its object elements
    std::optional<qint64> totalCount{}; // "TotalRecordCount" when it is a whole number
    Catalogue catalogue;                // made from its objects
};
ItemPage itemPage(const QJsonObject &reply, MediaKind kind, const QString &server);
// parse() and itemPage() in one step, for the worker.
ItemPage decodeItemPage(const QByteArray &body, MediaKind kind, const QString &server);

// The episodes of "/Shows/{id}/Episodes", sorted by season, then number.
QList<Episode> episodes(const QJsonObject &reply, const QString &server);

} // namespace MediaServerReply
