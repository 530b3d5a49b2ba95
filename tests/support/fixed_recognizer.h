#pragma once

#include "platform/ocr/text_recognizer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

// A recogniser that gives the same reply for every picture and counts the pictures.
class FixedRecognizer final : public TextRecognizer
{
public:
    std::optional<QJsonObject> reply;
    int calls = 0;
    QCoro::Task<std::optional<QJsonObject>> recognise(QByteArray) override
    {
        ++calls;
        const std::optional<QJsonObject> copy = reply; // the task takes what it is given to return
        co_return copy;
    }

    // A reply of recognised text without word boxes.
    static QJsonObject textReply(const QString &text)
    {
        return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("lines"), QJsonArray()}};
    }
};
