#pragma once

#include <QByteArrayView>
#include <QString>

// Decodes UTF-8 arriving in pieces. A sequence split between two pieces comes out whole; every
// malformed sequence (the longest invalid prefix of one, as the WHATWG decoder counts) becomes
// one U+FFFD, and so does a sequence left unfinished at the end. One thread at a time.
class Utf8StreamDecoder
{
public:
    // Appends the text of `bytes` to `out`.
    void decode(QByteArrayView bytes, QString &out);
    // Ends the input: an unfinished sequence becomes U+FFFD.
    void finish(QString &out);

private:
    char32_t m_code = 0;
    int m_needed = 0;   // continuation bytes still expected
    uchar m_lower = 0x80; // bounds of the next continuation byte
    uchar m_upper = 0xBF;
};
