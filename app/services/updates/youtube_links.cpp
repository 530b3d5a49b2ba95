/*
 * Recognises the video site's links, builds its addresses and cleans its titles. Both link readers
 * parse strictly, check the scheme and host, and then test the id they found against the same
 * alphabet. Titles go through collapseTitleText first, and cleanYouTubeTitle then applies the
 * empty and length rules. The functions share only constant tables, so the order of calls does not
 * matter.
 */
#include "services/updates/youtube_links.h"

#include "platform/ecma_chars.h"
#include "platform/word_runs.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

constexpr qsizetype kMaxLinkChars = 2048;
constexpr qsizetype kMaxTitleChars = 90;

const QString &shortHost()
{
    static const QString host = QStringLiteral("youtu.be");
    return host;
}

bool isWatchHost(const QString &host)
{
    static const QStringList hosts{QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"),
                                   QStringLiteral("m.youtube.com"), QStringLiteral("youtubekids.com"),
                                   QStringLiteral("www.youtubekids.com")};
    return hosts.contains(host);
}

// Unlike the watch hosts, this list has the music and short-link hosts but not the Kids ones.
bool isPlaylistHost(const QString &host)
{
    static const QStringList hosts{QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"),
                                   QStringLiteral("m.youtube.com"), QStringLiteral("music.youtube.com"), shortHost()};
    return hosts.contains(host);
}

// Plain ASCII ranges are tested because QChar's own letter and digit tests would also admit other
// scripts.
bool isIdChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

QString valueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        // Null and missing values give an empty text, which cleanYouTubeTitle turns into its
        // default.
        return {};
    }
}

} // namespace

bool isYouTubeVideoId(const QString &value)
{
    if (value.size() != 11)
        return false;
    for (const QChar c : value) {
        if (!isIdChar(c))
            return false;
    }
    return true;
}

std::optional<QString> youtubeVideoId(const QString &link)
{
    // The length is taken before trimming, so surrounding white space counts towards the limit.
    if (link.size() > kMaxLinkChars)
        return std::nullopt;
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()
        || (url.port() != -1 && url.port() != 443))
        return std::nullopt;
    const QString host = url.host().toLower();
    const QString path = url.path(QUrl::FullyDecoded);
    // Dropping the leading slash makes "/embed/ID" the two segments "embed" and "ID". A trailing
    // slash adds an empty third one, and the size checks below then refuse the link.
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    const bool rooted = path.startsWith(QLatin1Char('/'));
    QString candidate;
    if (host == shortHost()) {
        if (!rooted || segments.size() != 1)
            return std::nullopt;
        candidate = segments[0];
    } else if (isWatchHost(host)) {
        // Only the exact path "/watch" reads the query. A path that fits no form leaves the
        // candidate empty, and the shape check at the end refuses it.
        if (path == QLatin1String("/watch")) {
            candidate = QUrlQuery(url).queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded);
        } else if (rooted && segments.size() == 2
                   && (segments[0] == QLatin1String("embed") || segments[0] == QLatin1String("shorts")
                       || segments[0] == QLatin1String("live"))) {
            candidate = segments[1];
        }
    }
    // Every form of link ends at this one check, so no branch has to test its id itself.
    if (!isYouTubeVideoId(candidate))
        return std::nullopt;
    return candidate;
}

std::optional<QString> youtubePlaylistId(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !isPlaylistHost(url.host().toLower()))
        return std::nullopt;
    const QString list = QUrlQuery(url).queryItemValue(QStringLiteral("list"), QUrl::FullyDecoded);
    // The length is bounded on both sides before the characters are looked at; 13 and 64
    // themselves pass.
    if (list.size() < 13 || list.size() > 64 || !std::all_of(list.begin(), list.end(), isIdChar))
        return std::nullopt;
    return list;
}

// The id is appended as it stands, without escaping, so it should already have passed
// isYouTubeVideoId.
QString youtubeWatchUrl(const QString &videoId)
{
    return QStringLiteral("https://www.youtube.com/watch?v=") + videoId;
}

QString youtubeStillUrl(const QString &videoId)
{
    return QStringLiteral("https://i.ytimg.com/vi/") + videoId + QStringLiteral("/mqdefault.jpg");
}

QString collapseTitleText(const QString &value)
{
    // Most titles are clean already: visible characters with single spaces between them.
    bool clean = !value.isEmpty() && value.front() != QLatin1Char(' ') && value.back() != QLatin1Char(' ');
    for (qsizetype i = 0; clean && i < value.size(); ++i) {
        const char16_t u = value[i].unicode();
        // Looking back at i - 1 is in range: a value starting with a space was ruled out before
        // the loop, so a space is only met from index 1 on.
        clean = u == ' ' ? value[i - 1] != QLatin1Char(' ') : u > 0x20 && u < 0x7F && u != '|';
        // The line above fails everything outside ASCII; this lets such characters through unless
        // they count as white space. "Café" therefore stays on the quick path, and a no-break
        // space does not.
        if (!clean && u >= 0x80 && !Ecma::isSpace(u))
            clean = true;
    }
    if (clean)
        return value;
    // Whatever the test refuses separates words, so "a |  b" becomes "a b". The test must accept
    // the same visible characters as the loop above, or the two paths would clean titles
    // differently.
    return joinWordRuns(
        QStringView(value),
        [](QChar c) {
            const char16_t u = c.unicode();
            return u >= 0x20 && u != 0x7F && u != '|' && !Ecma::isSpace(u);
        },
        QLatin1Char(' '));
}

QString cleanYouTubeTitle(const QString &value)
{
    QString text = collapseTitleText(value);
    if (text.isEmpty())
        return QStringLiteral("YouTube video");
    if (text.size() <= kMaxTitleChars)
        return text;
    // One place is kept for the ellipsis: a title of 91 becomes its first 89 plus "…", which is
    // 90. Spaces left at the cut go first, so the ellipsis follows a word directly.
    text.truncate(kMaxTitleChars - 1);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text + QChar(0x2026);
}

QString cleanYouTubeTitle(const QJsonValue &value)
{
    return cleanYouTubeTitle(valueText(value));
}
