// Replies of the movie database as its client reads them: the body check, the list, details,
// season and search mappings, and the stored form of every record made.
// Seeds: tmdb/*.json
#include "services/metadata/tmdb_client.h"

#include "luro_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void roundTrip(const TmdbInfo &info)
{
    const TmdbInfo back = TmdbInfo::fromJson(info.toJson());
    if (back.id != info.id || back.title != info.title || back.cast.size() != info.cast.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonObject reply;
    try {
        reply = TmdbClient::parseReply(body, QStringLiteral("/fuzz"));
    } catch (const LuroError &) {
        return 0; // not UTF-8, not JSON or not an object: the failures a body may cause
    }
    for (const MediaKind kind : {MediaKind::movie, MediaKind::series}) {
        for (const bool full : {false, true}) {
            try {
                roundTrip(TmdbClient::fromDetails(reply, kind, full));
            } catch (const LuroError &) {
            }
        }
        try {
            for (const TmdbInfo &info : TmdbClient::listOf(reply, kind))
                roundTrip(info);
        } catch (const LuroError &) {
        }
    }
    try {
        TmdbClient::seasonOf(reply, QStringLiteral("/fuzz"));
    } catch (const LuroError &) {
    }
    const QJsonArray results = reply.value(QLatin1String("results")).toArray();
    if (!results.isEmpty()) {
        const QJsonObject first = results.first().toObject();
        const QString title = first.value(QLatin1String("title")).toString();
        TmdbClient::pickBest(results, title, std::nullopt);
        TmdbClient::pickBest(results, title, first.value(QLatin1String("release_date")).toString().left(4));
    }
    return 0;
}
