/*
 * Writes the cache text around two compact Qt arrays and reads it back through a fully parsed
 * document. Both directions share one layout for a category: id, name and kind position. Decoding
 * is all or nothing, so one bad category or item gives nullopt and no partial lists.
 */
#pragma once

#include "models/json_values.h"
#include "models/media.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>
#include <stdexcept>

// The catalogue cache file made and read as a whole Qt JSON document: the reference that the
// streaming reader and writer of CatalogCache must match byte for byte and value for value
// (the earlier files were written this way). Header-only, for the tests and the fuzz target.
namespace CatalogDocument {

inline QByteArray encode(const QList<Category> &categories, const QList<MediaItem> &items, qint64 atMs)
{
    QJsonArray c;
    for (const Category &category : categories)
        c.append(QJsonArray{category.id, category.name, mediaKindPosition(category.kind)});
    QJsonArray i;
    for (const MediaItem &item : items)
        i.append(item.toJson());
    // The outer object is joined as text to keep the order v, at, c, i; a QJsonObject would sort
    // its keys and put v last.
    return "{\"v\":1,\"at\":" + QByteArray::number(atMs) + ",\"c\":" + QJsonDocument(c).toJson(QJsonDocument::Compact)
        + ",\"i\":" + QJsonDocument(i).toJson(QJsonDocument::Compact) + '}';
}

struct Decoded
{
    QList<Category> categories;
    QList<MediaItem> items;
    qint64 atMs = 0;
};

inline std::optional<Decoded> decode(const QByteArray &text, QJsonParseError *parseError = nullptr)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // Filled before any rejection, so a caller can tell broken JSON from well-formed text refused
    // by a later check, where the error stays NoError.
    if (parseError)
        *parseError = error;
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const std::optional<qint64> at = jsonInteger(o.value(QLatin1String("at")));
    // A missing or non-integer v is an empty optional, which is unequal to 1 and so rejected too.
    // The limit applies to both signs and is itself accepted.
    if (jsonInteger(o.value(QLatin1String("v"))) != 1 || !at || std::abs(double(*at)) > 8.64e15)
        return std::nullopt;
    const QJsonValue c = o.value(QLatin1String("c"));
    const QJsonValue i = o.value(QLatin1String("i"));
    if (!c.isArray() || !i.isArray())
        return std::nullopt;
    Decoded out;
    out.atMs = *at;
    for (const QJsonValue &entry : c.toArray()) {
        const QJsonArray triple = entry.toArray();
        // toArray gives an empty array for other types, so the size is tested before indexing.
        // Elements after the third are ignored.
        if (!entry.isArray() || triple.size() < 3 || !triple[0].isString() || !triple[1].isString())
            return std::nullopt;
        const std::optional<qint64> position = jsonInteger(triple[2]);
        const std::optional<MediaKind> kind = position ? mediaKindFromPosition(*position) : std::nullopt;
        if (!kind)
            return std::nullopt;
        out.categories.append(Category{triple[0].toString(), triple[1].toString(), *kind});
    }
    // An item that fromJson refuses by throwing discards everything read so far.
    try {
        for (const QJsonValue &entry : i.toArray()) {
            if (!entry.isObject())
                return std::nullopt;
            out.items.append(MediaItem::fromJson(entry));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return out;
}

} // namespace CatalogDocument
