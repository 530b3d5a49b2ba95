#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// The readers of the public video site's links and titles, shared by Kids mode, the device link
// and the update subsystem. Pure; any thread.

// True only for an 11-character id of A-Z, a-z, 0-9, "_" and "-".
bool isYouTubeVideoId(const QString &value);

// The video id of a secure watch, short, embed, shorts or live address of the video site
// (at most 2,048 characters, no user information, no port but 443), else none.
std::optional<QString> youtubeVideoId(const QString &link);

// The playlist id ("list", 13 to 64 characters of the id alphabet) of a secure link on the
// site's main host (bare, "www.", "m." or "music.") or its short-link host, else none.
std::optional<QString> youtubePlaylistId(const QString &link);

// The watch address of an id: https on the site's www host, "/watch?v=" and the id.
QString youtubeWatchUrl(const QString &videoId);
// The medium thumbnail of an id on the site's image host.
QString youtubeStillUrl(const QString &videoId);

// A title made safe for a card: control characters and "|" turned into spaces, runs of white
// space made one space, trimmed; empty becomes "YouTube video"; longer than 90 characters is cut
// to its first 89, trailing spaces removed, plus "…".
QString cleanYouTubeTitle(const QString &value);
// The same for any JSON value, taken as its text ("" for null or missing).
QString cleanYouTubeTitle(const QJsonValue &value);

// The cleaning steps without the empty-title and length rules: control characters and "|" as
// spaces, white space runs made one space, trimmed.
QString collapseTitleText(const QString &value);
