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
    std::optional<QString> url; // catch-up address with placeholders for the login

    // Where playback resumes: 45 s before the point, not before 0.
    qint64 resumeAt() const;
    // Watched share, 0..1; 0 without a duration.
    double progress() const;

    static std::optional<ResumeEntry> fromJson(const QString &key, const QJsonValue &value);
    QJsonObject toJson() const;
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

    static QString stripLogin(const QString &url);
    static std::optional<QString> restoreLogin(const QString &url, const std::optional<QString> &user,
                                               const std::optional<QString> &password);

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

    const Clock &m_clock;
    Options m_options;
    QString m_suffix;
    bool m_ready = false;
    quint64 m_generation = 0;
    Stores m_stores;
};
