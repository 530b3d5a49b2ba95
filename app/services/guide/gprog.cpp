/*
 * Turns a programme into a positional JSON array and back; reading checks the type of each element
 * it uses before a record is built, so a malformed row yields none rather than a half-filled
 * programme.
 */
#include "services/guide/gprog.h"

#include "models/json_values.h"

#include <QJsonValue>

QJsonArray GProg::toJson() const
{
    QJsonArray row;
    row.append(channel);
    row.append(title);
    // The null keeps the later elements at their fixed positions.
    row.append(desc ? QJsonValue(*desc) : QJsonValue(QJsonValue::Null));
    row.append(start);
    row.append(stop);
    row.append(QJsonArray::fromStringList(cats));
    return row;
}

std::optional<GProg> GProg::fromJson(const QJsonArray &row)
{
    // Only a shorter row is refused; elements past the sixth are ignored.
    if (row.size() < 6)
        return std::nullopt;
    const QJsonValue channel = row.at(0), title = row.at(1), desc = row.at(2), cats = row.at(5);
    if (!channel.isString() || !title.isString() || !(desc.isString() || desc.isNull()) || !cats.isArray())
        return std::nullopt;
    const std::optional<qint64> start = jsonInteger(row.at(3));
    const std::optional<qint64> stop = jsonInteger(row.at(4));
    if (!start || !stop)
        return std::nullopt;
    QStringList categories;
    const QJsonArray list = cats.toArray();
    categories.reserve(list.size());
    for (const QJsonValue &cat : list) {
        if (!cat.isString())
            return std::nullopt;
        categories.append(cat.toString());
    }
    GProg prog;
    prog.channel = channel.toString();
    prog.title = title.toString();
    // A null leaves desc unset, while an empty text stays an empty text.
    if (desc.isString())
        prog.desc = desc.toString();
    prog.start = *start;
    prog.stop = *stop;
    prog.cats = std::move(categories);
    return prog;
}
