#pragma once

#include "services/storage/kv_store.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class Clock;

// The login of the active source that its catch-up addresses carry: the source's server
// ("scheme://host[:port]") with its user name and password. Any thread.
struct SourceLogin
{
    QString server;
    QString username;
    QString password;
};

// A resume point of a film, an episode or a catch-up programme. Any thread.
struct ResumeEntry
{
    QString key;      // store key: item key, "ep:" key or "cu:" key
    QString itemKey;  // the film, the series, or the "cu:" key itself
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> image;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    qint64 updatedMs = 0;
    std::optional<QString> url; // catch-up address; stored with placeholders for the source's login

    // Where playback resumes: 45 s before the point, not before 0.
    qint64 resumeAt() const;
    // Watched share, 0..1; 0 without a duration.
    double progress() const;

    static std::optional<ResumeEntry> fromJson(const QString &key, const QJsonValue &value);
    // The stored form; the address has the given login replaced by placeholders (stripLogin).
    QJsonObject toJson(const std::optional<SourceLogin> &login) const;
};

// One entry of the watch history. Any thread.
struct WatchHistoryEntry
{
    QString key;
    QString title;
    std::optional<QString> subtitle;
    std::optional<QString> image;
    qint64 updatedMs = 0;

    static std::optional<WatchHistoryEntry> fromJson(const QString &key, const QJsonValue &value);
    QJsonObject toJson() const;
};

// What the current viewer profile has watched and kept: resume points, My List, favourite
// channels, recent channels (normal and Kids mode) and the watch history, six named stores
// per profile. A profile switch replaces all six; the last switch asked for wins. UI thread only.
class LibraryStore final : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        std::chrono::milliseconds writeBackDelay = KvStore::kWriteBackDelay;
    };

    // The base names of the six stores, in their fixed order.
    static const QStringList &baseNames();

    LibraryStore(const Clock &clock, Options options, QObject *parent = nullptr);
    explicit LibraryStore(QObject *parent = nullptr);
    ~LibraryStore() override;

    const QString &suffix() const { return m_suffix; }
    bool ready() const { return m_ready; }

    // Opens the stores of another profile (a suffix made by Profile::storeSuffix). A suffix of
    // any other form fails with StorageReadException and opens nothing.
    QCoro::Task<void> useProfile(QString suffix);
    QCoro::Task<void> init();
    QCoro::Task<void> flush();
    // Empties everything but the favourite channels, each store written at once.
    QCoro::Task<void> clear();
    // Empties (and for a non-legacy profile deletes) the stores of another profile.
    QCoro::Task<void> wipe(QString suffix);
    void moveRecentToKids(const QSet<QString> &keys);

    void saveProgress(const ResumeEntry &entry);
    std::optional<ResumeEntry> resume(const QString &key) const;
    QList<ResumeEntry> continueWatching() const;
    QList<ResumeEntry> catchupInProgress() const;

    // The login of the active source, which stored catch-up addresses must not carry. The
    // state object sets it whenever the live source changes; stored addresses that still carry
    // it are rewritten at once.
    void setSourceLogin(std::optional<SourceLogin> login);
    const std::optional<SourceLogin> &sourceLogin() const { return m_sourceLogin; }

    // The address with the login's user name and password replaced by "{U}" and "{P}" where
    // they stand as the two path segments after /timeshift/, /live/, /movie/ or /series/ or as
    // the values of "username" and "password" query parameters. Anything else, and every
    // address without a login, stays as it is; the origin is never touched.
    static QString stripLogin(const QString &url, const std::optional<SourceLogin> &login);
    // The address with the login put back: unchanged without placeholders; nullopt when it has
    // placeholders and there is no login or the address's origin is not the login's server.
    static std::optional<QString> restoreLogin(const QString &url, const std::optional<SourceLogin> &login);
    // Whether two addresses have one origin (scheme, host, port; default ports filled in).
    static bool sameOrigin(const QString &a, const QString &b);

    QStringList myList() const;
    bool inMyList(const QString &key) const;
    void toggleMyList(const QString &key);
    QStringList favouriteChannels() const;
    bool isFavouriteChannel(const QString &key) const;
    void toggleFavouriteChannel(const QString &key);

    void markChannelWatched(const QString &key, bool kids = false);
    QStringList recentChannelsFor(bool kids = false) const;

    void markHistory(const WatchHistoryEntry &entry);
    QList<WatchHistoryEntry> watchHistory() const;
    void hideFromHistory(const QString &key);

Q_SIGNALS:
    void changed();

private:
    enum Slot { Resume, MyList, Favourites, Recent, RecentKids, History, SlotCount };
    using Stores = std::array<std::shared_ptr<KvStore>, SlotCount>;

    Stores openStores(const QString &suffix) const;
    KvStore &store(Slot slot) const { return *m_stores[slot]; }
    static QCoro::Task<void> flushAll(Stores stores);
    void stripStoredLogins(KvStore &resumeStore) const;

    const Clock &m_clock;
    Options m_options;
    QString m_suffix;
    bool m_ready = false;
    quint64 m_generation = 0;
    Stores m_stores;
    std::optional<SourceLogin> m_sourceLogin;
};
