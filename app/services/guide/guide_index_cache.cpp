#include "services/guide/guide_index_cache.h"

#include "models/json_values.h"
#include "platform/fnv.h"
#include "services/storage/kv_backend_io.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

constexpr qsizetype kShortestCache = 10;
// The range of instants a date can hold: 100,000,000 days either side of the epoch.
constexpr double kLatestMs = 8.64e15;

} // namespace

QString GuideCache::cacheName(const QString &cacheId)
{
    return QStringLiteral("guide_") + QString::number(fnv1a32Bytes(cacheId.toUtf8()), 16);
}

QByteArray GuideCache::encode(const GProgList &progs, qint64 atMs)
{
    QJsonArray rows;
    for (const GProg &prog : progs)
        rows.append(prog.toJson());
    // Written by hand to keep the keys in the order v, at, p.
    QByteArray out;
    out += "{\"v\":1,\"at\":";
    out += QByteArray::number(atMs);
    out += ",\"p\":";
    out += QJsonDocument(rows).toJson(QJsonDocument::Compact);
    out += '}';
    return out;
}

std::optional<CachedGuide> GuideCache::decode(const QByteArray &text, qint64 windowStart)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    if (jsonInteger(o.value(QLatin1String("v"))) != 1)
        return std::nullopt;
    const QJsonValue p = o.value(QLatin1String("p"));
    const std::optional<qint64> at = jsonInteger(o.value(QLatin1String("at")));
    if (!p.isArray() || !at || std::abs(double(*at)) > kLatestMs)
        return std::nullopt;
    const QJsonArray rows = p.toArray();
    CachedGuide out;
    out.atMs = *at;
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
    std::optional<QString> text;
    try {
        text = co_await readBackend(std::move(name));
    } catch (...) {
        text.reset();
    }
    if (text && text->size() < kShortestCache)
        text.reset();
    co_return text;
}

QCoro::Task<void> GuideCache::writeText(QString name, QByteArray text)
{
    try {
        co_await writeBackendBytes(std::move(name), std::move(text));
    } catch (...) {
        // A cache that cannot be written keeps its previous file; nobody is told.
    }
}
