#pragma once

#include "services/kids/kids_content.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The readers of the video site's answers: the Atom feed of a playlist or channel and the
// link-preview (oEmbed) object of one video. Plain scanning, no document tree. Pure; any thread.

// The entity decoding of feed texts: "&lt;", "&gt;", "&quot;", "&#39;", "&apos;" and, last,
// "&amp;", each replaced in turn, so a doubly encoded sign stays an entity.
QString unescapeFeedText(QString text);

// The list title (the first <title> before the first <entry>) and the videos of the feed's
// entries, in feed order, each id once; entries without a well-shaped <yt:videoId> are skipped.
// Titles and author names are entity-decoded and cleaned. Never a problem.
YouTubeLinkResult parseYouTubePlaylistFeed(const QString &text);

// The one video a link-preview answer describes: videoId with the cleaned "title" and
// "author_name"; none when the body is not a JSON object.
std::optional<YouTubeLinkVideo> parseYouTubeOembed(const QString &videoId, const QByteArray &body);
