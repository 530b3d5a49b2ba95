// Reads any bytes as Jellyfin or Emby replies: an item page, episodes and the sign-in reply's
// JSON. Nothing may crash, hang or read outside the input.
// Seeds: media_server/*.json
#include "services/sources/media_server_reply.h"
#include "services/sources/source_errors.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QJsonObject reply = MediaServerReply::parse(body);
        const MediaServerReply::ItemPage films = MediaServerReply::itemPage(reply, MediaKind::movie, QStringLiteral("http://h:8096/jf"));
        for (const MediaItem &item : films.catalogue.items)
            (void)item.key();
        (void)MediaServerReply::episodes(reply, QStringLiteral("media.local"));
    } catch (const FormatError &) {
    }
    return 0;
}
