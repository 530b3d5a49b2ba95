#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class TmdbClient;

// Film and series metadata from The Movie Database, one record per item key, kept in the store
// "tmdb_cache_v1". Created by the state object and owned by it for the process. UI thread only.
class MetadataService
{
public:
    virtual ~MetadataService() = default;

    // Attaches the client (null switches lookups off) and loads the store.
    virtual QCoro::Task<void> init(std::shared_ptr<TmdbClient> client) = 0;
    virtual std::shared_ptr<TmdbClient> client() const = 0;
    // What is known of the item already; starts no lookup.
    virtual std::optional<TmdbInfo> peek(const MediaItem &item) const = 0;
    // Calls visit with the item key and the rating of every record that has a rating, so that a
    // whole catalogue is ordered by rating without a look-up per item, and returns true. A service
    // that cannot list its records returns false, visiting none: then each item is peeked.
    virtual bool forEachRating(const std::function<void(const QString &key, double rating)> &visit) const
    {
        Q_UNUSED(visit);
        return false;
    }
    // Stores the record under the item's key and hands it to every view that watches the item.
    virtual void save(const MediaItem &item, const TmdbInfo &info) = 0;
    // Empties the store; every watched item reads none again.
    virtual QCoro::Task<void> clear() = 0;
};
