#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// One recognised word: its text, its box in pixels of the picture as displayed (y grows
// downwards) and the 0-based number of the recognised line that holds it. An immutable value.
struct ReadWord
{
    QString text;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    int line = 0;

    // An object with "text" (a text) and "box" (exactly four numbers); none otherwise.
    static std::optional<ReadWord> fromJson(const QJsonValue &value, int line);
    // {"text", "box": [left, top, right, bottom], "line"}.
    QJsonValue toJson() const;
};
