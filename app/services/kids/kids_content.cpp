/*
 * Builds the watch address and the stored link text of a video; both video types go through the
 * same two functions, so their forms agree.
 */
#include "services/kids/kids_content.h"

#include "services/updates/youtube_links.h"

QString videoWatchUrl(const QString &videoId)
{
    return youtubeWatchUrl(videoId);
}

QString storedVideoLink(const QString &videoId, const QString &title)
{
    QString name = title;
    // The first "|" ends the address, so a title "A|B" is stored as "A B".
    name.replace(QLatin1Char('|'), QLatin1Char(' '));
    return QStringLiteral("link:") + videoWatchUrl(videoId) + QLatin1Char('|') + name;
}

QString ReviewedKidsVideo::url() const
{
    return videoWatchUrl(videoId);
}

QString ReviewedKidsVideo::stored() const
{
    return storedVideoLink(videoId, title);
}

QString YouTubeLinkVideo::url() const
{
    return videoWatchUrl(id);
}

QString YouTubeLinkVideo::stored() const
{
    return storedVideoLink(id, title);
}
