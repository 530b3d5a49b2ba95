#include "services/storage/catalog_cache.h"

#include "platform/background.h"
#include "platform/clock.h"
#include "platform/json_scanner.h"
#include "platform/json_writer.h"
#include "services/guide/large_pages.h"
#include "services/sources/catalog_views.h"
#include "services/storage/cache_file.h"
#include "services/storage/kv_backend_io.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// The file is read and written as a stream of JSON pieces, never as a document: a catalogue of
// 200,000 items is a text of 40 MB and more, and its document would take ten times that.

namespace {

using JsonScan::Scalar;
using JsonScan::Scanner;

// ---- writing ----

// The keys in the order a JSON object keeps them (sorted), as the files have always had them.
void writeItem(JsonWriter &out, const MediaItem &item)
{
    char separator = '{';
    const auto key = [&out, &separator](std::string_view name) {
        out.raw(separator);
        separator = ',';
        out.raw(name);
    };
    const auto text = [&out, &key](std::string_view name, const std::optional<QString> &value) {
        if (value) {
            key(name);
            out.string(*value);
        }
    };
    if (item.added() != 0) {
        key("\"a\":");
        out.integer(item.added());
    }
    if (item.hasCatchup()) {
        key("\"ar\":");
        out.integer(item.catchupDays());
    }
    text("\"c\":", item.categoryId());
    text("\"e\":", item.epgChannelId());
    key("\"i\":");
    out.string(item.id());
    text("\"ic\":", item.icon());
    key("\"k\":");
    out.integer(mediaKindPosition(item.kind()));
    key("\"n\":");
    out.string(item.name());
    text("\"p\":", item.plot());
    if (const std::optional<double> rating = item.rating()) {
        key("\"r\":");
        out.real(*rating);
    }
    if (const std::optional<qint64> tmdbId = item.tmdbId()) {
        key("\"t\":");
        out.integer(*tmdbId);
    }
    text("\"u\":", item.url());
    text("\"x\":", item.containerExtension());
    text("\"y\":", item.year());
    out.raw('}');
}

void writeCatalog(JsonWriter &out, const QList<Category> &categories, const QList<MediaItem> &items, qint64 atMs)
{
    const QByteArray head = CacheFile::head(atMs);
    out.raw(std::string_view(head.constData(), size_t(head.size())));
    out.raw(",\"c\":[");
    for (qsizetype n = 0; n < categories.size(); ++n) {
        const Category &category = categories[n];
        out.raw(n == 0 ? "[" : ",[");
        out.string(category.id);
        out.raw(',');
        out.string(category.name);
        out.raw(',');
        out.integer(mediaKindPosition(category.kind));
        out.raw(']');
    }
    out.raw("],\"i\":[");
    for (qsizetype n = 0; n < items.size(); ++n) {
        if (n != 0)
            out.raw(',');
        writeItem(out, items[n]);
    }
    out.raw("]}");
}

// ---- reading ----

// Content that is JSON but not a catalogue: the read gives none.
struct Refused
{
};

// A whole number JSON holds exactly (|n| <= 2^53), as the head and the categories need.
std::optional<qint64> exactInteger(const Scalar &s)
{
    if (s.type != Scalar::Number)
        return std::nullopt;
    const std::optional<double> d = JsonScan::numberValue(s);
    if (!d)
        throw Refused{}; // beyond the range of doubles: no JSON document holds it
    if (*d != std::trunc(*d) || std::abs(*d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(*d);
}

// An integer of an item: the digits of a plain integer exactly, else a number with no fraction
// within the range of qint64.
std::optional<qint64> wholeInteger(const Scalar &s)
{
    qint64 n = 0;
    const char *const end = s.begin + s.size;
    const auto plain = std::from_chars(s.begin, end, n);
    if (plain.ec == std::errc() && plain.ptr == end)
        return n;
    const std::optional<double> d = JsonScan::numberValue(s);
    if (!d)
        throw Refused{};
    if (*d != std::trunc(*d) || !(*d >= -9223372036854775808.0 && *d < 9223372036854775808.0))
        return std::nullopt;
    return qint64(*d);
}

QString requiredText(const Scalar &s)
{
    if (s.type != Scalar::String)
        throw Refused{};
    return JsonScan::decodeString(s);
}

std::optional<qint64> optionalInteger(const Scalar &s)
{
    if (s.isMissing())
        return std::nullopt;
    const std::optional<qint64> n = s.type == Scalar::Number ? wholeInteger(s) : std::nullopt;
    if (!n)
        throw Refused{};
    return n;
}

std::optional<double> optionalReal(const Scalar &s)
{
    if (s.isMissing())
        return std::nullopt;
    const std::optional<double> d = s.type == Scalar::Number ? JsonScan::numberValue(s) : std::nullopt;
    if (!d)
        throw Refused{};
    return d;
}

// The keys of an item's object.
enum ItemKey : quint8 { Id, Kind, Name, CategoryId, Icon, Extension, Tmdb, Added, Rating, Year, Plot, Url, Epg,
                        Archive, kItemKeyCount };

int itemKeyOf(QByteArrayView name)
{
    if (name.size() == 1) {
        switch (name[0]) {
        case 'i': return Id;
        case 'k': return Kind;
        case 'n': return Name;
        case 'c': return CategoryId;
        case 'x': return Extension;
        case 't': return Tmdb;
        case 'a': return Added;
        case 'r': return Rating;
        case 'y': return Year;
        case 'p': return Plot;
        case 'u': return Url;
        case 'e': return Epg;
        default: return -1;
        }
    }
    if (name == "ic")
        return Icon;
    if (name == "ar")
        return Archive;
    return -1;
}

int itemKeyOf(const Scalar &name)
{
    return name.escaped ? itemKeyOf(JsonScan::decodeString(name).toUtf8()) : itemKeyOf(name.raw());
}

bool isName(const Scalar &name, std::string_view key)
{
    return name.escaped ? JsonScan::decodeString(name) == QLatin1String(key.data(), qsizetype(key.size()))
                        : name.is(key);
}

// The category ids the items refer to, one text each, which the items then share.
class CategoryIds
{
public:
    std::optional<QString> of(const Scalar &s)
    {
        if (s.isMissing())
            return std::nullopt;
        if (s.type != Scalar::String || s.escaped || m_known.size() >= kMostKept)
            return requiredText(s);
        const auto found = m_known.constFind(s.raw());
        if (found != m_known.constEnd())
            return *found;
        return *m_known.insert(s.raw(), JsonScan::decodeString(s));
    }

private:
    static constexpr qsizetype kMostKept = 4096;
    QHash<QByteArrayView, QString> m_known; // by the raw text, which outlives the reading
};

// The ids and names of the items, which QString keeps as UTF-16: plain ASCII ones are widened
// into large blocks that their texts share (each text holds a reference to its block, as a
// QString holds its own allocation), instead of two allocations per item; every text is
// followed by a 0, as QString keeps its characters. A block stays while any text of it lives.
class ItemTexts
{
public:
    QString of(const Scalar &s)
    {
        if (s.type != Scalar::String || s.escaped || s.size == 0 || s.size > kLongest)
            return requiredText(s);
        if (m_used + s.size + 1 > kBlockUnits)
            newBlock();
        char16_t *const out = m_block.data() + m_used;
        unsigned char high = 0;
        for (qsizetype n = 0; n < s.size; ++n) {
            const auto c = static_cast<unsigned char>(s.begin[n]);
            high |= c;
            out[n] = char16_t(c);
        }
        if (high >= 0x80)
            return requiredText(s);
        out[s.size] = u'\0';
        m_used += s.size + 1;
        QStringPrivate text(m_block); // a reference to the block
        text.ptr = out;
        text.size = s.size;
        return QString(std::move(text));
    }

private:
    // 4 MiB blocks: each holds at least one whole 2 MiB page to advise.
    static constexpr qsizetype kBlockUnits = 2 * 1024 * 1024;
    static constexpr qsizetype kLongest = 4096;

    void newBlock()
    {
        m_block = QStringPrivate(QTypedArrayData<char16_t>::allocate(kBlockUnits));
        Q_CHECK_PTR(m_block.data());
        LargePages::advise(m_block.data(), size_t(kBlockUnits) * sizeof(char16_t));
        m_used = 0;
    }

    QStringPrivate m_block;
    qsizetype m_used = kBlockUnits;
};

using ItemFields = std::array<Scalar, kItemKeyCount>;

// The texts an item packs into its own block (logo, address, guide id, ...) are copied there, so
// a plain ASCII one is widened into a buffer kept from item to item instead of a text of its own.
class PackedTexts
{
public:
    std::optional<QString> of(const Scalar &s, int key)
    {
        if (s.isMissing())
            return std::nullopt;
        if (s.type != Scalar::String || s.escaped || s.size == 0)
            return requiredText(s);
        std::vector<char16_t> &buffer = m_buffers[size_t(key)];
        buffer.resize(size_t(s.size));
        for (qsizetype n = 0; n < s.size; ++n) {
            const auto c = static_cast<unsigned char>(s.begin[n]);
            if (c >= 0x80)
                return requiredText(s);
            buffer[size_t(n)] = char16_t(c);
        }
        return QString::fromRawData(reinterpret_cast<const QChar *>(buffer.data()), s.size);
    }

private:
    std::array<std::vector<char16_t>, kItemKeyCount> m_buffers;
};

// As MediaItem::fromJson reads an item: "i", "k" and "n" required, the rest optional, "ar"
// present (even as null) meaning catch-up; a value of another type refuses the item.
MediaItem itemFrom(const ItemFields &f, ItemTexts &texts, CategoryIds &categoryIds, PackedTexts &packed)
{
    const std::optional<qint64> position = f[Kind].type == Scalar::Number ? wholeInteger(f[Kind]) : std::nullopt;
    const std::optional<MediaKind> kind = position ? mediaKindFromPosition(*position) : std::nullopt;
    if (!kind)
        throw Refused{};
    const std::optional<qint64> days = optionalInteger(f[Archive]);
    if (days && (*days < std::numeric_limits<int>::min() || *days > std::numeric_limits<int>::max()))
        throw Refused{};
    return MediaItem({
        .id = texts.of(f[Id]),
        .kind = *kind,
        .name = texts.of(f[Name]),
        .categoryId = categoryIds.of(f[CategoryId]),
        .icon = packed.of(f[Icon], Icon),
        .containerExtension = packed.of(f[Extension], Extension),
        .tmdbId = optionalInteger(f[Tmdb]),
        .added = optionalInteger(f[Added]).value_or(0),
        .rating = optionalReal(f[Rating]),
        .year = packed.of(f[Year], Year),
        .plot = packed.of(f[Plot], Plot),
        .url = packed.of(f[Url], Url),
        .epgChannelId = packed.of(f[Epg], Epg),
        .upcoming = false,
        .hasCatchup = f[Archive].type != Scalar::Missing,
        .catchupDays = int(days.value_or(0)),
        .releaseDate = std::nullopt,
    });
}

// Depths: the file's object 0, its lists 1, their elements 2, the values inside those 3.

QList<Category> readCategories(Scanner &scan)
{
    if (scan.peek() != '[')
        throw Refused{};
    QList<Category> categories;
    scan.list(1, [&scan, &categories] {
        if (scan.peek() != '[')
            throw Refused{};
        Category category;
        int position = 0;
        scan.list(2, [&scan, &category, &position] {
            const Scalar value = scan.value(3);
            switch (position++) {
            case 0:
                category.id = requiredText(value);
                break;
            case 1:
                category.name = requiredText(value);
                break;
            case 2: {
                const std::optional<qint64> kind = exactInteger(value);
                const std::optional<MediaKind> known = kind ? mediaKindFromPosition(*kind) : std::nullopt;
                if (!known)
                    throw Refused{};
                category.kind = *known;
                break;
            }
            default:
                break; // further values are allowed and read over
            }
        });
        if (position < 3)
            throw Refused{};
        categories.append(std::move(category));
    });
    return categories;
}

constexpr qsizetype kSampledItems = 64;

struct ReadItems
{
    QList<MediaItem> items;
    CatalogLookup lookup;
};

ReadItems readItems(Scanner &scan)
{
    if (scan.peek() != '[')
        throw Refused{};
    ReadItems out;
    QList<MediaItem> &items = out.items;
    ItemPositions &positions = out.lookup.positions;
    ItemTexts texts;
    CategoryIds categoryIds;
    PackedTexts packed;
    ItemFields fields;
    const qsizetype start = scan.offset();
    scan.list(1, [&] {
        // Room for the rest, from the length of the first items: the list grows once, and its
        // fresh memory is backed by large pages where the system has them.
        if (items.size() == kSampledItems) {
            const qsizetype perItem = std::max<qsizetype>((scan.offset() - start) / kSampledItems, 1);
            const qsizetype expected = kSampledItems + scan.remaining() / perItem * 9 / 8;
            items.reserve(expected);
            LargePages::advise(items.constData() + items.size(),
                               size_t(items.capacity() - items.size()) * sizeof(MediaItem));
            positions.reserve(expected);
        }
        if (scan.peek() != '{')
            throw Refused{};
        fields.fill(Scalar{});
        scan.object(2, [&fields](const Scalar &name, const Scalar &value) {
            if (const int key = itemKeyOf(name); key >= 0)
                fields[key] = value; // a repeated key: the last one counts
        });
        items.append(itemFrom(fields, texts, categoryIds, packed));
        positions.add(items, items.size() - 1);
    });
    out.lookup.byCategory = std::make_shared<const CatalogPositions>(CatalogPositions::of(items));
    return out;
}

CachedCatalog readCatalog(QByteArrayView text)
{
    Scanner scan(text.begin(), text.end());
    scan.skipBlanks();
    if (scan.peek() != '{')
        throw Refused{};
    std::optional<qint64> version;
    std::optional<qint64> at;
    std::optional<QList<Category>> categories;
    std::optional<ReadItems> items;
    // A repeated key: the last one counts.
    scan.members(0, [&](const Scalar &name) {
        if (isName(name, "v"))
            version = exactInteger(scan.value(1));
        else if (isName(name, "at"))
            at = exactInteger(scan.value(1));
        else if (isName(name, "c"))
            categories = readCategories(scan);
        else if (isName(name, "i"))
            items = readItems(scan);
        else
            scan.value(1);
    });
    scan.expectEnd();
    if (version != 1 || !at || !CacheFile::isValidAt(*at) || !categories || !items)
        throw Refused{};
    CachedCatalog out;
    out.categories = std::move(*categories);
    out.items = std::move(items->items);
    out.lookup = std::move(items->lookup);
    out.savedAt = QDateTime::fromMSecsSinceEpoch(*at);
    return out;
}

} // namespace

CatalogLookup CatalogLookup::of(const QList<MediaItem> &items)
{
    CatalogLookup lookup;
    lookup.positions = ItemPositions::of(items);
    lookup.byCategory = std::make_shared<const CatalogPositions>(CatalogPositions::of(items));
    return lookup;
}

QString CatalogCache::cacheName(const QString &cacheId, MediaKind kind)
{
    return CacheFile::name(u"catalog_", cacheId) + u'_' + mediaKindName(kind);
}

QByteArray CatalogCache::encode(const QList<Category> &categories, const QList<MediaItem> &items, qint64 atMs)
{
    JsonWriter out;
    writeCatalog(out, categories, items, atMs);
    return out.take();
}

std::optional<CachedCatalog> CatalogCache::decode(QByteArrayView view)
{
    // A byte-order mark, which a text decoder drops.
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    try {
        return readCatalog(view);
    } catch (const JsonScan::SyntaxError &) {
    } catch (const Refused &) {
    }
    return std::nullopt;
}

std::optional<CachedCatalog> CatalogCache::readFile(const QString &name)
{
    QFile file(storeFilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < CacheFile::kShortest || size > kStoreFileMaxBytes)
        return std::nullopt;
    // Read in place from the system's file cache: a copy would be 40 MB of fresh memory, and on
    // a virtual machine faulting that in costs as much as the decoding. Files are only ever
    // replaced whole (a new file renamed over the old one), so the mapped one never changes.
    if (const uchar *mapped = file.map(0, size))
        return decode(QByteArrayView(mapped, size));
    const QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        return std::nullopt;
    return decode(bytes);
}

QCoro::Task<void> CatalogCache::write(QString cacheId, MediaKind kind, QList<Category> categories,
                                      QList<MediaItem> items, const Clock &clock)
{
    // The clock is read before the first suspension: the caller's clock need not outlive the write.
    const qint64 savedAt = clock.nowMs();
    try {
        // Encoded straight into the file on the writing worker: the text is never held whole.
        StoreWriter encodeInto = [categories = std::move(categories), items = std::move(items),
                                  savedAt](QIODevice &file) mutable {
            // Released here on the worker, not whenever the last copy of this job goes.
            const QList<Category> ownCategories = std::exchange(categories, {});
            const QList<MediaItem> ownItems = std::exchange(items, {});
            JsonWriter out(&file);
            writeCatalog(out, ownCategories, ownItems, savedAt);
            out.flush();
        };
        co_await writeBackendStream(cacheName(cacheId, kind), std::move(encodeInto));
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
    // Ages count from the call, and the caller's clock need not outlive the read.
    const qint64 now = clock.nowMs();
    std::optional<CachedCatalog> result;
    try {
        auto job = [name = cacheName(cacheId, kind)] { return readFile(name); };
        result = co_await runInBackground(std::move(job));
    } catch (...) {
        result.reset();
    }
    if (result)
        result->age = std::chrono::milliseconds(now - result->savedAt.toMSecsSinceEpoch());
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
