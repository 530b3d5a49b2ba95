#pragma once

#include "platform/cancel_token.h"

#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

// The time limits of one playlist download.
struct SourceLoadLimits
{
    // From the start until the request is out (the connection included).
    std::chrono::milliseconds open{25'000};
    std::chrono::milliseconds head{45'000};          // from the request sent until the reply head
    std::chrono::milliseconds body{300'000};         // the whole body
    std::chrono::milliseconds betweenPieces{30'000}; // before the first piece and between two
};

inline constexpr qint64 kPlaylistMaxBytes = 33'554'432; // 32 MiB

// The whole text of a playlist from an "http" or "https" address, or from a local file (a
// "file" address, or an address without scheme taken as a path).
//
// A download is capped at maxBytes and by the limits above, sends the given headers (replacing
// defaults of the same name) on a client of its own that is closed when the load ends, and is
// decoded as UTF-8 with malformed bytes replaced by U+FFFD. A local file must be a regular file
// of at most maxBytes; it is read on a background worker, never more than maxBytes + 1 bytes,
// and must be valid UTF-8.
//
// Fails with UnsupportedOperationError "Luro supports HTTP, HTTPS and local playlist files."
// for any other scheme; HttpStatusError "Playlist returned <status>." for a status other than
// 200; LuroError "Playlist is larger than Luro can safely open." over the cap; HttpError of a
// time-out kind when a limit passes; HttpError for a failed connection; SourceFileError for a
// missing, unreadable or irregular file or one that is not UTF-8; CancelledError once the token
// is cancelled (a download is aborted then). UI thread only.
QCoro::Task<QString> loadSourceText(QString address, QMap<QString, QString> headers = {},
                                    qint64 maxBytes = kPlaylistMaxBytes, CancelToken cancel = {});

// The desktop implementation behind loadSourceText, with the time limits open for tests.
QCoro::Task<QString> loadSourceTextPlatform(QString address, QMap<QString, QString> headers, qint64 maxBytes,
                                            SourceLoadLimits limits = {}, CancelToken cancel = {});

// Takes the pieces of a local playlist file in order, then one empty piece with last set; returns
// false when the bytes so far, or in all at the last call, are not UTF-8.
using SourcePieceConsumer = std::function<bool(QByteArrayView piece, bool last)>;

// The local-file read of loadSourceText without holding the file: the same checks and errors,
// the bytes handed to consume piece by piece for a reader that decodes them as they come. The
// "not valid UTF-8" SourceFileError follows the whole read when consume returned false. Blocking;
// any thread (a background worker).
void readLocalSourcePieces(const QString &path, qint64 maxBytes, const SourcePieceConsumer &consume);
