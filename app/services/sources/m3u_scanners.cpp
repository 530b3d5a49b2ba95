/*
 * Turns raw playlist text into the pieces a parser needs: trimmed, lower-cased and cleaned texts,
 * numbers, attribute pairs, the comma before an entry's title, and absolute addresses. Each
 * function works only on its arguments and the constant tables, so no order of calls is needed.
 * The recurring pattern is a cheap ASCII path first, with Qt's general routine as the fallback for
 * input the cheap path cannot settle. For addresses, resolveInto and resolveAddress both ask
 * isPlainAbsoluteAddress first and build a QUrl only when it says no.
 */
#include "services/sources/m3u_scanners.h"

#include "platform/fnv.h"

#include <QUrl>

namespace M3uDetail {

// ---- texts ----

namespace {

// The text without the characters that pass the test at either end.
template<typename Test>
QStringView trimmedBy(QStringView text, Test test)
{
    // A text made up wholly of matching characters gives an empty view: for two spaces the first
    // loop ends with begin = end = 2, and the second then has nothing to test.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && test(text[begin]))
        ++begin;
    while (end > begin && test(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QStringView trimmedEnds(QStringView text)
{
    return trimmedBy(text, [](QChar c) { return isSpace(c); });
}

bool containsAsciiNoCase(QStringView text, QLatin1StringView word)
{
    // A word longer than the text makes last negative, so the loop is skipped and the answer is
    // false. Only the text is folded to lower case, so a capital in word could never match.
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

QString lowerText(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    const char16_t *p = text.utf16();
    char16_t high = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Bits gathered from all units let one test after the loop find non-ASCII text: a unit of
        // 0x80 or more leaves a bit at or above 0x80 in high. The output is then thrown away,
        // because asciiLower leaves letters such as "É" unchanged.
        high |= p[i];
        d[i] = asciiLower(p[i]);
    }
    if (high >= 0x80)
        return text.toString().toLower();
    return out;
}

std::optional<qint64> wholeNumber(QStringView text)
{
    // Plain decimal digits, the common case, read directly: up to 18 cannot overflow.
    if (!text.isEmpty() && text.size() <= 18) {
        // The largest value here is eighteen nines, below the qint64 limit of about 9.22 * 10^18.
        // A sign or any other non-digit stops the loop early and leaves the text to toLongLong,
        // which also reports overflow of longer texts.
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

bool widenAscii(const char *p, qsizetype n, char16_t *out)
{
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // The mask holds the top bit of each byte, so it is nonzero as soon as one of the 16 bytes
        // is 0x80 or more. Interleaving with zero bytes then widens them: 0x41 followed by 0x00 is
        // the little-endian unit 0x0041.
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

QString cleanTitle(QStringView text)
{
    // Hyphens are dropped at the ends only and kept inside: "..The_Big.-.Show--" has the core
    // "The_Big.-.Show" and becomes "The Big - Show".
    const QStringView core =
        trimmedBy(text, [](QChar c) { return isSpace(c) || c == u'.' || c == u'_' || c == u'-'; });
    // Runs of "." and "_" become one space, then runs of white space one space.
    QString out(core.size(), Qt::Uninitialized);
    // Each character read writes at most one unit, so a buffer of the core's size is enough;
    // truncate later cuts off the unwritten rest.
    char16_t *const d = reinterpret_cast<char16_t *>(out.data());
    qsizetype length = 0;
    bool lastSpace = false;
    for (const QChar c : core) {
        if (c == u'.' || c == u'_' || isSpace(c)) {
            if (!lastSpace)
                d[length++] = u' ';
            lastSpace = true;
        } else {
            d[length++] = c.unicode();
            lastSpace = false;
        }
    }
    out.truncate(length);
    const QStringView result = trimmed(out);
    return result.size() == out.size() ? out : result.toString();
}

QString hash(QStringView text)
{
    return fnvHex(text);
}

// ---- entry lines ----

AttributeList attributes(QStringView text)
{
    AttributeList out;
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
        // Here i already stands at the end of the name, so the search goes on from there. In
        // tvg-id="a" group-title=News,Title the pairs are tvg-id with a and group-title with News;
        // Title has no "=" and gives none.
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
            // Only the same kind of quote closes the value, so an apostrophe inside double quotes
            // is part of it. Spaces and commas inside the quotes are kept too.
            const qsizetype close = stop == data + n ? -1 : stop - data;
            if (close >= 0) {
                out.append({text.sliced(nameBegin, nameEnd - nameBegin), text.sliced(j + 1, close - j - 1)});
                i = close + 1;
                continue;
            }
            // An unclosed quote is the start of a bare value.
        }
        qsizetype k = j;
        // With an unclosed quote, j still points at the quote, which stays in the value: a="b c
        // gives a the value "b, and c is then read as a new name.
        while (k < n && !isSpace(text[k]) && text[k] != u',')
            ++k;
        // An empty bare value, as in a=,b, adds no pair; i is still at the end of the name, so the
        // scan moves on past the "=".
        if (k == j)
            continue;
        out.append({text.sliced(nameBegin, nameEnd - nameBegin), text.sliced(j, k - j)});
        i = k;
    }
    return out;
}

// Finds the first comma outside quotes, or -1. In -1 tvg-name="A, B",Title the comma at index 14
// is skipped with its quoted run and 18 is returned.
qsizetype metadataComma(QStringView line)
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

// ---- addresses ----

namespace {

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

} // namespace

// True promises that QUrl would give the same text back, so callers can use it directly. False
// only means that QUrl must decide: capitals in the scheme or host, user names, fragments and
// percent signs all end there, though they can be valid.
bool isPlainAbsoluteAddress(QStringView text)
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
#ifdef __SSE2__
        // The run of host characters eight units at a time, failing at a "." after a ".".
        if (hostBegin < n && text[hostBegin] == u'.')
            return false;
        while (end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p - 1)); // "//" at the start
            const __m128i dot = unitsEqual(v, '.');
            const unsigned host = unsigned(
                _mm_movemask_epi8(unitsBetween(v, 'a', 'z') | unitsBetween(v, '0', '9') | unitsEqual(v, '-') | dot));
            const unsigned twoDots = unsigned(_mm_movemask_epi8(_mm_and_si128(dot, unitsEqual(before, '.'))));
            // The mask has two bits per unit, so the count of trailing ones is twice the length of
            // the run. For "tv.a/..b" the run is four units, inRun is 0xFF, and the two dots in
            // the path do not count against the host.
            const unsigned inRun = host == 0xFFFFu ? 0xFFFFu : (1u << std::countr_one(host)) - 1u;
            if (twoDots & inRun)
                return false;
            if (host != 0xFFFFu) {
                p += std::countr_one(host) / 2;
                break;
            }
            p += 8;
        }
#endif
        // The block loop may stop in the middle of the host, so the state is taken from the unit
        // before p. This loop finishes the last few units, or the whole host without SSE2.
        bool afterDot = p == data + hostBegin || p[-1] == u'.'; // a "." first is an empty label too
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
        // A leading zero is refused because QUrl would write the port without it. At most five
        // digits also keeps the sum below within int before the range test.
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
    // The same set, eight units at a time: 0x21..0x7E without " # % ' < > [ \ ] ^ ` { | }. The
    // last block may overlap the one before.
    const auto is = unitsEqual;
    const auto between = unitsBetween;
    if (end - p >= 8) {
        for (;;) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            // Units from 0x8000 compare as negative, so below 0x21.
            const __m128i bad = _mm_cmplt_epi16(v, _mm_set1_epi16(0x21)) | _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7E))
                | between(v, 0x22, 0x23) | is(v, 0x25) | is(v, 0x27) | is(v, 0x3C) | is(v, 0x3E)
                | between(v, 0x5B, 0x5E) | is(v, 0x60) | between(v, 0x7B, 0x7D);
            if (_mm_movemask_epi8(bad))
                return false;
            if (end - p == 8)
                return true;
            // With 13 units left, the first block covers units 0 to 7 and the next is set back to
            // cover 5 to 12, so no separate tail is needed. Fewer than eight units from the start
            // go to the loop below.
            p = end - p >= 16 ? p + 8 : end - 8;
        }
    }
#endif
    for (; p != end; ++p) {
        if (*p >= 0x80 || !kPlainAddressChars[*p])
            return false;
    }
    return true;
}

std::optional<ResolvedAddress> resolveAddress(QStringView text, const QUrl &base)
{
    if (isPlainAbsoluteAddress(text))
        return ResolvedAddress{text.toString(), text.indexOf(u':')};
    QUrl url(text.toString());
    if (!url.isValid())
        return std::nullopt;
    // A text without a scheme is relative and takes its missing parts from base. The length
    // returned is that of the final scheme, 4 for "http", so it fits the returned text rather than
    // the input.
    if (url.scheme().isEmpty())
        url = base.resolved(url);
    return ResolvedAddress{url.toString(QUrl::FullyEncoded), url.scheme().size()};
}

std::optional<qsizetype> resolveInto(QString &buffer, QStringView text, const QUrl &base)
{
    if (isPlainAbsoluteAddress(text)) {
        assign(buffer, text);
        // The scheme is the letters before the first ":".
        return scanTo(text.utf16(), text.utf16() + text.size(), u':') - text.utf16();
    }
    auto address = resolveAddress(text, base);
    // On failure the buffer still holds the text of an earlier call, so the result must be checked
    // before the buffer is read.
    if (!address)
        return std::nullopt;
    buffer = std::move(address->text);
    return address->schemeLength;
}

} // namespace M3uDetail
