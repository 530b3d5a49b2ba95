/*
 * Decides which addresses may be handed to the media engine and hides logins in text that leaves
 * it. An address with "://" is judged by its scheme, one without it counts as a path and is left
 * to local origins. The redaction runs three patterns in turn over a copy of the text.
 */
#include "platform/media/media_address.h"

#include "platform/ecma_regex.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const QSet<QString> &networkSchemes()
{
    static const QSet<QString> schemes{
        QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("rtmp"),  QStringLiteral("rtmps"),
        QStringLiteral("rtmpe"), QStringLiteral("rtmpt"), QStringLiteral("rtsp"),  QStringLiteral("rtsps"),
        QStringLiteral("rtp"),   QStringLiteral("udp"),   QStringLiteral("srt"),   QStringLiteral("mms"),
        QStringLiteral("mmsh"),  QStringLiteral("mmst"),
    };
    return schemes;
}

// Letters are compared by range, so letters outside ASCII do not count; a digit or sign may not
// come first.
bool isSchemeCharacter(QChar c, bool first)
{
    const char16_t u = c.unicode();
    const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    if (first)
        return letter;
    return letter || (u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u'.';
}

} // namespace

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
    // Without this check an odd prefix could reach the set below. "edl" passes here, but is not in
    // the set and is refused for both origins.
    for (qsizetype i = 0; i < scheme.size(); ++i) {
        if (!isSchemeCharacter(scheme.at(i), i == 0))
            return false;
    }
    // Schemes are compared without regard to case, so "HTTP" counts as "http".
    const QString lower = scheme.toLower();
    if (networkSchemes().contains(lower))
        return true;
    return lower == QLatin1String("file") && origin == MediaOrigin::local;
}

QString redactMediaText(const QString &text)
{
    static const QString kHidden = QStringLiteral("***");
    static const QRegularExpression xtreamPath =
        Ecma::regex(u"/(live|movie|series|timeshift)/[^/\\s?#'\"]+/[^/\\s?#'\"]+/", Ecma::IgnoreCase);
    static const QRegularExpression userInfo = Ecma::regex(u"([a-z][a-z0-9+.\\-]*://)[^/\\s@?#'\"]+@", Ecma::IgnoreCase);
    static const QRegularExpression secretQuery = Ecma::regex(
        u"([?&;](?:token|access_token|auth_token|auth|password|passwd|pass|pwd|username|user|api_key|apikey|key)=)"
        u"[^&#\\s'\"]*",
        Ecma::IgnoreCase);
    QString out = text;
    out.replace(xtreamPath, QStringLiteral("/\\1/") + kHidden + QLatin1Char('/') + kHidden + QLatin1Char('/'));
    // The part up to the "@" goes, the scheme and the host stay.
    out.replace(userInfo, QStringLiteral("\\1") + kHidden + QLatin1Char('@'));
    // "?token=9&q=1" becomes "?token=***&q=1": the value ends at the next "&", "#", quote or
    // space.
    out.replace(secretQuery, QStringLiteral("\\1") + kHidden);
    return out;
}
