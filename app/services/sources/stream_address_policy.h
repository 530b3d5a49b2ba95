#pragma once

#include "platform/media_address.h"

#include <QString>
#include <QStringView>
#include <QUrl>

// Which stream addresses from a catalogue may reach the media engine. Network media schemes
// (http, https, rtmp, rtmps, rtmpe, rtmpt, rtsp, rtsps, rtp, udp, srt, mms, mmsh, mmst) are
// accepted from any source; a local file only when the catalogue itself was read from a local
// file; every other scheme (engine-internal ones such as lavfi, av, edl, memory, concat, and
// data, javascript, ftp, ...) never. Pure functions, any thread.

// isNetworkMediaScheme (the list above) is the engine layer's, which enforces the same rule.

// The rule for an address's scheme alone (empty: no scheme, a local path).
bool isAcceptableStreamScheme(QStringView scheme, bool fromLocalSource);

// The rule for a parsed address. An address without a scheme counts as a local file.
bool isAcceptableStreamAddress(const QUrl &address, bool fromLocalSource);

// The rule for an address as text, as the engine is handed it: a Windows drive path
// ("C:\TV\a.ts", "C:/TV/a.ts") and a text without a scheme count as local files; an address
// that does not parse is refused.
bool isAcceptableStreamAddress(const QString &address, bool fromLocalSource);

// A guide address named inside a playlist: from a remote playlist only http and https; from a
// local one also a local file.
bool isAcceptableGuideAddress(const QUrl &address, bool fromLocalSource);
