// The reader of Xtream stream lists (get_live_streams, get_vod_streams, get_series), the
// largest replies a source handles: 100,000 channels and more. It checks the whole text as
// strict JSON but builds no document: each element's members are scanned in place and only
// the fields an item needs are decoded, with the same lenient rules as every other reply.
#include "services/sources/xtream_reply.h"

#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace XtreamReply {

namespace {

constexpr int kMaxDepth = 1024;

[[noreturn]] void notJson(const char *what, qsizetype offset)
{
    throw FormatError(QStringLiteral("The provider's reply is not JSON: %1 at offset %2")
                          .arg(QLatin1String(what))
                          .arg(offset));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One member value as it stands in the text: strings and numbers as their raw spans.
struct Scalar
{
    enum Type : quint8 { Missing, Null, String, Number, True, False, Other };
    Type type = Missing;
    bool escaped = false; // a string with backslash escapes
    const char *begin = nullptr;
    qsizetype size = 0;

    bool isMissing() const { return type == Missing || type == Null; }
    QByteArrayView raw() const { return QByteArrayView(begin, size); }
};

QString decodeString(const Scalar &s)
{
    if (!s.escaped)
        return QString::fromUtf8(s.begin, s.size);
    QString out;
    out.reserve(s.size);
    const char *p = s.begin;
    const char *const end = s.begin + s.size;
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\')
            ++p;
        if (p > run)
            out += QString::fromUtf8(run, p - run);
        if (p >= end)
            break;
        ++p; // the scanner has checked every escape
        switch (const char c = *p++) {
        case 'b':
            out += u'\b';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'u': {
            const int unit = hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 | hexValue(p[3]);
            out += QChar(char16_t(unit));
            p += 4;
            break;
        }
        default:
            out += QLatin1Char(c); // '"', '\\' or '/'
            break;
        }
    }
    return out;
}

// A plain integer of at most 15 digits: exact as a double, its own text form.
bool isPlainInteger(QByteArrayView raw)
{
    qsizetype i = raw.startsWith('-') ? 1 : 0;
    const qsizetype digits = raw.size() - i;
    if (digits < 1 || digits > 15 || (raw[i] == '0' && (digits > 1 || i == 1)))
        return false;
    for (; i < raw.size(); ++i) {
        if (!isDigit(raw[i]))
            return false;
    }
    return true;
}

// The value of a number; none for one beyond the range of doubles, too large or too close to 0
// (such as 1e400 or 1e-400), which a JSON document refuses: it reads as an unreadable value.
std::optional<double> numberValue(const Scalar &s)
{
    double d = 0;
    const auto result = std::from_chars(s.begin, s.begin + s.size, d);
    if (result.ec != std::errc())
        return std::nullopt;
    return d;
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
        if (!isDigit(raw[i]))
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

class Scanner
{
public:
    Scanner(const char *begin, const char *end) : m_begin(begin), m_p(begin), m_end(end) {}

    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool atEnd() const { return m_p == m_end; }
    char peek() const { return m_p < m_end ? *m_p : '\0'; }
    void advance() { ++m_p; }
    [[noreturn]] void fail(const char *what) const { notJson(what, m_p - m_begin); }

    void expect(char c)
    {
        if (m_p >= m_end || *m_p != c)
            fail("unexpected character");
        ++m_p;
    }

    // At the opening quote.
    Scalar string()
    {
        ++m_p;
        const char *const start = m_p;
        bool escaped = false;
        for (;;) {
            if (m_p >= m_end)
                fail("unterminated string");
            const auto c = uchar(*m_p);
            if (c == '"')
                break;
            if (c < 0x20)
                fail("control character in a string");
            ++m_p;
            if (c != '\\')
                continue;
            escaped = true;
            if (m_p >= m_end)
                fail("unterminated string");
            switch (*m_p++) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u':
                for (int i = 0; i < 4; ++i, ++m_p) {
                    if (m_p >= m_end || hexValue(*m_p) < 0)
                        fail("bad escape");
                }
                break;
            default:
                fail("bad escape");
            }
        }
        Scalar s{Scalar::String, escaped, start, m_p - start};
        ++m_p;
        return s;
    }

    // Any value: scalars come back as spans, lists and objects are checked and skipped.
    Scalar value(int depth)
    {
        skipBlanks();
        switch (peek()) {
        case '"':
            return string();
        case '{':
        case '[':
            skipContainer(depth);
            return Scalar{Scalar::Other};
        case 't':
            literal("true");
            return Scalar{Scalar::True};
        case 'f':
            literal("false");
            return Scalar{Scalar::False};
        case 'n':
            literal("null");
            return Scalar{Scalar::Null};
        default:
            return number();
        }
    }

    // The members of an object at its opening brace, handed to onMember(name span, value).
    template<typename OnMember>
    void object(int depth, OnMember &&onMember)
    {
        if (depth >= kMaxDepth)
            fail("too deeply nested");
        ++m_p;
        skipBlanks();
        if (peek() == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            skipBlanks();
            if (peek() != '"')
                fail("expected a member name");
            const Scalar name = string();
            skipBlanks();
            expect(':');
            onMember(name, value(depth + 1));
            skipBlanks();
            if (peek() == ',') {
                ++m_p;
                continue;
            }
            expect('}');
            return;
        }
    }

private:
    void literal(std::string_view word)
    {
        if (m_end - m_p < qsizetype(word.size()) || std::memcmp(m_p, word.data(), word.size()) != 0)
            fail("unexpected character");
        m_p += word.size();
    }

    Scalar number()
    {
        const char *const start = m_p;
        if (peek() == '-')
            ++m_p;
        if (peek() == '0') {
            ++m_p;
        } else if (isDigit(peek())) {
            while (isDigit(peek()))
                ++m_p;
        } else {
            fail("unexpected character");
        }
        if (peek() == '.') {
            ++m_p;
            if (!isDigit(peek()))
                fail("bad number");
            while (isDigit(peek()))
                ++m_p;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_p;
            if (peek() == '+' || peek() == '-')
                ++m_p;
            if (!isDigit(peek()))
                fail("bad number");
            while (isDigit(peek()))
                ++m_p;
        }
        return Scalar{Scalar::Number, false, start, m_p - start};
    }

    void skipContainer(int depth)
    {
        if (*m_p == '{') {
            object(depth, [](const Scalar &, const Scalar &) {});
            return;
        }
        if (depth >= kMaxDepth)
            fail("too deeply nested");
        ++m_p;
        skipBlanks();
        if (peek() == ']') {
            ++m_p;
            return;
        }
        for (;;) {
            value(depth + 1);
            skipBlanks();
            if (peek() == ',') {
                ++m_p;
                continue;
            }
            expect(']');
            return;
        }
    }

    const char *const m_begin;
    const char *m_p;
    const char *const m_end;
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
    Scanner scan(begin, end);
    scan.skipBlanks();
    if (scan.atEnd())
        return out;
    if (scan.peek() != '[') {
        // A reply of another shape gives no items, but must still be JSON.
        scan.value(0);
    } else {
        scan.advance();
        scan.skipBlanks();
        if (scan.peek() == ']') {
            scan.advance();
        } else {
            std::array<Scalar, kFieldCount> fields;
            for (;;) {
                scan.skipBlanks();
                if (scan.peek() == '{') {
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
                } else {
                    scan.value(1);
                    ++out.skipped;
                }
                scan.skipBlanks();
                if (scan.peek() == ',') {
                    scan.advance();
                    continue;
                }
                scan.expect(']');
                break;
            }
        }
    }
    scan.skipBlanks();
    if (!scan.atEnd())
        scan.fail("text after the end");
    return out;
}

} // namespace

ItemList decodeItems(const QByteArray &body, MediaKind kind)
{
    if (isBlank(body))
        return {};
    if (QUtf8StringView(body).isValidUtf8())
        return readItems(body.constBegin(), body.constEnd(), kind);
    // Malformed bytes become U+FFFD, as the text of any other reply.
    const QByteArray repaired = QString(QStringDecoder(QStringConverter::Utf8).decode(body)).toUtf8();
    return readItems(repaired.constBegin(), repaired.constEnd(), kind);
}

} // namespace XtreamReply
