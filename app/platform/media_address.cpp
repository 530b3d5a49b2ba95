#include "platform/media_address.h"

#include "platform/ecma_regex.h"

#include <QRegularExpression>

#include <array>

namespace {

constexpr std::array<QStringView, 14> kNetworkMediaSchemes = {
    u"http", u"https", u"rtmp", u"rtmps", u"rtmpe", u"rtmpt", u"rtsp",
    u"rtsps", u"rtp", u"udp", u"srt", u"mms", u"mmsh", u"mmst",
};

bool isSchemeCharacter(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first)
        return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

} // namespace

bool isNetworkMediaScheme(QStringView scheme)
{
    // Called once per playlist entry: lengths first, then ASCII case folding by hand (the
    // general case-insensitive compare is far dearer); other text cannot be one of these.
    for (const QStringView known : kNetworkMediaSchemes) {
        if (known.size() != scheme.size())
            continue;
        qsizetype i = 0;
        for (; i < known.size(); ++i) {
            char16_t c = scheme[i].unicode();
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + 32);
            if (c != known[i].unicode())
                break;
        }
        if (i == known.size())
            return true;
    }
    return false;
}

bool mayOpenMediaAddress(const QString &address, MediaOrigin origin)
{
    if (address.isEmpty())
        return false;
    for (QChar c : address) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // The engine takes everything before the first "://" as the protocol, whatever it holds.
    const qsizetype separator = address.indexOf(QLatin1String("://"));
    if (separator < 0) {
        // A plain path; "-" would be standard input.
        return origin == MediaOrigin::local && address != QLatin1String("-");
    }
    const QString scheme = address.left(separator);
    if (scheme.isEmpty())
        return false;
    for (qsizetype i = 0; i < scheme.size(); ++i) {
        if (!isSchemeCharacter(scheme.at(i), i == 0))
            return false;
    }
    if (isNetworkMediaScheme(scheme))
        return true;
    return scheme.compare(u"file", Qt::CaseInsensitive) == 0 && origin == MediaOrigin::local;
}

QString redactMediaText(const QString &text)
{
    static const QString kHidden = QStringLiteral("***");
    static const QRegularExpression xtreamPath =
        Ecma::regex(u"/(live|movie|series|timeshift)/[^/\\s?#'\"]+/[^/\\s?#'\"]+/", Ecma::IgnoreCase);
    // Xtream panels' own playlists also give live channels as scheme://host/<user>/<pass>/<id>.
    static const QRegularExpression xtreamShort = Ecma::regex(
        u"([a-z][a-z0-9+.\\-]*://[^/\\s?#'\"]+/)[^/\\s?#'\"]+/[^/\\s?#'\"]+/(\\d+(\\.[a-z0-9]+)?)(?=$|[\\s?#'\"])",
        Ecma::IgnoreCase);
    static const QRegularExpression userInfo = Ecma::regex(u"([a-z][a-z0-9+.\\-]*://)[^/\\s@?#'\"]+@", Ecma::IgnoreCase);
    static const QRegularExpression secretQuery = Ecma::regex(
        u"([?&;](?:token|access_token|auth_token|auth|password|passwd|pass|pwd|username|user|api_key|apikey|key)=)"
        u"[^&#\\s'\"]*",
        Ecma::IgnoreCase);
    QString out = text;
    out.replace(xtreamPath, QStringLiteral("/\\1/") + kHidden + QLatin1Char('/') + kHidden + QLatin1Char('/'));
    out.replace(xtreamShort, QStringLiteral("\\1") + kHidden + QLatin1Char('/') + kHidden + QStringLiteral("/\\2"));
    out.replace(userInfo, QStringLiteral("\\1") + kHidden + QLatin1Char('@'));
    out.replace(secretQuery, QStringLiteral("\\1") + kHidden);
    return out;
}
