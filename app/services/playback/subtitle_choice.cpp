/*
 * Names subtitle and sound tracks, picks a subtitle track for a language, and steps and words the
 * timing and speed settings. The step functions snap a value to a fixed grid, and the word
 * functions turn such a value into text, with the sign expressed as later or earlier. Nothing here
 * keeps state between calls beyond constant tables.
 */
#include "services/playback/subtitle_choice.h"

#include "i18n.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

QString trackLabel(const QString &id, const QString &title, const QString &language)
{
    if (id == QLatin1String("no"))
        return QStringLiteral("Off");
    QStringList parts;
    if (!title.isEmpty())
        parts << title;
    if (!language.isEmpty())
        parts << language.toUpper();
    // With neither title nor language the id is the only thing left to tell tracks apart.
    if (parts.isEmpty())
        return QStringLiteral("Track %1").arg(id);
    return parts.join(QStringLiteral(" · "));
}

std::optional<MediaTrack> pickSubtitle(const QList<MediaTrack> &tracks, const QString &language)
{
    // Only tracks with one of these codecs can be picked; others are passed over even when their
    // language fits.
    static const QStringList textCodecs{QStringLiteral("subrip"), QStringLiteral("srt"),     QStringLiteral("ass"),
                                        QStringLiteral("ssa"),    QStringLiteral("webvtt"), QStringLiteral("mov_text"),
                                        QStringLiteral("text")};
    static const QHash<QString, QStringList> threeLetter{
        {QStringLiteral("en"), {QStringLiteral("eng")}},
        {QStringLiteral("es"), {QStringLiteral("spa")}},
        {QStringLiteral("de"), {QStringLiteral("ger"), QStringLiteral("deu")}},
        {QStringLiteral("fr"), {QStringLiteral("fre"), QStringLiteral("fra")}},
        {QStringLiteral("it"), {QStringLiteral("ita")}},
        {QStringLiteral("pt"), {QStringLiteral("por")}},
        {QStringLiteral("nl"), {QStringLiteral("dut"), QStringLiteral("nld")}},
        {QStringLiteral("pl"), {QStringLiteral("pol")}},
        {QStringLiteral("tr"), {QStringLiteral("tur")}},
        {QStringLiteral("ar"), {QStringLiteral("ara")}},
    };
    QList<MediaTrack> candidates;
    for (const MediaTrack &t : tracks) {
        // These ids are the engine's off and automatic choices, not real tracks.
        if (t.id == QLatin1String("no") || t.id == QLatin1String("auto"))
            continue;
        if (textCodecs.contains(t.codec.toLower()))
            candidates << t;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    // Tracks may carry two- or three-letter codes: "de" also accepts "ger" and "deu". Only the
    // track's side is lowercased, so language must arrive in lowercase.
    QStringList wanted = threeLetter.value(language);
    wanted.prepend(language);
    for (const MediaTrack &t : candidates) {
        if (wanted.contains(t.language.toLower()))
            return t;
    }
    // No track in the wanted language: the first text track is taken, whatever its language.
    return candidates.first();
}

double subtitleDelayStep(double seconds)
{
    // Snaps to quarter seconds: 0.3 becomes round(1.2) / 4 = 0.25.
    return std::round(seconds * 4) / 4;
}

QString subtitleDelayWords(double seconds)
{
    if (seconds == 0)
        return Luro::tr(QStringLiteral("In time"));
    QString number = QString::number(std::abs(seconds), 'f', 2);
    // Drops at most one zero: 0.50 becomes "0.5" and 1.00 becomes "1.0", while 0.25 keeps both
    // digits.
    if (number.endsWith(QLatin1Char('0')))
        number.chop(1);
    return Luro::tr(seconds > 0 ? QStringLiteral("{0} s later") : QStringLiteral("{0} s earlier"), {number});
}

// Adds the step, then snaps to twentieths of a second: 0.12 plus 0.05 is 3.4 twentieths, so 0.15.
// Snapping each time keeps rounding errors from piling up over many steps, which lets a walk back
// to zero meet the exact comparison in soundTimingWords().
double soundTimingStep(double value, double step)
{
    // std::round rounds halves away from zero.
    return std::clamp(std::round((value + step) * 20) / 20, -2.0, 2.0);
}

QString soundTimingWords(double seconds)
{
    if (seconds == 0)
        return Luro::tr(QStringLiteral("In time"));
    // Always two decimals, to suit the 0.05 grid.
    const QString number = QString::number(std::abs(seconds), 'f', 2);
    return Luro::tr(seconds > 0 ? QStringLiteral("{0} s later") : QStringLiteral("{0} s earlier"), {number});
}

QString speedLabel(double rate)
{
    if (rate == 1.0)
        return QStringLiteral("Normal");
    // Four significant digits without trailing zeros: 1.25 gives "1.25×" and 2.0 gives "2×".
    return QString::number(rate, 'g', 4) + QStringLiteral("×");
}
