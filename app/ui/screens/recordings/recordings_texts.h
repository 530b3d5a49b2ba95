#pragma once

#include <QDateTime>
#include <QString>

struct SmartRecording;

// The time texts and headings of the recordings page. UI thread (they read the interface
// language and the clock setting).
namespace RecordingsTexts {

// The short date without the year and the time of day ("1 Mar 17:00"); the date part is left
// out when it cannot be formed.
QString when(const QDateTime &time);
// Where a smart recording stands at `now`: waiting for its start, on now, or ready until its
// archive lets it go.
QString smartStatus(const SmartRecording &recording, const QDateTime &now);
// A section heading: translated, then upper-cased.
QString label(const QString &heading);

} // namespace RecordingsTexts
