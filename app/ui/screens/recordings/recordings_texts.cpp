/*
 * Turns times into the page's short texts, with when() and smartStatus() sharing shortDate() for
 * the date part.
 */
#include "ui/screens/recordings/recordings_texts.h"

#include "i18n.h"
#include "models/media.h"
#include "state/programme_marks.h"

namespace {

QString shortDate(const QDateTime &time)
{
    // A date that cannot be formed becomes an empty string, which when() tests for.
    return prettyDate(time.toString(QStringLiteral("yyyy-MM-dd")), false).value_or(QString());
}

} // namespace

namespace RecordingsTexts {

QString when(const QDateTime &time)
{
    const QString date = shortDate(time);
    return date.isEmpty() ? hhmm(time) : date + QLatin1Char(' ') + hhmm(time);
}

QString smartStatus(const SmartRecording &recording, const QDateTime &now)
{
    // Both comparisons are strict: at exactly its start a recording is on now, at exactly its end
    // ready.
    if (recording.start > now)
        return Luro::tr(QStringLiteral("Waiting: {0}"), {when(recording.start)});
    if (recording.end > now)
        return Luro::tr(QStringLiteral("On now, ready at {0}"), {hhmm(recording.end)});
    return Luro::tr(QStringLiteral("{0} · ready until {1}"), {when(recording.start), shortDate(recording.availableUntil())});
}

QString label(const QString &heading)
{
    return Luro::tr(heading).toUpper();
}

} // namespace RecordingsTexts
