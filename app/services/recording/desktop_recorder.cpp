#include "services/recording/desktop_recorder.h"

#include "platform/word_runs.h"

namespace {

bool asciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

QString SeriesRecordingRule::normalizeSeriesTitle(const QString &title)
{
    return joinWordRuns(title.toLower(), [](QChar c) { return c.isLetterOrNumber(); }, QLatin1Char(' '));
}

QString DesktopRecorder::fileName(const QString &text, const QDateTime &start)
{
    QString words = text;
    words.remove(QLatin1Char('\'')).remove(QChar(0x2019));
    QString name = joinWordRuns(words, asciiAlnum, QLatin1Char('-'));
    name = name.left(40);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("recording");
    return name + QLatin1Char('-') + start.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".ts");
}
