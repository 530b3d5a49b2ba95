#pragma once

#include <QString>
#include <QStringView>

// Which addresses an engine may open from outside input. Any thread.
//
// Network media schemes (http, https, rtmp, rtmps, rtmpe, rtmpt, rtsp, rtsps, rtp, udp, srt, mms,
// mmsh, mmst) are always allowed. File addresses (a plain path or file://) only when the caller
// marks the item local (recordings, a local playlist). Every other scheme, the engine's own
// ones included (av, lavfi, edl, fd, memory, concat, ...), is refused, as is an address holding a
// control character or a malformed scheme.
enum class MediaOrigin {
    remote, // the address came with a catalogue entry or other outside input
    local,  // a file of our own: a recording, a local playlist
};

// True for the network media schemes above, compared without regard to case.
[[nodiscard]] bool isNetworkMediaScheme(QStringView scheme);

[[nodiscard]] bool mayOpenMediaAddress(const QString &address, MediaOrigin origin);

// The text with the logins of stream addresses blotted out, for log lines and error texts:
// the user name and password of Xtream paths (/live|movie|series|timeshift/<user>/<pass>/),
// the user information of an address (scheme://user:pass@host) and secret query values
// (token=, password=, username=, api_key=, ...). Any thread.
[[nodiscard]] QString redactMediaText(const QString &text);
