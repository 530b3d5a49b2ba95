#pragma once

#include "models/media.h"
#include "services/metadata/tmdb_client.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The record one item's views listen to: none until a record is known, then the record; set
// again when a newer one is stored and back to none when the service is cleared. UI thread only.
class MetadataNotifier final : public QObject
{
    Q_OBJECT
public:
    explicit MetadataNotifier(TmdbInfoPtr value = nullptr) : m_value(std::move(value)) {}

    const TmdbInfoPtr &value() const { return m_value; }
    // Tells the listeners on every call.
    void setValue(TmdbInfoPtr value)
    {
        m_value = std::move(value);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

private:
    TmdbInfoPtr m_value;
};

// Film and series metadata from The Movie Database, one record per item key, kept in the store
// "tmdb_cache_v1". Created by the state object and owned by it for the process. Without a client
// every lookup is off: what is stored is still answered. UI thread only.
class MetadataService
{
public:
    virtual ~MetadataService() = default;

    // Attaches the client (null switches lookups off) and loads the store.
    virtual QCoro::Task<void> init(std::shared_ptr<TmdbClient> client) = 0;
    virtual std::shared_ptr<TmdbClient> client() const = 0;
    // Replaces the client (a credential stored anew); null switches lookups off.
    virtual void setClient(std::shared_ptr<TmdbClient> client) = 0;
    // Whether lookups can run: a client with a credential is attached.
    virtual bool enabled() const = 0;
    // What is known of the item already (null: nothing); starts no lookup.
    virtual TmdbInfoPtr peek(const MediaItem &item) const = 0;
    // The item's notifier; queues a lookup when it holds no record. Cheap to call on every
    // rebuild of a view.
    virtual std::shared_ptr<MetadataNotifier> watch(const MediaItem &item) = 0;
    // The known record, else one lookup at once (outside the queue and its miss rule).
    virtual QCoro::Task<std::optional<TmdbInfo>> resolve(MediaItem item) = 0;
    // As resolve, then the record upgraded once to full details.
    virtual QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item) = 0;
    // The episodes of one season by number; empty on any failure or without a client.
    virtual QCoro::Task<TmdbClient::Season> seasonDetails(qint64 seriesId, int seasonNumber) = 0;
    // A new search with the user's own title and year; the full details of the match replace
    // the item's record. None without a client or a match; request failures reach the caller.
    virtual QCoro::Task<std::optional<TmdbInfo>> rematch(MediaItem item, QString title, std::optional<QString> year) = 0;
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
