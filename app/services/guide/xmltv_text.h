#pragma once

#include <QString>
#include <QStringView>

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

// Only character references are decoded (attribute values have no CDATA sections).
QString decodeReferences(QStringView text);

// True when unescapeXml would hand the text back unchanged.
inline bool unescapeIsIdentity(QStringView text)
{
    return !text.startsWith(u"<![CDATA[") && !text.contains(u'&');
}

} // namespace XmltvText
