/*
 * Builds JSON text in one growing byte buffer. The writing methods ask room() for a pointer just
 * past the text, store their bytes there and then move m_size on by what they really used, so
 * space can be asked for generously. Commas, colons and brackets come from the caller through
 * raw(), and nothing here checks that the pieces fit together as JSON. take() trims the unused
 * tail and hands the buffer over.
 */
#include "platform/json_writer.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr char kHex[] = "0123456789abcdef";

char *unitEscape(char *d, char16_t u)
{
    *d++ = '\\';
    *d++ = 'u';
    *d++ = kHex[u >> 12];
    *d++ = kHex[(u >> 8) & 0xF];
    *d++ = kHex[(u >> 4) & 0xF];
    *d++ = kHex[u & 0xF];
    return d;
}

// An ASCII character that needs an escape.
char *asciiEscape(char *d, char16_t u)
{
    char c = 0;
    switch (u) {
    case u'"':
        c = '"';
        break;
    case u'\\':
        c = '\\';
        break;
    case u'\b':
        c = 'b';
        break;
    case u'\f':
        c = 'f';
        break;
    case u'\n':
        c = 'n';
        break;
    case u'\r':
        c = 'r';
        break;
    case u'\t':
        c = 't';
        break;
    default:
        return unitEscape(d, u);
    }
    *d++ = '\\';
    *d++ = c;
    return d;
}

} // namespace

// Doubling keeps copying rare over many small writes: with 4090 of 4096 bytes used, n = 10 grows
// the buffer to 8192. The pointer holds only until the next growth, and m_size is left for the
// caller to advance.
char *JsonWriter::room(qsizetype n)
{
    if (m_size + n > m_buffer.size())
        m_buffer.resize(std::max({m_buffer.size() * 2, m_size + n, qsizetype(4096)}));
    return m_buffer.data() + m_size;
}

void JsonWriter::raw(std::string_view piece)
{
    std::memcpy(room(qsizetype(piece.size())), piece.data(), piece.size());
    m_size += qsizetype(piece.size());
}

void JsonWriter::raw(char c)
{
    *room(1) = c;
    ++m_size;
}

void JsonWriter::string(QStringView text)
{
    // Six bytes at most for each unit (an escape), and the quotes.
    char *const begin = room(6 * text.size() + 2);
    char *d = begin;
    *d++ = '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        const char16_t u = *p++;
        if (u < 0x80) {
            if (u >= 0x20 && u != u'"' && u != u'\\')
                *d++ = char(u);
            else
                d = asciiEscape(d, u);
        } else if (u < 0x800) {
            *d++ = char(0xC0 | (u >> 6));
            *d++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p < end && QChar::isLowSurrogate(*p)) {
            // The low half is consumed here as well. The pair D83D DE00 gives U+1F600, written as
            // F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            *d++ = char(0xF0 | (c >> 18));
            *d++ = char(0x80 | ((c >> 12) & 0x3F));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            // Half a pair has no valid UTF-8 form, so it stays readable as an escape.
            d = unitEscape(d, u);
        } else {
            *d++ = char(0xE0 | (u >> 12));
            *d++ = char(0x80 | ((u >> 6) & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        }
    }
    *d++ = '"';
    // For "é" 8 bytes were reserved, but only 4 count: two quotes and two UTF-8 bytes.
    m_size += d - begin;
}

void JsonWriter::integer(qint64 number)
{
    // A sign and 19 digits are the longest case, so to_chars always has space.
    constexpr qsizetype kDigits = 20; // "-9223372036854775808"
    char *const begin = room(kDigits);
    m_size += std::to_chars(begin, begin + kDigits, number).ptr - begin;
}

void JsonWriter::real(double number)
{
    // A QJsonValue holds such a number as an integer and writes it so.
    if (number == std::trunc(number) && std::abs(number) <= 9007199254740992.0)
        integer(qint64(number));
    else if (std::isfinite(number))
    {
        const QByteArray shortest = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
        raw(std::string_view(shortest.constData(), size_t(shortest.size())));
    }
    else
        raw("null");
}

QByteArray JsonWriter::take()
{
    m_buffer.resize(m_size);
    m_size = 0;
    return std::exchange(m_buffer, QByteArray());
}
