#pragma once

#include "models/media.h"
#include "services/metadata/tmdb_client.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AppState;
class MetadataNotifier;
struct AppStateParts;

// The movie-database client of the state: made from the key in the secure entry "tmdb" at boot
// and again whenever the user stores a key, shared by the metadata service, the examples source,
// the upcoming films and the connection check. Without a key (or without a secure store) there
// is no client. Its changes are also told through the state's changed(). UI thread only.
class MovieDatabase final : public QObject
{
    Q_OBJECT
public:
    using MakeClient = std::function<std::shared_ptr<TmdbClient>(const QString &key)>;

    MovieDatabase(AppState &state, MakeClient makeClient);
    ~MovieDatabase() override;

    // The program's metadata service and client maker, on the clock and timers of the parts and
    // the hosts of the options (the published ones unless a test gives its own).
    static void useProgramParts(AppStateParts &parts, const TmdbClientOptions &options);

    // The client, or none.
    const std::shared_ptr<TmdbClient> &tmdb() const { return m_tmdb; }
    // The key in use, for the crash reporter's secrets only; empty without one.
    const QString &key() const { return m_key; }

    // Builds the client from the stored key and hands it to the metadata service, which loads
    // its store.
    QCoro::Task<void> initTmdb();
    // Stores the key the user typed (an empty text deletes it), builds the client again and
    // hands it to the metadata service.
    QCoro::Task<void> setTmdbToken(QString text);
    // Forgets every stored film and series record (the items' records become none), so they are
    // looked up again when asked for.
    QCoro::Task<void> clearDetails();

    // ---- The metadata service as the screens ask it ----
    // Whether lookups can run.
    bool enabled() const;
    // The item's known record (null: none); starts no lookup.
    TmdbInfoPtr peek(const MediaItem &item) const;
    // The item's record as it changes; queues a lookup when none is known.
    std::shared_ptr<MetadataNotifier> watch(const MediaItem &item);
    // The item's record with full details; none without a match or without lookups.
    QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item);
    // One season's episodes by number; empty on any failure or without lookups.
    QCoro::Task<TmdbClient::Season> seasonDetails(qint64 seriesId, int seasonNumber);
    // A search with the user's title and year whose match becomes the item's record; none
    // without a match. Request failures reach the caller.
    QCoro::Task<std::optional<TmdbInfo>> rematch(MediaItem item, QString title, std::optional<QString> year);
    // The address of a picture path in a size on the service's image host; none without a path.
    std::optional<QString> image(const std::optional<QString> &path, const QString &size) const;

Q_SIGNALS:
    // Another client (or none) is in use.
    void clientChanged();

private:
    QCoro::Task<void> readClient();

    AppState &m_state;
    const MakeClient m_makeClient;
    std::shared_ptr<TmdbClient> m_tmdb;
    QString m_key;
};
