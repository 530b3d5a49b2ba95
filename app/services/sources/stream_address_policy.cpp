/*
 * Decides by scheme whether an address from a catalogue or playlist may be used. Text is trimmed
 * and tested for a drive path, then parsed and handed to the QUrl form, which ends in
 * isAcceptableStreamScheme(). fromLocalSource admits local files only; it does not widen the set
 * of network schemes.
 */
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

// The scheme is "file", ignoring case. Called once per playlist entry: an ASCII scheme (all of
// them in practice) is told by hand, without the general case-insensitive compare.
bool isFileScheme(QStringView scheme)
{
    if (scheme.size() != 4)
        return false;
    // A bit at 0x80 or above in any character survives the OR, so one test after the loop covers
    // all four.
    char16_t high = 0;
    for (const QChar c : scheme)
        high |= c.unicode();
    if (high >= 0x80)
        return scheme.compare(u"file", Qt::CaseInsensitive) == 0;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return lower(scheme[0].unicode()) == u'f' && lower(scheme[1].unicode()) == u'i'
        && lower(scheme[2].unicode()) == u'l' && lower(scheme[3].unicode()) == u'e';
}

} // namespace

bool isAcceptableStreamScheme(QStringView scheme, bool fromLocalSource)
{
    if (scheme.isEmpty() || isFileScheme(scheme))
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
    // This has to come before parsing: QUrl would take the drive letter for a scheme, and the path
    // would be refused even from a local source.
    if (isDrivePath(text))
        return fromLocalSource;
    return isAcceptableStreamAddress(QUrl(text), fromLocalSource);
}

// Narrower than the stream rule: an rtmp address is refused here even from a local playlist.
bool isAcceptableGuideAddress(const QUrl &address, bool fromLocalSource)
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme();
    if (isWebScheme(scheme))
        return true;
    return fromLocalSource && (scheme.isEmpty() || scheme.compare(u"file", Qt::CaseInsensitive) == 0);
}
