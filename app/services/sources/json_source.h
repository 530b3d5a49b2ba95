#pragma once

#include "luro_error.h"

#include <QString>

// JSON playlists and JSON login files of the many shapes in circulation, read with one tolerant
// row reader. Pure functions of their text; any thread.

// A JSON playlist that cannot be turned into a channel list; the message is for the user.
class JsonPlaylistError : public LuroError
{
public:
    using LuroError::LuroError;
};

// True when the text, without its first U+FEFF and its leading white space, starts with "[" or "{".
bool looksLikeJson(const QString &text);

// The M3U text of a JSON playlist: one "#EXTINF:-1" entry per row with an address and a name,
// the guide address in the header. Raises JsonPlaylistError.
QString jsonPlaylistToM3u(const QString &text);
