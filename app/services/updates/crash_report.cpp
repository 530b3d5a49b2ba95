/*
 * Turns crash reports into JSON and back. Writing goes through one JsonWriter: the queue text puts
 * the reports in a list, and the upload body wraps that same text in an object, so stored and sent
 * reports share one form. Reading is lenient about most fields but strict about the time, since
 * the time decides whether a report is too old to keep. The key names stand in both the writer and
 * the reader and must change together.
 */
#include "services/updates/crash_report.h"

#include "platform/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Seventeen significant digits are enough to bring a double back unchanged, and 'g' still
        // writes 3 as "3".
        return QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    // A missing key arrives here as undefined, as do lists and objects; the field becomes empty
    // and the report is kept.
    default:
        return {};
    }
}

std::optional<QDateTime> dateOf(const QString &text)
{
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    return at.isValid() ? std::optional(at) : std::nullopt;
}

void pair(JsonWriter &out, std::string_view key, const QString &value)
{
    // The key brings its own quotes, colon and leading brace or comma, so it goes out raw; the
    // value goes through string().
    out.raw(key);
    out.string(value);
}

} // namespace

void CrashReport::write(JsonWriter &out) const
{
    pair(out, "{\"app\":", app);
    pair(out, ",\"version\":", version);
    out.raw(",\"build\":");
    out.integer(build);
    out.raw(beta ? ",\"beta\":true" : ",\"beta\":false");
    pair(out, ",\"platform\":", platform);
    pair(out, ",\"os\":", os);
    pair(out, ",\"model\":", model);
    pair(out, ",\"install\":", install);
    pair(out, ",\"time\":", time);
    pair(out, ",\"kind\":", kind);
    pair(out, ",\"message\":", message);
    pair(out, ",\"stack\":", stack);
    out.raw('}');
}

QByteArray crashQueueText(const QList<CrashReport> &reports)
{
    JsonWriter out;
    out.raw('[');
    for (qsizetype i = 0; i < reports.size(); ++i) {
        if (i > 0)
            out.raw(',');
        reports[i].write(out);
    }
    out.raw(']');
    return out.take();
}

QByteArray crashUploadBody(const QList<CrashReport> &reports)
{
    return "{\"reports\":" + crashQueueText(reports) + '}';
}

QList<CrashReport> readCrashQueue(const QString &text, const QDateTime &after)
{
    QList<CrashReport> out;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        const QString time = textOf(o.value(QLatin1String("time")));
        const std::optional<QDateTime> at = dateOf(time);
        // A report dated exactly at the limit is dropped too.
        if (!at || *at <= after)
            continue;
        // Filled by position, so the order must follow the fields of CrashReport; two swapped
        // texts would still compile. A build that is no number becomes 0.
        out << CrashReport{textOf(o.value(QLatin1String("app"))),
                           textOf(o.value(QLatin1String("version"))),
                           qint64(o.value(QLatin1String("build")).toDouble()),
                           o.value(QLatin1String("beta")).toBool(),
                           textOf(o.value(QLatin1String("platform"))),
                           textOf(o.value(QLatin1String("os"))),
                           textOf(o.value(QLatin1String("model"))),
                           textOf(o.value(QLatin1String("install"))),
                           time,
                           textOf(o.value(QLatin1String("kind"))),
                           textOf(o.value(QLatin1String("message"))),
                           textOf(o.value(QLatin1String("stack")))};
    }
    return out;
}
