#pragma once

#include "services/sources/provider_config.h"

#include <QList>
#include <QString>

// JSON playlists and JSON login files of the many shapes in circulation, read with one tolerant
// row reader. Pure functions of their text; any thread.

// True when the text, without its first U+FEFF and its leading white space, starts with "[" or "{".
bool looksLikeJson(const QString &text);

// The M3U text of a JSON playlist: one "#EXTINF:-1" entry per row with an address and a name,
// the guide address in the header. A row whose address starts with "#" would read as a tag line:
// it is left out and counted in refused. Raises FormatError "That file is not a playlist Luro can
// read." or "That file has no channels Luro can read.".
QString jsonPlaylistToM3u(const QString &text, int *refused = nullptr);

// The Xtream, Stalker and playlist logins of a JSON login file, at most 8, in row order. A text
// that is not JSON, or not an array or object, gives none. Raises FormatError for a row that
// names a kind but lacks its address or login ("The login file has no portal address.", "The
// login file needs a server address, a username and a password.", or the MAC address message
// of ProviderConfig::stalker); nothing read before it is returned then.
QList<ProviderConfig> parseLoginFile(const QString &text);
