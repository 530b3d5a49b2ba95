#pragma once

#include <QByteArray>
#include <QStringView>

#include <string_view>

class QIODevice;

// A compact JSON text written piece by piece, for large texts made without a document. Each
// piece is written byte for byte as QJsonDocument::toJson(Compact) writes it, so a text made of
// them equals the document's text. Any thread; one writer per text.
class JsonWriter
{
public:
    // A text kept whole in memory (take()).
    JsonWriter() = default;
    // A text handed to the device in pieces of about kPiece bytes as it is written; flush()
    // hands over the rest. Write errors are left to the device to tell.
    explicit JsonWriter(QIODevice *device) : m_device(device) {}

    static constexpr qsizetype kPiece = 256 * 1024;

    // Punctuation and keys as they are: "{", ",\"k\":".
    void raw(std::string_view piece);
    void raw(char c);
    // A string in quotes: '"', '\\' and the control characters escaped (\b \f \n \r \t, else
    // \u00xx), a UTF-16 unit without its pair as \uxxxx, everything else as UTF-8.
    void string(QStringView text);
    void integer(qint64 number);
    // A whole number up to 2^53 as an integer, another finite number in its shortest form
    // ("0.1", "1e+21"), and null for infinities and NaN.
    void real(double number);

    // The text written; the writer starts empty again.
    QByteArray take();
    // Hands what is not yet on the device to it.
    void flush();

private:
    // Room for n more bytes at the end of the text.
    char *room(qsizetype n);

    QIODevice *m_device = nullptr;
    QByteArray m_buffer; // the text (not yet on the device), then room not written yet
    qsizetype m_size = 0;
};
