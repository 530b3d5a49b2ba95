// Portal replies as the Stalker source reads them: the envelope, rows, every catalogue and guide
// mapping, and the play-link rule on any text the portal could hand out.
// Seeds: stalker/*.json
#include "services/sources/stalker_play_link.h"
#include "services/sources/stalker_reply.h"

#include "luro_error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const QJsonValue reply = StalkerReply::parse(body);
        const QList<QJsonObject> rows = StalkerReply::rows(reply);
        StalkerReply::fingerprint(rows);
        StalkerReply::withoutRepeatedIds(rows);
        StalkerReply::metaInteger(reply, QLatin1StringView("total_items"));
        StalkerReply::categories(reply, MediaKind::live);
        StalkerReply::vodItems(rows, MediaKind::movie);
        StalkerReply::episodes(rows);
        StalkerReply::createdLink(reply);
        const MediaItem channel({.id = QStringLiteral("5"), .kind = MediaKind::live, .name = QStringLiteral("c"),
                                 .hasCatchup = true});
        StalkerReply::programmes(channel, rows);
        for (const QList<QJsonObject> &guide : StalkerReply::bulkGuide(reply))
            StalkerReply::programmes(channel, guide);
    } catch (const LuroError &) {
        // not JSON: the one failure a reply may cause
    }
    const QString text = QString::fromUtf8(body);
    StalkerPlayLink::isLocalPlaybackHost(text);
    StalkerPlayLink::normalisedHost(text);
    try {
        StalkerPlayLink::validated(StalkerReply::stripCommand(text), QStringLiteral("portal.example"));
    } catch (const LuroError &) {
        // refused links are the rule's answer
    }
    return 0;
}
