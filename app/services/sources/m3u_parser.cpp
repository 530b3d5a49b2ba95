#include "services/sources/m3u_parser.h"

#include "platform/fnv.h"
#include "services/sources/json_source.h"
#include "services/sources/source_errors.h"
#include "services/sources/stream_address_policy.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

using M3uDetail::Attribute;

namespace {

// ---- characters ----

// ECMAScript's \s: WhiteSpace and LineTerminator.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    if (u < 0xA0)
        return false;
    return u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F
        || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// ASCII letters and digits, then the extra characters given.
constexpr std::array<bool, 128> asciiClass(std::string_view extra)
{
    std::array<bool, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = true;
    for (char c = 'A'; c <= 'Z'; ++c)
        table[size_t(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[size_t(c)] = true;
    for (const char c : extra)
        table[size_t(c)] = true;
    return table;
}

constexpr std::array<bool, 128> kNameChars = asciiClass("_-");

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 && kNameChars[u];
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

char16_t asciiLower(char16_t u)
{
    return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
}

// The first of the characters cs in [from, end), or end. The runs of one line are short: eight
// units at a time where SSE2 is there, and no library search's set-up.
template<typename... C>
const char16_t *scanToAny(const char16_t *from, const char16_t *end, C... cs)
{
#ifdef __SSE2__
    while (end - from >= 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const __m128i hits = (_mm_cmpeq_epi16(block, _mm_set1_epi16(short(cs))) | ...);
        if (const int mask = _mm_movemask_epi8(hits))
            return from + std::countr_zero(unsigned(mask)) / 2;
        from += 8;
    }
#endif
    while (from != end && ((*from != cs) && ...))
        ++from;
    return from;
}

const char16_t *scanTo(const char16_t *from, const char16_t *end, char16_t c)
{
    return scanToAny(from, end, c);
}

// text.toString().toLower(), without Unicode's tables for ASCII text.
QString lowerText(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *p = text.utf16();
    char16_t high = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        high |= p[i];
        d[i] = asciiLower(p[i]);
    }
    if (high >= 0x80)
        return text.toString().toLower();
    return out;
}

// text starts with the ASCII prefix.
template<size_t N>
bool startsWithAscii(QStringView text, const char (&prefix)[N])
{
    constexpr qsizetype length = qsizetype(N) - 1;
    if (text.size() < length)
        return false;
    for (qsizetype i = 0; i < length; ++i) {
        if (text[i].unicode() != char16_t(prefix[i]))
            return false;
    }
    return true;
}

// name is lower-case ASCII.
bool equalsAsciiNoCase(QStringView text, QLatin1StringView name)
{
    if (text.size() != name.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (asciiLower(text[i].unicode()) != char16_t(name[i].unicode()))
            return false;
    }
    return true;
}

// word is lower-case ASCII.
bool containsAsciiNoCase(QStringView text, QLatin1StringView word)
{
    const qsizetype last = text.size() - word.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype k = 0;
        while (k < word.size() && asciiLower(text[i + k].unicode()) == char16_t(word[k].unicode()))
            ++k;
        if (k == word.size())
            return true;
    }
    return false;
}

// A whole number as the playlists write them: optional sign, decimal digits.
std::optional<qint64> wholeNumber(QStringView text)
{
    // Plain decimal digits, the common case, read directly: up to 18 cannot overflow.
    if (!text.isEmpty() && text.size() <= 18) {
        qint64 value = 0;
        qsizetype i = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        if (i == text.size())
            return value;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// ---- the scanners behind the M3uDetail helpers, here so that the parse inlines them ----

M3uDetail::AttributeList attributesOf(QStringView text)
{
    M3uDetail::AttributeList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isNameChar(text[i])) {
            ++i;
            continue;
        }
        // A match starting inside a run of name characters reaches the same end of the run and
        // so fails or succeeds alike; after a failure the whole run is passed over.
        const qsizetype nameBegin = i;
        while (i < n && isNameChar(text[i]))
            ++i;
        const qsizetype nameEnd = i;
        qsizetype j = i;
        while (j < n && isSpace(text[j]))
            ++j;
        if (j >= n || text[j] != u'=')
            continue;
        ++j;
        while (j < n && isSpace(text[j]))
            ++j;
        if (j >= n)
            continue;
        const QChar open = text[j];
        if (open == u'"' || open == u'\'') {
            const char16_t *const data = text.utf16();
            const char16_t *const stop = scanTo(data + j + 1, data + n, open.unicode());
            const qsizetype close = stop == data + n ? -1 : stop - data;
            if (close >= 0) {
                out.append({text.sliced(nameBegin, nameEnd - nameBegin), text.sliced(j + 1, close - j - 1)});
                i = close + 1;
                continue;
            }
            // An unclosed quote is the start of a bare value.
        }
        qsizetype k = j;
        while (k < n && !isSpace(text[k]) && text[k] != u',')
            ++k;
        if (k == j)
            continue;
        out.append({text.sliced(nameBegin, nameEnd - nameBegin), text.sliced(j, k - j)});
        i = k;
    }
    return out;
}

qsizetype metadataCommaOf(QStringView line)
{
    const char16_t *const data = line.utf16();
    const char16_t *const end = data + line.size();
    for (const char16_t *p = scanToAny(data, end, u',', u'"', u'\''); p != end;
         p = scanToAny(p + 1, end, u',', u'"', u'\'')) {
        if (*p == u',')
            return p - data;
        // A quoted run ends at the same quote; an unclosed one runs to the end.
        p = scanTo(p + 1, end, *p);
        if (p == end)
            return -1;
    }
    return -1;
}

// ASCII letters, digits and "-._~/?=&:;@!$()*+,": what QUrl keeps unchanged in a path and query.
constexpr std::array<bool, 128> kPlainAddressChars = asciiClass("-._~/?=&:;@!$()*+,");

// Lower-case ASCII letters, digits and "-".
constexpr std::array<bool, 128> kHostLabelChars = [] {
    std::array<bool, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = true;
    for (char c = '0'; c <= '9'; ++c)
        table[size_t(c)] = true;
    table[size_t('-')] = true;
    return table;
}();

bool isPlainAbsolute(QStringView text)
{
    // scheme "://" host [":" port] [path and query of characters QUrl leaves as they are]
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i].unicode() >= u'a' && text[i].unicode() <= u'z')
        ++i;
    if (i == 0 || i + 3 > n || text[i] != u':' || text[i + 1] != u'/' || text[i + 2] != u'/')
        return false;
    i += 3;
    const qsizetype hostBegin = i;
    {
        const char16_t *const data = text.utf16();
        const char16_t *p = data + i;
        const char16_t *const end = data + n;
        bool afterDot = true; // a "." first is an empty label too
        for (; p != end; ++p) {
            const char16_t c = *p;
            if (c == u'.') {
                if (afterDot)
                    return false; // an empty label
                afterDot = true;
            } else if (c < 0x80 && kHostLabelChars[c]) {
                afterDot = false;
            } else {
                break;
            }
        }
        i = p - data;
        if (i == hostBegin || afterDot || text[hostBegin] == u'-')
            return false;
    }
    if (i < n && text[i] == u':') {
        const qsizetype portBegin = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        const qsizetype digits = i - portBegin;
        if (digits == 0 || digits > 5 || text[portBegin] == u'0')
            return false;
        int port = 0;
        for (qsizetype k = portBegin; k < i; ++k)
            port = port * 10 + (text[k].unicode() - u'0');
        if (port > 65535)
            return false;
    }
    if (i == n)
        return true;
    if (text[i] != u'/' && text[i] != u'?')
        return false;
    const char16_t *p = text.utf16() + i;
    const char16_t *const end = text.utf16() + n;
#ifdef __SSE2__
    // The same set, eight units at a time: 0x21..0x7E without " # % ' < > [ \ ] ^ ` { | }.
    const auto is = [](__m128i v, short c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(c)); };
    const auto between = [](__m128i v, short low, short high) {
        return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16(short(low - 1))),
                             _mm_cmplt_epi16(v, _mm_set1_epi16(short(high + 1))));
    };
    for (; end - p >= 8; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // Units from 0x8000 compare as negative, so below 0x21.
        const __m128i bad = _mm_cmplt_epi16(v, _mm_set1_epi16(0x21)) | _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7E))
            | between(v, 0x22, 0x23) | is(v, 0x25) | is(v, 0x27) | is(v, 0x3C) | is(v, 0x3E)
            | between(v, 0x5B, 0x5E) | is(v, 0x60) | between(v, 0x7B, 0x7D);
        if (_mm_movemask_epi8(bad))
            return false;
    }
#endif
    for (; p != end; ++p) {
        if (*p >= 0x80 || !kPlainAddressChars[*p])
            return false;
    }
    return true;
}

// ---- attributes ----

enum class Key : quint8 {
    tvgName, groupTitle, tvgLogo, tvgId, seriesTitle, seriesName, showTitle, tvShowTitle, seasonNumber, seasonNum, season, episodeNumber, episodeNum, episode, episodeTitle, episodeName, tvgType, mediaType, contentType, streamType, type, seriesId, showId, tvShowId, episodeId, catchupDays, timeshift, xTvgUrl, urlTvg, tvgUrl,
    count
};

// The attribute names the parser reads, in the order of Key.
constexpr std::array<QLatin1StringView, size_t(Key::count)> kKeyNames = {
    QLatin1StringView("tvg-name"),
    QLatin1StringView("group-title"),
    QLatin1StringView("tvg-logo"),
    QLatin1StringView("tvg-id"),
    QLatin1StringView("series-title"),
    QLatin1StringView("series-name"),
    QLatin1StringView("show-title"),
    QLatin1StringView("tv-show-title"),
    QLatin1StringView("season-number"),
    QLatin1StringView("season-num"),
    QLatin1StringView("season"),
    QLatin1StringView("episode-number"),
    QLatin1StringView("episode-num"),
    QLatin1StringView("episode"),
    QLatin1StringView("episode-title"),
    QLatin1StringView("episode-name"),
    QLatin1StringView("tvg-type"),
    QLatin1StringView("media-type"),
    QLatin1StringView("content-type"),
    QLatin1StringView("stream-type"),
    QLatin1StringView("type"),
    QLatin1StringView("series-id"),
    QLatin1StringView("show-id"),
    QLatin1StringView("tv-show-id"),
    QLatin1StringView("episode-id"),
    QLatin1StringView("catchup-days"),
    QLatin1StringView("timeshift"),
    QLatin1StringView("x-tvg-url"),
    QLatin1StringView("url-tvg"),
    QLatin1StringView("tvg-url"),
};

// For each name length, the keys of that length (-1 ends a list).
constexpr auto kKeysByLength = [] {
    std::array<std::array<qint8, 8>, 16> table{};
    for (auto &row : table)
        row.fill(-1);
    for (size_t k = 0; k < kKeyNames.size(); ++k) {
        auto &row = table[kKeyNames[k].size()];
        size_t slot = 0;
        while (row[slot] >= 0)
            ++slot;
        row[slot] = qint8(k);
    }
    return table;
}();

// The attributes of one line with the position of each name the parser reads, so that every
// lookup is direct; the later value of a name that occurs twice wins.
class Attributes
{
public:
    explicit Attributes(M3uDetail::AttributeList list) : m_list(std::move(list))
    {
        m_slot.fill(-1);
        for (qsizetype i = 0; i < m_list.size(); ++i) {
            const QStringView name = m_list[i].name;
            if (name.size() >= qsizetype(kKeysByLength.size()))
                continue;
            for (const qint8 k : kKeysByLength[name.size()]) {
                if (k < 0)
                    break;
                if (equalsAsciiNoCase(name, kKeyNames[k])) {
                    m_slot[k] = qint32(i);
                    break;
                }
            }
        }
    }

    std::optional<QStringView> value(Key name) const
    {
        const qint32 slot = m_slot[size_t(name)];
        if (slot < 0)
            return std::nullopt;
        return m_list[slot].value;
    }

    // The first of the names whose value is present and not blank, trimmed.
    std::optional<QStringView> first(std::initializer_list<Key> names) const
    {
        for (const Key name : names) {
            if (const auto v = value(name)) {
                const QStringView t = trimmed(*v);
                if (!t.isEmpty())
                    return t;
            }
        }
        return std::nullopt;
    }

    // first(), read as a whole number; none when that value is not one.
    std::optional<qint64> wholeNumberOf(std::initializer_list<Key> names) const
    {
        const auto v = first(names);
        return v ? wholeNumber(*v) : std::nullopt;
    }

    QStringView trimmedOrEmpty(Key name) const
    {
        const auto v = value(name);
        return v ? trimmed(*v) : QStringView();
    }

private:
    M3uDetail::AttributeList m_list;
    std::array<qint32, size_t(Key::count)> m_slot;
};

// ---- classification ----

struct EpisodeInfo
{
    QString seriesTitle;
    std::optional<qint64> season;
    std::optional<qint64> episode;
    std::optional<QString> episodeTitle;
};

// A quick test that a name may hold an episode marker: every name pattern needs an "x", or
// "season" and "episode", or an "s" with an "e" after it; "season" holds an "s" with an "e"
// after it, so an "x", or an "s" followed later by an "e", is enough.
bool couldBeEpisodeName(QStringView name)
{
    // Only ASCII letters lower-case to x, s and e, so the name need not be lower-cased.
    bool seenS = false;
    for (const QChar c : name) {
        const char16_t u = asciiLower(c.unicode());
        if (u == u'x' || (seenS && u == u'e'))
            return true;
        seenS = seenS || u == u's';
    }
    return false;
}

// ---- episode names ----

// The three name patterns, all anchored at both ends:
//   ^(.*?)[\s._-]+[sS](\d{1,3})[\s._-]*[eE](\d{1,4})(?:[\s._-]+(.*))?$
//   ^(.*?)[\s._-]+(\d{1,3})[xX](\d{1,4})(?:[\s._-]+(.*))?$
//   ^(.*?)\s+season\s+(\d{1,3})\s+episode\s+(\d{1,4})(?:[\s._-]+(.*))?$   (ignoring case)
// are read by hand in one pass, with the captures a backtracking engine gives. Each has the form
// ^(.*?)R+M(?:[\s._-]+(.*))?$: a run of R characters, a marker M with the two numbers, and an
// optional title. The lazy title takes the shortest prefix after which the rest matches; the rest
// depends only on where a maximal run of R ends (a shorter run leaves an R character where the
// marker needs another one), so the match starts at the first run whose end begins a marker. A
// run is passed over at most twice (inside the marker before it, and as a run of its own), and
// markers are bounded, so a name is read in linear time. "." stops at a line feed: the series
// title cannot hold one, nor can the episode title.

bool isSeparator(QChar c)
{
    return isSpace(c) || c == u'.' || c == u'_' || c == u'-';
}

struct NameMarker
{
    QStringView season;
    QStringView episode;
    qsizetype end; // just past the episode number
};

// The end of the run of characters that pass the test, from i.
template<typename Test>
qsizetype runEnd(QStringView s, qsizetype i, Test test)
{
    while (i < s.size() && test(s[i]))
        ++i;
    return i;
}

// The digits at i when they are from 1 to max in number and no digit follows; else empty.
QStringView digitsAt(QStringView s, qsizetype i, qsizetype max)
{
    qsizetype end = i;
    while (end < s.size() && end - i <= max && isDigit(s[end]))
        ++end;
    if (end == i || end - i > max)
        return {};
    return s.sliced(i, end - i);
}

// The ASCII lower-case word at i, ignoring case as the engine does: "s" also matches the long s.
bool wordAt(QStringView s, qsizetype i, QLatin1StringView word)
{
    if (s.size() - i < word.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = s[i + k].unicode();
        const char16_t w = char16_t(word[k].unicode());
        if (asciiLower(c) != w && !(w == u's' && c == 0x017F))
            return false;
    }
    return true;
}

// The marker ending in the episode number (\d{1,4}) at i.
std::optional<NameMarker> markerWithEpisodeAt(QStringView s, QStringView season, qsizetype i)
{
    const QStringView episode = digitsAt(s, i, 4);
    if (episode.isEmpty())
        return std::nullopt;
    return NameMarker{season, episode, i + episode.size()};
}

// [sS](\d{1,3})[\s._-]*[eE](\d{1,4})
std::optional<NameMarker> seasonEpisodeAt(QStringView s, qsizetype i)
{
    if (i >= s.size() || (s[i] != u's' && s[i] != u'S'))
        return std::nullopt;
    const QStringView season = digitsAt(s, i + 1, 3);
    if (season.isEmpty())
        return std::nullopt;
    const qsizetype e = runEnd(s, i + 1 + season.size(), isSeparator);
    if (e >= s.size() || (s[e] != u'e' && s[e] != u'E'))
        return std::nullopt;
    return markerWithEpisodeAt(s, season, e + 1);
}

// (\d{1,3})[xX](\d{1,4})
std::optional<NameMarker> crossAt(QStringView s, qsizetype i)
{
    const QStringView season = digitsAt(s, i, 3);
    const qsizetype x = i + season.size();
    if (season.isEmpty() || x >= s.size() || (s[x] != u'x' && s[x] != u'X'))
        return std::nullopt;
    return markerWithEpisodeAt(s, season, x + 1);
}

// season\s+(\d{1,3})\s+episode\s+(\d{1,4}), ignoring case
std::optional<NameMarker> wordsAt(QStringView s, qsizetype i)
{
    if (!wordAt(s, i, QLatin1StringView("season")))
        return std::nullopt;
    const qsizetype seasonAt = runEnd(s, i + 6, isSpace);
    if (seasonAt == i + 6)
        return std::nullopt;
    const QStringView season = digitsAt(s, seasonAt, 3);
    if (season.isEmpty())
        return std::nullopt;
    const qsizetype word = runEnd(s, seasonAt + season.size(), isSpace);
    if (word == seasonAt + season.size() || !wordAt(s, word, QLatin1StringView("episode")))
        return std::nullopt;
    const qsizetype episodeAt = runEnd(s, word + 7, isSpace);
    if (episodeAt == word + 7)
        return std::nullopt;
    return markerWithEpisodeAt(s, season, episodeAt);
}

struct NameMatch
{
    QStringView seriesTitle;
    QStringView season;
    QStringView episode;
    QStringView episodeTitle;
};

// ^(.*?)R+M(?:[\s._-]+(.*))?$ over s, R the run characters and M the marker.
template<typename Run, typename Marker>
std::optional<NameMatch> matchName(QStringView s, Run isRun, Marker markerAt)
{
    const qsizetype firstLineFeed = s.indexOf(u'\n');
    const qsizetype lastLineFeed = s.lastIndexOf(u'\n');
    qsizetype i = 0;
    while (i < s.size()) {
        if (!isRun(s[i])) {
            ++i;
            continue;
        }
        if (firstLineFeed >= 0 && i > firstLineFeed)
            return std::nullopt;
        const qsizetype runBegin = i;
        i = runEnd(s, i, isRun);
        const std::optional<NameMarker> marker = markerAt(s, i);
        if (!marker)
            continue;
        if (marker->end == s.size())
            return NameMatch{s.first(runBegin), marker->season, marker->episode, {}};
        if (!isSeparator(s[marker->end]))
            continue;
        const qsizetype titleBegin = runEnd(s, marker->end, isSeparator);
        if (lastLineFeed >= titleBegin)
            continue;
        return NameMatch{s.first(runBegin), marker->season, marker->episode, s.sliced(titleBegin)};
    }
    return std::nullopt;
}

std::optional<NameMatch> matchEpisodePattern(int pattern, QStringView name)
{
    switch (pattern) {
    case 0:
        return matchName(name, isSeparator, seasonEpisodeAt);
    case 1:
        return matchName(name, isSeparator, crossAt);
    default:
        return matchName(name, isSpace, wordsAt);
    }
}

// The word pattern needs both words in ASCII letters.
bool mayMatchWords(QStringView name)
{
    return containsAsciiNoCase(name, QLatin1StringView("season")) && containsAsciiNoCase(name, QLatin1StringView("episode"));
}

std::optional<EpisodeInfo> episodeFromName(QStringView name)
{
    const QStringView view = trimmed(name);
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && !mayMatchWords(view))
            continue;
        const std::optional<NameMatch> m = matchEpisodePattern(i, view);
        if (!m)
            continue;
        EpisodeInfo info;
        info.seriesTitle = M3uDetail::cleanTitle(m->seriesTitle);
        if (info.seriesTitle.isEmpty())
            return std::nullopt;
        info.season = wholeNumber(m->season);
        info.episode = wholeNumber(m->episode);
        const QString title = M3uDetail::cleanTitle(m->episodeTitle);
        if (!title.isEmpty())
            info.episodeTitle = title;
        return info;
    }
    return std::nullopt;
}

std::optional<EpisodeInfo> episodeInfo(const Attributes &attrs, QStringView name)
{
    std::optional<EpisodeInfo> fromName;
    if (couldBeEpisodeName(name))
        fromName = episodeFromName(name);

    const auto seriesTitle = attrs.first({Key::seriesTitle, Key::seriesName,
                                          Key::showTitle, Key::tvShowTitle});
    const auto season = attrs.wholeNumberOf(
        {Key::seasonNumber, Key::seasonNum, Key::season});
    const auto episode = attrs.wholeNumberOf(
        {Key::episodeNumber, Key::episodeNum, Key::episode});
    const auto episodeTitle = attrs.first({Key::episodeTitle, Key::episodeName});
    if (!seriesTitle && !season && !episode)
        return fromName;

    EpisodeInfo info;
    info.seriesTitle = seriesTitle ? seriesTitle->toString()
                                   : (fromName ? fromName->seriesTitle : name.toString());
    info.season = season ? season : (fromName ? fromName->season : std::nullopt);
    info.episode = episode ? episode : (fromName ? fromName->episode : std::nullopt);
    if (episodeTitle)
        info.episodeTitle = episodeTitle->toString();
    else if (fromName)
        info.episodeTitle = fromName->episodeTitle;
    return info;
}

std::optional<MediaKind> explicitKind(const Attributes &attrs)
{
    const auto v = attrs.first({Key::tvgType, Key::mediaType,
                                Key::contentType, Key::streamType,
                                Key::type});
    if (!v)
        return std::nullopt;
    QString word;
    word.reserve(v->size());
    bool inRun = false;
    for (const QChar c : lowerText(*v)) {
        if (c == u'_' || c == u'-') {
            if (!inRun)
                word += u' ';
            inRun = true;
        } else {
            word += c;
            inRun = false;
        }
    }
    const QStringView t = trimmed(word);
    if (t == u"live" || t == u"linear" || t == u"channel" || t == u"tv")
        return MediaKind::live;
    if (t == u"movie" || t == u"film" || t == u"vod" || t == u"video on demand")
        return MediaKind::movie;
    if (t == u"series" || t == u"show" || t == u"tv show" || t == u"tv series" || t == u"episode")
        return MediaKind::series;
    return std::nullopt;
}

// The extension of the address's last path segment as written (see containerExtension).
std::optional<QStringView> extensionView(QStringView address)
{
    const char16_t *const begin = address.utf16();
    const char16_t *const end = scanToAny(begin, begin + address.size(), u'?', u'#');
    const char16_t *segment = end;
    while (segment != begin && segment[-1] != u'/')
        --segment;
    const char16_t *dot = end; // just past the last "."
    while (dot != segment && dot[-1] != u'.')
        --dot;
    if (dot == segment)
        return std::nullopt;
    const qsizetype length = end - dot;
    if (length == 0 || length > 5)
        return std::nullopt;
    return QStringView(dot, end);
}

QString lowerExtension(QStringView extension)
{
    QString out = extension.toString();
    for (QChar &c : out) {
        if (c.unicode() >= 0x80)
            return out.toLower();
        c = QChar(asciiLower(c.unicode()));
    }
    return out;
}

bool isVideoFile(std::optional<QStringView> extension)
{
    static constexpr std::array<QLatin1StringView, 8> kVideo = {
        QLatin1StringView("mp4"), QLatin1StringView("mkv"), QLatin1StringView("avi"), QLatin1StringView("mov"),
        QLatin1StringView("m4v"), QLatin1StringView("webm"), QLatin1StringView("wmv"), QLatin1StringView("flv")};
    if (!extension)
        return false;
    const QString lower = lowerExtension(*extension);
    return std::find(kVideo.begin(), kVideo.end(), lower) != kVideo.end();
}

// The path patterns (^|/)series(/|$), (^|/)movie(/|$) and (^|/)live(/|$) over the lower-cased
// address: the word as a whole segment. Lower-casing turns no other character into an ASCII
// letter of these words or into "/", so the address is compared as it is, ASCII letters
// without regard to case.
enum PathWord : unsigned { kSeriesSegment = 1, kMovieSegment = 2, kLiveSegment = 4 };

// Which of the three words are whole segments of the address, in one pass.
unsigned pathWords(QStringView address)
{
    unsigned found = 0;
    const char16_t *p = address.utf16();
    const char16_t *const end = p + address.size();
    for (;;) {
        const char16_t *slash = scanTo(p, end, u'/');
        const QStringView segment(p, slash);
        switch (segment.size()) {
        case 6:
            if (equalsAsciiNoCase(segment, QLatin1StringView("series")))
                found |= kSeriesSegment;
            break;
        case 5:
            if (equalsAsciiNoCase(segment, QLatin1StringView("movie")))
                found |= kMovieSegment;
            break;
        case 4:
            if (equalsAsciiNoCase(segment, QLatin1StringView("live")))
                found |= kLiveSegment;
            break;
        default:
            break;
        }
        if (slash == end)
            return found;
        p = slash + 1;
    }
}

// \w and \b of the patterns: ASCII letters, digits and "_".
constexpr std::array<bool, 128> kWordChars = asciiClass("_");

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 && kWordChars[u];
}

// Whether a word boundary follows the word character before at.
bool boundaryAt(QStringView s, qsizetype at)
{
    return at == s.size() || !isWordChar(s[at]);
}

// s holds word at i, optionally followed by "s" when plural, then a word boundary.
bool wordThenBoundary(QStringView s, qsizetype i, QLatin1StringView word, bool plural = false)
{
    if (!QStringView(s).sliced(i).startsWith(word))
        return false;
    const qsizetype end = i + word.size();
    return boundaryAt(s, end) || (plural && end < s.size() && s[end] == u's' && boundaryAt(s, end + 1));
}

// \b(series|tv\s*shows?|episodes?)\b over the lower-cased group. The pattern starts with a word
// character after a boundary, so only the starts of words are tried.
bool isSeriesGroup(QStringView group)
{
    for (qsizetype i = 0; i < group.size(); ++i) {
        if (!isWordChar(group[i]) || (i > 0 && isWordChar(group[i - 1])))
            continue;
        if (wordThenBoundary(group, i, QLatin1StringView("series"))
            || wordThenBoundary(group, i, QLatin1StringView("episode"), true))
            return true;
        if (group.sliced(i).startsWith(u"tv")) {
            const qsizetype show = runEnd(group, i + 2, isSpace);
            if (wordThenBoundary(group, show, QLatin1StringView("show"), true))
                return true;
        }
    }
    return false;
}

MediaKind classify(const Attributes &attrs, QStringView group, QStringView address,
                   std::optional<QStringView> extension, bool isEpisode)
{
    if (const auto kind = explicitKind(attrs))
        return *kind;
    if (isEpisode)
        return MediaKind::series;
    const unsigned words = pathWords(address);
    if (words & kSeriesSegment)
        return MediaKind::series;
    if (words & kMovieSegment)
        return MediaKind::movie;
    if (words & kLiveSegment)
        return MediaKind::live;
    if (!isVideoFile(extension))
        return MediaKind::live;
    // A video file under a film group, or under any other, is a film.
    return isSeriesGroup(lowerText(group)) ? MediaKind::series : MediaKind::movie;
}

// \b(19|20)\d{2}\b: the first four digits standing as a word and beginning 19 or 20.
std::optional<QString> year(QStringView name)
{
    for (qsizetype i = 0; i + 4 <= name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const char16_t d = name[i + 1].unicode();
        if (!((c == u'1' && d == u'9') || (c == u'2' && d == u'0')))
            continue;
        if (isDigit(name[i + 2]) && isDigit(name[i + 3]) && (i == 0 || !isWordChar(name[i - 1]))
            && boundaryAt(name, i + 4))
            return name.sliced(i, 4).toString();
    }
    return std::nullopt;
}

// ---- addresses ----

// A text copied into a buffer that is reused from entry to entry: no allocation while the
// buffer is not shared and large enough (a buffer still shared is detached, so a text kept from
// it earlier stays as it was).
void assign(QString &buffer, QStringView text)
{
    buffer.resize(text.size());
    if (!text.isEmpty())
        std::memcpy(buffer.data(), text.data(), size_t(text.size()) * sizeof(QChar));
}

// resolveAddress into a reused buffer; the scheme's length, or none when the text does not parse.
std::optional<qsizetype> resolveInto(QString &buffer, QStringView text, const QUrl &base)
{
    if (isPlainAbsolute(text)) {
        assign(buffer, text);
        // The scheme is the letters before the first ":".
        return scanTo(text.utf16(), text.utf16() + text.size(), u':') - text.utf16();
    }
    auto address = M3uDetail::resolveAddress(text, base);
    if (!address)
        return std::nullopt;
    buffer = std::move(address->text);
    return address->schemeLength;
}

std::optional<QString> resolve(QStringView text, const QUrl &base)
{
    const auto address = M3uDetail::resolveAddress(trimmed(text), base);
    if (!address)
        return std::nullopt;
    return address->text;
}

bool isLocalFile(const QUrl &address)
{
    return address.isLocalFile() || (address.isValid() && address.scheme().isEmpty());
}

// "<prefix>-<8 hex digits>" in one allocation.
QString prefixedHash(QLatin1StringView prefix, QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint32_t h = fnv1a32(text);
    QString out(prefix.size() + 9, Qt::Uninitialized);
    QChar *d = out.data();
    for (const char c : prefix)
        *d++ = QLatin1Char(c);
    *d++ = u'-';
    for (int shift = 28; shift >= 0; shift -= 4)
        *d++ = QLatin1Char(kHex[(h >> shift) & 0xF]);
    return out;
}

// ---- the catalogue being built ----

struct TextViewHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const { return qHash(text); }
};

struct TextViewEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

struct SeriesBuilder
{
    QString id;
    QString name;
    QString categoryId;
    std::optional<QString> icon;
    QList<Episode> episodes;
};

class CatalogueBuilder
{
public:
    CatalogueBuilder() = default;

    // Room for the entries of a playlist of this many characters or bytes. Entries take 100 or
    // more as a rule; the room not filled is never touched, so costs no memory in use.
    void expect(qint64 size) { m_playlist.items.reserve(qsizetype(std::min<qint64>(size / 100, 1 << 24)) + 16); }

    QString categoryId(MediaKind kind, QStringView group)
    {
        // A playlist has few groups: most lookups end in this small cache.
        RecentGroup &recent = m_recent[recentSlot(kind, group)];
        if (!recent.id.isNull() && recent.kind == kind && group == QStringView(recent.group))
            return recent.id;
        QString id = lookUpCategoryId(kind, group);
        recent.kind = kind;
        assign(recent.group, group);
        recent.id = id;
        return id;
    }

    QString lookUpCategoryId(MediaKind kind, QStringView group)
    {
        auto &byGroup = m_byGroup[mediaKindPosition(kind)];
        if (const auto hit = byGroup.find(group); hit != byGroup.end())
            return hit->second;
        QString name = group.toString();
        if (name.isEmpty()) {
            name = kind == MediaKind::live ? QStringLiteral("Other")
                 : kind == MediaKind::series ? QStringLiteral("Series")
                                             : QStringLiteral("Movies");
        }
        const QString lower = lowerText(name);
        const QString key = mediaKindName(kind) + u'|' + lower;
        auto it = m_categoryIds.constFind(key);
        if (it == m_categoryIds.constEnd()) {
            const QLatin1StringView prefix = kind == MediaKind::live ? QLatin1StringView("m3u-g")
                                           : kind == MediaKind::series ? QLatin1StringView("m3u-sg")
                                                                       : QLatin1StringView("m3u-mg");
            const QString id = prefixedHash(prefix, lower);
            m_playlist.categories.append(Category{.id = id, .name = name, .kind = kind});
            it = m_categoryIds.insert(key, id);
        }
        byGroup.emplace(group.toString(), *it);
        return *it;
    }

    SeriesBuilder &series(const QString &id)
    {
        auto it = m_seriesIndex.constFind(id);
        if (it == m_seriesIndex.constEnd()) {
            it = m_seriesIndex.insert(id, m_series.size());
            m_series.push_back(SeriesBuilder{.id = id, .name = {}, .categoryId = {}, .icon = {}, .episodes = {}});
        }
        return m_series[*it];
    }

    bool isNewSeries(const QString &id) const { return !m_seriesIndex.contains(id); }

    void add(MediaItem item)
    {
        QList<MediaItem> &items = m_playlist.items;
        if (m_chunks.empty() && items.size() < items.capacity()) {
            items.append(std::move(item));
            return;
        }
        // Past the room expected: chunks, moved into the list at the end.
        if (m_chunks.empty() || m_chunks.back().size() == kChunkSize) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kChunkSize);
        }
        m_chunks.back().push_back(std::move(item));
    }
    void skip() { ++m_playlist.skipped; }

    M3uPlaylist finish(std::optional<QString> guide)
    {
        // The list is made at its final size and each chunk freed once moved, so the items are
        // never held twice over.
        qsizetype count = m_playlist.items.size() + qsizetype(m_series.size());
        for (const auto &chunk : m_chunks)
            count += qsizetype(chunk.size());
        if (m_playlist.items.capacity() < count)
            m_playlist.items.reserve(count);
        for (auto &chunk : m_chunks) {
            for (MediaItem &item : chunk)
                m_playlist.items.append(std::move(item));
            std::vector<MediaItem>().swap(chunk);
        }
        m_chunks.clear();
        m_playlist.episodes.reserve(m_series.size());
        for (SeriesBuilder &s : m_series) {
            std::stable_sort(s.episodes.begin(), s.episodes.end(), [](const Episode &a, const Episode &b) {
                return a.season != b.season ? a.season < b.season : a.number < b.number;
            });
            m_playlist.items.append(MediaItem({.id = s.id, .kind = MediaKind::series, .name = s.name,
                                               .categoryId = s.categoryId, .icon = s.icon}));
            m_playlist.episodes.append({s.id, std::move(s.episodes)});
        }
        m_series.clear();
        if (m_playlist.items.isEmpty())
            throw M3uFormatException(QStringLiteral("The playlist did not contain any playable entries."));
        m_playlist.xmltvUrl = std::move(guide);
        return std::move(m_playlist);
    }

private:
    static constexpr size_t kChunkSize = 4096;

    M3uPlaylist m_playlist;
    std::vector<std::vector<MediaItem>> m_chunks; // channels and films in file order
    QHash<QString, QString> m_categoryIds; // kind name "|" lower-cased name -> id
    QHash<QString, qsizetype> m_seriesIndex;
    std::vector<SeriesBuilder> m_series;
    // Per kind, the group as written -> category id, looked up without making a text.
    std::array<std::unordered_map<QString, QString, TextViewHash, TextViewEqual>, 3> m_byGroup;
    // A slot from a quick hash of kind and group; a clash only costs a lookup.
    size_t recentSlot(MediaKind kind, QStringView group) const
    {
        quint32 h = quint32(kind) + 1;
        for (const QChar c : group)
            h = h * 31 + c.unicode();
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return h % m_recent.size();
    }

    struct RecentGroup
    {
        MediaKind kind = MediaKind::movie;
        QString group; // as written
        QString id;    // null while the slot is empty
    };
    std::array<RecentGroup, 256> m_recent;
};

// ---- one entry ----

// Texts of one entry made in buffers reused from entry to entry.
struct EntryBuffers
{
    QString address;
    QString icon;
    QString epgChannelId;
};

void buildEntry(CatalogueBuilder &out, QStringView entryLine, EntryBuffers &buffers, const QUrl &base)
{
    const QString &address = buffers.address;
    const qsizetype comma = metadataCommaOf(entryLine);
    const QStringView attributePart = comma < 0 ? entryLine : entryLine.first(comma);
    const QStringView title = comma < 0 ? QStringView() : trimmed(entryLine.sliced(comma + 1));
    const Attributes attrs(attributesOf(attributePart));

    QString name;
    if (!title.isEmpty()) {
        name = title.toString();
    } else {
        const QStringView tvgName = attrs.trimmedOrEmpty(Key::tvgName);
        name = tvgName.isEmpty() ? QStringLiteral("Channel") : tvgName.toString();
    }
    const QStringView group = attrs.trimmedOrEmpty(Key::groupTitle);

    std::optional<EpisodeInfo> info = episodeInfo(attrs, name);
    const std::optional<QStringView> extensionText = extensionView(address);
    const MediaKind kind = classify(attrs, group, address, extensionText, info.has_value());
    const auto extension = [&]() -> std::optional<QString> {
        return extensionText ? std::optional<QString>(lowerExtension(*extensionText)) : std::nullopt;
    };
    QString categoryId = out.categoryId(kind, group);

    std::optional<QString> icon;
    const QStringView logo = attrs.trimmedOrEmpty(Key::tvgLogo);
    if (!logo.isEmpty() && resolveInto(buffers.icon, logo, base))
        icon = buffers.icon;

    const QStringView tvgId = attrs.trimmedOrEmpty(Key::tvgId);
    const QStringView idText = tvgId.isEmpty() ? QStringView(address) : tvgId;

    switch (kind) {
    case MediaKind::series: {
        if (!info)
            info = EpisodeInfo{.seriesTitle = name, .season = {}, .episode = {}, .episodeTitle = {}};
        QString seriesKey;
        if (const auto key = attrs.first({Key::seriesId, Key::showId,
                                          Key::tvShowId}))
            seriesKey = key->toString();
        else
            seriesKey = lowerText(group) + u'|' + lowerText(M3uDetail::cleanTitle(info->seriesTitle));
        const QString seriesId = prefixedHash(QLatin1StringView("m3u-series"), seriesKey);
        const bool isNew = out.isNewSeries(seriesId);
        SeriesBuilder &series = out.series(seriesId);
        if (isNew) {
            series.name = info->seriesTitle;
            series.categoryId = categoryId;
            series.icon = icon;
        } else if (!series.icon) {
            series.icon = icon;
        }
        const qint64 number = info->episode.value_or(series.episodes.size() + 1);
        const qint64 season = info->season.value_or(1);
        const auto episodeIdAttr = attrs.first({Key::episodeId});
        const QString episodeId = prefixedHash(QLatin1StringView("m3u-ep"),
                                               episodeIdAttr ? *episodeIdAttr : QStringView(address));
        QString episodeTitle;
        if (info->episodeTitle && !trimmed(*info->episodeTitle).isEmpty())
            episodeTitle = trimmed(*info->episodeTitle).toString();
        else
            episodeTitle = QStringLiteral("Episode ") + QString::number(number);
        series.episodes.append(Episode{.id = episodeId, .season = int(season), .number = int(number),
                                       .title = episodeTitle, .containerExtension = extension(), .image = icon,
                                       .overview = {}, .durationSecs = {}, .url = address});
        break;
    }
    case MediaKind::live: {
        std::optional<qint64> days;
        if (const auto v = attrs.value(Key::catchupDays))
            days = wholeNumber(trimmed(*v));
        else if (const auto t = attrs.value(Key::timeshift))
            days = wholeNumber(trimmed(*t));
        const int catchupDays = int(std::clamp<qint64>(days.value_or(0), INT_MIN, INT_MAX));
        out.add(MediaItem({.id = prefixedHash(QLatin1StringView("m3u"), idText),
                           .kind = MediaKind::live,
                           .name = std::move(name),
                           .categoryId = std::move(categoryId),
                           .icon = std::move(icon),
                           .url = address,
                           .epgChannelId = tvgId.isEmpty() ? std::nullopt
                                                           : std::optional<QString>((assign(buffers.epgChannelId, tvgId),
                                                                                     buffers.epgChannelId)),
                           .hasCatchup = catchupDays > 0,
                           .catchupDays = catchupDays}));
        break;
    }
    case MediaKind::movie:
        out.add(MediaItem({.id = prefixedHash(QLatin1StringView("m3u-movie"), idText),
                           .kind = MediaKind::movie,
                           .name = name,
                           .categoryId = std::move(categoryId),
                           .icon = std::move(icon),
                           .containerExtension = extension(),
                           .year = year(name),
                           .url = address}));
        break;
    }
}

// The parse proper, one line at a time ("\n" splits lines): the playlist text without its
// first U+FEFF is the lines given, joined by "\n".
class LineParser
{
public:
    // removeBom: whether the first U+FEFF is still to be taken out of the lines.
    LineParser(const QUrl &base, const std::optional<QString> &guideOverride, bool removeBom = true)
        : m_base(base), m_local(isLocalFile(base)), m_guideOverride(guideOverride), m_bomRemoved(!removeBom)
    {
    }

    // owner: the text raw lies in, when it does not outlive the call; the parser may swap its
    // contents with a text of its own. Without one, raw stays valid until the parse ends.
    // mayHoldBom: false when the caller knows raw holds no U+FEFF.
    void line(QStringView raw, QString *owner = nullptr, bool mayHoldBom = true)
    {
        if (!m_bomRemoved && mayHoldBom) {
            if (const qsizetype bom = raw.indexOf(QChar(0xFEFF)); bom >= 0) {
                m_bomRemoved = true;
                m_withoutBom.resize(0);
                m_withoutBom.append(raw.first(bom)).append(raw.sliced(bom + 1));
                raw = m_withoutBom;
                owner = &m_withoutBom;
            }
        }
        if (m_hls)
            return;
        const QStringView line = trimmed(raw);
        if (line.isEmpty())
            return;
        // The pattern ^\s*#EXT-X- over the whole text, where only "\n" starts a line.
        if (startsWithAscii(line, "#EXT-X-")) {
            m_hls = true;
            return;
        }
        if (!m_headerSeen) {
            m_headerSeen = true;
            if (startsWithAscii(line, "#EXTM3U")) {
                const Attributes header(attributesOf(line.sliced(7)));
                for (const Key name : {Key::xTvgUrl, Key::urlTvg, Key::tvgUrl}) {
                    if (const auto v = header.value(name)) {
                        m_headerGuideText = v->toString();
                        break;
                    }
                }
            }
        }
        if (startsWithAscii(line, "#EXTINF:")) {
            // The view stays valid: the text it lies in moves into m_pendingText.
            m_pending = line;
            if (owner)
                std::swap(*owner, m_pendingText);
            m_hasPending = true;
            return;
        }
        if (startsWithAscii(line, "#"))
            return;
        if (!m_hasPending)
            return;
        m_hasPending = false;
        const auto schemeLength = resolveInto(m_buffers.address, line, m_base);
        if (!schemeLength || !isAcceptableStreamScheme(QStringView(m_buffers.address).first(*schemeLength), m_local)) {
            m_out.skip();
            return;
        }
        buildEntry(m_out, m_pending, m_buffers, m_base);
    }

    M3uPlaylist finish()
    {
        if (m_hls)
            throw M3uFormatException(QStringLiteral("That address is one channel, not a channel playlist."));
        std::optional<QString> guide;
        if (m_guideOverride) {
            guide = trimmed(*m_guideOverride).isEmpty() ? std::nullopt : resolve(*m_guideOverride, m_base);
        } else if (m_headerGuideText && !trimmed(*m_headerGuideText).isEmpty()) {
            const auto address = M3uDetail::resolveAddress(trimmed(*m_headerGuideText), m_base);
            if (address && isAcceptableGuideAddress(QUrl(address->text), m_local))
                guide = address->text;
        }
        return m_out.finish(std::move(guide));
    }

private:
    QUrl m_base;
    bool m_local;
    std::optional<QString> m_guideOverride;
    std::optional<QString> m_headerGuideText;
    bool m_bomRemoved;
    bool m_headerSeen = false;
    bool m_hls = false;
    bool m_hasPending = false;
public:
    void expect(qint64 size) { m_out.expect(size); }

private:
    QStringView m_pending; // the last entry line, trimmed
    QString m_pendingText; // the text m_pending lies in, when the line had an owner
    QString m_withoutBom;  // the line that held the first U+FEFF, without it
    EntryBuffers m_buffers;
    CatalogueBuilder m_out;
};

void parseLinesOf(LineParser &parser, QStringView text)
{
    const qsizetype firstBom = text.indexOf(QChar(0xFEFF));
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0)
            end = text.size();
        parser.line(text.sliced(pos, end - pos), nullptr, firstBom >= pos && firstBom < end);
        pos = end + 1;
    }
}

M3uPlaylist parseText(const QString &text, const QUrl &base, const std::optional<QString> &guideOverride)
{
    if (looksLikeJson(text)) {
        QString m3u;
        int refused = 0;
        try {
            m3u = jsonPlaylistToM3u(text, &refused); // it drops the byte-order mark itself
        } catch (const FormatError &e) {
            throw M3uFormatException(e.message());
        }
        LineParser parser(base, guideOverride, false);
        parser.expect(m3u.size());
        parseLinesOf(parser, m3u);
        M3uPlaylist playlist = parser.finish();
        playlist.skipped += refused;
        return playlist;
    }
    LineParser parser(base, guideOverride);
    parser.expect(text.size());
    parseLinesOf(parser, text);
    return parser.finish();
}

} // namespace

// ---- M3uPlaylist ----

QList<Episode> M3uPlaylist::episodesOf(const QString &seriesId) const
{
    for (const auto &[id, list] : episodes) {
        if (id == seriesId)
            return list;
    }
    return {};
}

// ---- helpers ----

namespace M3uDetail {

AttributeList attributes(QStringView text)
{
    return attributesOf(text);
}

qsizetype metadataComma(QStringView line)
{
    return metadataCommaOf(line);
}

bool isPlainAbsoluteAddress(QStringView text)
{
    return isPlainAbsolute(text);
}

std::optional<ResolvedAddress> resolveAddress(QStringView text, const QUrl &base)
{
    if (isPlainAbsoluteAddress(text))
        return ResolvedAddress{text.toString(), text.indexOf(u':')};
    QUrl url(text.toString());
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme().isEmpty())
        url = base.resolved(url);
    return ResolvedAddress{url.toString(QUrl::FullyEncoded), url.scheme().size()};
}

QString hash(QStringView text)
{
    return fnvHex(text);
}

std::optional<QString> containerExtension(QStringView address)
{
    const auto extension = extensionView(address);
    return extension ? std::optional<QString>(lowerExtension(*extension)) : std::nullopt;
}

QString cleanTitle(QStringView text)
{
    const auto isEdge = [](QChar c) { return isSpace(c) || c == u'.' || c == u'_' || c == u'-'; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isEdge(text[begin]))
        ++begin;
    while (end > begin && isEdge(text[end - 1]))
        --end;
    // Runs of "." and "_" become one space, then runs of white space one space.
    QString out;
    out.reserve(end - begin);
    bool lastSpace = false;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        if (c == u'.' || c == u'_' || isSpace(c)) {
            if (!lastSpace)
                out += u' ';
            lastSpace = true;
        } else {
            out += c;
            lastSpace = false;
        }
    }
    return trimmed(out).toString();
}

} // namespace M3uDetail

// ---- the parse ----

namespace {

// Widens ASCII bytes to UTF-16; false, with out left half written, at the first other byte.
bool widenAscii(const char *p, qsizetype n, char16_t *out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(block))
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(block, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(block, zero));
    }
#endif
    for (; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c >= 0x80)
            return false;
        out[i] = c;
    }
    return true;
}

} // namespace

struct M3uStreamParser::State
{
    enum class Mode { undecided, lines, json };

    QUrl base;
    std::optional<QString> guideOverride;
    LineParser parser;
    Mode mode = Mode::undecided;
    QStringList held;    // the lines before the first character that tells JSON from M3U
    QString jsonText;    // the whole text of a JSON playlist
    QByteArray carry;    // the unfinished line of the pieces so far
    QString decoded;     // the line being handed on
    bool firstLine = true;
    bool ended = false;
    bool validUtf8 = true;

    State(QUrl address, std::optional<QString> guide, qint64 expectedBytes)
        : base(std::move(address)), guideOverride(std::move(guide)), parser(base, guideOverride)
    {
        parser.expect(expectedBytes);
    }

    // One line without its "\n"; last: the end of the input (no "\n" follows).
    void line(QByteArrayView bytes, bool last)
    {
        const bool ascii = decode(bytes, last);
        firstLine = false;
        switch (mode) {
        case Mode::lines:
            parser.line(decoded, &decoded, !ascii);
            return;
        case Mode::json:
            jsonText += u'\n';
            jsonText += decoded;
            return;
        case Mode::undecided:
            break;
        }
        // looksLikeJson, one line at a time.
        for (const QChar c : std::as_const(decoded)) {
            if (c.isSpace() || c == QChar(0xFEFF))
                continue;
            if (c == u'[' || c == u'{') {
                mode = Mode::json;
                jsonText = held.join(u'\n');
                if (!held.isEmpty())
                    jsonText += u'\n';
                jsonText += decoded;
            } else {
                mode = Mode::lines;
                for (QString &earlier : held)
                    parser.line(earlier, &earlier);
                parser.line(decoded, &decoded);
            }
            held.clear();
            return;
        }
        held.append(decoded);
    }

    // True when the line is ASCII.
    bool decode(QByteArrayView bytes, bool last)
    {
        const qsizetype n = bytes.size();
        decoded.resize(n);
        if (widenAscii(bytes.data(), n, reinterpret_cast<char16_t *>(decoded.data())))
            return true;
        // A decoder of the whole text skips only the first BOM, reports a sequence cut by "\n" as
        // malformed and keeps one unfinished at the end waiting for more.
        int flags = 0;
        if (!last)
            flags |= int(QStringConverter::Flag::Stateless);
        if (!firstLine)
            flags |= int(QStringConverter::Flag::ConvertInitialBom);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag(flags));
        decoded.resize(decoder.requiredSpace(n));
        QChar *end = decoder.appendToBuffer(decoded.data(), bytes);
        decoded.truncate(end - decoded.constData());
        if (decoder.hasError())
            validUtf8 = false;
        return false;
    }
};

M3uStreamParser::M3uStreamParser(QUrl playlistAddress, std::optional<QString> guideOverride, qint64 expectedBytes)
    : m_state(std::make_unique<State>(std::move(playlistAddress), std::move(guideOverride), expectedBytes))
{
}

M3uStreamParser::~M3uStreamParser() = default;

void M3uStreamParser::feed(QByteArrayView piece)
{
    State &s = *m_state;
    if (s.ended)
        return;
    qsizetype pos = 0;
    while (pos < piece.size()) {
        const void *hit = std::memchr(piece.data() + pos, '\n', size_t(piece.size() - pos));
        if (!hit) {
            s.carry.append(piece.sliced(pos));
            return;
        }
        const qsizetype end = static_cast<const char *>(hit) - piece.data();
        if (s.carry.isEmpty()) {
            s.line(piece.sliced(pos, end - pos), false);
        } else {
            s.carry.append(piece.sliced(pos, end - pos));
            s.line(s.carry, false);
            s.carry.resize(0);
        }
        pos = end + 1;
    }
}

bool M3uStreamParser::endInput()
{
    State &s = *m_state;
    if (!s.ended) {
        s.line(s.carry, true);
        s.carry = QByteArray();
        s.ended = true;
    }
    return s.validUtf8;
}

M3uPlaylist M3uStreamParser::finish()
{
    endInput();
    State &s = *m_state;
    switch (s.mode) {
    case State::Mode::json:
        return parseText(s.jsonText, s.base, s.guideOverride);
    case State::Mode::undecided:
        for (QString &line : s.held)
            s.parser.line(line, &line);
        break;
    case State::Mode::lines:
        break;
    }
    return s.parser.finish();
}

M3uPlaylist parseM3u(const QString &text, const QUrl &playlistAddress, const std::optional<QString> &guideOverride)
{
    return parseText(text, playlistAddress, guideOverride);
}
