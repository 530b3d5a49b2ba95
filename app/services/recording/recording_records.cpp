/*
 * Turns scheduled recordings and series rules into JSON and back, and derives the texts recordings
 * go by: titles, sizes, ids and marks. Reading is strict: a missing required field or one of the
 * wrong type gives no value at all rather than a half-filled one. A series rule starts from a
 * programme title whose episode part is cut off; the rest becomes a normalised key, which is
 * hashed together with the channel key into the rule's id. Apart from patterns compiled once, the
 * functions share no state.
 */
#include "services/recording/recording_records.h"

#include "platform/ecma_regex.h"
#include "platform/fnv.h"
#include "platform/word_runs.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

qint64 ms(const QDateTime &time)
{
    return time.toMSecsSinceEpoch();
}

// JSON numbers arrive as doubles. The bound of 9.0e15 lies just below 2^53 (about 9.007e15), so a
// whole number that passes is held exactly and its cast to qint64 loses nothing. A fraction such
// as 12.5, an infinity or a text is refused.
bool wholeMs(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15;
}

// A text field that may be missing; false when present with another type.
bool optionalText(const QJsonObject &object, const char *key, QString &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing field leaves `out` as it was, so a caller can put a default there first. JSON null
    // does not count as missing and is refused like any other wrong type.
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

struct EpisodeTails
{
    // Each pattern runs on to the end of the text, so an episode name after the number goes too.
    std::array<QRegularExpression, 4> patterns;
    QRegularExpression trailing;
};

const EpisodeTails &episodeTails()
{
    // Built on the first call and then reused. The first two patterns need a blank before the
    // tail, so a title that is nothing but "S02E11" stays whole.
    static const EpisodeTails tails{
        {Ecma::regex(uR"(\s+S\d{1,3}\s*E\d{1,4}\b.*$)", Ecma::IgnoreCase),
         Ecma::regex(uR"(\s+(?:series|season)\s+\d{1,3}\s+episode\s+\d{1,4}\b.*$)", Ecma::IgnoreCase),
         Ecma::regex(uR"(\s*[-–—:]\s*(?:series|season)\s+\d{1,3}\s+episode\s+\d{1,4}\b.*$)", Ecma::IgnoreCase),
         Ecma::regex(uR"(\s*[-–—:]\s*(?:ep(?:isode)?\.?\s*)\d{1,4}\b.*$)", Ecma::IgnoreCase)},
        Ecma::regex(uR"([\s\-–—:]+$)")};
    return tails;
}

} // namespace

QJsonObject ScheduledRecording::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("ch"), channelKey},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("start"), double(ms(start))},
                       {QStringLiteral("end"), double(ms(end))},
                       {QStringLiteral("file"), file},
                       {QStringLiteral("folder"), folder}};
    // Without a rule the field is left out, which fromJson reads back as no rule; a null there
    // would make it refuse the whole entry.
    if (series)
        object.insert(QStringLiteral("series"), *series);
    return object;
}

std::optional<ScheduledRecording> ScheduledRecording::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue file = object.value(QLatin1String("file"));
    const QJsonValue start = object.value(QLatin1String("start"));
    const QJsonValue end = object.value(QLatin1String("end"));
    if (!id.isString() || !file.isString() || !wholeMs(start) || !wholeMs(end))
        return std::nullopt;
    // Both casts are exact because wholeMs has passed the numbers. The resulting times are local
    // ones, which RecordingSchedule can use without converting them.
    ScheduledRecording recording{.id = id.toString(),
                                 .start = QDateTime::fromMSecsSinceEpoch(qint64(start.toDouble())),
                                 .end = QDateTime::fromMSecsSinceEpoch(qint64(end.toDouble())),
                                 .file = file.toString()};
    if (!optionalText(object, "ch", recording.channelKey) || !optionalText(object, "title", recording.title)
        || !optionalText(object, "folder", recording.folder))
        return std::nullopt;
    const QJsonValue series = object.value(QLatin1String("series"));
    if (series.isString())
        recording.series = series.toString();
    else if (!series.isUndefined())
        return std::nullopt;
    return recording;
}

QJsonObject SeriesRecordingRule::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("ch"), channelKey},
                       {QStringLiteral("key"), key},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("folder"), folder}};
}

std::optional<SeriesRecordingRule> SeriesRecordingRule::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue channel = object.value(QLatin1String("ch"));
    const QJsonValue key = object.value(QLatin1String("key"));
    if (!id.isString() || !channel.isString() || !key.isString())
        return std::nullopt;
    SeriesRecordingRule rule{.id = id.toString(), .channelKey = channel.toString(), .key = key.toString()};
    // The key stands in as the title before the optional field is read; in the opposite order it
    // would overwrite a stored title.
    rule.title = rule.key;
    if (!optionalText(object, "title", rule.title) || !optionalText(object, "folder", rule.folder))
        return std::nullopt;
    return rule;
}

QString SeriesRecordingRule::seriesDisplayTitle(const QString &title)
{
    const EpisodeTails &tails = episodeTails();
    QString text = title.trimmed();
    // Each pattern works on what the one before it left. "Dark - Season 2 Episode 4 Pilot" loses "
    // Season 2 Episode 4 Pilot" to the second pattern, which leaves "Dark -"; the trailing pattern
    // below then cuts " -" and "Dark" remains.
    for (const QRegularExpression &pattern : tails.patterns) {
        const QRegularExpressionMatch match = Ecma::checkedMatch(pattern, text);
        if (match.hasMatch())
            text.remove(match.capturedStart(), match.capturedLength());
    }
    const QRegularExpressionMatch tail = Ecma::checkedMatch(tails.trailing, text);
    if (tail.hasMatch())
        text.truncate(tail.capturedStart());
    return text.trimmed();
}

QString SeriesRecordingRule::normalizeSeriesTitle(const QString &title)
{
    // The episode tail has to go before the words are joined, so that episodes of one series get
    // the same key: "Doctor Who: S02E11 Night" becomes "doctor who".
    return joinWordRuns(seriesDisplayTitle(title).toLower(), [](QChar c) { return c.isLetter() || c.isDigit(); },
                        QLatin1Char(' '));
}

SeriesRecordingRule SeriesRecordingRule::fromProgramme(const QString &channelKey, const QString &folder,
                                                       const QString &title)
{
    const QString key = normalizeSeriesTitle(title);
    // The id depends on the channel and the normalised key alone. Two episodes of a series on one
    // channel therefore give the same id, even with different folders.
    return SeriesRecordingRule{.id = QStringLiteral("series-") + RecordingIds::stringHash(channelKey)
                                   + QLatin1Char('-') + RecordingIds::stringHash(key),
                               .channelKey = channelKey,
                               .key = key,
                               .folder = folder,
                               .title = seriesDisplayTitle(title)};
}

QString Recording::baseName(const QString &path)
{
    // lastIndexOf gives -1 for a separator that does not occur. With neither present, the cut is
    // -1 and mid(0) returns the whole text.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString Recording::title() const
{
    // Blanks are trimmed just for this test; the stored title is returned as it stands.
    if (storedTitle && !storedTitle->trimmed().isEmpty())
        return *storedTitle;
    QString name = baseName(path);
    if (name.endsWith(QLatin1String(".ts")))
        name.chop(3);
    // The stamp must go while its dash is still there, before dashes become blanks:
    // "Late-News-202401312000.ts" gives "Late-News" and then "Late News".
    static const QRegularExpression stamp(QStringLiteral("-[0-9]{12}$"));
    name.remove(stamp);
    return name.replace(QLatin1Char('-'), QLatin1Char(' '));
}

QString Recording::size() const
{
    constexpr double kMiB = 1'048'576.0;
    constexpr double kGiB = 1'073'741'824.0;
    // 769,654,784 bytes are 734 MB. Rounding is to the nearest whole number, so less than half a
    // MiB shows as "0 MB" and one byte short of a GiB as "1024 MB".
    if (bytes < qint64(kGiB))
        return QString::number(qint64(std::round(double(bytes) / kMiB))) + QStringLiteral(" MB");
    return QString::number(double(bytes) / kGiB, 'f', 1) + QStringLiteral(" GB");
}

namespace RecordingIds {

QString stringHash(const QString &text)
{
    // Ids built from this hash are written to JSON, so a different hash would keep new ids from
    // matching the stored ones.
    return QString::number(fnv1a64(text));
}

QString recordingId(const QString &channelKey, const QDateTime &start)
{
    // The same channel and start give the same id again, so putting such a recording into
    // RecordingSchedule replaces the entry instead of adding a second.
    return QStringLiteral("rec-") + stringHash(channelKey) + QLatin1Char('-') + QString::number(ms(start));
}

QString mark(const QString &channelKey, const QDateTime &start)
{
    return channelKey + QLatin1Char('@') + QString::number(ms(start));
}

} // namespace RecordingIds
