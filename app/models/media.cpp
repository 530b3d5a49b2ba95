/*
 * Holds catalogue items in little memory, turns items and film details into JSON with short keys
 * and back, and words programme times and dates for display. A MediaItem is built from Fields: its
 * constructor notes in m_bits which optional values are present and packs them into one
 * reference-counted block, which copies share and the accessors decode on demand. Long address
 * beginnings are shared further through a per-thread cache. The JSON readers throw
 * RecordFormatError at the first value of the wrong type. The clock style is one process-wide
 * atomic flag.
 */
#include "models/media.h"

#include "i18n.h"
#include "platform/ecma_regex.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <limits>

static_assert(sizeof(MediaItem) <= 64, "MediaItem is held 100,000 times: keep it compact");

// ---- kinds and keys ----

QString mediaKindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::movie:
        return QStringLiteral("movie");
    case MediaKind::series:
        return QStringLiteral("series");
    case MediaKind::live:
        return QStringLiteral("live");
    }
    // Reached only by a value outside the enumerators, which then reads as a movie.
    return QStringLiteral("movie");
}

std::optional<MediaKind> mediaKindFromName(const QString &name)
{
    // Goes through mediaKindName, so both directions use one set of names. The match is exact,
    // capitals included.
    for (MediaKind kind : {MediaKind::movie, MediaKind::series, MediaKind::live}) {
        if (mediaKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

// The enumerator's own value is what MediaItem::toJson writes, so renumbering the kinds would
// change the meaning of JSON already written.
int mediaKindPosition(MediaKind kind)
{
    return int(kind);
}

std::optional<MediaKind> mediaKindFromPosition(qint64 position)
{
    // Checked while still 64 bits wide: 4294967296 is refused here, not cut down to 0 by the cast.
    if (position < 0 || position > 2)
        return std::nullopt;
    return MediaKind(position);
}

// For example "movie:42". No kind name holds a colon, so the first colon ends the kind even when
// the id has colons of its own.
QString itemKey(MediaKind kind, const QString &id)
{
    return mediaKindName(kind) + u':' + id;
}

// For series key "series:7" and episode "101" this gives "ep:series:7:101". No kind is named "ep",
// so it cannot equal an item key.
QString episodeResumeKey(const QString &seriesKey, const QString &episodeId)
{
    return QStringLiteral("ep:") + seriesKey + u':' + episodeId;
}

// The start time is part of the key, so each programme of a channel resumes on its own:
// "cu:live:5:1700000000000".
QString catchupResumeKey(const QString &channelKey, qint64 startMs)
{
    return QStringLiteral("cu:") + channelKey + u':' + QString::number(startMs);
}

// ---- JSON reading helpers ----

namespace {

// With record MediaItem, key i and problem "is missing", the error reads: MediaItem: "i" is
// missing.
[[noreturn]] void fail(const char *record, const QString &key, const char *problem)
{
    throw RecordFormatError(QStringLiteral("%1: \"%2\" %3")
                                .arg(QLatin1String(record), key, QLatin1String(problem))
                                .toStdString());
}

QJsonObject requireObject(const char *record, const QJsonValue &json)
{
    if (!json.isObject())
        throw RecordFormatError(std::string(record) + ": not a JSON object");
    return json.toObject();
}

// QJsonObject::value gives undefined for a key that is not there. The optional readers treat a
// written null the same way, which lets orNull's output be read back.
bool isAbsent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}

// A JSON number with no fractional part.
std::optional<qint64> asInteger(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    // toInteger() gives 0 for fractions and values out of range; 0 itself compares equal.
    const qint64 n = v.toInteger();
    // Integers beyond 2^53 still pass, as both sides round to the same double.
    if (double(n) != v.toDouble())
        return std::nullopt;
    return n;
}

QString requireText(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    // A null counts as present here and fails as "is not text"; an empty text is accepted.
    if (!v.isString())
        fail(record, key, v.isUndefined() ? "is missing" : "is not text");
    return v.toString();
}

qint64 requireInteger(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined())
        fail(record, key, "is missing");
    const auto n = asInteger(v);
    if (!n)
        fail(record, key, "is not an integer");
    return *n;
}

std::optional<QString> optionalText(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    // A present value of the wrong type is an error, not an absent value, so damaged records do
    // not pass as sparse ones.
    if (!v.isString())
        fail(record, key, "is not text");
    return v.toString();
}

std::optional<qint64> optionalInteger(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    const auto n = asInteger(v);
    if (!n)
        fail(record, key, "is not an integer");
    return n;
}

std::optional<int> optionalInt(const char *record, const QJsonObject &o, const QString &key)
{
    const auto n = optionalInteger(record, o, key);
    if (!n)
        return std::nullopt;
    // Compared as 64-bit numbers before the cast, which would otherwise wrap a large value into a
    // plausible int.
    if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        fail(record, key, "is out of range");
    return int(*n);
}

std::optional<double> optionalReal(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    if (!v.isDouble())
        fail(record, key, "is not a number");
    return v.toDouble();
}

bool optionalFlag(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return false;
    if (!v.isBool())
        fail(record, key, "is not a flag");
    return v.toBool();
}

QJsonArray optionalArray(const char *record, const QJsonObject &o, const QString &key)
{
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return {};
    if (!v.isArray())
        fail(record, key, "is not a list");
    return v.toArray();
}

QStringList optionalTextList(const char *record, const QJsonObject &o, const QString &key)
{
    QStringList list;
    // One element that is not text fails the whole record; nothing is skipped. An absent list
    // reads as an empty one.
    for (const QJsonValue &element : optionalArray(record, o, key)) {
        if (!element.isString())
            fail(record, key, "holds a value that is not text");
        list << element.toString();
    }
    return list;
}

// Writes an empty optional as null, so the key is still there; optionalText and its siblings read
// that back as absent.
template<typename T>
QJsonValue orNull(const std::optional<T> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue orNull(const std::optional<int> &value)
{
    return value ? QJsonValue(qint64(*value)) : QJsonValue(QJsonValue::Null);
}

} // namespace

// ---- MediaItem ----

namespace {

// The leading part of an address that the items made one after another share: a playlist names
// one server and login for thousands of streams and logos. Reference-counted, never changed.
struct SharedPrefix
{
    // Starts at one for whoever called make, which is the cache slot in PrefixCache. Items add
    // their own references on top.
    std::atomic<int> ref{1};
    qsizetype length = 0;

    // The characters lie in the same allocation, directly after this header.
    char16_t *chars() { return reinterpret_cast<char16_t *>(this + 1); }
    const char16_t *chars() const { return reinterpret_cast<const char16_t *>(this + 1); }

    static SharedPrefix *make(QStringView text)
    {
        // A prefix of 30 characters takes the header plus 60 bytes. Memory from a plain operator
        // new is why release calls the destructor and operator delete itself.
        void *memory = ::operator new(sizeof(SharedPrefix) + size_t(text.size()) * sizeof(char16_t));
        auto *prefix = new (memory) SharedPrefix;
        prefix->length = text.size();
        std::memcpy(prefix->chars(), text.utf16(), size_t(text.size()) * sizeof(char16_t));
        return prefix;
    }

    bool equals(QStringView text) const
    {
        return text.size() == length && std::memcmp(chars(), text.utf16(), size_t(length) * sizeof(char16_t)) == 0;
    }

    static void release(SharedPrefix *prefix)
    {
        // Null is allowed, for cache slots not filled yet. Items on several threads may hold one
        // prefix; the acquire-release order makes their last uses happen before the delete.
        if (prefix && prefix->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            prefix->~SharedPrefix();
            ::operator delete(prefix);
        }
    }
};

// Per thread, the last few address prefixes of logos and of stream addresses (channels, films
// and episodes of one playlist come interleaved): an item whose address starts the same way
// refers to one instead of holding those characters itself.
struct PrefixCache
{
    static constexpr int kSlots = 4;

    struct Field
    {
        SharedPrefix *recent[kSlots] = {};
        int next = 0; // the slot replaced next

        // A reference to the prefix equal to head, or none; head becomes a prefix in the
        // cache when it is not one yet.
        SharedPrefix *share(QStringView head)
        {
            for (SharedPrefix *prefix : recent) {
                if (prefix && prefix->equals(head)) {
                    // Relaxed is enough: the cache's own reference keeps the prefix alive while
                    // the count goes up.
                    prefix->ref.fetch_add(1, std::memory_order_relaxed);
                    return prefix;
                }
            }
            // Drops only the cache's reference; items that use the old prefix keep it alive. Slots
            // are replaced in turn, so after four misses the first is reused.
            SharedPrefix::release(recent[next]);
            recent[next] = SharedPrefix::make(head);
            next = (next + 1) % kSlots;
            // The first item with a new prefix gets none and holds its address whole; sharing
            // begins with the second. A prefix seen once thus costs its item no pointer.
            return nullptr;
        }

        // Runs when the thread ends. Items made on it may live on elsewhere, still holding their
        // prefixes.
        ~Field()
        {
            for (SharedPrefix *prefix : recent)
                SharedPrefix::release(prefix);
        }
    };

    // Kept apart so that a run of differing logo addresses does not push out the stream prefixes.
    Field fields[2]; // logos, stream addresses
};

// One cache for each thread, so share needs no lock. The prefixes themselves can travel with items
// to other threads, hence their atomic count.
thread_local PrefixCache t_prefixes;

// Shorter prefixes are not worth a pointer.
constexpr qsizetype kMinPrefix = 24;

} // namespace

// The block behind MediaItem::m_texts: this header, then the present numbers (tmdbId, rating,
// added), then one entry per packed text (its length, whether it is held as UTF-16, is a null
// text, or follows a shared prefix: a quint16 each when every length fits in 13 bits, else a
// quint32), then the texts in field order: a shared prefix's pointer where there is one, then
// the characters (the rest after the prefix), UTF-16 ones at an even offset.
struct MediaItem::Texts
{
    // The three top bits are flags and the 29 below them the length, so a packed text can hold at
    // most 536,870,911 characters after its prefix.
    static constexpr quint32 kPrefixed = 1u << 29;
    static constexpr quint32 kUtf16 = 1u << 30;
    static constexpr quint32 kNull = 1u << 31;
    static constexpr quint32 kLengthMask = kPrefixed - 1;

    // The short form has 13 bits of length, up to 8191, and the same three flags in bits 13 to 15:
    // exactly 16 places below their quint32 positions.
    static constexpr quint32 kShortLengthMask = (1u << 13) - 1;

    std::atomic<int> ref{1};
    quint8 count = 0;     // packed texts
    bool longInfo = false; // the entries are quint32
    quint16 numberCount = 0;
    // Not packed: handing out a QString shares its data instead of building a new one. Whether the
    // item has a category is told by m_bits, not by this being empty.
    QString categoryId;

    qint64 *numbers() { return reinterpret_cast<qint64 *>(this + 1); }
    const qint64 *numbers() const { return reinterpret_cast<const qint64 *>(this + 1); }
    const char *infos() const { return reinterpret_cast<const char *>(numbers() + numberCount); }
    char *infos() { return reinterpret_cast<char *>(numbers() + numberCount); }
    // With two numbers and three short entries the characters start 16 + 6 = 22 bytes after the
    // header. count, longInfo and numberCount must therefore be set before anything is written
    // through these pointers.
    const char *chars() const { return infos() + count * (longInfo ? 4 : 2); }
    char *chars() { return infos() + count * (longInfo ? 4 : 2); }

    // The entry of packed text i, in its quint32 form.
    quint32 info(quint32 i) const
    {
        if (longInfo) {
            quint32 entry;
            std::memcpy(&entry, infos() + 4 * i, sizeof entry);
            return entry;
        }
        quint16 entry;
        std::memcpy(&entry, infos() + 2 * i, sizeof entry);
        // Entry 0x400A becomes 0x4000000A: length 10 with kUtf16 set.
        return (entry & kShortLengthMask) | (quint32(entry & ~kShortLengthMask) << 16);
    }

    void setInfo(quint32 i, quint32 entry)
    {
        if (longInfo) {
            std::memcpy(infos() + 4 * i, &entry, sizeof entry);
        } else {
            // The reverse of info. Correct only for lengths up to 8191, which make ensures by
            // choosing longInfo otherwise; the shift then leaves just the flags.
            const quint16 packed = quint16((entry & kShortLengthMask) | (entry >> 16));
            std::memcpy(infos() + 2 * i, &packed, sizeof packed);
        }
    }

    static bool fitsLatin1(QStringView text)
    {
        // No early exit: the loop vectorises, and the texts are short.
        const char16_t *data = text.utf16();
        // Gathers the bits of every character, so it ends above 0xFF exactly when some character
        // does: é (0xE9) fits, € (0x20AC) does not.
        char16_t high = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            high |= data[i];
        return high <= 0xFF;
    }

    struct Place
    {
        qsizetype prefix; // offset of the prefix pointer, when there is one
        qsizetype text;   // offset of the characters
    };

    // Where one packed text lies when placed at offset; the offset moved past it.
    static Place place(quint32 info, qsizetype &offset)
    {
        // Sizing, writing, reading and releasing all walk the block through this function, so a
        // change to the layout here reaches all four.
        Place at{offset, offset};
        if (info & kPrefixed)
            offset += sizeof(SharedPrefix *);
        const qsizetype length = info & kLengthMask;
        if (info & kUtf16) {
            // With 8-byte pointers, a prefixed UTF-16 text of 3 characters placed at offset 5 has
            // its pointer at 5, skips byte 13, has its characters at 14 and ends at 20.
            offset += offset & 1;
            at.text = offset;
            offset += 2 * length;
        } else {
            at.text = offset;
            offset += length;
        }
        return at;
    }

    SharedPrefix *prefixAt(qsizetype offset) const
    {
        SharedPrefix *prefix = nullptr;
        std::memcpy(&prefix, chars() + offset, sizeof prefix); // not aligned
        return prefix;
    }

    // packed: the present texts after the category id, with their fields.
    static Texts *make(QString category, const qint64 *numbers, int numberCount,
                       const std::optional<QString> *const *packed, const TextField *fields, int packedCount)
    {
        // Two passes: the first chooses each text's prefix and entry and adds up the bytes, the
        // second writes into a block of exactly that size.
        quint32 infos[kTextFieldCount];
        SharedPrefix *prefixes[kTextFieldCount];
        qsizetype bytes = 0;
        bool longInfo = false;
        for (int i = 0; i < packedCount; ++i) {
            const QString &text = **packed[i];
            prefixes[i] = nullptr;
            qsizetype skip = 0;
            if (fields[i] == Icon || fields[i] == Url) {
                const char16_t *const data = reinterpret_cast<const char16_t *>(text.constData());
                // The prefix runs up to and including the last slash, leaving the file name as the
                // rest. With no slash this ends at -1, a prefix of length 0, which is below
                // kMinPrefix.
                qsizetype slash = text.size() - 1;
                while (slash >= 0 && data[slash] != u'/')
                    --slash;
                if (slash + 1 >= kMinPrefix) {
                    const QStringView head = QStringView(text).first(slash + 1);
                    // The comparison gives index 1 for stream addresses and 0 for logos. A
                    // reference returned here belongs to the block being made.
                    prefixes[i] = t_prefixes.fields[fields[i] == Url].share(head);
                    if (prefixes[i])
                        skip = head.size();
                }
            }
            // Only the rest decides the width: a prefix is stored as UTF-16 anyway, so a character
            // outside Latin-1 within it does not double the size of the file name.
            const QStringView rest = QStringView(text).sliced(skip);
            if (rest.size() > qsizetype(kLengthMask))
                qFatal("MediaItem text too long");
            quint32 info = quint32(rest.size());
            if (prefixes[i])
                info |= kPrefixed;
            // Keeps a present but null QString apart from an empty one; packed gives back the same
            // kind. It has length 0 and takes no character bytes.
            if (text.isNull())
                info |= kNull;
            else if (!fitsLatin1(rest))
                info |= kUtf16;
            infos[i] = info;
            // A single text over 8191 characters moves all the entries of this block to four
            // bytes.
            longInfo = longInfo || rest.size() > qsizetype(kShortLengthMask);
            // Called only to move bytes past this text; the place itself is not needed yet.
            place(info, bytes);
        }
        // The entries take an even number of bytes, so the characters start at an even address and
        // an even offset within them suits UTF-16.
        const size_t size = sizeof(Texts) + sizeof(qint64) * size_t(numberCount)
            + (longInfo ? 4 : 2) * size_t(packedCount) + size_t(bytes);
        void *memory = ::operator new(size);
        Texts *block = new (memory) Texts;
        block->count = quint8(packedCount);
        block->longInfo = longInfo;
        block->numberCount = quint16(numberCount);
        block->categoryId = std::move(category);
        std::copy_n(numbers, numberCount, block->numbers());
        // Starts again from 0 with the same entries, so each text lands where the first pass
        // counted it.
        qsizetype offset = 0;
        for (int i = 0; i < packedCount; ++i) {
            block->setInfo(quint32(i), infos[i]);
            const Place at = place(infos[i], offset);
            // Hands the reference taken by share over to the block; Texts::release gives it back.
            if (prefixes[i])
                std::memcpy(block->chars() + at.prefix, &prefixes[i], sizeof prefixes[i]);
            const QStringView rest = QStringView(**packed[i]).sliced(prefixes[i] ? prefixes[i]->length : 0);
            char *out = block->chars() + at.text;
            if (infos[i] & kUtf16) {
                std::memcpy(out, rest.utf16(), size_t(rest.size()) * 2);
            } else {
                const char16_t *in = rest.utf16();
                for (qsizetype k = 0; k < rest.size(); ++k)
                    out[k] = char(in[k]);
            }
        }
        return block;
    }

    QString packed(int index) const
    {
        // Entries store lengths, not offsets, so the texts before this one are stepped over first.
        // index counts packed texts only and must be below count.
        qsizetype offset = 0;
        Place at{};
        for (int i = 0; i <= index; ++i)
            at = place(info(quint32(i)), offset);
        const quint32 entry = info(quint32(index));
        if (entry & kNull)
            return QString();
        const qsizetype length = entry & kLengthMask;
        const SharedPrefix *prefix = (entry & kPrefixed) ? prefixAt(at.prefix) : nullptr;
        if (!prefix && !(entry & kUtf16))
            return QString::fromLatin1(chars() + at.text, length);
        // Joins prefix and rest: a 40-character prefix with a 9-character file name gives a string
        // of 49. The prefix is always UTF-16, the rest whichever its entry says.
        const qsizetype head = prefix ? prefix->length : 0;
        QString out(head + length, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(out.data());
        if (prefix)
            std::memcpy(d, prefix->chars(), size_t(head) * 2);
        if (entry & kUtf16) {
            std::memcpy(d + head, chars() + at.text, size_t(length) * 2);
        } else {
            const char *in = chars() + at.text;
            // Through unsigned char, as a signed char would turn 0xE9 into 0xFFE9.
            for (qsizetype k = 0; k < length; ++k)
                d[head + k] = char16_t(static_cast<unsigned char>(in[k]));
        }
        return out;
    }

    static void release(Texts *block)
    {
        if (block && block->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The prefix pointers lie among the characters, so the block is walked once more to
            // release them before its memory goes.
            qsizetype offset = 0;
            for (quint32 i = 0; i < block->count; ++i) {
                const quint32 entry = block->info(i);
                const Place at = place(entry, offset);
                if (entry & kPrefixed)
                    SharedPrefix::release(block->prefixAt(at.prefix));
            }
            block->~Texts();
            ::operator delete(block);
        }
    }
};

MediaItem::MediaItem(const Fields &f) : MediaItem(f, f.id, f.name, f.categoryId.value_or(QString()))
{
}

// f has a name here and so binds as const Fields &; the remaining texts are read from it and
// copied into the block. Moving out of categoryId leaves that optional engaged, so the delegated
// constructor still sees the category as present.
MediaItem::MediaItem(Fields &&f)
    : MediaItem(f, std::move(f.id), std::move(f.name), std::move(f.categoryId).value_or(QString()))
{
}

MediaItem::MediaItem(const Fields &f, QString id, QString name, QString categoryId)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_catchupDays(f.catchupDays)
    , m_kind(f.kind)
{
    // The order must follow TextField: the index serves as bit number in m_bits and is cast to
    // TextField below.
    const std::optional<QString> *texts[kTextFieldCount] = {
        &f.categoryId, &f.icon, &f.containerExtension, &f.year, &f.plot, &f.url, &f.epgChannelId, &f.releaseDate,
    };
    const std::optional<QString> *packed[kTextFieldCount];
    TextField packedFields[kTextFieldCount];
    int packedCount = 0;
    for (int field = 0; field < kTextFieldCount; ++field) {
        if (texts[field]->has_value()) {
            m_bits |= quint16(1u << field);
            // The category gets its bit but no packed slot, since the block holds it as a QString.
            if (field != CategoryId) {
                packedFields[packedCount] = TextField(field);
                packed[packedCount++] = texts[field];
            }
        }
    }
    // In the order of their bits.
    qint64 numbers[3];
    int numberCount = 0;
    if (f.tmdbId) {
        m_bits |= kTmdbIdBit;
        numbers[numberCount++] = *f.tmdbId;
    }
    if (f.rating) {
        m_bits |= kRatingBit;
        // The double's bits are kept unchanged in the integer slot; rating() casts them back.
        numbers[numberCount++] = std::bit_cast<qint64>(*f.rating);
    }
    // 0 stands for no date, so it takes no slot, and added() gives 0 again when the bit is clear.
    if (f.added != 0) {
        m_bits |= kAddedBit;
        numbers[numberCount++] = f.added;
    }
    // Only optional texts and numbers have set bits so far. An item with none of them keeps no
    // block, and its accessors stop at the clear bits before touching m_texts.
    if (m_bits != 0)
        m_texts = Texts::make(std::move(categoryId), numbers, numberCount, packed, packedFields, packedCount);
    // The flags come after the test above; set earlier, they would make a block for an item that
    // has nothing to put in it.
    if (f.upcoming)
        m_bits |= kUpcomingBit;
    if (f.hasCatchup)
        m_bits |= kHasCatchupBit;
}

MediaItem::MediaItem(const MediaItem &other) noexcept
    : m_id(other.m_id)
    , m_name(other.m_name)
    , m_texts(other.m_texts)
    , m_catchupDays(other.m_catchupDays)
    , m_bits(other.m_bits)
    , m_kind(other.m_kind)
{
    // Copies share the block, which is not changed once built. Relaxed is enough because other
    // holds a reference meanwhile.
    if (m_texts)
        m_texts->ref.fetch_add(1, std::memory_order_relaxed);
}

// The bits are cleared along with the pointer: a moved-from item then reports its optional values
// as absent instead of reading through null.
MediaItem::MediaItem(MediaItem &&other) noexcept
    : m_id(std::move(other.m_id))
    , m_name(std::move(other.m_name))
    , m_texts(std::exchange(other.m_texts, nullptr))
    , m_catchupDays(other.m_catchupDays)
    , m_bits(std::exchange(other.m_bits, quint16(0)))
    , m_kind(other.m_kind)
{
}

MediaItem &MediaItem::operator=(const MediaItem &other) noexcept
{
    if (this != &other) {
        // The copy takes its reference before the move releases the old block, so assigning
        // between items that share one block does not free it midway.
        MediaItem copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MediaItem &MediaItem::operator=(MediaItem &&other) noexcept
{
    // Without this test, assigning an item to itself would release the block it goes on using.
    if (this != &other) {
        Texts::release(m_texts);
        m_id = std::move(other.m_id);
        m_name = std::move(other.m_name);
        m_texts = std::exchange(other.m_texts, nullptr);
        m_catchupDays = other.m_catchupDays;
        m_bits = std::exchange(other.m_bits, quint16(0));
        m_kind = other.m_kind;
    }
    return *this;
}

MediaItem::~MediaItem()
{
    Texts::release(m_texts);
}

std::optional<QString> MediaItem::text(TextField field) const
{
    const quint16 bit = quint16(1u << field);
    // A set bit also means that m_texts is not null, so the block can be read without a further
    // test.
    if (!(m_bits & bit))
        return std::nullopt;
    if (field == CategoryId)
        return m_texts->categoryId;
    // The packed slot of a present text is the number of present packed texts before it.
    constexpr unsigned kPacked = ((1u << kTextFieldCount) - 1u) & ~(1u << CategoryId);
    // With icon, plot and url present (bits 1, 4 and 5), asking for url counts bits 1 and 4 and
    // reads packed slot 2. The category's bit is masked out, as it has no slot.
    return m_texts->packed(std::popcount(unsigned(m_bits & (bit - 1u) & kPacked)));
}

// The bit must be set in m_bits. The index is the number of lower number bits present, matching
// the order in which the constructor filled the slots: with tmdbId and rating both there, rating
// is at 1.
qint64 MediaItem::number(quint16 bit) const
{
    return m_texts->numbers()[std::popcount(unsigned(m_bits & kNumberBits & (bit - 1u)))];
}

std::optional<qint64> MediaItem::tmdbId() const
{
    if (!(m_bits & kTmdbIdBit))
        return std::nullopt;
    return number(kTmdbIdBit);
}

qint64 MediaItem::added() const
{
    return (m_bits & kAddedBit) ? number(kAddedBit) : 0;
}

std::optional<double> MediaItem::rating() const
{
    if (!(m_bits & kRatingBit))
        return std::nullopt;
    return std::bit_cast<double>(number(kRatingBit));
}

// Unpacks the item into the form the constructor takes. Each packed text is decoded into a new
// string, so reading one value through its accessor is cheaper.
MediaItem::Fields MediaItem::fields() const
{
    return Fields{
        .id = m_id,
        .kind = m_kind,
        .name = m_name,
        .categoryId = categoryId(),
        .icon = icon(),
        .containerExtension = containerExtension(),
        .tmdbId = tmdbId(),
        .added = added(),
        .rating = rating(),
        .year = year(),
        .plot = plot(),
        .url = url(),
        .epgChannelId = epgChannelId(),
        .upcoming = upcoming(),
        .hasCatchup = hasCatchup(),
        .catchupDays = m_catchupDays,
        .releaseDate = releaseDate(),
    };
}

// Absent values leave their key out altogether, which keeps the records short. upcoming and
// releaseDate are not written, so an item read back has neither.
QJsonObject MediaItem::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("i"), m_id);
    o.insert(QStringLiteral("k"), mediaKindPosition(m_kind));
    o.insert(QStringLiteral("n"), m_name);
    const auto put = [&o](const char *key, const std::optional<QString> &value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    put("c", categoryId());
    put("ic", icon());
    put("x", containerExtension());
    if (const auto id = tmdbId())
        o.insert(QStringLiteral("t"), *id);
    if (const qint64 a = added(); a != 0)
        o.insert(QStringLiteral("a"), a);
    if (const auto r = rating())
        o.insert(QStringLiteral("r"), *r);
    put("y", year());
    put("p", plot());
    put("u", url());
    put("e", epgChannelId());
    // The key itself carries the flag, so it is written even for 0 days; without it the item would
    // read back as having no catch-up.
    if (hasCatchup())
        o.insert(QStringLiteral("ar"), m_catchupDays);
    return o;
}

MediaItem MediaItem::fromJson(const QJsonValue &json)
{
    static const char *const record = "MediaItem";
    const QJsonObject o = requireObject(record, json);
    const QString k = QStringLiteral("k");
    // The kind is a number here, while TmdbInfo stores its kind by name; the two records cannot
    // share a reader for it.
    const auto kind = mediaKindFromPosition(requireInteger(record, o, k));
    if (!kind)
        fail(record, k, "is not a kind position");

    const bool hasCatchup = o.contains(QStringLiteral("ar")); // even with the value null
    // A null under "ar" therefore gives an item with catch-up and 0 days.
    const auto catchupDays = optionalInt(record, o, QStringLiteral("ar"));

    // Braced initialisers are evaluated in order, so of several bad fields the first one listed is
    // the one reported.
    return MediaItem(Fields{
        .id = requireText(record, o, QStringLiteral("i")),
        .kind = *kind,
        .name = requireText(record, o, QStringLiteral("n")),
        .categoryId = optionalText(record, o, QStringLiteral("c")),
        .icon = optionalText(record, o, QStringLiteral("ic")),
        .containerExtension = optionalText(record, o, QStringLiteral("x")),
        .tmdbId = optionalInteger(record, o, QStringLiteral("t")),
        .added = optionalInteger(record, o, QStringLiteral("a")).value_or(0),
        .rating = optionalReal(record, o, QStringLiteral("r")),
        .year = optionalText(record, o, QStringLiteral("y")),
        .plot = optionalText(record, o, QStringLiteral("p")),
        .url = optionalText(record, o, QStringLiteral("u")),
        .epgChannelId = optionalText(record, o, QStringLiteral("e")),
        .upcoming = false,
        .hasCatchup = hasCatchup,
        .catchupDays = catchupDays.value_or(0),
        .releaseDate = std::nullopt,
    });
}

// ---- EpgProgramme ----

bool EpgProgramme::isOnAt(const QDateTime &t) const
{
    // Compared as date-times: two local times compare without looking up the time zone, which
    // turning each into milliseconds since 1970 does.
    return start <= t && t < end;
}

double EpgProgramme::progressAt(const QDateTime &t) const
{
    const qint64 s = start.toMSecsSinceEpoch();
    const qint64 length = (end.toMSecsSinceEpoch() - s) / 1000; // truncates toward zero
    // Covers programmes shorter than a second and those whose end is before their start, and keeps
    // the division below from dividing by zero.
    if (length < 1)
        return 0;
    const qint64 elapsed = (t.toMSecsSinceEpoch() - s) / 1000;
    // Ten minutes into a half-hour programme gives 600 / 1800, about 0.33. Times before the start
    // give 0 and times after the end 1.
    return std::clamp(double(elapsed) / double(length), 0.0, 1.0);
}

bool EpgProgramme::isPast(const Clock &clock) const
{
    // The end is exclusive, as in isOnAt: at the very moment it ends, a programme is already past
    // and no longer on.
    return end.toMSecsSinceEpoch() <= clock.nowMs();
}

bool EpgProgramme::isFuture(const Clock &clock) const
{
    // At its start time a programme is on, not future. For one that ends after it starts, exactly
    // one of past, on and future holds at a given moment.
    return start.toMSecsSinceEpoch() > clock.nowMs();
}

// ---- CastMember and TmdbInfo ----

QJsonObject CastMember::toJson() const
{
    // Unlike MediaItem, absent texts are written as null, so the three keys are always there;
    // fromJson accepts them missing as well.
    return QJsonObject{
        {QStringLiteral("n"), name},
        {QStringLiteral("c"), orNull(character)},
        {QStringLiteral("p"), orNull(profilePath)},
    };
}

CastMember CastMember::fromJson(const QJsonValue &json)
{
    static const char *const record = "CastMember";
    const QJsonObject o = requireObject(record, json);
    return CastMember{
        .name = requireText(record, o, QStringLiteral("n")),
        .character = optionalText(record, o, QStringLiteral("c")),
        .profilePath = optionalText(record, o, QStringLiteral("p")),
    };
}

QJsonObject TmdbInfo::toJson() const
{
    QJsonArray castList;
    for (const CastMember &member : cast)
        castList.append(member.toJson());
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("k"), mediaKindName(kind)},
        {QStringLiteral("t"), title},
        {QStringLiteral("o"), orNull(overview)},
        {QStringLiteral("p"), orNull(posterPath)},
        {QStringLiteral("b"), orNull(backdropPath)},
        {QStringLiteral("l"), orNull(logoPath)},
        {QStringLiteral("y"), orNull(year)},
        {QStringLiteral("r"), orNull(rating)},
        {QStringLiteral("g"), QJsonArray::fromStringList(genres)},
        {QStringLiteral("rt"), orNull(runtimeMinutes)},
        {QStringLiteral("c"), castList},
        {QStringLiteral("tr"), orNull(trailerKey)},
        {QStringLiteral("tg"), orNull(tagline)},
        {QStringLiteral("sc"), orNull(seasonCount)},
        {QStringLiteral("rd"), orNull(releaseDate)},
        {QStringLiteral("f"), full},
    };
    // These two keys are written only when there is something to say; fromJson reads their absence
    // as no director and an empty list.
    if (director)
        o.insert(QStringLiteral("dr"), *director);
    if (!languages.isEmpty())
        o.insert(QStringLiteral("lg"), QJsonArray::fromStringList(languages));
    return o;
}

TmdbInfo TmdbInfo::fromJson(const QJsonValue &json)
{
    static const char *const record = "TmdbInfo";
    const QJsonObject o = requireObject(record, json);
    const QString k = QStringLiteral("k");
    const auto kind = mediaKindFromName(requireText(record, o, k));
    if (!kind)
        fail(record, k, "is not a kind name");

    QList<CastMember> cast;
    // One malformed cast member throws and so fails the whole record. A missing list gives an
    // empty cast.
    for (const QJsonValue &member : optionalArray(record, o, QStringLiteral("c")))
        cast << CastMember::fromJson(member);

    return TmdbInfo{
        .id = requireInteger(record, o, QStringLiteral("id")),
        .kind = *kind,
        .title = requireText(record, o, QStringLiteral("t")),
        .overview = optionalText(record, o, QStringLiteral("o")),
        .posterPath = optionalText(record, o, QStringLiteral("p")),
        .backdropPath = optionalText(record, o, QStringLiteral("b")),
        .logoPath = optionalText(record, o, QStringLiteral("l")),
        .year = optionalText(record, o, QStringLiteral("y")),
        .rating = optionalReal(record, o, QStringLiteral("r")),
        .genres = optionalTextList(record, o, QStringLiteral("g")),
        .runtimeMinutes = optionalInt(record, o, QStringLiteral("rt")),
        .cast = std::move(cast),
        .trailerKey = optionalText(record, o, QStringLiteral("tr")),
        .tagline = optionalText(record, o, QStringLiteral("tg")),
        .seasonCount = optionalInt(record, o, QStringLiteral("sc")),
        .releaseDate = optionalText(record, o, QStringLiteral("rd")),
        .full = optionalFlag(record, o, QStringLiteral("f")),
        .director = optionalText(record, o, QStringLiteral("dr")),
        .languages = optionalTextList(record, o, QStringLiteral("lg")),
    };
}

// ---- time and date texts ----

namespace {

// Atomic because it may be set on one thread while hhmm reads it on another. Until it is set,
// times use the 24-hour form.
std::atomic<bool> g_use24HourClock{true};

} // namespace

void setUse24HourClock(bool on)
{
    g_use24HourClock.store(on);
}

bool use24HourClock()
{
    return g_use24HourClock.load();
}

QString hhmm(const QDateTime &time)
{
    // An invalid time gives an empty text, not an error.
    if (!time.isValid())
        return {};
    const int h = time.time().hour();
    const int m = time.time().minute();
    const QString minutes = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    if (use24HourClock())
        return QStringLiteral("%1:").arg(h, 2, 10, QLatin1Char('0')) + minutes;
    // Hours 0 and 12 both show as 12: 00:05 becomes 12:05am, 12:05 becomes 12:05pm and 13:05
    // becomes 1:05pm. The hour has no leading zero here, unlike the 24-hour form.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QString::number(h12) + u':' + minutes + (h >= 12 ? QStringLiteral("pm") : QStringLiteral("am"));
}

std::optional<QString> prettyDate(const std::optional<QString> &text, bool withYear)
{
    if (!text)
        return std::nullopt;
    // ISO 8601 dates and date-times, extended or basic, with an optional fraction and zone.
    static const QRegularExpression iso = Ecma::regex(
        uR"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,]\d+)?)?)?( ?[zZ]| ?[-+]\d\d(?::?\d\d)?)?)?$)");
    // The year may take four to six digits and the dashes are optional, so for 20240305 it first
    // takes 202403, then gives digits back until month and day match: 2024, 03, 05.
    const QRegularExpressionMatch match = iso.match(*text);
    if (!match.hasMatch())
        return std::nullopt;
    // Groups that took no part in the match are captured as empty, so a date without a time passes
    // the range checks below with zeros.
    const auto number = [&match](int group, int fallback) {
        const QStringView captured = match.capturedView(group);
        return captured.isEmpty() ? fallback : captured.toInt();
    };
    const QDate date(number(1, 0), number(2, 0), number(3, 0));
    // The pattern checks only the shape: 2024-02-30 and an hour of 24 match it and are refused
    // here. The zone is not applied, so the day shown is the one written in the text.
    if (!date.isValid() || number(4, 0) > 23 || number(5, 0) > 59 || number(6, 0) > 59)
        return std::nullopt;

    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The valid date above keeps the month within 1 to 12, so the index stays inside the table.
    // 2024-03-05 gives "5 Mar", or "5 Mar 2024" with the year, before translation.
    QString out = QString::number(date.day()) + u' ' + Luro::tr(QLatin1String(months[date.month() - 1]));
    if (withYear)
        out += u' ' + QString::number(date.year());
    return out;
}
