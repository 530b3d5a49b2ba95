#pragma once

#include "platform/async_wait.h"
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
#include <deque>
#include <memory>
#include <optional>
#include <type_traits>

class Clock;
class QThreadPool;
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
    int maxDownloads = 10;                            // at once; the rest wait, the newest first
    qint64 memoryBytes = 62'914'560;                  // decoded pictures kept in memory
    qint64 maxDownloadBytes = 16 * 1024 * 1024;       // one picture
    std::chrono::milliseconds downloadTimeout{30'000}; // one picture, whole exchange
    qint64 maxIndexBytes = 8 * 1024 * 1024;           // a larger index is not read: the cache starts empty
};

// The artwork cache: decoded pictures in memory, downloaded files on disk with an index of their
// last use, and a bounded pool of downloads. Only http and https addresses are fetched.
//
// UI thread only. Every disk access (the index read with its existence checks and pruning at
// opening, file writes and removals, index writes) runs on one worker of the cache's own, in the
// order asked; decoding runs on background workers. Downloads beyond maxDownloads wait, and the
// newest request gets the next free slot (the pictures asked for last are the ones on screen); a
// waiting request whose token is cancelled (its view went or shows another address) is dropped
// at once and never downloads.
class ArtCache : public QObject
{
    Q_OBJECT
public:
    ArtCache(ArtCacheConfig config, std::unique_ptr<ArtFetcher> fetcher, const Clock *clock = nullptr);
    // Waits for the disk work asked for so far (the last index write included).
    ~ArtCache() override;

    // The picture of a web address decoded at the width; a null image when it cannot be had or
    // the request was cancelled.
    QCoro::Task<QImage> load(QUrl url, std::optional<int> decodeWidth, CancelToken cancel = {});

    // A picture file of the application's own (an asset) decoded at the width, through the same
    // memory cache as the web pictures; a null image when it cannot be read.
    QCoro::Task<QImage> loadFile(QString path, std::optional<int> decodeWidth);

    // Removes every cached file, index entry and decoded picture.
    void clear();
    // Drops entries unused for the longest time allowed, then the least recently used beyond the
    // entry limit.
    void prune();

    // Completes once the index has been read (load() waits for it by itself).
    QCoro::Task<void> opened();
    // Completes once the disk work asked for so far has been done.
    QCoro::Task<void> diskIdle();

    static bool isFetchable(const QUrl &url);
    static QString nameOf(const QUrl &url); // the file name of an address in the folder

    const ArtCacheConfig &config() const { return m_config; }
    int entryCount() const { return int(m_index.size()); }
    // Whether the index holds the address (its file was there at opening or has been written).
    bool isOnDisk(const QUrl &url) const;
    int runningDownloads() const { return m_running; }
    int waitingDownloads() const { return int(m_waiting.size()); }

    struct Entry
    {
        QString url;
        qint64 usedMs = 0;
    };
    using Index = QHash<QString, Entry>;

private:
    struct SlotRequest;

    void scheduleIndexWrite();
    void writeIndex();
    void touch(const QString &name);
    void removeEntries(const QStringList &names);
    QCoro::Task<bool> acquireSlot(CancelToken cancel);
    void releaseSlot();
    QCoro::Task<QByteArray> download(QUrl url, CancelToken cancel);
    QCoro::Task<bool> store(QString name, QByteArray bytes);
    template<typename Job>
    QCoro::Task<std::invoke_result_t<Job>> onDisk(Job job);

    ArtCacheConfig m_config;
    std::unique_ptr<ArtFetcher> m_fetcher;
    const Clock &m_clock;
    std::unique_ptr<QThreadPool> m_disk; // one thread: disk jobs run in the order asked
    SharedOutcome<> m_opened;
    Index m_index;
    QCache<QString, QImage> m_memory;
    QTimer *m_writeTimer;
    int m_running = 0;
    std::deque<std::shared_ptr<SlotRequest>> m_waiting; // oldest first
    quint64 m_generation = 0; // bumped by clear(): downloads begun before it are not stored
    CancelSource m_life;      // guards the loads in flight
};

// The folder and memory budget of the program's artwork cache: "n3x_art" in the temporary
// folder, memoryBytes of decoded pictures (the device budget's picture-cache size).
ArtCacheConfig programArtCacheConfig(qint64 memoryBytes);

// The program's artwork cache, which the program makes at start (with the device budget) and
// hands over here without giving up ownership. artCache() is that one, or, while none is set,
// one with the default configuration made on first use.
void setProgramArtCache(ArtCache *cache);
ArtCache &artCache();
