#pragma once

#include "platform/cancel_token.h"
#include "services/metadata/metadata_service.h"
#include "services/storage/kv_store.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

class Clock;
class Timers;

// The metadata service of the program: records and miss markers in the store "tmdb_cache_v1"
// (an unreadable file starts it empty), one notifier per item key until clear(), and a queue of
// lookups through the movie-database client: at most 4 running, the newest request first, at
// most 60 waiting (the oldest is dropped), and no queued lookup for 7 days after a title found no
// match. A 401 detaches the client for the run. UI thread only.
class TmdbMetadataService final : public MetadataService
{
public:
    static constexpr int kRunning = 4;
    static constexpr qsizetype kWaiting = 60;
    static constexpr qint64 kMissMs = 7LL * 24 * 3600 * 1000;
    static constexpr const char *kStoreName = "tmdb_cache_v1";

    // timers: the store's write-back wait (none: a timer of its own).
    explicit TmdbMetadataService(const Clock &clock, Timers *timers = nullptr);
    ~TmdbMetadataService() override;

    QCoro::Task<void> init(std::shared_ptr<TmdbClient> client) override;
    std::shared_ptr<TmdbClient> client() const override { return m_client; }
    void setClient(std::shared_ptr<TmdbClient> client) override { m_client = std::move(client); }
    bool enabled() const override;
    TmdbInfoPtr peek(const MediaItem &item) const override;
    std::shared_ptr<MetadataNotifier> watch(const MediaItem &item) override;
    QCoro::Task<std::optional<TmdbInfo>> resolve(MediaItem item) override;
    QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item) override;
    QCoro::Task<TmdbClient::Season> seasonDetails(qint64 seriesId, int seasonNumber) override;
    QCoro::Task<std::optional<TmdbInfo>> rematch(MediaItem item, QString title, std::optional<QString> year) override;
    void save(const MediaItem &item, const TmdbInfo &info) override;
    QCoro::Task<void> clear() override;

    // The queue as it stands: keys queued or looked up through it, requests waiting, lookups
    // running.
    qsizetype pendingCount() const { return m_pending.size(); }
    qsizetype waiting() const { return qsizetype(m_queue.size()); }
    int active() const { return m_active; }
    bool isPending(const QString &key) const { return m_pending.contains(key); }
    KvStore &store() { return m_store; }

private:
    // What the notifiers are found by: the kind and id that the item key is made of, so that a
    // peek finds its notifier without making the key text.
    struct ItemRef
    {
        MediaKind kind;
        QString id;

        friend bool operator==(const ItemRef &, const ItemRef &) = default;
        friend size_t qHash(const ItemRef &ref, size_t seed = 0) { return qHashMulti(seed, int(ref.kind), ref.id); }
    };
    static ItemRef refOf(const MediaItem &item) { return ItemRef{item.kind(), item.id()}; }

    // An item's record as known here and, from its first watch() on, its notifier, which
    // holds the same record. peek() reads the record without the notifier.
    struct Slot
    {
        TmdbInfoPtr value{};
        std::shared_ptr<MetadataNotifier> notifier{};
    };

    TmdbInfoPtr cached(const QString &key) const;
    bool recentMiss(const QString &key) const;
    void request(const MediaItem &item);
    void pump();
    QCoro::Task<void> runQueued(MediaItem item);
    QCoro::Task<void> lookup(MediaItem item);

    const Clock &m_clock;
    std::shared_ptr<TmdbClient> m_client;
    KvStore m_store;
    mutable QHash<ItemRef, Slot> m_slots;
    QSet<QString> m_pending;
    std::deque<MediaItem> m_queue; // oldest at the front
    int m_active = 0;
    CancelSource m_life; // cancelled when the service goes
};
