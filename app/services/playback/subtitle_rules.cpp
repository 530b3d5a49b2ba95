/*
 * Judges and names subtitle input from its arguments alone. Refusals are thrown as SubtitleError
 * with the user's sentence, so a normal return from check, readBounded or parseWebAddress means
 * the input passed.
 */
#include "services/playback/subtitle_rules.h"

#include <QStringList>

#include <algorithm>

namespace {

const QString kNotWebAddress = QStringLiteral("That is not a web address");

} // namespace

namespace SubtitleRules {

QString tooBigMessage()
{
    return QStringLiteral("That file is too big to be subtitles");
}

QString emptyMessage()
{
    return QStringLiteral("That file is empty");
}

void check(const QString &name, qint64 size)
{
    static const QStringList allowed{QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                     QStringLiteral("ssa"), QStringLiteral("sub")};
    // Only the part after the last dot counts, in any case: "Film.en.SRT" gives "srt". A name
    // without a dot gives an empty extension, which is refused.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (!allowed.contains(extension))
        throw SubtitleError(QStringLiteral("Choose a subtitle file (.srt, .vtt, .ass, .ssa or .sub)"));
    if (size == 0)
        throw SubtitleError(emptyMessage());
    if (size > kMaxFileBytes)
        throw SubtitleError(tooBigMessage());
}

QByteArray readBounded(const QString &name, const ChunkSource &chunks)
{
    check(name, 1);
    QByteArray out;
    while (std::optional<QByteArray> chunk = chunks()) {
        // Tested before appending, so the buffer never exceeds the limit; exactly 5,242,880 bytes
        // still pass.
        if (out.size() + chunk->size() > kMaxFileBytes)
            throw SubtitleError(tooBigMessage());
        out.append(*chunk);
    }
    // Catches the stream that gave no bytes at all.
    check(name, out.size());
    return out;
}

QUrl parseWebAddress(const QString &text)
{
    // Strict mode makes a malformed address invalid instead of repairing it. An address typed
    // without a scheme fails the scheme test below.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw SubtitleError(kNotWebAddress);
    return url;
}

QString nameOf(const QUrl &url)
{
    const QString segment = url.fileName();
    return segment.isEmpty() ? url.host() : segment;
}

bool looksLikeText(const QByteArray &body)
{
    // UTF-16 stores plain letters with a zero byte, so the mark has to be looked for before zero
    // bytes are held against the body.
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF"))
        return true;
    return !body.contains('\0');
}

QString lastPart(const QString &path)
{
    // A missing separator gives -1, so with neither present the cut is 0 and the whole path is
    // returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString copyName(qint64 epochMs, const QString &chosenPath)
{
    QString part = lastPart(chosenPath);
    // Replaces one UTF-16 unit at a time, so the length stays the same: "é.srt" becomes "_.srt".
    for (QChar &c : part) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.'
            || u == '_' || u == ' ' || u == '-';
        if (!keep)
            c = QLatin1Char('_');
    }
    // "." and ".." alone would name a folder, not a file.
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        part = QStringLiteral("subtitles");
    return QString::number(epochMs) + QLatin1Char('_') + part;
}

} // namespace SubtitleRules
