#pragma once

#include "luro_error.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// A failure to load subtitles, with the sentence the user sees (untranslated).
class SubtitleError : public LuroError
{
public:
    using LuroError::LuroError;
};

// The checks subtitles from outside pass before the engine sees them: a chosen file's name and
// size, a typed web address, a downloaded body. Pure; any thread.
namespace SubtitleRules {

inline constexpr qint64 kMaxFileBytes = 5'242'880;
inline constexpr qint64 kMaxWebBytes = 4 * 1024 * 1024;

// Pulls the next piece of a byte stream; none at its end.
using ChunkSource = std::function<std::optional<QByteArray>()>;

// The sentences for a file or body above the limit and for an empty one.
QString tooBigMessage();
QString emptyMessage();

// The extension decides first; then the size: 0 is empty, above 5 MiB too big.
void check(const QString &name, qint64 size);
// Reads a chosen file's stream piece by piece, refusing before more than 5 MiB are held.
QByteArray readBounded(const QString &name, const ChunkSource &chunks);
// Parses a typed address: http or https with a host, else "That is not a web address".
QUrl parseWebAddress(const QString &text);
// The name a web address's subtitles go by: its last path segment, else its host.
QString nameOf(const QUrl &url);
// Whether a downloaded body reads as text (a UTF-16 byte-order mark, or no zero bytes).
bool looksLikeText(const QByteArray &body);
// The last part of a chosen path, after the last "\" or "/".
QString lastPart(const QString &path);
// The copy's file name: the epoch milliseconds, "_" and the last part with every character
// but letters, digits, ".", "_", space and "-" made "_".
QString copyName(qint64 epochMs, const QString &chosenPath);

} // namespace SubtitleRules
