#include "services/sources/stream_address_policy.h"

#include <array>

namespace {

constexpr std::array<QStringView, 14> kNetworkMediaSchemes = {
    u"http", u"https", u"rtmp", u"rtmps", u"rtmpe", u"rtmpt", u"rtsp",
    u"rtsps", u"rtp", u"udp", u"srt", u"mms", u"mmsh", u"mmst",
};

bool isDrivePath(const QString &text)
{
    return text.size() >= 3 && text[0].isLetter() && text[0].unicode() < 0x80 && text[1] == u':'
        && (text[2] == u'\\' || text[2] == u'/');
}

bool isWebScheme(const QString &scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 || scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

} // namespace

bool isNetworkMediaScheme(QStringView scheme)
{
    // Schemes are ASCII as a rule: compared a character at a time then.
    bool ascii = true;
    for (const QChar c : scheme)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        for (const QStringView known : kNetworkMediaSchemes) {
            if (known.size() != scheme.size())
                continue;
            qsizetype i = 0;
            while (i < known.size()) {
                char16_t c = scheme[i].unicode();
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c + 32);
                if (c != known[i].unicode())
                    break;
                ++i;
            }
            if (i == known.size())
                return true;
        }
        return false;
    }
    for (const QStringView known : kNetworkMediaSchemes) {
        if (scheme.compare(known, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool isAcceptableStreamScheme(QStringView scheme, bool fromLocalSource)
{
    if (scheme.isEmpty() || (scheme.size() == 4 && scheme.compare(u"file", Qt::CaseInsensitive) == 0))
        return fromLocalSource;
    return isNetworkMediaScheme(scheme);
}

bool isAcceptableStreamAddress(const QUrl &address, bool fromLocalSource)
{
    return address.isValid() && isAcceptableStreamScheme(address.scheme(), fromLocalSource);
}

bool isAcceptableStreamAddress(const QString &address, bool fromLocalSource)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return false;
    if (isDrivePath(text))
        return fromLocalSource;
    return isAcceptableStreamAddress(QUrl(text), fromLocalSource);
}

bool isAcceptableGuideAddress(const QUrl &address, bool fromLocalSource)
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme();
    if (isWebScheme(scheme))
        return true;
    return fromLocalSource && (scheme.isEmpty() || scheme.compare(u"file", Qt::CaseInsensitive) == 0);
}
