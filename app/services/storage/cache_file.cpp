#include "services/storage/cache_file.h"

#include "models/json_values.h"
#include "platform/fnv.h"
#include "services/storage/kv_backend_io.h"

#include <QJsonDocument>

#include <cmath>

namespace {

// The range of instants a date can hold: 100,000,000 days either side of the epoch.
constexpr double kLatestMs = 8.64e15;

} // namespace

namespace CacheFile {

QString name(QStringView prefix, const QString &cacheId)
{
    return prefix.toString() + QString::number(fnv1a32Bytes(cacheId.toUtf8()), 16);
}

QByteArray head(qint64 atMs)
{
    return "{\"v\":1,\"at\":" + QByteArray::number(atMs);
}

bool isValidAt(qint64 atMs)
{
    return std::abs(double(atMs)) <= kLatestMs;
}

std::optional<Opened> open(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Opened out{doc.object(), 0};
    if (jsonInteger(out.object.value(QLatin1String("v"))) != 1)
        return std::nullopt;
    const std::optional<qint64> at = jsonInteger(out.object.value(QLatin1String("at")));
    if (!at || !isValidAt(*at))
        return std::nullopt;
    out.atMs = *at;
    return out;
}

QCoro::Task<std::optional<QString>> readText(QString name)
{
    std::optional<QString> text;
    try {
        text = co_await readBackend(std::move(name));
    } catch (...) {
        text.reset();
    }
    if (text && text->size() < kShortest)
        text.reset();
    co_return text;
}

QCoro::Task<std::optional<QByteArray>> readBytes(QString name)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await readBackendBytes(std::move(name));
    } catch (...) {
        bytes.reset();
    }
    // Fewer than 10 bytes are fewer than 10 characters; a shorter text of more bytes is no
    // cache either and fails to decode.
    if (bytes && bytes->size() < kShortest)
        bytes.reset();
    co_return bytes;
}

} // namespace CacheFile
