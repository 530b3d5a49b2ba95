/*
 * Gathers the QR code and the recognised text of one picture into a single PictureReading.
 * readPicture runs both readings and passes the recogniser's JSON reply through fromReply; a
 * missing reply or an unreadable code leaves the other part intact.
 */
#include "services/signin/picture_reader.h"

#include "platform/background.h"
#include "platform/ocr/text_recognizer.h"
#include "services/signin/qr_picture.h"

#include <QJsonArray>

namespace PictureReader {

std::pair<QString, QList<ReadWord>> fromReply(const std::optional<QJsonObject> &reply)
{
    if (!reply)
        return {};
    const QJsonValue text = reply->value(QLatin1String("text"));
    QList<ReadWord> words;
    int line = 0;
    const QJsonArray lines = reply->value(QLatin1String("lines")).toArray();
    for (const QJsonValue &entry : lines) {
        if (!entry.isObject())
            continue;
        const QJsonArray lineWords = entry.toObject().value(QLatin1String("words")).toArray();
        for (const QJsonValue &w : lineWords) {
            if (std::optional<ReadWord> word = ReadWord::fromJson(w, line))
                words.append(*word);
        }
        ++line;
    }
    return {text.isString() ? text.toString() : QString(), words};
}

} // namespace PictureReader

QCoro::Task<PictureReading> readPicture(QByteArray bytes, std::shared_ptr<TextRecognizer> recognizer)
{
    if (bytes.isEmpty() || bytes.size() > PictureReader::kMaxPictureBytes)
        co_return PictureReading{};
    // Started before the recogniser is awaited, so that the two can overlap; the job holds its own
    // copy of the bytes.
    auto decoding = runInBackground([bytes] { return readQrFromPicture(bytes); });
    std::optional<QJsonObject> reply;
    // Without a recogniser the reading holds at most the code.
    if (recognizer) {
        auto recognising = recognizer->recognise(bytes);
        reply = co_await std::move(recognising);
    }
    std::optional<QString> code;
    try {
        code = co_await std::move(decoding);
    } catch (...) { // a picture the decoder cannot read gives no code
    }
    auto [text, words] = PictureReader::fromReply(reply);
    PictureReading out;
    if (code)
        out.codes << *code;
    out.text = std::move(text);
    out.words = std::move(words);
    co_return out;
}
