#include "services/recording/desktop_recorder.h"

namespace {

bool asciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9');
}

} // namespace

QString SeriesRecordingRule::normalizeSeriesTitle(const QString &title)
{
    QString out;
    bool gap = false;
    for (const QChar c : title.toLower()) {
        if (c.isLetterOrNumber()) {
            if (gap && !out.isEmpty())
                out += QLatin1Char(' ');
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

QString DesktopRecorder::fileName(const QString &text, const QDateTime &start)
{
    QString name;
    bool gap = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\'') || c == QChar(0x2019))
            continue;
        if (asciiAlnum(c)) {
            if (gap && !name.isEmpty())
                name += QLatin1Char('-');
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    name = name.left(40);
    while (name.endsWith(QLatin1Char('-')))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("recording");
    return name + QLatin1Char('-') + start.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral(".ts");
}
