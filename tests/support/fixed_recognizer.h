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
        co_return reply;
    }

    // A reply of recognised text without word boxes.
    static QJsonObject textReply(const QString &text)
    {
        return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("lines"), QJsonArray()}};
    }
};
