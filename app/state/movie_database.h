#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AppState;
struct AppStateParts;
class TmdbClient;
struct TmdbClientOptions;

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
