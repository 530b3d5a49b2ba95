/*
 * Serves pictures by web address or local path, looking first among decoded images in memory,
 * then, for web addresses, in files on disk, then on the network. A miss falls through to the next
 * layer, and a downloaded picture is stored in the layers above on its way back. Decoding runs on
 * worker threads, while the index, memory cache and download slots are changed without locks and
 * so belong to one thread. The cache can be destroyed while a coroutine is suspended, so the token
 * taken beforehand is checked after a fetch or decode, before members are touched.
 */
#include "ui/widgets/art_cache.h"

#include "luro_error.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/http/http_client.h"
#include "services/device.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

// Shares the folder with the pictures and cannot clash with them, since their names are 40
// hexadecimal characters.
const QString kIndexName = QStringLiteral("n3x_art.json");

QImage decodeFrom(QImageReader &reader, std::optional<int> decodeWidth)
{
    // The size is checked before read() allocates pixels. A format that cannot tell its size in
    // advance gives an invalid one and is refused too.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kArtMaxSide || size.height() > kArtMaxSide)
        return {};
    if (decodeWidth && *decodeWidth > 0 && *decodeWidth < size.width()) {
        // Keeps the proportions: 4000x3000 at width 400 gives 300. A very flat picture, 8000x5 at
        // width 100, would round to 0, so the height is held at 1 or more.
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
    // The data must be set before open(), because QBuffer ignores setData() while it is open.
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
// Defined here, where Client is a complete type, as the unique_ptr needs that to delete it.
HttpArtFetcher::~HttpArtFetcher() = default;

QCoro::Task<QByteArray> HttpArtFetcher::fetch(QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.url = url;
    request.limits.maxBytes = maxBytes;
    request.limits.totalTimeout = timeout;
    // The shorter limits keep their defaults unless the whole timeout is smaller; with a timeout
    // of 2 seconds none of them may exceed 2 seconds.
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

ArtCache::ArtCache(ArtCacheConfig config, std::unique_ptr<ArtFetcher> fetcher, const Clock *clock)
    : m_config(std::move(config)), m_fetcher(std::move(fetcher)), m_clock(clock ? *clock : Clock::system())
{
    m_memory.setMaxCost(qsizetype(std::max<qint64>(0, m_config.memoryBytes)));
    // Made before readIndex and prune, because prune may remove entries and so start this timer.
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(500);
    connect(m_writeTimer, &QTimer::timeout, this, &ArtCache::writeIndex);
    QDir().mkpath(m_config.folder);
    readIndex();
    prune();
}

ArtCache::~ArtCache()
{
    // An active timer means the index holds changes that are not on disk yet.
    if (m_writeTimer->isActive())
        writeIndex();
    // Cancelled before the waiting downloads are resumed, so that a load continuing from one of
    // them sees the cancelled token and leaves the members alone.
    m_life.cancel();
    // Waiting downloads end at once with nothing.
    m_closing = true;
    while (!m_waiting.empty()) {
        const std::coroutine_handle<> h = m_waiting.front();
        m_waiting.pop_front();
        h.resume();
    }
}

bool ArtCache::isFetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

QString ArtCache::nameOf(const QUrl &url)
{
    // Forty hexadecimal characters are the first 160 bits of the hash. readIndex accepts exactly
    // this length, so the two must change together.
    return QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex().left(40));
}

QString ArtCache::pathOf(const QString &name) const
{
    return m_config.folder + u'/' + name;
}

bool ArtCache::isOnDisk(const QUrl &url) const
{
    const QString name = nameOf(url);
    return m_index.contains(name) && QFile::exists(pathOf(name));
}

void ArtCache::readIndex()
{
    QFile file(pathOf(kIndexName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Broken JSON or a missing list turns into an empty array here, so the cache then starts with
    // no entries.
    const QJsonArray entries = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("entries")).toArray();
    for (const QJsonValue &v : entries) {
        const QJsonObject o = v.toObject();
        const QString name = o.value(QLatin1String("name")).toString();
        // Only names this cache makes: hexadecimal, so an edited index cannot point outside the folder.
        if (name.size() != 40 || !std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit() || (c >= u'a' && c <= u'f'); }))
            continue;
        if (!QFile::exists(pathOf(name)))
            continue;
        m_index.insert(name, Entry{o.value(QLatin1String("url")).toString(), qint64(o.value(QLatin1String("used")).toDouble())});
    }
}

void ArtCache::scheduleIndexWrite()
{
    // A running timer is not restarted, so a steady stream of changes cannot put the write off
    // beyond one interval.
    if (!m_writeTimer->isActive())
        m_writeTimer->start();
}

void ArtCache::writeIndex()
{
    m_writeTimer->stop();
    QJsonArray entries;
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it)
        entries.append(QJsonObject{{QStringLiteral("name"), it.key()},
                                   {QStringLiteral("url"), it->url},
                                   {QStringLiteral("used"), double(it->usedMs)}});
    // QSaveFile replaces the old index only on commit, so an interrupted write leaves the previous
    // one whole.
    QSaveFile file(pathOf(kIndexName));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries}}).toJson(QJsonDocument::Compact));
    file.commit();
}

void ArtCache::touch(const QString &name)
{
    auto it = m_index.find(name);
    // A decoded picture can stay in memory after its entry was pruned, so a memory hit may name an
    // entry that is gone.
    if (it == m_index.end())
        return;
    it->usedMs = m_clock.nowMs();
    scheduleIndexWrite();
}

void ArtCache::removeEntry(const QString &name)
{
    m_index.remove(name);
    QFile::remove(pathOf(name));
    scheduleIndexWrite();
}

void ArtCache::prune()
{
    const qint64 now = m_clock.nowMs();
    const qint64 oldest = now - qint64(m_config.maxAge.count()) * 1000;
    // Collected apart from the index, because removeEntry changes m_index and must not do so while
    // it is being iterated.
    std::vector<std::pair<qint64, QString>> byUse;
    for (auto it = m_index.cbegin(); it != m_index.cend(); ++it) {
        if (it->usedMs < oldest)
            byUse.emplace_back(std::numeric_limits<qint64>::min(), it.key());
        else
            byUse.emplace_back(it->usedMs, it.key());
    }
    std::sort(byUse.begin(), byUse.end());
    // Stale entries sort first and count towards the excess. With a limit of 1500 and 1503
    // entries, 2 of them stale, the excess is 3: both stale ones and the least recently used other
    // go. A negative excess removes only stale ones.
    const qsizetype excess = qsizetype(byUse.size()) - m_config.maxEntries;
    for (qsizetype i = 0; i < qsizetype(byUse.size()); ++i) {
        const bool stale = byUse[size_t(i)].first == std::numeric_limits<qint64>::min();
        if (stale || i < excess)
            removeEntry(byUse[size_t(i)].second);
    }
}

void ArtCache::clear()
{
    // A load whose download is under way compares this number afterwards and then does not write
    // its file into the emptied folder.
    ++m_generation;
    m_memory.clear();
    m_index.clear();
    QDir dir(m_config.folder);
    // Goes by the folder, not the index, so files without an entry are removed as well, the index
    // file included.
    for (const QString &f : dir.entryList(QDir::Files))
        dir.remove(f);
    writeIndex();
}

// Suspends a download until a slot is handed to it; resumes false when the cache closes.
struct ArtCache::SlotWait
{
    ArtCache *cache;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<> h) { cache->m_waiting.push_back(h); }
    bool await_resume() const { return !cache->m_closing; }
};

QCoro::Task<QByteArray> ArtCache::download(QUrl url)
{
    const CancelToken alive = m_life.token();
    // A limit of zero or less still lets one download run; otherwise the first would wait for a
    // slot that nobody could hand over.
    if (m_running >= std::max(1, m_config.maxDownloads)) {
        // The finishing download hands its slot over, so m_running stays as it is.
        if (!co_await SlotWait{this})
            co_return QByteArray();
    } else {
        ++m_running;
    }
    QByteArray bytes;
    try {
        auto fetching = m_fetcher->fetch(url, m_config.maxDownloadBytes, m_config.downloadTimeout);
        bytes = co_await std::move(fetching);
    } catch (...) {
        // A failed fetch becomes empty bytes instead of leaving the coroutine, so the slot is
        // still passed on or released below.
        bytes.clear();
    }
    // The token is tested first, because m_closing can no longer be read once the cache is gone.
    if (alive.cancelled() || m_closing)
        co_return QByteArray();
    // With 10 slots taken and an eleventh download waiting, the count stays at 10 while the slot
    // changes hands. Lowering it here would let a new download take the slot before the queued
    // resume runs, making 11.
    if (!m_waiting.empty()) {
        const std::coroutine_handle<> next = m_waiting.front();
        m_waiting.pop_front();
        // Resumed from the event loop, not from inside this download's own continuation.
        QTimer::singleShot(0, this, [next] { next.resume(); });
    } else {
        --m_running;
    }
    if (bytes.size() > m_config.maxDownloadBytes)
        bytes.clear();
    co_return bytes;
}

QCoro::Task<QImage> ArtCache::loadFile(QString path, std::optional<int> decodeWidth)
{
    // The prefix keeps paths apart from the hashed names load uses. No width and width 0 share a
    // key, as both decode at full size.
    const QString memoryKey = QStringLiteral("file:") + path + u'@' + QString::number(decodeWidth.value_or(0));
    if (const QImage *hit = m_memory.object(memoryKey))
        co_return *hit;
    const CancelToken alive = m_life.token();
    auto decoded = QtConcurrent::run([path, decodeWidth] { return decodeArtFile(path, decodeWidth); });
    QImage img = co_await decoded;
    // The cache owns the copy and may delete it during insert if it costs more than the limit, so
    // the local image is what gets returned.
    if (!alive.cancelled() && !img.isNull())
        m_memory.insert(memoryKey, new QImage(img), qsizetype(img.sizeInBytes()));
    co_return img;
}

QCoro::Task<QImage> ArtCache::load(QUrl url, std::optional<int> decodeWidth)
{
    if (!isFetchable(url))
        co_return QImage();
    const CancelToken alive = m_life.token();
    const QString name = nameOf(url);
    const QString memoryKey = name + u'@' + QString::number(decodeWidth.value_or(0));
    if (const QImage *hit = m_memory.object(memoryKey)) {
        touch(name);
        co_return *hit;
    }

    // Only the index is asked. If the file has vanished, decoding gives a null image, the entry is
    // removed and the download below takes over.
    if (m_index.contains(name)) {
        const QString path = pathOf(name);
        // Every awaited task is made in a statement of its own: GCC 12 destroys temporaries of a
        // co_await full-expression twice.
        auto decoded = QtConcurrent::run([path, decodeWidth] { return decodeArtFile(path, decodeWidth); });
        QImage img = co_await decoded;
        if (alive.cancelled())
            co_return QImage();
        if (!img.isNull()) {
            touch(name);
            m_memory.insert(memoryKey, new QImage(img), qsizetype(img.sizeInBytes()));
            co_return img;
        }
        removeEntry(name); // unreadable: fetch it afresh
    }

    const quint64 generation = m_generation;
    auto fetching = download(url);
    const QByteArray bytes = co_await std::move(fetching);
    if (alive.cancelled() || bytes.isEmpty())
        co_return QImage();
    // Decoded before anything is stored, so bytes that are not a readable picture do not reach the
    // disk. The original bytes are saved, so one file serves any width.
    auto decoded = QtConcurrent::run([bytes, decodeWidth] { return decodeArt(bytes, decodeWidth); });
    QImage img = co_await decoded;
    if (alive.cancelled() || img.isNull())
        co_return QImage();
    if (generation == m_generation) {
        QSaveFile file(pathOf(name));
        // The entry is added only after a full write and commit. If saving fails, the picture is
        // still returned and kept in memory.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
            m_index.insert(name, Entry{url.toString(), m_clock.nowMs()});
            scheduleIndexWrite();
            prune();
        }
    }
    m_memory.insert(memoryKey, new QImage(img), qsizetype(img.sizeInBytes()));
    co_return img;
}

// ---- the process-wide cache ----

namespace {

qint64 &memoryLimit()
{
    // Asked for on the first call instead of at program start; a limit set later overwrites it.
    static qint64 bytes = Device::budget().imageCacheBytes;
    return bytes;
}

} // namespace

void setArtCacheMemoryLimit(qint64 bytes)
{
    memoryLimit() = bytes;
}

ArtCache &artCache()
{
    // Built once and not deleted, so it takes no part in the destruction of statics at exit. The
    // limit is read here once, which is why later changes to it have no effect on this cache.
    static ArtCache *cache = [] {
        ArtCacheConfig config;
        config.folder = AppPaths::temporary() + QStringLiteral("/n3x_art");
        config.memoryBytes = memoryLimit();
        return new ArtCache(config, std::make_unique<HttpArtFetcher>());
    }();
    return *cache;
}
