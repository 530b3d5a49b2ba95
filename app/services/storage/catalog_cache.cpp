#include "services/storage/catalog_cache.h"

#include "models/json_values.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "services/storage/cache_file.h"
#include "services/storage/kv_backend_io.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>


namespace {

QByteArray compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

QString CatalogCache::cacheName(const QString &cacheId, MediaKind kind)
{
    return CacheFile::name(u"catalog_", cacheId) + u'_' + mediaKindName(kind);
}

QByteArray CatalogCache::encode(const QList<Category> &categories, const QList<MediaItem> &items, qint64 atMs)
{
    QJsonArray c;
    for (const Category &category : categories)
        c.append(QJsonArray{category.id, category.name, mediaKindPosition(category.kind)});
    QJsonArray i;
    for (const MediaItem &item : items)
        i.append(item.toJson());
    // Written by hand to keep the keys in the order v, at, c, i.
    QByteArray out = CacheFile::head(atMs);
    out += ",\"c\":";
    out += compact(c);
    out += ",\"i\":";
    out += compact(i);
    out += '}';
    return out;
}

std::optional<CachedCatalog> CatalogCache::decode(const QByteArray &text)
{
    const std::optional<CacheFile::Opened> opened = CacheFile::open(text);
    if (!opened)
        return std::nullopt;
    const QJsonObject &o = opened->object;
    const QJsonValue c = o.value(QLatin1String("c"));
    const QJsonValue i = o.value(QLatin1String("i"));
    if (!c.isArray() || !i.isArray())
        return std::nullopt;
    CachedCatalog out;
    const QJsonArray categories = c.toArray();
    out.categories.reserve(categories.size());
    for (const QJsonValue &entry : categories) {
        const QJsonArray triple = entry.toArray();
        if (!entry.isArray() || triple.size() < 3 || !triple[0].isString() || !triple[1].isString())
            return std::nullopt;
        const std::optional<qint64> position = jsonInteger(triple[2]);
        const std::optional<MediaKind> kind = position ? mediaKindFromPosition(*position) : std::nullopt;
        if (!kind)
            return std::nullopt;
        out.categories.append(Category{triple[0].toString(), triple[1].toString(), *kind});
    }
    const QJsonArray items = i.toArray();
    out.items.reserve(items.size());
    try {
        for (const QJsonValue &entry : items) {
            if (!entry.isObject())
                return std::nullopt;
            out.items.append(MediaItem::fromJson(entry));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    out.savedAt = QDateTime::fromMSecsSinceEpoch(opened->atMs);
    return out;
}

QCoro::Task<void> CatalogCache::write(QString cacheId, MediaKind kind, QList<Category> categories,
                                      QList<MediaItem> items, const Clock &clock)
{
    try {
        const Clock *source = &clock;
        auto job = [categories = std::move(categories), items = std::move(items), source] {
            return encode(categories, items, source->nowMs());
        };
        QByteArray text = co_await runInBackground(std::move(job));
        co_await writeBackendBytes(cacheName(cacheId, kind), std::move(text));
    } catch (...) {
        // A cache that cannot be written keeps its previous file; the caller is never told.
    }
}

QCoro::Task<void> CatalogCache::write(QString cacheId, MediaKind kind, QList<Category> categories,
                                      QList<MediaItem> items)
{
    co_await write(std::move(cacheId), kind, std::move(categories), std::move(items), Clock::system());
}

QCoro::Task<std::optional<CachedCatalog>> CatalogCache::read(QString cacheId, MediaKind kind, const Clock &clock)
{
    std::optional<CachedCatalog> result;
    try {
        const std::optional<QString> text = co_await CacheFile::readText(cacheName(cacheId, kind));
        if (text) {
            auto job = [content = *text] { return decode(content.toUtf8()); };
            result = co_await runInBackground(std::move(job));
        }
    } catch (...) {
        result.reset();
    }
    if (result)
        result->age = std::chrono::milliseconds(clock.nowMs() - result->savedAt.toMSecsSinceEpoch());
    co_return result;
}

QCoro::Task<std::optional<CachedCatalog>> CatalogCache::read(QString cacheId, MediaKind kind)
{
    co_return co_await read(std::move(cacheId), kind, Clock::system());
}

QCoro::Task<void> CatalogCache::clearAll()
{
    co_await deleteBackendsWithPrefix(QStringLiteral("catalog_"));
}
