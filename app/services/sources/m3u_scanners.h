#pragma once

// The character tests and scanners the playlist parser reads its lines with: ECMAScript white
// space, ASCII classes, searches over UTF-16 units, the attribute pairs and metadata comma of an
// entry line, and addresses taken as they are. The small tests are inline so that every scan
// over a line inlines them. Internal to the parser (m3u_parser.h has what tests use). Any thread.

#include "services/sources/m3u_parser.h"

#include <QString>
#include <QStringView>

#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace M3uDetail {

// ---- characters ----

// ECMAScript's \s: WhiteSpace and LineTerminator.
inline bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0x20)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    if (u < 0xA0)
        return false;
    return u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F
        || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

// trimmed() of a text that starts or ends with what may be white space.
QStringView trimmedEnds(QStringView text);

// The text without ECMAScript white space at either end. Most texts have none: two tests of a
// unit that can be white space (up to U+0020, from U+00A0) tell them.
inline QStringView trimmed(QStringView text)
{
    const auto maySpace = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() >= 0xA0; };
    if (text.isEmpty() || (!maySpace(text.front()) && !maySpace(text.back())))
        return text;
    return trimmedEnds(text);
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

inline constexpr std::array<bool, 128> kNameChars = asciiClass("_-");

inline bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 && kNameChars[u];
}

inline bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

inline char16_t asciiLower(char16_t u)
{
    return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
}

// ---- searches ----

#ifdef __SSE2__
// Per unit of eight: all ones where the unit is c, or lies in [low, high] (both below 0x8000).
inline __m128i unitsEqual(__m128i units, short c)
{
    return _mm_cmpeq_epi16(units, _mm_set1_epi16(c));
}

inline __m128i unitsBetween(__m128i units, short low, short high)
{
    return _mm_and_si128(_mm_cmpgt_epi16(units, _mm_set1_epi16(short(low - 1))),
                         _mm_cmplt_epi16(units, _mm_set1_epi16(short(high + 1))));
}
#endif

// The first of the characters cs in [from, end), or end. The runs of one line are short: eight
// units at a time where SSE2 is there, and no library search's set-up.
template<typename... C>
const char16_t *scanToAny(const char16_t *from, const char16_t *end, C... cs)
{
#ifdef __SSE2__
    if (end - from >= 8) {
        // The last block may overlap the one before: its units there have no hit.
        for (;;) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
            const __m128i hits = (_mm_cmpeq_epi16(block, _mm_set1_epi16(short(cs))) | ...);
            if (const int mask = _mm_movemask_epi8(hits))
                return from + std::countr_zero(unsigned(mask)) / 2;
            if (end - from == 8)
                return end;
            from = end - from >= 16 ? from + 8 : end - 8;
        }
    }
#endif
    while (from != end && ((*from != cs) && ...))
        ++from;
    return from;
}

inline const char16_t *scanTo(const char16_t *from, const char16_t *end, char16_t c)
{
    return scanToAny(from, end, c);
}

// The end of the run of characters that pass the test, from i.
template<typename Test>
qsizetype runEnd(QStringView s, qsizetype i, Test test)
{
    while (i < s.size() && test(s[i]))
        ++i;
    return i;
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
inline bool equalsAsciiNoCase(QStringView text, QLatin1StringView name)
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
bool containsAsciiNoCase(QStringView text, QLatin1StringView word);

// ---- texts ----

// text.toString().toLower(), without Unicode's tables for ASCII text.
QString lowerText(QStringView text);

// A whole number as the playlists write them: optional sign, decimal digits.
std::optional<qint64> wholeNumber(QStringView text);

// A text copied into a buffer that is reused from entry to entry: no allocation while the
// buffer is not shared and large enough (a buffer still shared is detached, so a text kept from
// it earlier stays as it was).
inline void assign(QString &buffer, QStringView text)
{
    buffer.resize(text.size());
    if (!text.isEmpty())
        std::memcpy(buffer.data(), text.data(), size_t(text.size()) * sizeof(QChar));
}

// Widens ASCII bytes to UTF-16; false, with out left half written, at the first other byte.
bool widenAscii(const char *p, qsizetype n, char16_t *out);

// ---- addresses ----

// resolveAddress into a reused buffer; the scheme's length, or none when the text does not parse.
std::optional<qsizetype> resolveInto(QString &buffer, QStringView text, const QUrl &base);

} // namespace M3uDetail
