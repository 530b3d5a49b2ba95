#pragma once

#include "services/sources/m3u_parser.h"

#include <QString>

#include <optional>

// Every field of a parsed playlist as text, one record a line: what the playlist tests pin with
// digests and what luro-bench-m3u --digest hashes. Header-only, for the tests and the bench.
namespace M3uDescription {

inline void put(QString &out, const std::optional<QString> &text)
{
    out += text ? u'"' + *text + u'"' : QStringLiteral("-");
    out += u'\x1f';
}

// Hands each record's line, with its "\n", to sink in turn: categories, items, the episodes of
// each series, then the guide address and the count of entries left out.
template<typename Sink>
void describe(const M3uPlaylist &p, Sink &&sink)
{
    QString out;
    for (const Category &c : p.categories)
        sink(QStringLiteral("C %1 %2 %3\n").arg(mediaKindName(c.kind), c.id, c.name));
    for (const MediaItem &item : p.items) {
        out = QStringLiteral("I %1 %2 %3 ").arg(mediaKindName(item.kind()), item.id(), item.name());
        for (const auto &text : {item.categoryId(), item.icon(), item.containerExtension(), item.year(), item.plot(),
                                 item.url(), item.epgChannelId(), item.releaseDate()})
            put(out, text);
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(item.tmdbId().value_or(-1))
                   .arg(item.added())
                   .arg(item.rating().value_or(-1))
                   .arg(item.upcoming())
                   .arg(item.hasCatchup())
                   .arg(item.catchupDays())
                   .arg(item.tmdbId().has_value());
        sink(out);
    }
    for (const auto &[seriesId, list] : p.episodes) {
        sink(QStringLiteral("S %1\n").arg(seriesId));
        for (const Episode &e : list) {
            out = QStringLiteral("E %1 %2 %3 %4 ").arg(e.id).arg(e.season).arg(e.number).arg(e.title);
            for (const auto &text : {e.containerExtension, e.image, e.overview, e.url})
                put(out, text);
            out += QString::number(e.durationSecs.value_or(-1)) + u'\n';
            sink(out);
        }
    }
    out = QStringLiteral("G ");
    put(out, p.xmltvUrl);
    out += QStringLiteral("\nK %1\n").arg(p.skipped);
    sink(out);
}

// The whole description as one text.
inline QString describe(const M3uPlaylist &p)
{
    QString out;
    describe(p, [&out](const QString &line) { out += line; });
    return out;
}

} // namespace M3uDescription
