#include "services/guide/guide_index_cache.h"

#include "services/storage/cache_file.h"
#include "services/storage/kv_backend_io.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString GuideCache::cacheName(const QString &cacheId)
{
    return CacheFile::name(u"guide_", cacheId);
}

QByteArray GuideCache::encode(const GProgList &progs, qint64 atMs)
{
    QJsonArray rows;
    for (const GProg &prog : progs)
        rows.append(prog.toJson());
    // Written by hand to keep the keys in the order v, at, p.
    QByteArray out = CacheFile::head(atMs);
    out += ",\"p\":";
    out += QJsonDocument(rows).toJson(QJsonDocument::Compact);
    out += '}';
    return out;
}

std::optional<CachedGuide> GuideCache::decode(const QByteArray &text, qint64 windowStart)
{
    const std::optional<CacheFile::Opened> opened = CacheFile::open(text);
    if (!opened)
        return std::nullopt;
    const QJsonValue p = opened->object.value(QLatin1String("p"));
    if (!p.isArray())
        return std::nullopt;
    const QJsonArray rows = p.toArray();
    CachedGuide out;
    out.atMs = opened->atMs;
    out.progs.reserve(rows.size());
    // Channel references and categories repeat across thousands of rows: keep one copy each.
    QHash<QString, QString> shared;
    const auto intern = [&shared](QString &text) {
        const auto it = shared.constFind(text);
        if (it != shared.cend())
            text = *it;
        else
            shared.insert(text, text);
    };
    for (const QJsonValue &row : rows) {
        if (!row.isArray())
            return std::nullopt;
        std::optional<GProg> prog = GProg::fromJson(row.toArray());
        if (!prog)
            return std::nullopt;
        if (prog->stop <= windowStart)
            continue;
        intern(prog->channel);
        for (QString &cat : prog->cats)
            intern(cat);
        out.progs.append(std::move(*prog));
    }
    return out;
}

QCoro::Task<std::optional<QString>> GuideCache::readText(QString name)
{
    return CacheFile::readText(std::move(name));
}

QCoro::Task<void> GuideCache::writeText(QString name, QByteArray text)
{
    try {
        co_await writeBackendBytes(std::move(name), std::move(text));
    } catch (...) {
        // A cache that cannot be written keeps its previous file; nobody is told.
    }
}
