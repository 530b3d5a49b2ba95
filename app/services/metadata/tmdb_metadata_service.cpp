/*
 * Keeps movie-database records for items in memory (m_slots) and behind that in the key-value
 * store. A peek or watch answers from these two; a watch that finds nothing queues a lookup, which
 * pump() starts and runQueued() ends by pumping again. A lookup finishes in save(), which also
 * informs the item's notifier, or in a stored miss marker. Coroutines that touch members after
 * waiting take a token from m_life first and check it on waking, because the service may be gone
 * by then.
 */
#include "services/metadata/tmdb_metadata_service.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "services/sources/title_cleaner.h"

#include <QJsonObject>

#include <cmath>

namespace {

// Marks a stored object as a miss; its value is the time of the lookup in milliseconds. Records
// and misses share the item's key, so storing one replaces the other.
const QLatin1StringView kMiss("miss");

} // namespace

TmdbMetadataService::TmdbMetadataService(const Clock &clock, Timers *timers)
    : m_clock(clock),
      m_store(QString::fromLatin1(kStoreName), KvStore::Options{.recoverUnreadable = true, .timers = timers})
{
}

TmdbMetadataService::~TmdbMetadataService() = default;

QCoro::Task<void> TmdbMetadataService::init(std::shared_ptr<TmdbClient> client)
{
    m_client = std::move(client);
    auto load = m_store.load();
    co_await std::move(load);
}

bool TmdbMetadataService::enabled() const
{
    return m_client && m_client->isConfigured();
}

TmdbInfoPtr TmdbMetadataService::cached(const QString &key) const
{
    const QJsonValue entry = m_store.get(key);
    if (!entry.isObject())
        return nullptr;
    const QJsonObject object = entry.toObject();
    if (object.contains(kMiss))
        return nullptr;
    // An entry that no longer reads as a record counts as absent, so a later lookup can overwrite
    // it.
    try {
        return std::make_shared<const TmdbInfo>(TmdbInfo::fromJson(object));
    } catch (const RecordFormatError &) {
        return nullptr;
    }
}

bool TmdbMetadataService::recentMiss(const QString &key) const
{
    // A missing entry or one that is no object becomes an empty object here, which ends as "no
    // miss" at the type check.
    const QJsonValue miss = m_store.get(key).toObject().value(kMiss);
    if (!miss.isDouble())
        return false;
    const double at = miss.toDouble();
    // A time with a fraction is not accepted as a marker. A miss stored at 1000 holds back lookups
    // until the clock reaches 604801000, exactly seven days later; one dated in the future counts
    // as recent.
    return at == std::floor(at) && double(m_clock.nowMs()) - at < double(kMissMs);
}

TmdbInfoPtr TmdbMetadataService::peek(const MediaItem &item) const
{
    ItemRef ref = refOf(item);
    const auto it = m_slots.constFind(ref);
    if (it != m_slots.cend() && it->value)
        return it->value;
    TmdbInfoPtr known = cached(item.key());
    // Only a found record is remembered, and only where no slot exists. An unknown item gets no
    // slot, so the store is asked again next time.
    if (known && it == m_slots.cend())
        m_slots.insert(std::move(ref), Slot{.value = known});
    return known;
}

std::shared_ptr<MetadataNotifier> TmdbMetadataService::watch(const MediaItem &item)
{
    ItemRef ref = refOf(item);
    auto it = m_slots.find(ref);
    if (it == m_slots.end())
        it = m_slots.insert(std::move(ref), Slot{.value = cached(item.key())});
    if (!it->notifier)
        it->notifier = std::make_shared<MetadataNotifier>(it->value);
    // Copied out before request(), which can start a lookup at once; that lookup may insert into
    // m_slots and invalidate the iterator.
    std::shared_ptr<MetadataNotifier> notifier = it->notifier;
    if (!notifier->value())
        request(item);
    return notifier;
}

void TmdbMetadataService::request(const MediaItem &item)
{
    const QString key = item.key();
    // The pending check keeps one key from being queued twice, and a recent miss ends here without
    // a request.
    if (!enabled() || item.kind() == MediaKind::live || m_pending.contains(key) || recentMiss(key))
        return;
    m_pending.insert(key);
    m_queue.push_back(item);
    while (qsizetype(m_queue.size()) > kWaiting) {
        // A dropped request gives up its pending mark too; otherwise its item could not be queued
        // again. With 60 waiting, a 61st pushes out the front one.
        m_pending.remove(m_queue.front().key());
        m_queue.pop_front();
    }
    pump();
}

void TmdbMetadataService::pump()
{
    while (m_active < kRunning && !m_queue.empty()) {
        MediaItem item = std::move(m_queue.back());
        m_queue.pop_back();
        // Counted before the task is made, because a QCoro task runs at once up to its first wait
        // and may even finish, lower the count and pump again within this call.
        ++m_active;
        detach(runQueued(std::move(item)), QStringLiteral("Film details"));
    }
}

QCoro::Task<void> TmdbMetadataService::runQueued(MediaItem item)
{
    const CancelToken alive = m_life.token();
    auto look = lookup(std::move(item));
    co_await std::move(look);
    // Throws when the service is gone, before the count and the queue are touched.
    alive.throwIfCancelled();
    --m_active;
    pump();
}

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice. Every
// failure ends here: a 401 detaches the client, any other failure stores nothing.
QCoro::Task<void> TmdbMetadataService::lookup(MediaItem item)
{
    const CancelToken alive = m_life.token();
    const QString key = item.key();
    // The local copy keeps the client alive across the waits and tells later whether it is still
    // the current one.
    const std::shared_ptr<TmdbClient> client = m_client;
    // The record may have arrived while the request was waiting in the queue, for instance through
    // rematch().
    if (!client || peek(item)) {
        m_pending.remove(key);
        co_return;
    }
    bool rejected = false;
    try {
        std::optional<TmdbInfo> found;
        if (item.tmdbId().value_or(0) >= 1) {
            // A rejected login is passed on to the outer handler, since a title search with the
            // same client would not help. Other failures leave found empty and lead to the search.
            try {
                auto byId = client->byId(item.kind(), *item.tmdbId());
                found = co_await std::move(byId);
            } catch (const TmdbAuthException &) {
                throw;
            } catch (...) {
                // The title search below stands in for a failed id lookup.
            }
            alive.throwIfCancelled();
        }
        if (!found) {
            const CleanTitle clean = cleanTitle(item.name());
            // A year found in the cleaned title goes before the item's own year.
            auto search = client->search(item.kind(), clean.title, clean.year ? clean.year : item.year());
            found = co_await std::move(search);
            alive.throwIfCancelled();
        }
        if (found)
            save(item, *found);
        else
            m_store.put(key, QJsonObject{{kMiss, double(m_clock.nowMs())}});
    } catch (const TmdbAuthException &) {
        rejected = true;
    } catch (...) {
        // Nothing is stored, so the next watch asks again.
    }
    // Checked again because the catch-all above also swallows a cancellation thrown inside the
    // try; the lines below use members.
    alive.throwIfCancelled();
    // A client set during the wait stays: only the one that was rejected is detached.
    if (rejected && m_client == client)
        m_client.reset();
    m_pending.remove(key);
}

// Calls lookup() directly, so neither the queue and its limit nor a recent miss holds it back. The
// outcome is read back through peek(), and a failed lookup gives no value.
QCoro::Task<std::optional<TmdbInfo>> TmdbMetadataService::resolve(MediaItem item)
{
    if (const TmdbInfoPtr known = peek(item))
        co_return *known;
    const CancelToken alive = m_life.token();
    if (ItemRef ref = refOf(item); !m_slots.contains(ref))
        m_slots.insert(std::move(ref), Slot());
    auto look = lookup(item);
    co_await std::move(look);
    alive.throwIfCancelled();
    co_return valueOf(peek(item));
}

QCoro::Task<std::optional<TmdbInfo>> TmdbMetadataService::full(MediaItem item)
{
    const CancelToken alive = m_life.token();
    auto resolving = resolve(item);
    const std::optional<TmdbInfo> known = co_await std::move(resolving);
    alive.throwIfCancelled();
    if (!known || known->full)
        co_return known;
    // Read again after the wait, since a 401 during resolve() may have detached the client.
    const std::shared_ptr<TmdbClient> client = m_client;
    if (!client)
        co_return known;
    std::optional<TmdbInfo> details;
    // If the details cannot be had, the caller still gets the record already known, and nothing is
    // saved.
    try {
        auto ask = client->fullDetails(item.kind(), known->id);
        details = co_await std::move(ask);
    } catch (...) {
    }
    alive.throwIfCancelled();
    if (!details)
        co_return known;
    save(item, *details);
    co_return details;
}

QCoro::Task<TmdbClient::Season> TmdbMetadataService::seasonDetails(qint64 seriesId, int seasonNumber)
{
    const std::shared_ptr<TmdbClient> client = m_client;
    if (!client)
        co_return TmdbClient::Season();
    // A failed request looks to the caller like a season without details.
    try {
        auto ask = client->season(seriesId, seasonNumber);
        co_return co_await std::move(ask);
    } catch (...) {
        co_return TmdbClient::Season();
    }
}

// Unlike lookup(), this lets client errors reach the caller. Saving waits until both requests have
// succeeded, so a failure or an empty search leaves the earlier record in place.
QCoro::Task<std::optional<TmdbInfo>> TmdbMetadataService::rematch(MediaItem item, QString title,
                                                                  std::optional<QString> year)
{
    const std::shared_ptr<TmdbClient> client = m_client;
    if (!client)
        co_return std::nullopt;
    const CancelToken alive = m_life.token();
    auto search = client->search(item.kind(), title, year);
    const std::optional<TmdbInfo> match = co_await std::move(search);
    alive.throwIfCancelled();
    if (!match)
        co_return std::nullopt;
    auto ask = client->fullDetails(item.kind(), match->id);
    const TmdbInfo details = co_await std::move(ask);
    alive.throwIfCancelled();
    save(item, details);
    co_return details;
}

void TmdbMetadataService::save(const MediaItem &item, const TmdbInfo &info)
{
    m_store.put(item.key(), info.toJson());
    Slot &slot = m_slots[refOf(item)];
    // The slot and the notifier get the same shared record, and the slot gets it first, so a peek
    // made while the notifier changes already finds the new one.
    slot.value = std::make_shared<const TmdbInfo>(info);
    if (slot.notifier)
        slot.notifier->setValue(slot.value);
}

QCoro::Task<void> TmdbMetadataService::clear()
{
    const CancelToken alive = m_life.token();
    auto empty = m_store.clear();
    co_await std::move(empty);
    alive.throwIfCancelled();
    // The map is emptied before the notifiers are told, so a watch() made during setValue() works
    // on the new map and not on the one being walked. Old notifiers are cut off from later saves;
    // a new watch() makes a fresh one.
    const QHash<ItemRef, Slot> dropped = std::exchange(m_slots, {});
    for (const Slot &slot : dropped) {
        if (slot.notifier)
            slot.notifier->setValue(nullptr);
    }
}
