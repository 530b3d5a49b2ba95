#include "services/guide/xmltv_text.h"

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
    while (j < n && hexValue(text[j].unicode()) >= 0)
        ++j;
    if (j == runStart || j >= n || text[j] != u';')
        return 0;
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
        if (code > 0x10FFFF)
            valid = false;
    }
    if (!valid) {
        out += text.sliced(i, length);
        return length;
    }
    if (code >= 0x10000) {
        const char32_t ucs4[1] = {code};
        out += QString::fromUcs4(ucs4, 1);
    } else {
        out += QChar(char16_t(code));
    }
    return length;
}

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
    year -= month <= 2;
    const qint64 era = floorDiv(year, 400);
    const qint64 yoe = year - era * 400;
    const qint64 mp = (month + 9) % 12;
    const qint64 doy = (153 * mp + 2) / 5;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (day - 1);
}

// Reads exactly `count` ASCII digits at text[pos].
std::optional<int> digits(QStringView text, qsizetype pos, int count)
{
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
    out.reserve(text.size());
    qsizetype copied = 0;
    while (amp >= 0) {
        out += text.sliced(copied, amp - copied);
        const qsizetype length = matchReference(text, amp, out);
        if (length == 0) {
            out += u'&';
            copied = amp + 1;
        } else {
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
        if (hours && minutes) {
            offset = qint64(*hours) * 3600 + qint64(*minutes) * 60;
            if (text[pos] == u'-')
                offset = -offset;
        }
    }
    // Out-of-range fields carry over, as calendar arithmetic does (month 13 is next January).
    const qint64 monthIndex = qint64(*month) - 1;
    const qint64 y = *year + floorDiv(monthIndex, 12);
    const qint64 m = monthIndex - floorDiv(monthIndex, 12) * 12 + 1;
    const qint64 days = daysFromCivil(y, m, *day);
    return days * 86400 + qint64(*hour) * 3600 + qint64(*minute) * 60 + second - offset;
}
