// The reader of Xtream stream lists (get_live_streams, get_vod_streams, get_series), the
// largest replies a source handles: 100,000 channels and more. It checks the whole text as
// strict JSON but builds no document: each element's members are scanned in place and only
// the fields an item needs are decoded, with the same lenient rules as every other reply.
#include "services/sources/xtream_reply.h"

#include "platform/json_scanner.h"
#include "services/sources/lenient_json.h"

#include <array>
#include <limits>

namespace XtreamReply {

namespace {

using JsonScan::Scalar;
using JsonScan::decodeString;
using LenientJson::optionalText;
using LenientJson::presentText;
using LenientJson::realNumber;
using LenientJson::text;
using LenientJson::wholeNumber;

bool isOne(const Scalar &s)
{
    if ((s.type == Scalar::String && !s.escaped) || s.type == Scalar::Number)
        return s.raw() == "1";
    return s.type == Scalar::String && decodeString(s) == u"1";
}

// The member names an item is made from.
enum Field : quint8 {
    StreamId, SeriesId, Name, CategoryId, StreamIcon, Cover, ContainerExtension, Tmdb, TmdbId, Added,
    LastModified, Rating, Year, ReleaseDate, ReleaseDateSnake, Plot, EpgChannelId, TvArchive, TvArchiveDuration,
    kFieldCount
};

constexpr std::array<std::string_view, kFieldCount> kFieldNames{
    "stream_id", "series_id", "name", "category_id", "stream_icon", "cover", "container_extension", "tmdb",
    "tmdb_id", "added", "last_modified", "rating", "year", "releaseDate", "release_date", "plot",
    "epg_channel_id", "tv_archive", "tv_archive_duration",
};

const Scalar &either(const std::array<Scalar, kFieldCount> &f, Field first, Field second)
{
    return f[first].isMissing() ? f[second] : f[first];
}

std::optional<MediaItem> itemFrom(const std::array<Scalar, kFieldCount> &f, MediaKind kind)
{
    QString id = text(either(f, StreamId, SeriesId));
    if (id.isEmpty())
        return std::nullopt;
    MediaItem::Fields item;
    item.id = std::move(id);
    item.kind = kind;
    item.name = text(f[Name]).trimmed();
    item.categoryId = presentText(f[CategoryId]);
    item.icon = optionalText(either(f, StreamIcon, Cover));
    item.containerExtension = optionalText(f[ContainerExtension]);
    item.tmdbId = wholeNumber(f[Tmdb]);
    if (!item.tmdbId)
        item.tmdbId = wholeNumber(f[TmdbId]);
    std::optional<qint64> added = wholeNumber(f[Added]);
    if (!added)
        added = wholeNumber(f[LastModified]);
    item.added = added.value_or(0);
    item.rating = realNumber(f[Rating]);
    item.year = optionalText(f[Year]);
    if (!item.year) {
        const std::optional<QString> date = optionalText(either(f, ReleaseDate, ReleaseDateSnake));
        if (date && date->size() >= 4)
            item.year = date->left(4);
    }
    item.plot = optionalText(f[Plot]);
    item.epgChannelId = optionalText(f[EpgChannelId]);
    item.hasCatchup = isOne(f[TvArchive]);
    const std::optional<qint64> days = wholeNumber(f[TvArchiveDuration]);
    item.catchupDays = days && *days >= std::numeric_limits<int>::min() && *days <= std::numeric_limits<int>::max()
        ? int(*days)
        : 0;
    return MediaItem(item);
}

ItemList readItems(const char *begin, const char *end, MediaKind kind)
{
    ItemList out;
    JsonScan::Scanner scan(begin, end);
    scan.skipBlanks();
    if (scan.atEnd())
        return out;
    if (scan.peek() != '[') {
        // A reply of another shape gives no items, but must still be JSON.
        scan.value(0);
    } else {
        std::array<Scalar, kFieldCount> fields;
        scan.list(0, [&] {
            if (scan.peek() != '{') {
                scan.value(1);
                ++out.skipped;
                return;
            }
            fields.fill(Scalar{});
            scan.object(1, [&fields](const Scalar &name, const Scalar &value) {
                const int field = JsonScan::nameIndex(kFieldNames.data(), kFieldCount, name);
                if (field >= 0)
                    fields[field] = value; // a repeated name: the last one counts
            });
            if (std::optional<MediaItem> item = itemFrom(fields, kind))
                out.items.append(std::move(*item));
            else
                ++out.skipped;
        });
    }
    scan.expectEnd();
    return out;
}

} // namespace

ItemList decodeItems(const QByteArray &body, MediaKind kind)
{
    if (isBlank(body))
        return {};
    ItemList out;
    LenientJson::scanText(body, [&](const char *begin, const char *end) { out = readItems(begin, end, kind); });
    return out;
}

} // namespace XtreamReply
