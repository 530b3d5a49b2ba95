/*
 * Finds a picture in up to three places in turn: decoded images in m_memory, files listed in
 * m_index, then a download that first needs one of a limited number of slots. load() walks this
 * path and feeds the result back into memory, file and index. The members are used on the UI
 * thread, while file work is queued on the single thread of m_disk and decoding goes to the
 * background pool. The cache can be destroyed while a load is suspended, so load() checks a token
 * of m_life after every wait before touching members again. m_generation lets clear() keep
 * downloads begun earlier out of the index.
 */
#include "ui/kit/widgets/art_cache.h"

#include "luro_error.h"
#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "platform/local_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace {

// Not 40 hexadecimal characters, so it can never equal the name of a cached picture.
const QString kIndexName = QStringLiteral("n3x_art.json");

QImage decodeFrom(QImageReader &reader, std::optional<int> decodeWidth)
{
    // Asks for the size before any pixels are decoded, so an oversized picture costs no pixel
    // memory. A format that reports no size is refused as well.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kArtMaxSide || size.height() > kArtMaxSide)
        return {};
    if (decodeWidth && *decodeWidth > 0 && *decodeWidth < size.width()) {
        // Keeps the proportions: 1000 x 1500 at width 300 becomes 300 x 450. The lower bound of 1
        // matters for very flat pictures, where 4000 x 3 at width 300 would round to height 0.
        const int h = std::max(1, int(std::lround(double(size.height()) * *decodeWidth / size.width())));
        reader.setScaledSize(QSize(*decodeWidth, h));
    }
    QImage img;
    if (!reader.read(&img))
        return {};
    return img;
}

} // namespace

QImage decodeArt(const QByteArray &bytes, std::optional<int> decodeWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decodeFrom(reader, decodeWidth);
}

QImage decodeArtFile(const QString &path, std::optional<int> decodeWidth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file);
    return decodeFrom(reader, decodeWidth);
}

// ---- HttpArtFetcher ----

struct HttpArtFetcher::Client
{
    HttpClient http;
};

HttpArtFetcher::HttpArtFetcher() : m_client(std::make_unique<Client>()) {}
// Defined here because unique_ptr needs the complete Client to delete it, and the header only
// declares that type.
HttpArtFetcher::~HttpArtFetcher() = default;

QCoro::Task<QByteArray> HttpArtFetcher::fetch(QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = url;
    request.limits.maxBytes = maxBytes;
    request.limits.totalTimeout = timeout;
    // The limits of the single phases are lowered to the total where they exceed it, never raised.
    request.limits.connectTimeout = std::min(request.limits.connectTimeout, timeout);
    request.limits.headTimeout = std::min(request.limits.headTimeout, timeout);
    request.limits.idleTimeout = std::min(request.limits.idleTimeout, timeout);
    auto exchange = m_client->http.get(std::move(request));
    const HttpResponse response = co_await std::move(exchange);
    if (response.head.status < 200 || response.head.status > 299)
        throw LuroError(QStringLiteral("The picture could not be downloaded (status %1).").arg(response.head.status));
    co_return response.body;
}

// ---- ArtCache ----

namespace {

bool isCacheName(const QString &name)
{
    // Only names this cache makes: hexadecimal, so an edited index cannot point outside the folder.
    return name.size() == 40
        && std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); });
}

// The entries to drop: those unused for longer than maxAge, then the least recently used
// beyond maxEntries.
QStringList namesToPrune(const ArtCache::Index &index, qint64 nowMs, std::chrono::seconds maxAge, int maxEntries)
{
    // maxAge is in seconds and the use times are in milliseconds.
    const qint64 oldest = nowMs - qint64(maxAge.count()) * 1000;
    std::vector<std::pair<qint64, QString>> byUse;
    byUse.reserve(size_t(index.size()));
    // Expired entries get the smallest possible time, so they sort to the front and count towards
    // the excess first. With 1503 entries, 5 of them expired, and a limit of 1500, the excess of 3
    // falls within those 5, and no entry still in age is dropped.
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        byUse.emplace_back(it->usedMs < oldest ? std::numeric_limits<qint64>::min() : it->usedMs, it.key());
    std::sort(byUse.begin(), byUse.end());
    const qsizetype excess = qsizetype(byUse.size()) - maxEntries;
    QStringList out;
    for (qsizetype i = 0; i < qsizetype(byUse.size()); ++i) {
        if (byUse[size_t(i)].first == std::numeric_limits<qint64>::min() || i < excess)
            out.append(byUse[size_t(i)].second);
    }
    return out;
}

// JSON numbers are doubles here; times in milliseconds stay far below 2^53, so they survive the
// round trip exactly.
QByteArray encodeIndex(const ArtCache::Index &index)
{
    QJsonArray entries;
    for (auto it = index.cbegin(); it != index.cend(); ++it)
        entries.append(QJsonObject{{QStringLiteral("name"), it.key()},
                                   {QStringLiteral("url"), it->url},
                                   {QStringLiteral("used"), double(it->usedMs)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson(QJsonDocument::Compact);
}

void writeQuietly(const QString &path, const QByteArray &bytes)
{
    writeLocalFileOrLog(path, bytes, FileAccess::Shared, "Artwork cache");
}

void removeFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names)
        QFile::remove(folder + u'/' + name);
}

// Disk side of the opening: the index read (capped), the check that each file is there, and
// the removal of what is pruned. Runs on the cache's disk worker.
ArtCache::Index openIndex(const ArtCacheConfig &config, qint64 nowMs)
{
    QDir().mkpath(config.folder);
    const QString indexPath = config.folder + u'/' + kIndexName;
    ArtCache::Index index;
    if (!QFile::exists(indexPath))
        return index;
    QByteArray bytes;
    try {
        bytes = readLocalFile(indexPath, config.maxIndexBytes);
    } catch (const LocalFileError &e) {
        qWarning("Artwork cache: %s", qPrintable(e.message()));
        return index;
    }
    // Damaged JSON ends as an empty array through this chain, so the cache then starts empty
    // instead of failing.
    const QJsonArray entries = QJsonDocument::fromJson(bytes).object().value(QLatin1String("entries")).toArray();
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        if (!isCacheName(name) || !QFile::exists(config.folder + u'/' + name))
            continue;
        // A missing "used" value reads as 0, which makes the entry the first candidate for
        // pruning. A name listed twice keeps the later entry.
        index.insert(name, ArtCache::Entry{o.value(QLatin1String("url")).toString(),
                                           qint64(o.value(QLatin1String("used")).toDouble())});
    }
    const QStringList pruned = namesToPrune(index, nowMs, config.maxAge, config.maxEntries);
    for (const QString &name : pruned)
        index.remove(name);
    removeFiles(config.folder, pruned);
    if (!pruned.isEmpty())
        writeQuietly(indexPath, encodeIndex(index));
    return index;
}

// Takes everything by value because the coroutine may outlive the cache. The done callback uses
// the cache, so it runs only while the token is not cancelled.
QCoro::Task<void> openInto(CancelToken alive, QFuture<ArtCache::Index> reading,
                           std::function<void(ArtCache::Index)> done)
{
    ArtCache::Index index = co_await reading;
    if (!alive.cancelled())
        done(std::move(index));
}

} // namespace

// A download waiting for a free slot; granted false when it was dropped.
struct ArtCache::SlotRequest
{
    SharedOutcome<bool> granted;
    CancelToken cancel;
    CancelToken::Subscription dropped;
};

// Runs the job on the disk worker and returns its result to the awaiting coroutine. The job is on
// another thread, so it must capture copies of what it needs and not read the cache's members.
template<typename Job>
QCoro::Task<std::invoke_result_t<Job>> ArtCache::onDisk(Job job)
{
    // Named: GCC 12 destroys temporaries of a co_await expression twice.
    QFuture<std::invoke_result_t<Job>> future = QtConcurrent::run(m_disk.get(), std::move(job));
    co_return co_await future;
}

ArtCache::ArtCache(ArtCacheConfig config, std::unique_ptr<ArtFetcher> fetcher, const Clock *clock)
    : m_config(std::move(config)), m_fetcher(std::move(fetcher)), m_clock(clock ? *clock : Clock::system()),
      m_disk(std::make_unique<QThreadPool>())
{
    // The order of disk jobs depends on this single thread. When load() drops an unreadable file
    // and stores a fresh one under the same name, the removal has to run first or it would delete
    // the new file.
    m_disk->setMaxThreadCount(1);
    // Costs are bytes of decoded pixels. A picture larger than the whole budget is deleted by
    // insert() at once and is simply not kept.
    m_memory.setMaxCost(qsizetype(std::max<qint64>(0, m_config.memoryBytes)));
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(500);
    connect(m_writeTimer, &QTimer::timeout, this, &ArtCache::writeIndex);

    const ArtCacheConfig copy = m_config;
    const qint64 now = m_clock.nowMs();
    QFuture<Index> reading = QtConcurrent::run(m_disk.get(), [copy, now] { return openIndex(copy, now); });
    detach(openInto(m_life.token(), std::move(reading),
                    [this](Index index) {
                        // Entries stored while the index was read stay, and are the newer ones.
                        for (auto it = index.cbegin(); it != index.cend(); ++it) {
                            if (!m_index.contains(it.key()))
                                m_index.insert(it.key(), *it);
                        }
                        // Comes after the merge, so loads that were waiting look into the complete
                        // index.
                        m_opened.succeed();
                    }),
           QStringLiteral("Artwork cache opening"));
}

ArtCache::~ArtCache()
{
    // Cancelled first, so that coroutines resumed later see it and leave the members alone.
    m_life.cancel();
    // The timer will not fire any more, so a delayed index write is queued now, ahead of the wait
    // below.
    if (m_writeTimer->isActive())
        writeIndex();
    // Waiting downloads are dropped: their waits end (from the event loop) with nothing.
    m_waiting.clear();
    m_disk->waitForDone();
}

bool ArtCache::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The first 40 hexadecimal digits of the SHA-256 give names of fixed length whatever the address
// holds. Length and lower case must match isCacheName(), or openIndex() would skip every stored
// entry.
QString ArtCache::nameOf(const QUrl &url)
{
    return QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex().left(40));
}

bool ArtCache::isOnDisk(const QUrl &url) const
{
    return m_index.contains(nameOf(url));
}

QCoro::Task<void> ArtCache::opened()
{
    auto open = m_opened.wait();
    co_await open;
}

// Queues an empty job behind all earlier ones; with one worker its end means they are done. An
// index write still held back by the timer has not been queued and is not covered.
QCoro::Task<void> ArtCache::diskIdle()
{
    auto idle = onDisk([] { return true; });
    co_await std::move(idle);
}

// A running timer is not restarted, so a burst of touches leads to one write about 500 ms after
// the first, however long the burst goes on.
void ArtCache::scheduleIndexWrite()
{
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

void ArtCache::writeIndex()
{
    m_writeTimer->stop();
    const QString path = m_config.folder + u'/' + kIndexName;
    // The index is encoded here on the UI thread, so the worker gets a finished snapshot and never
    // reads m_index.
    m_disk->start([path, bytes = encodeIndex(m_index)] { writeQuietly(path, bytes); });
}

void ArtCache::touch(const QString &name)
{
    // The name may be missing: a picture can still be in memory after its file entry was pruned.
    auto it = m_index.find(name);
    if (it == m_index.end())
        return;
    it->usedMs = m_clock.nowMs();
    scheduleIndexWrite();
}

void ArtCache::removeEntries(const QStringList &names)
{
    if (names.isEmpty())
        return;
    // The entries go at once and the files later on the worker, so a load that follows immediately
    // no longer counts on them.
    for (const QString &name : names)
        m_index.remove(name);
    m_disk->start([folder = m_config.folder, names] { removeFiles(folder, names); });
    scheduleIndexWrite();
}

void ArtCache::prune()
{
    removeEntries(namesToPrune(m_index, m_clock.nowMs(), m_config.maxAge, m_config.maxEntries));
}

void ArtCache::clear()
{
    // Loads in flight compare this number with the one they started with and then skip storing.
    ++m_generation;
    m_memory.clear();
    m_index.clear();
    // Also deletes the index file, so the empty index has to be queued after this job. A picture
    // write queued earlier has run by then, and its file is removed too.
    m_disk->start([folder = m_config.folder] {
        QDir dir(folder);
        for (const QString &f : dir.entryList(QDir::Files))
            dir.remove(f);
    });
    writeIndex();
}

// True once a download slot is this caller's; false when the request was dropped (cancelled,
// or the cache went).
QCoro::Task<bool> ArtCache::acquireSlot(CancelToken cancel)
{
    if (cancel.cancelled())
        co_return false;
    // At least one slot exists even when maxDownloads is 0 or less; otherwise requests would wait
    // without end.
    if (m_running < std::max(1, m_config.maxDownloads)) {
        ++m_running;
        co_return true;
    }
    auto request = std::make_shared<SlotRequest>();
    request->cancel = cancel;
    // A request whose view went leaves the queue at once.
    request->dropped = cancel.onCancel([this, raw = request.get()] {
        // The raw pointer is only compared, never followed. Not finding it is normal: the request
        // has already been granted or dropped.
        const auto it = std::find_if(m_waiting.begin(), m_waiting.end(), [raw](const auto &r) { return r.get() == raw; });
        if (it == m_waiting.end())
            return;
        // Keeps the request alive through succeed(), since the erase removes the queue's
        // reference.
        const std::shared_ptr<SlotRequest> held = *it;
        m_waiting.erase(it);
        held->granted.succeed(false);
    });
    m_waiting.push_back(request);
    auto granted = request->granted.wait();
    // Leaves the queue as the owner, so clearing m_waiting in the destructor destroys the request
    // and ends the wait below with CancelledError.
    request.reset();
    try {
        // The finishing download hands its slot over, so m_running stays as it is.
        co_return co_await granted;
    } catch (const CancelledError &) {
        co_return false; // the cache went
    }
}

// Passes the slot on or gives it back. With 10 slots and 12 requests, the end of one download
// starts the 12th before the 11th and m_running stays 10; it drops to 9 only when nobody is left
// waiting.
void ArtCache::releaseSlot()
{
    // The newest request first: the pictures asked for last are the ones on screen now.
    while (!m_waiting.empty()) {
        const std::shared_ptr<SlotRequest> next = m_waiting.back();
        m_waiting.pop_back();
        if (next->cancel.cancelled()) {
            next->granted.succeed(false);
            continue;
        }
        next->granted.succeed(true);
        return;
    }
    --m_running;
}

// The token counts only until a slot is granted; a download already running goes on to its end.
// Failures of every kind come back as empty bytes, so callers need no exception handling for them.
QCoro::Task<QByteArray> ArtCache::download(QUrl url, CancelToken cancel)
{
    const CancelToken alive = m_life.token();
    auto slot = acquireSlot(cancel);
    const bool granted = co_await std::move(slot);
    if (!granted)
        co_return QByteArray();
    QByteArray bytes;
    try {
        auto fetching = m_fetcher->fetch(url, m_config.maxDownloadBytes, m_config.downloadTimeout);
        bytes = co_await std::move(fetching);
    } catch (...) {
        bytes.clear();
    }
    // Must precede releaseSlot(), which uses the queue and the counter of the cache.
    if (alive.cancelled())
        co_return QByteArray();
    // Reached after success and failure alike, so a failed fetch gives its slot back too.
    releaseSlot();
    // The fetcher can be any ArtFetcher, so the cap is enforced here whether or not it kept to it.
    if (bytes.size() > m_config.maxDownloadBytes)
        bytes.clear();
    co_return bytes;
}

// Writes a downloaded picture's file on the disk worker; true when it is there.
QCoro::Task<bool> ArtCache::store(QString name, QByteArray bytes)
{
    const QString path = m_config.folder + u'/' + name;
    auto writing = onDisk([path, bytes] {
        return writeLocalFileOrLog(path, bytes, FileAccess::Shared, "Artwork cache");
    });
    co_return co_await std::move(writing);
}

QCoro::Task<QImage> ArtCache::loadFile(QString path, std::optional<int> decodeWidth)
{
    // The prefix keeps these keys apart from web pictures, whose keys begin with a hexadecimal
    // name. The width is part of the key, so each width is kept separately; no width and 0 share a
    // key because both decode at full size.
    const QString memoryKey = QStringLiteral("file:") + path + u'@' + QString::number(decodeWidth.value_or(0));
    if (const QImage *hit = m_memory.object(memoryKey))
        co_return *hit;
    const CancelToken alive = m_life.token();
    auto decoded = QtConcurrent::run(&backgroundPool(), [path, decodeWidth] { return decodeArtFile(path, decodeWidth); });
    QImage img = co_await decoded;
    if (!alive.cancelled() && !img.isNull())
        m_memory.insert(memoryKey, new QImage(img), qsizetype(img.sizeInBytes()));
    co_return img;
}

QCoro::Task<QImage> ArtCache::load(QUrl url, std::optional<int> decodeWidth, CancelToken cancel)
{
    if (!isFetchable(url))
        co_return QImage();
    const CancelToken alive = m_life.token();
    const QString name = nameOf(url);
    const QString memoryKey = name + u'@' + QString::number(decodeWidth.value_or(0));
    // Answered even before the index has been read. The touch keeps the file from ageing on disk
    // while it is served from memory.
    if (const QImage *hit = m_memory.object(memoryKey)) {
        touch(name);
        co_return *hit;
    }
    // Without this wait, a picture already on disk would look missing and be downloaded again.
    if (!m_opened.done()) {
        auto open = m_opened.wait();
        try {
            co_await open;
        } catch (const CancelledError &) {
            co_return QImage(); // the cache went before its index was read
        }
        if (alive.cancelled())
            co_return QImage();
    }

    if (m_index.contains(name)) {
        const QString path = m_config.folder + u'/' + name;
        // Every awaited task is made in a statement of its own: GCC 12 destroys temporaries of a
        // co_await full-expression twice.
        auto decoded = QtConcurrent::run(&backgroundPool(), [path, decodeWidth] { return decodeArtFile(path, decodeWidth); });
        QImage img = co_await decoded;
        if (alive.cancelled())
            co_return QImage();
        if (!img.isNull()) {
            touch(name);
            // The cache owns and may soon delete this copy; img stays valid because QImage shares
            // its pixels by reference count.
            m_memory.insert(memoryKey, new QImage(img), qsizetype(img.sizeInBytes()));
            co_return img;
        }
        removeEntries({name}); // unreadable: fetch it afresh
    }

    // Read before the download starts, so a clear() at any later point shows up as a difference.
    const quint64 generation = m_generation;
    auto fetching = download(url, cancel);
    const QByteArray bytes = co_await std::move(fetching);
    if (alive.cancelled() || bytes.isEmpty())
        co_return QImage();
    // Decoded before it is stored, so bytes that are not a readable picture never reach the disk.
    auto decoded = QtConcurrent::run(&backgroundPool(), [bytes, decodeWidth] { return decodeArt(bytes, decodeWidth); });
    QImage img = co_await decoded;
    if (alive.cancelled() || img.isNull())
        co_return QImage();
    m_memory.insert(memoryKey, new QImage(img), qsizetype(img.sizeInBytes()));
    if (generation == m_generation) {
        auto storing = store(name, bytes);
        const bool stored = co_await std::move(storing);
        if (alive.cancelled())
            co_return img;
        // Checked again because clear() may have run during the write; the entry would then name a
        // file that clear() removes.
        if (stored && generation == m_generation) {
            m_index.insert(name, Entry{url.toString(), m_clock.nowMs()});
            scheduleIndexWrite();
            // Runs after the insert, whose fresh use time puts the new picture last in line for
            // removal.
            prune();
        }
    }
    co_return img;
}

// ---- the program's cache ----

ArtCacheConfig programArtCacheConfig(qint64 memoryBytes)
{
    ArtCacheConfig config;
    config.folder = AppPaths::temporary() + QStringLiteral("/n3x_art");
    config.memoryBytes = memoryBytes;
    return config;
}

namespace {

// The QPointer turns null when the cache is destroyed, so artCache() then makes a new one instead
// of returning a dead object.
QPointer<ArtCache> &programCache()
{
    static QPointer<ArtCache> cache;
    return cache;
}

} // namespace

// Null is allowed and makes the next artCache() create a default cache. The cache set before is
// not deleted here.
void setProgramArtCache(ArtCache *cache)
{
    programCache() = cache;
}

ArtCache &artCache()
{
    QPointer<ArtCache> &cache = programCache();
    if (!cache) {
        // Lives as long as the application object.
        cache = new ArtCache(programArtCacheConfig(ArtCacheConfig().memoryBytes), std::make_unique<HttpArtFetcher>());
        cache->setParent(QCoreApplication::instance());
    }
    return *cache;
}
