/*
 * Builds the movie-database client from the stored key and keeps the metadata service supplied
 * with it. Boot and a newly typed key both go through readClient(), which replaces m_key and
 * m_tmdb together but tells nobody; its caller then hands m_tmdb to the service. Lookups, records
 * and pictures are answered by the metadata service or its client, not from m_tmdb.
 */
#include "state/movie_database.h"

#include "platform/clock.h"
#include "services/metadata/metadata_service.h"
#include "services/metadata/tmdb_client.h"
#include "services/metadata/tmdb_metadata_service.h"
#include "services/settings/settings_errors.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"

MovieDatabase::MovieDatabase(AppState &state, MakeClient makeClient)
    : m_state(state), m_makeClient(std::move(makeClient))
{
}

MovieDatabase::~MovieDatabase() = default;

void MovieDatabase::useProgramParts(AppStateParts &parts, const TmdbClientOptions &options)
{
    // The client maker keeps this clock's address, so the clock has to outlive the maker and its
    // clients.
    const Clock &clock = parts.clock ? *parts.clock : Clock::system();
    parts.metadata = std::make_unique<TmdbMetadataService>(clock, parts.timers);
    TmdbClientOptions own = options;
    own.clock = &clock;
    own.timers = parts.timers;
    // The options are captured by value, since the maker is called after this function has
    // returned.
    parts.tmdbClient = [own](const QString &key) { return std::make_shared<TmdbClient>(key, own); };
}

QCoro::Task<void> MovieDatabase::readClient()
{
    const CancelToken alive = m_state.life();
    QString key;
    try {
        auto read = m_state.settings().signIns().tmdbToken();
        key = co_await std::move(read);
    } catch (const SecureStoreError &) {
        // Without a credential store the program runs on without the movie database's key,
        // as it runs on without remembered sign-ins.
        qWarning("AppState: the movie database key could not be read; films go without its details");
    }
    // Stands before the first member write, after a failed read too. A failed read leaves the key
    // empty, so an earlier key and client are dropped.
    alive.throwIfCancelled();
    m_key = key;
    m_tmdb = !key.isEmpty() && m_makeClient ? m_makeClient(key) : nullptr;
}

QCoro::Task<void> MovieDatabase::initTmdb()
{
    const CancelToken alive = m_state.life();
    auto read = readClient();
    co_await std::move(read);
    auto init = m_state.metadata().init(m_tmdb);
    co_await std::move(init);
}

QCoro::Task<void> MovieDatabase::setTmdbToken(QString text)
{
    const CancelToken alive = m_state.life();
    auto store = m_state.settings().signIns().setTmdbOverride(text);
    co_await std::move(store);
    // A failed store throws at the wait above, so the old key and client stay in use.
    alive.throwIfCancelled();
    auto read = readClient();
    co_await std::move(read);
    // The service gets the client before the signal, so a listener that asks it at once meets the
    // new one.
    m_state.metadata().setClient(m_tmdb);
    Q_EMIT clientChanged();
    m_state.notifyListeners();
}

QCoro::Task<void> MovieDatabase::clearDetails()
{
    auto clearing = m_state.metadata().clear();
    co_await std::move(clearing);
}

bool MovieDatabase::enabled() const
{
    return m_state.metadata().enabled();
}

TmdbInfoPtr MovieDatabase::peek(const MediaItem &item) const
{
    return m_state.metadata().peek(item);
}

std::shared_ptr<MetadataNotifier> MovieDatabase::watch(const MediaItem &item)
{
    return m_state.metadata().watch(item);
}

QCoro::Task<std::optional<TmdbInfo>> MovieDatabase::full(MediaItem item)
{
    return m_state.metadata().full(std::move(item));
}

QCoro::Task<TmdbClient::Season> MovieDatabase::seasonDetails(qint64 seriesId, int seasonNumber)
{
    return m_state.metadata().seasonDetails(seriesId, seasonNumber);
}

QCoro::Task<std::optional<TmdbInfo>> MovieDatabase::rematch(MediaItem item, QString title, std::optional<QString> year)
{
    return m_state.metadata().rematch(std::move(item), std::move(title), std::move(year));
}

std::optional<QString> MovieDatabase::image(const std::optional<QString> &path, const QString &size) const
{
    if (const std::shared_ptr<TmdbClient> client = m_state.metadata().client())
        return client->image(path, size);
    return TmdbClient::img(path, size);
}
