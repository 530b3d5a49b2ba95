#pragma once

#include "models/item_positions.h"
#include "models/media.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class CatalogPositions;
class Clock;

// What the state looks items up by, made where the catalogue is made (a worker): each item's
// position by id (of equal ids the last) and the items by category (so also the category ids
// the items refer to). A plain value.
struct CatalogLookup
{
    ItemPositions positions;
    std::shared_ptr<const CatalogPositions> byCategory; // set by of() and by the cache read

    static CatalogLookup of(const QList<MediaItem> &items);
};

// A catalogue read back from its cache file.
struct CachedCatalog
{
    QList<Category> categories;
    QList<MediaItem> items;
    CatalogLookup lookup; // of the items
    QDateTime savedAt;    // local time
    std::chrono::milliseconds age{0};
};

// The on-disk copy of each source's catalogue per media kind, shown at once on the next start
// while a fresh copy loads. Files go through the store backend, written atomically; the text is
// encoded piece by piece straight into the file and read back with a streaming JSON reader,
// both on background workers, never as a JSON document (a read is one job: the file's bytes,
// the items and their lookup). Failures are never reported: a cache
// that cannot be written keeps the previous file, one that cannot be read reads as none.
// The coroutines are started and awaited on the UI thread.
class CatalogCache
{
public:
    CatalogCache() = delete;

    // "catalog_", the FNV-1a 32-bit hash of the cache id's UTF-8 bytes in lower-case hex
    // without leading zeros, "_" and the kind's name.
    static QString cacheName(const QString &cacheId, MediaKind kind);

    static QCoro::Task<void> write(QString cacheId, MediaKind kind, QList<Category> categories,
                                   QList<MediaItem> items, const Clock &clock);
    static QCoro::Task<void> write(QString cacheId, MediaKind kind, QList<Category> categories,
                                   QList<MediaItem> items);
    static QCoro::Task<std::optional<CachedCatalog>> read(QString cacheId, MediaKind kind, const Clock &clock);
    static QCoro::Task<std::optional<CachedCatalog>> read(QString cacheId, MediaKind kind);
    // Deletes every catalogue cache file of every source.
    static QCoro::Task<void> clearAll();

    // The file text of a catalogue (the "at" time in epoch ms). Any thread.
    static QByteArray encode(const QList<Category> &categories, const QList<MediaItem> &items, qint64 atMs);
    // The catalogue of a file text, or nullopt for anything damaged or outdated. Any thread.
    static std::optional<CachedCatalog> decode(QByteArrayView text);
    // The catalogue of the store file `name`; nullopt when it is missing, shorter than 10 bytes,
    // unreadable, damaged or outdated. A worker.
    static std::optional<CachedCatalog> readFile(const QString &name);
};
