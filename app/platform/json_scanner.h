#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>

// The strict reader of large JSON texts that builds no document: the scanner checks the text as
// JSON while its caller walks it, hands scalar values back as spans of the text and decodes only
// what the caller asks for. Only strings may hold bytes beyond ASCII, and those must be UTF-8:
// anything else is a syntax error, so the scanner checks the whole text as UTF-8 on its way.
// The text must outlive every span. Any thread; one scanner per text.
namespace JsonScan {

// The text is not JSON: what is wrong, at a byte offset.
class SyntaxError : public std::runtime_error
{
public:
    SyntaxError(const char *problem, qsizetype offset) : std::runtime_error(problem), offset(offset) {}
    qsizetype offset;
};

inline constexpr int kMaxDepth = 1024;

// One value as it stands in the text: strings (without their quotes) and numbers as their raw
// spans; lists and objects only as Other.
struct Scalar
{
    enum Type : quint8 { Missing, Null, String, Number, True, False, Other };
    Type type = Missing;
    bool escaped = false; // a string with backslash escapes
    const char *begin = nullptr;
    qsizetype size = 0;

    bool isMissing() const { return type == Missing || type == Null; }
    QByteArrayView raw() const { return QByteArrayView(begin, size); }
    // A string's raw span equals the ASCII name (an escaped string never does).
    bool is(std::string_view name) const
    {
        return !escaped && size == qsizetype(name.size()) && std::memcmp(begin, name.data(), name.size()) == 0;
    }
};

// The text of a string, escapes resolved (a \u escape gives its UTF-16 unit as it is). As in a
// JSON document, a U+FEFF that opens a string without escapes is dropped.
QString decodeString(const Scalar &s);
// The value of a number; none for one beyond the range of doubles, too large or too close to 0
// (such as 1e400 or 1e-400).
std::optional<double> numberValue(const Scalar &s);
// Where a member name stands in names (ASCII texts), an escaped name decoded first; -1 when it
// is none of them.
int nameIndex(const std::string_view *names, int count, const Scalar &name);

class Scanner
{
public:
    Scanner(const char *begin, const char *end) : m_begin(begin), m_p(begin), m_end(end) {}

    void skipBlanks()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool atEnd() const { return m_p == m_end; }
    qsizetype offset() const { return m_p - m_begin; }
    qsizetype remaining() const { return m_end - m_p; }
    char peek() const { return m_p < m_end ? *m_p : '\0'; }
    void advance() { ++m_p; }
    [[noreturn]] void fail(const char *what) const { throw SyntaxError(what, m_p - m_begin); }

    void expect(char c)
    {
        if (m_p >= m_end || *m_p != c)
            fail("unexpected character");
        ++m_p;
    }

    // At the opening quote.
    Scalar string();

    // Any value: scalars come back as spans, lists and objects are checked and skipped.
    Scalar value(int depth);

    // The members of an object at its opening brace: onMember(name) is called at each member's
    // value, after the blanks before it, and must read that value (value(), object(), list()).
    template<typename OnMember>
    void members(int depth, OnMember &&onMember)
    {
        if (depth >= kMaxDepth)
            fail("too deeply nested");
        ++m_p;
        skipBlanks();
        if (peek() == '}') {
            ++m_p;
            return;
        }
        for (;;) {
            skipBlanks();
            if (peek() != '"')
                fail("expected a member name");
            const Scalar name = string();
            skipBlanks();
            expect(':');
            skipBlanks();
            onMember(name);
            skipBlanks();
            if (peek() == ',') {
                ++m_p;
                continue;
            }
            expect('}');
            return;
        }
    }

    // The members of an object at its opening brace, handed to onMember(name, value).
    template<typename OnMember>
    void object(int depth, OnMember &&onMember)
    {
        members(depth, [this, depth, &onMember](const Scalar &name) { onMember(name, value(depth + 1)); });
    }

    // The elements of a list at its opening bracket: onElement() is called at each element,
    // after the blanks before it, and must read that element.
    template<typename OnElement>
    void list(int depth, OnElement &&onElement)
    {
        if (depth >= kMaxDepth)
            fail("too deeply nested");
        ++m_p;
        skipBlanks();
        if (peek() == ']') {
            ++m_p;
            return;
        }
        for (;;) {
            skipBlanks();
            onElement();
            skipBlanks();
            if (peek() == ',') {
                ++m_p;
                continue;
            }
            expect(']');
            return;
        }
    }

    // After the document: only blanks may follow.
    void expectEnd()
    {
        skipBlanks();
        if (!atEnd())
            fail("text after the end");
    }

private:
    void literal(std::string_view word);
    Scalar number();

    const char *const m_begin;
    const char *m_p;
    const char *const m_end;
};

} // namespace JsonScan
