#include "services/sources/json_source.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <initializer_list>

namespace {

using Keys = std::initializer_list<QLatin1StringView>;

QString withoutFirstBom(const QString &text)
{
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom < 0)
        return text;
    QString copy = text;
    copy.remove(bom, 1);
    return copy;
}

std::optional<QJsonValue> decode(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(withoutFirstBom(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isArray())
        return QJsonValue(doc.array());
    if (doc.isObject())
        return QJsonValue(doc.object());
    return std::nullopt;
}

// The rows of a decoded value: the objects of an array; of an object, the objects of the first
// list key that holds an array, else the object itself.
QList<QJsonObject> rows(const QJsonValue &value, Keys listKeys)
{
    const auto objectsOf = [](const QJsonArray &array) {
        QList<QJsonObject> out;
        for (const QJsonValue &element : array) {
            if (element.isObject())
                out.append(element.toObject());
        }
        return out;
    };
    if (value.isArray())
        return objectsOf(value.toArray());
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (const QLatin1StringView key : listKeys) {
        const QJsonValue list = object.value(key);
        if (list.isArray())
            return objectsOf(list.toArray());
    }
    return {object};
}

QString numberText(double number)
{
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// The first key with a non-blank text (trimmed) or a number (its decimal text); else empty.
QString text(const QJsonObject &row, Keys keys)
{
    for (const QLatin1StringView key : keys) {
        const QJsonValue value = row.value(key);
        if (value.isString()) {
            const QString t = value.toString().trimmed();
            if (!t.isEmpty())
                return t;
        } else if (value.isDouble()) {
            return numberText(value.toDouble());
        }
    }
    return {};
}

// Safe inside a double-quoted M3U attribute.
QString attr(QString value)
{
    for (QChar &c : value) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        else if (c == u'"')
            c = u'\'';
    }
    return value.trimmed();
}

} // namespace

bool looksLikeJson(const QString &text)
{
    // The first U+FEFF, when it comes before the first other character, is skipped with the
    // white space; one further on cannot change the answer.
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        return c == u'[' || c == u'{';
    }
    return false;
}

QString jsonPlaylistToM3u(const QString &source)
{
    const std::optional<QJsonValue> value = decode(source);
    if (!value)
        throw JsonPlaylistError(QStringLiteral("That file is not a playlist Luro can read."));

    using L = QLatin1StringView;
    const QList<QJsonObject> list = rows(*value, {L("channels"), L("items"), L("streams"), L("playlist"), L("data"), L("entries")});
    const QString guide = value->isObject()
        ? text(value->toObject(), {L("epg"), L("xmltv"), L("epg_url"), L("url-tvg"), L("x-tvg-url")})
        : QString();

    QString out = QStringLiteral("#EXTM3U");
    if (!guide.isEmpty())
        out += QStringLiteral(" url-tvg=\"") + attr(guide) + QChar(u'"');
    out += u'\n';

    int written = 0;
    for (const QJsonObject &row : list) {
        const QString address = text(row, {L("url"), L("stream"), L("stream_url"), L("link"), L("src"), L("file"), L("address")});
        const QString name = text(row, {L("name"), L("title"), L("channel"), L("tvg-name"), L("tvg_name")});
        if (address.isEmpty() || name.isEmpty() || address.contains(u'\r') || address.contains(u'\n'))
            continue;
        const QString logo = text(row, {L("logo"), L("icon"), L("tvg-logo"), L("tvg_logo"), L("image"), L("stream_icon")});
        const QString group = text(row, {L("group"), L("category"), L("group-title"), L("group_title"), L("genre")});
        const QString guideId = text(row, {L("tvg-id"), L("tvg_id"), L("epg_id"), L("epg_channel_id")});
        out += QStringLiteral("#EXTINF:-1");
        const std::pair<const char *, const QString *> attributes[] = {
            {"tvg-id", &guideId}, {"tvg-logo", &logo}, {"group-title", &group}};
        for (const auto &[attributeName, attributeValue] : attributes) {
            if (attributeValue->isEmpty())
                continue;
            out += QChar(u' ') + QLatin1StringView(attributeName) + QStringLiteral("=\"") + attr(*attributeValue) + QChar(u'"');
        }
        out += QChar(u',') + attr(name).replace(u',', u' ') + QChar(u'\n') + address + QChar(u'\n');
        ++written;
    }
    if (written == 0)
        throw JsonPlaylistError(QStringLiteral("That file has no channels Luro can read."));
    return out;
}
