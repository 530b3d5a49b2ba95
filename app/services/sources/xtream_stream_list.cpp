// The reader of Xtream stream lists (get_live_streams, get_vod_streams, get_series), the
// largest replies a source handles: 100,000 channels and more. It checks the whole text as
// strict JSON but builds no document: each element's members are scanned in place and only
// the fields an item needs are decoded, with the same lenient rules as every other reply.
#include "services/sources/xtream_reply.h"

#include "platform/json_scanner.h"
#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <array>
#include <cstring>
#include <limits>

namespace XtreamReply {

namespace {

using JsonScan::Scalar;
using JsonScan::decodeString;
using JsonScan::numberValue;

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A plain integer of at most 15 digits: exact as a double, its own text form.
bool isPlainInteger(QByteArrayView raw)
{
    qsizetype i = raw.startsWith('-') ? 1 : 0;
    const qsizetype digits = raw.size() - i;
    if (digits < 1 || digits > 15 || (raw[i] == '0' && (digits > 1 || i == 1)))
        return false;
    for (; i < raw.size(); ++i) {
        if (!isAsciiDigit(raw[i]))
            return false;
    }
    return true;
}

QString text(const Scalar &s)
{
    switch (s.type) {
    case Scalar::String:
        return decodeString(s);
    case Scalar::Number:
        if (isPlainInteger(s.raw()))
            return QString::fromLatin1(s.begin, s.size);
        if (const std::optional<double> d = numberValue(s))
            return LenientJson::numberText(*d);
        return {};
    case Scalar::True:
        return QStringLiteral("true");
    case Scalar::False:
        return QStringLiteral("false");
    default:
        return {};
    }
}

// The text form of a value that is there and is a text, a readable number or a truth value.
std::optional<QString> presentText(const Scalar &s)
{
    if (s.type == Scalar::Number && !isPlainInteger(s.raw()) && !numberValue(s))
        return std::nullopt;
    if (s.type == Scalar::String || s.type == Scalar::Number || s.type == Scalar::True || s.type == Scalar::False)
        return text(s);
    return std::nullopt;
}

std::optional<QString> optionalText(const Scalar &s)
{
    if (s.type == Scalar::String || s.type == Scalar::Number || s.type == Scalar::True || s.type == Scalar::False)
        return LenientJson::optionalText(text(s));
    return std::nullopt;
}

// Digits with an optional sign, short enough not to overflow.
std::optional<qint64> plainDigits(QByteArrayView raw)
{
    qsizetype i = (raw.startsWith('-') || raw.startsWith('+')) ? 1 : 0;
    if (raw.size() - i < 1 || raw.size() - i > 18)
        return std::nullopt;
    qint64 n = 0;
    for (; i < raw.size(); ++i) {
        if (!isAsciiDigit(raw[i]))
            return std::nullopt;
        n = n * 10 + (raw[i] - '0');
    }
    return raw.startsWith('-') ? -n : n;
}

std::optional<qint64> wholeNumber(const Scalar &s)
{
    if (s.type == Scalar::Number) {
        if (isPlainInteger(s.raw()))
            return plainDigits(s.raw());
        const std::optional<double> d = numberValue(s);
        return d ? LenientJson::wholeNumber(*d) : std::nullopt;
    }
    if (s.type != Scalar::String)
        return std::nullopt;
    if (!s.escaped) {
        if (const auto n = plainDigits(s.raw()))
            return n;
    }
    return LenientJson::wholeNumber(decodeString(s));
}

std::optional<double> realNumber(const Scalar &s)
{
    if (s.type == Scalar::Number)
        return numberValue(s);
    if (s.type != Scalar::String)
        return std::nullopt;
    return LenientJson::realNumber(decodeString(s));
}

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

int fieldOf(QByteArrayView name)
{
    for (int i = 0; i < kFieldCount; ++i) {
        if (qsizetype(kFieldNames[i].size()) == name.size()
            && std::memcmp(kFieldNames[i].data(), name.data(), name.size()) == 0)
            return i;
    }
    return -1;
}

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
                const int field = name.escaped ? fieldOf(decodeString(name).toUtf8()) : fieldOf(name.raw());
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
    try {
        if (QUtf8StringView(body).isValidUtf8())
            return readItems(body.constBegin(), body.constEnd(), kind);
        // Malformed bytes become U+FFFD, as the text of any other reply.
        const QByteArray repaired = QString(QStringDecoder(QStringConverter::Utf8).decode(body)).toUtf8();
        return readItems(repaired.constBegin(), repaired.constEnd(), kind);
    } catch (const JsonScan::SyntaxError &e) {
        throw FormatError(QStringLiteral("The provider's reply is not JSON: %1 at offset %2")
                              .arg(QLatin1String(e.what()))
                              .arg(e.offset));
    }
}

} // namespace XtreamReply
