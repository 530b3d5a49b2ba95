/*
 * Turns the site's two kinds of answer into link results by scanning text or reading one JSON
 * object. For a feed, the part before the first entry gives the list title, then each entry is cut
 * out and searched by itself. Raw texts pass through elementText, unescapeFeedText and
 * cleanYouTubeTitle in that order, so decoded characters are cleaned too.
 */
#include "services/updates/youtube_feed.h"

#include "services/updates/youtube_links.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// The text of the first "<open>([^<]*)<close>" in text[from, to), or none.
std::optional<QStringView> firstElement(QStringView text, QLatin1StringView open, QLatin1StringView close)
{
    // The element may hold no other tag. In "<title>a<b></title><title>c</title>" the first try
    // stops at "<b>", so the search moves on and finds "c". The result is a view into text and
    // must not outlive it.
    qsizetype at = text.indexOf(open);
    while (at >= 0) {
        const qsizetype start = at + open.size();
        const qsizetype end = text.indexOf(QLatin1Char('<'), start);
        if (end < 0)
            return std::nullopt;
        if (text.sliced(end).startsWith(close))
            return text.sliced(start, end - start);
        at = text.indexOf(open, at + 1);
    }
    return std::nullopt;
}

QString elementText(QStringView text, QLatin1StringView open, QLatin1StringView close)
{
    const std::optional<QStringView> found = firstElement(text, open, close);
    return found ? found->toString() : QString();
}

} // namespace

QString unescapeFeedText(QString text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // This must stay last: "&amp;lt;" then ends as "&lt;", while decoding "&amp;" first would turn
    // it into "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

YouTubeLinkResult parseYouTubePlaylistFeed(const QString &text)
{
    static constexpr QLatin1StringView kEntry("<entry>");
    static constexpr QLatin1StringView kEntryEnd("</entry>");
    static constexpr QLatin1StringView kTitle("<title>");
    static constexpr QLatin1StringView kTitleEnd("</title>");
    const QStringView all(text);
    YouTubeLinkResult result;
    qsizetype at = all.indexOf(kEntry);
    // Searching only the head keeps a video's title from being taken for the list's. With no title
    // there, the cleaning step supplies its default.
    const QStringView head = at < 0 ? all : all.first(at);
    result.title = cleanYouTubeTitle(unescapeFeedText(elementText(head, kTitle, kTitleEnd)));
    QSet<QString> seen;
    while (at >= 0) {
        const qsizetype start = at + kEntry.size();
        const qsizetype end = all.indexOf(kEntryEnd, start);
        // An entry cut off before its end tag stops the scan; the videos found so far are kept.
        if (end < 0)
            break;
        const QStringView entry = all.sliced(start, end - start);
        // The position moves on before the checks below, so a skipped entry cannot be scanned
        // twice.
        at = all.indexOf(kEntry, end + kEntryEnd.size());
        const QString id = elementText(entry, QLatin1StringView("<yt:videoId>"), QLatin1StringView("</yt:videoId>")).trimmed();
        if (!isYouTubeVideoId(id) || seen.contains(id))
            continue;
        seen.insert(id);
        result.videos << YouTubeLinkVideo{
            id, cleanYouTubeTitle(unescapeFeedText(elementText(entry, kTitle, kTitleEnd))),
            cleanYouTubeTitle(unescapeFeedText(elementText(entry, QLatin1StringView("<name>"), QLatin1StringView("</name>"))))};
    }
    return result;
}

std::optional<YouTubeLinkVideo> parseYouTubeOembed(const QString &videoId, const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Valid JSON that is not an object, such as an array, also gives none. A missing title or
    // author in an object does not: it gets the default title text.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    return YouTubeLinkVideo{videoId, cleanYouTubeTitle(object.value(QLatin1String("title"))),
                            cleanYouTubeTitle(object.value(QLatin1String("author_name")))};
}
