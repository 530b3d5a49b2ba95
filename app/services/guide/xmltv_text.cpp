/*
 * Low-level text work for reading XMLTV: decoding character references, turning time stamps into
 * seconds, searching, hashing and ASCII case handling. unescapeXml strips a CDATA wrapper and
 * leaves the rest to decodeReferences, which hands each ampersand it meets to matchReference.
 * parseXmltvTime reads digits at fixed positions and gets its day number from daysFromCivil. The
 * two find functions test eight code units at a time where SSE2 is available, and a plain loop
 * covers the remainder with the same result. No function keeps state between calls.
 */
#include "services/guide/xmltv_text.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Length of the reference starting at text[i] == '&' and the text it stands for; 0 when the
// characters there are no reference of the recognised forms.
qsizetype matchReference(QStringView text, qsizetype i, QString &out)
{
    const qsizetype n = text.size();
    const QStringView rest = text.sliced(i + 1);
    struct Named { QStringView name; char16_t c; };
    static constexpr Named kNamed[] = {
        {u"amp;", u'&'}, {u"lt;", u'<'}, {u"gt;", u'>'}, {u"quot;", u'"'}, {u"apos;", u'\''},
    };
    // The names include the semicolon and are matched with case, so "&amp" without one and "&AMP;"
    // are no references.
    for (const Named &named : kNamed) {
        if (rest.startsWith(named.name)) {
            out += QChar(named.c);
            return 1 + named.name.size();
        }
    }
    if (i + 1 >= n || text[i + 1] != u'#')
        return 0;
    // "#x?[0-9a-fA-F]+;": with the x the run starts after it; without it the run (which would
    // have to start at the 'x') is empty.
    const bool hex = i + 2 < n && text[i + 2] == u'x';
    qsizetype runStart = i + (hex ? 3 : 2);
    qsizetype j = runStart;
    // Hex digits are taken for decimal references too: "&#6A;" matches as a whole here, is found
    // invalid below and stays as written.
    while (j < n && hexValue(text[j].unicode()) >= 0)
        ++j;
    if (j == runStart || j >= n || text[j] != u';')
        return 0;
    // For "&#x41;" at i = 0 the run starts at 3, j stops at 5 and the length is 6, both ends
    // included.
    const qsizetype length = j + 1 - i;
    // The pattern matched; a value that is no code point keeps the reference as written.
    char32_t code = 0;
    bool valid = true;
    for (qsizetype k = runStart; k < j && valid; ++k) {
        const char16_t c = text[k].unicode();
        if (hex) {
            code = code * 16 + hexValue(c);
        } else if (isDigit(c)) {
            code = code * 10 + (c - u'0');
        } else {
            valid = false;
        }
        // Tested after each digit, so the value cannot overflow: the largest one carried on gives
        // 0x10FFFF * 16 + 15, which fits 32 bits.
        if (code > 0x10FFFF)
            valid = false;
    }
    if (!valid) {
        out += text.sliced(i, length);
        return length;
    }
    // Code points from 0x10000 up take two UTF-16 units, which a single QChar cannot hold.
    if (code >= 0x10000) {
        const char32_t ucs4[1] = {code};
        out += QString::fromUcs4(ucs4, 1);
    } else {
        out += QChar(char16_t(code));
    }
    return length;
}

// Division rounding down, where C++ rounds towards zero: -1 / 12 is 0, but floorDiv(-1, 12) is -1.
// Month "00" and years before 0 depend on it.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12, any day (it carries).
qint64 daysFromCivil(qint64 year, qint64 month, qint64 day)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    year -= month <= 2;
    const qint64 era = floorDiv(year, 400);
    const qint64 yoe = year - era * 400;
    const qint64 mp = (month + 9) % 12;
    // Days from 1 March to the start of the month: April has mp 1 and gives (153 + 2) / 5 = 31.
    const qint64 doy = (153 * mp + 2) / 5;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146,097 days. For 1970-01-01, era 4 gives 584,388 and doe is
    // 135,080; together they make 719,468, so the result is 0. The day is added last and
    // unchecked, which lets 30 February run on into March.
    return era * 146097 + doe - 719468 + (day - 1);
}

// Reads exactly `count` ASCII digits at text[pos].
std::optional<int> digits(QStringView text, qsizetype pos, int count)
{
    // A field cut short by the end of the text gives none, so callers may ask for positions past
    // the end.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int k = 0; k < count; ++k) {
        const char16_t c = text[pos + k].unicode();
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

namespace XmltvText {

// The result is a view into the caller's text and lives no longer than that; text of nothing but
// white space gives an empty view.
QStringView trimmed(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && isSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString decodeReferences(QStringView text)
{
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0)
        return text.toString();
    QString out;
    // Enough for the whole result, since no reference is shorter than the text it stands for.
    out.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        out += text.sliced(copied, amp - copied);
        const qsizetype length = matchReference(text, amp, out);
        if (length == 0) {
            // A lone ampersand is kept and the search goes on right behind it, so "&&amp;" becomes
            // "&&".
            out += u'&';
            copied = amp + 1;
        } else {
            // Decoded output is not looked at again: "&amp;lt;" gives "&lt;", not "<".
            copied = amp + length;
        }
        amp = text.indexOf(u'&', copied);
    }
    out += text.sliced(copied);
    return out;
}

} // namespace XmltvText

QString unescapeXml(QStringView text)
{
    // The marker counts only at the very start; white space before it leaves it in place.
    // References inside the section are decoded as well.
    if (text.startsWith(u"<![CDATA[")) {
        text = text.sliced(9);
        if (text.endsWith(u"]]>"))
            text.chop(3);
    }
    return XmltvText::decodeReferences(text);
}

std::optional<qint64> parseXmltvTime(QStringView text)
{
    text = XmltvText::trimmed(text);
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 4, 2);
    const auto day = digits(text, 6, 2);
    const auto hour = digits(text, 8, 2);
    const auto minute = digits(text, 10, 2);
    if (!year || !month || !day || !hour || !minute)
        return std::nullopt;
    qsizetype pos = 12;
    int second = 0;
    // Seconds need both digits; in "202401011200 +0100" position 12 is a blank, so they stay 0 and
    // pos does not move.
    if (const auto s = digits(text, pos, 2)) {
        second = *s;
        pos += 2;
    }
    while (pos < text.size() && XmltvText::isSpace(text[pos].unicode()))
        ++pos;
    qint64 offset = 0;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        const auto hours = digits(text, pos + 1, 2);
        const auto minutes = digits(text, pos + 3, 2);
        // The sign counts only with four digits behind it: "+0130" gives 5,400 seconds, while "+1"
        // leaves the time as UTC.
        if (hours && minutes) {
            offset = qint64(*hours) * 3600 + qint64(*minutes) * 60;
            if (text[pos] == u'-')
                offset = -offset;
        }
    }
    // Out-of-range fields carry over, as calendar arithmetic does (month 13 is next January).
    const qint64 monthIndex = qint64(*month) - 1;
    // Month "00" has index -1, which gives the year before and m = -1 + 12 + 1 = 12, its December.
    const qint64 y = *year + floorDiv(monthIndex, 12);
    const qint64 m = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const qint64 days = daysFromCivil(y, m, *day);
    // Local time east of Greenwich is ahead of UTC, so the offset is subtracted: "197001010100
    // +0100" gives 3600 - 3600 = 0.
    return days * 86400 + qint64(*hour) * 3600 + qint64(*minute) * 60 + second - offset;
}

namespace XmltvText {

qsizetype find(QStringView text, char16_t c, qsizetype from)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted)));
        // The mask has two bits per code unit: a match in unit 3 sets bits 6 and 7, and 6 / 2 is 3
        // again.
        if (mask)
            return i + std::countr_zero(mask) / 2;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == c)
            return i;
    }
    return -1;
}

qsizetype find(QStringView text, QStringView needle, qsizetype from)
{
    const qsizetype m = needle.size();
    if (m == 0)
        return from <= text.size() ? std::max<qsizetype>(from, 0) : -1;
    if (m == 1)
        return find(text, needle[0].unicode(), from);
    const char16_t *p = text.utf16();
    const char16_t *q = needle.utf16();
    // Negative when the needle is longer than the text; then neither loop runs and the result is
    // -1.
    const qsizetype last = text.size() - m; // the last possible start
    qsizetype i = std::max<qsizetype>(from, 0);
#if defined(__SSE2__)
    // Candidates have the needle's first and last code units in place; few survive.
    const __m128i first = _mm_set1_epi16(short(q[0]));
    const __m128i end = _mm_set1_epi16(short(q[m - 1]));
    // All eight starts must be possible ones. That also keeps the second load, which begins m - 1
    // units further on, inside the text.
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + m - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, first), _mm_cmpeq_epi16(b, end))));
        while (mask) {
            const qsizetype at = i + std::countr_zero(mask) / 2;
            // First and last units already match, so only the m - 2 between them are compared,
            // none for a needle of two.
            if (std::memcmp(p + at + 1, q + 1, size_t(m - 2) * sizeof(char16_t)) == 0)
                return at;
            mask &= mask - 1;
            mask &= mask - 1; // two mask bits per code unit
        }
    }
#endif
    for (; i <= last; ++i) {
        if (p[i] == q[0] && p[i + m - 1] == q[m - 1]
            && std::memcmp(p + i + 1, q + 1, size_t(m - 2) * sizeof(char16_t)) == 0)
            return i;
    }
    return -1;
}

size_t hash(QStringView text)
{
    constexpr quint64 kMul = 0x9E3779B97F4A7C15ull;
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    // Seeding with the length keeps texts of different length apart even where their units are all
    // zero.
    quint64 h = quint64(n) * kMul;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 word;
        // memcpy because the text need not be aligned for 64-bit reads. The word follows the
        // machine's byte order, so hash values should not be stored or exchanged.
        std::memcpy(&word, p + i, sizeof word);
        h = (h ^ word) * kMul;
        h ^= h >> 29;
    }
    for (; i < n; ++i) {
        h = (h ^ p[i]) * kMul;
        h ^= h >> 29;
    }
    // Multiplying carries differences upwards; this folds the high half back into the low bits.
    return size_t(h ^ (h >> 32));
}

bool containsAsciiNoCase(QStringView text, QLatin1StringView lowerNeedle)
{
    // Only the text is folded, so a needle with an upper-case letter would never match.
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c; };
    const qsizetype m = lowerNeedle.size();
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    // A needle longer than the text is never tried, and an empty one matches at once, even in
    // empty text.
    for (qsizetype i = 0; i + m <= n; ++i) {
        qsizetype k = 0;
        while (k < m && fold(p[i + k]) == char16_t(uchar(lowerNeedle[k].toLatin1())))
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool hasSurrogate(QStringView text)
{
    const char16_t *p = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        // Units 0xD800 to 0xDFFF share their top five bits, which the mask isolates: 0xDE00 &
        // 0xF800 is 0xD800.
        if ((p[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

void lowerInto(QStringView text, QString &out)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // One unit beyond ASCII sends the whole text through Qt. Checking first means `out` is not
        // written until the path is known.
        if (p[i] >= 0x80) {
            out = text.toString().toLower();
            return;
        }
    }
    out.resize(n);
    char16_t *q = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        q[i] = p[i] >= u'A' && p[i] <= u'Z' ? char16_t(p[i] | 0x20) : p[i];
}

} // namespace XmltvText
