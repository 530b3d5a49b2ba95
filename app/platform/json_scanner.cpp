/*
 * Checks JSON text with a single pointer and throws SyntaxError at the offset where the grammar
 * breaks. value() chooses by the next character between string(), number(), literal() and, through
 * members() and list(), itself one level deeper. Strings and numbers come back as spans, which
 * decodeString(), numberValue() and nameIndex() turn into values on demand; these rely on the
 * scanner having checked the span.
 */
#include "platform/json_scanner.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <charconv>
#include <cstring>

namespace JsonScan {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

int nameIndex(const std::string_view *names, int count, const Scalar &name)
{
    // Only an escaped name is decoded; others are compared in place without an allocation. The
    // decoded bytes must outlive the view taken of them below.
    const QByteArray decoded = name.escaped ? decodeString(name).toUtf8() : QByteArray();
    const QByteArrayView text = name.escaped ? QByteArrayView(decoded) : name.raw();
    for (int i = 0; i < count; ++i) {
        if (qsizetype(names[i].size()) == text.size() && std::memcmp(names[i].data(), text.data(), text.size()) == 0)
            return i;
    }
    return -1;
}

QString decodeString(const Scalar &s)
{
    if (!s.escaped)
        return QString::fromUtf8(s.begin, s.size);
    QString out;
    // The byte count is always enough: an escape takes at least two bytes for one UTF-16 unit, and
    // a four-byte UTF-8 sequence gives two.
    out.reserve(s.size);
    // Each run between escapes as it is: a U+FEFF at a run's start is a character of the text,
    // not a byte-order mark to drop (as QString::fromUtf8 does).
    QStringDecoder runs(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const char *p = s.begin;
    const char *const end = s.begin + s.size;
    while (p < end) {
        const char *run = p;
        while (p < end && *p != '\\')
            ++p;
        if (p > run)
            out += runs(QByteArrayView(run, p - run));
        if (p >= end)
            break;
        ++p; // the scanner has checked every escape
        switch (const char c = *p++) {
        case 'b':
            out += u'\b';
            break;
        case 'f':
            out += u'\f';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case 't':
            out += u'\t';
            break;
        case 'u': {
            // The digits 00e9 give 14 << 4 | 9, which is 233. A surrogate pair comes as two
            // escapes, and its units are appended one after the other. No bounds check is needed,
            // as string() has seen all four digits.
            const int unit = hexValue(p[0]) << 12 | hexValue(p[1]) << 8 | hexValue(p[2]) << 4 | hexValue(p[3]);
            out += QChar(char16_t(unit));
            p += 4;
            break;
        }
        default:
            out += QLatin1Char(c); // '"', '\\' or '/'
            break;
        }
    }
    return out;
}

std::optional<double> numberValue(const Scalar &s)
{
    double d = 0;
    // from_chars reads the span where it stands: it needs no terminating null and ignores the
    // locale.
    const auto result = std::from_chars(s.begin, s.begin + s.size, d);
    if (result.ec != std::errc())
        return std::nullopt;
    return d;
}

Scalar Scanner::string()
{
    ++m_p;
    const char *const start = m_p;
    bool escaped = false;
    uchar high = 0; // the bytes of the string or-ed: 0x80 and above when it is not ASCII
    for (;;) {
        if (m_p >= m_end)
            fail("unterminated string");
        const auto c = uchar(*m_p);
        if (c == '"')
            break;
        if (c < 0x20)
            fail("control character in a string");
        high |= c;
        ++m_p;
        if (c != '\\')
            continue;
        escaped = true;
        if (m_p >= m_end)
            fail("unterminated string");
        // The escaped character is consumed here, so an escaped quote does not end the string.
        switch (*m_p++) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            break;
        case 'u':
            for (int i = 0; i < 4; ++i, ++m_p) {
                if (m_p >= m_end || hexValue(*m_p) < 0)
                    fail("bad escape");
            }
            break;
        default:
            fail("bad escape");
        }
    }
    // Pure ASCII is valid UTF-8 already, so only strings with a higher byte pay for the check.
    if (high >= 0x80 && !QUtf8StringView(start, m_p - start).isValidUtf8()) {
        // Moves back so that the error gives the offset of the string's start, not of its end.
        m_p = start;
        fail("malformed UTF-8 in a string");
    }
    Scalar s{Scalar::String, escaped, start, m_p - start};
    ++m_p;
    return s;
}

Scalar Scanner::value(int depth)
{
    skipBlanks();
    // At the end of the text peek() gives a null character, which falls through to number() and
    // fails there.
    switch (peek()) {
    case '"':
        return string();
    case '{':
        // Each nested value goes one level deeper, and members() and list() throw at kMaxDepth,
        // which bounds the recursion. Starting from depth 0, 1024 nested lists pass and the 1025th
        // fails.
        members(depth, [this, depth](const Scalar &) { value(depth + 1); });
        return Scalar{Scalar::Other};
    case '[':
        list(depth, [this, depth] { value(depth + 1); });
        return Scalar{Scalar::Other};
    case 't':
        literal("true");
        return Scalar{Scalar::True};
    case 'f':
        literal("false");
        return Scalar{Scalar::False};
    case 'n':
        literal("null");
        return Scalar{Scalar::Null};
    default:
        return number();
    }
}

void Scanner::literal(std::string_view word)
{
    // The length is tested first so that memcmp() stays inside the text. What follows the word is
    // left to the caller, which stops at the x of "truex".
    if (m_end - m_p < qsizetype(word.size()) || std::memcmp(m_p, word.data(), word.size()) != 0)
        fail("unexpected character");
    m_p += word.size();
}

Scalar Scanner::number()
{
    const char *const start = m_p;
    if (peek() == '-')
        ++m_p;
    // A leading zero ends the integer part: of "012" only "0" is taken, and the caller then fails
    // on the 1.
    if (peek() == '0') {
        ++m_p;
    } else if (isDigit(peek())) {
        // The digit loops need no end check, because peek() returns a null character there.
        while (isDigit(peek()))
            ++m_p;
    } else {
        fail("unexpected character");
    }
    if (peek() == '.') {
        ++m_p;
        if (!isDigit(peek()))
            fail("bad number");
        while (isDigit(peek()))
            ++m_p;
    }
    if (peek() == 'e' || peek() == 'E') {
        ++m_p;
        if (peek() == '+' || peek() == '-')
            ++m_p;
        if (!isDigit(peek()))
            fail("bad number");
        while (isDigit(peek()))
            ++m_p;
    }
    return Scalar{Scalar::Number, false, start, m_p - start};
}

} // namespace JsonScan
