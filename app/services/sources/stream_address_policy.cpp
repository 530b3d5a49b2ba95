#include "services/sources/stream_address_policy.h"

#include "platform/media_address.h"

namespace {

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
