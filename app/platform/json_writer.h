#pragma once

#include <QByteArray>
#include <QStringView>

#include <string_view>

// A compact JSON text written piece by piece, for large texts made without a document. Each
// piece is written byte for byte as QJsonDocument::toJson(Compact) writes it, so a text made of
// them equals the document's text. Any thread; one writer per text.
class JsonWriter
{
public:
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

private:
    // Room for n more bytes at the end of the text.
    char *room(qsizetype n);

    QByteArray m_buffer; // the text, then room not written yet
    qsizetype m_size = 0;
};
