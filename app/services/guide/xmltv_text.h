#pragma once

#include <QString>
#include <QStringView>

#include <cstring>
#include <optional>

// Text helpers of the XMLTV reader. Pure functions; any thread.

// The text with a leading "<![CDATA[" (and then a final "]]>") removed and the character
// references &amp; &lt; &gt; &quot; &apos; &#NNN; &#xHHH; decoded in one left-to-right pass.
// Other references, and numeric ones that are no code point, stay as written.
QString unescapeXml(QStringView text);

// Whole seconds since 1970 of an XMLTV time stamp "YYYYMMDDhhmm[ss][ +hhmm]" (anything after
// it is ignored; no offset means UTC); none when the text does not begin with one.
std::optional<qint64> parseXmltvTime(QStringView text);

namespace XmltvText {

// ECMAScript white space and line terminators: what \s and trim() mean for guide texts.
constexpr bool isSpace(char16_t c)
{
    if (c <= 0x20)
        return c == 0x20 || (c >= 0x09 && c <= 0x0D);
    if (c < 0xA0)
        return false;
    return c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QStringView trimmed(QStringView text);

// The first position at or after `from` of `c` / of `needle` (compared code unit by code unit),
// or -1. Faster than QStringView::indexOf on the long runs of guide text.
qsizetype find(QStringView text, char16_t c, qsizetype from = 0);
qsizetype find(QStringView text, QStringView needle, qsizetype from = 0);

// A quick hash of the code units, for the parser's and classifier's own tables (Qt's string
// hash is keyed and far slower on builds without AES instructions). Not for hostile keys that
// could degrade a table: the tables it serves are bounded or built from one document.
size_t hash(QStringView text);

// Code-unit equality, cheaper than QString's operator== on long texts; short texts (the
// tag names, most titles) are compared in place, four units at a time, without a call.
inline bool same(QStringView a, QStringView b)
{
    qsizetype n = a.size();
    if (n != b.size())
        return false;
    const char16_t *p = a.utf16();
    const char16_t *q = b.utf16();
    if (p == q)
        return true;
    if (n > 32)
        return std::memcmp(p, q, size_t(n) * sizeof(char16_t)) == 0;
    for (; n >= 4; n -= 4, p += 4, q += 4) {
        quint64 x, y;
        std::memcpy(&x, p, sizeof x);
        std::memcpy(&y, q, sizeof y);
        if (x != y)
            return false;
    }
    for (; n > 0; --n) {
        if (*p++ != *q++)
            return false;
    }
    return true;
}

// Whether `text` contains `lowerNeedle` (lower-case ASCII letters, blanks and digits), ASCII
// letters compared without case. A cheap first test before a case-insensitive pattern.
bool containsAsciiNoCase(QStringView text, QLatin1StringView lowerNeedle);

// Whether the text holds a surrogate code unit, paired or not.
bool hasSurrogate(QStringView text);

// QString::toLower into `out` (its room reused), without the Unicode tables for ASCII text.
void lowerInto(QStringView text, QString &out);

// Only character references are decoded (attribute values have no CDATA sections).
QString decodeReferences(QStringView text);

// True when unescapeXml would hand the text back unchanged.
inline bool unescapeIsIdentity(QStringView text)
{
    return !text.startsWith(u"<![CDATA[") && !text.contains(u'&');
}

} // namespace XmltvText
