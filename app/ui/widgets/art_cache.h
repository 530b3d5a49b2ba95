#pragma once

#include "platform/cancel_token.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <memory>
#include <optional>

class Clock;
class QTimer;

// The largest picture decoded at all; larger ones are refused from their header.
inline constexpr int kArtMaxSide = 8192;

// Decodes picture bytes at a width (never wider than the picture itself), refusing pictures whose
// header is unreadable or larger than kArtMaxSide on a side. A null image on any failure. Any thread.
QImage decodeArt(const QByteArray &bytes, std::optional<int> decodeWidth);
QImage decodeArtFile(const QString &path, std::optional<int> decodeWidth);

// Downloads the bytes of one picture; throws on any failure (status, caps, network).
class ArtFetcher
{
public:
    virtual ~ArtFetcher() = default;
    virtual QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout) = 0;
};

// Plain web requests through the project HTTP client: no login, agent or source headers.
class HttpArtFetcher final : public ArtFetcher
{
public:
    HttpArtFetcher();
    ~HttpArtFetcher() override;
    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout) override;

private:
    struct Client;
    std::unique_ptr<Client> m_client;
};

struct ArtCacheConfig
{
    QString folder;                                   // the cached files and the index "n3x_art.json"
    int maxEntries = 1500;
    std::chrono::seconds maxAge{5'184'000};           // 60 days without use
    int maxDownloads = 10;                            // at once; the rest wait in turn
    qint64 memoryBytes = 62'914'560;                  // decoded pictures kept in memory
    qint64 maxDownloadBytes = 16 * 1024 * 1024;       // one picture
    std::chrono::milliseconds downloadTimeout{30'000}; // one picture, whole exchange
};

// The artwork cache: decoded pictures in memory, downloaded files on disk with an index of their
// last use, and a bounded pool of downloads. Only http and https addresses are fetched.
// UI thread only; decoding and file reads run on background workers.
class ArtCache : public QObject
{
    Q_OBJECT
public:
    ArtCache(ArtCacheConfig config, std::unique_ptr<ArtFetcher> fetcher, const Clock *clock = nullptr);
    ~ArtCache() override;

    // The picture of a web address decoded at the width; a null image when it cannot be had.
    QCoro::Task<QImage> load(QUrl url, std::optional<int> decodeWidth);

    // A picture file of the application's own (an asset) decoded at the width, through the same
    // memory cache as the web pictures; a null image when it cannot be read.
    QCoro::Task<QImage> loadFile(QString path, std::optional<int> decodeWidth);

    // Removes every cached file, index entry and decoded picture.
    void clear();
    // Drops entries unused for the longest time allowed, then the least recently used beyond the
    // entry limit.
    void prune();

    static bool isFetchable(const QUrl &url);
    static QString nameOf(const QUrl &url); // the file name of an address in the folder

    const ArtCacheConfig &config() const { return m_config; }
    int entryCount() const { return int(m_index.size()); }
    bool isOnDisk(const QUrl &url) const;
    int runningDownloads() const { return m_running; }

private:
    struct SlotWait;
    friend struct SlotWait;
    struct Entry
    {
        QString url;
        qint64 usedMs = 0;
    };

    void readIndex();
    void scheduleIndexWrite();
    void writeIndex();
    void touch(const QString &name);
    void removeEntry(const QString &name);
    QString pathOf(const QString &name) const;
    QCoro::Task<QByteArray> download(QUrl url);

    ArtCacheConfig m_config;
    std::unique_ptr<ArtFetcher> m_fetcher;
    const Clock &m_clock;
    QHash<QString, Entry> m_index;
    QCache<QString, QImage> m_memory;
    QTimer *m_writeTimer;
    int m_running = 0;
    std::deque<std::coroutine_handle<>> m_waiting; // downloads waiting for a free slot, in turn
    bool m_closing = false;
    quint64 m_generation = 0; // bumped by clear(): downloads begun before it are not stored
    CancelSource m_life;      // guards the loads in flight
};

// The process-wide artwork cache ("n3x_art" in the temporary folder), made on first use.
ArtCache &artCache();
// The memory limit artCache is made with (the device budget's picture-cache size); set before
// its first use.
void setArtCacheMemoryLimit(qint64 bytes);
