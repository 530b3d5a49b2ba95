#pragma once

#include "services/signin/read_word.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>

class TextRecognizer;

// Everything read from one picture: the QR code's text (at most one), the recognised text
// (lines joined with "\n") and its words in reading order. An immutable value.
struct PictureReading
{
    QStringList codes;
    QString text;
    QList<ReadWord> words;
};

namespace PictureReader {

// The largest picture file that is read (20 MiB).
constexpr qint64 kMaxPictureBytes = 20'971'520;

// The recognised text and the words of a recognition reply; malformed lines and words are
// dropped one by one, and a line that is not an object does not count.
std::pair<QString, QList<ReadWord>> fromReply(const std::optional<QJsonObject> &reply);

} // namespace PictureReader

// Reads a picture file: the QR code (a one-shot background job) and the text through the
// recogniser, at the same time. An empty reading for no bytes or more than 20 MiB; a failing
// part leaves its fields empty. UI thread; the recogniser must outlive the call.
QCoro::Task<PictureReading> readPicture(QByteArray bytes, std::shared_ptr<TextRecognizer> recognizer);
