#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// The characters \s, \w and \b stand for in the patterns of ecma_regex.h, for code that finds by
// hand what such a pattern finds.
namespace Ecma {

// ECMAScript white space and line terminators: \s.
constexpr bool isSpace(char16_t u)
{
    if (u < 0x80)
        return u == 0x20 || (u >= 0x09 && u <= 0x0D);
    switch (u) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

// ASCII letters, digits and "_": \w.
constexpr bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Whether \b holds before s[i] (i may be s.size()).
inline bool isWordBoundary(QStringView s, qsizetype i)
{
    const bool before = i > 0 && isWordChar(s[i - 1]);
    const bool after = i < s.size() && isWordChar(s[i]);
    return before != after;
}

// Where the run of \s from s[i] ends.
inline qsizetype skipSpaces(QStringView s, qsizetype i)
{
    while (i < s.size() && isSpace(s[i].unicode()))
        ++i;
    return i;
}

// Every match replaced by one space, the matches found left to right as a global replace finds
// them: matchEnd(text, p) gives where the match starting at p ends, or -1 when none starts there.
template <typename MatchEnd>
void replaceEachWithSpace(QString &text, MatchEnd matchEnd)
{
    QString out;
    bool replaced = false;
    qsizetype copied = 0;
    for (qsizetype p = 0; p < text.size(); ++p) {
        const qsizetype end = matchEnd(QStringView(text), p);
        if (end < 0)
            continue;
        if (!replaced)
            out.reserve(text.size());
        replaced = true;
        out += QStringView(text).sliced(copied, p - copied);
        out += u' ';
        copied = end;
        p = end - 1;
    }
    if (!replaced)
        return;
    out += QStringView(text).sliced(copied);
    text = std::move(out);
}

} // namespace Ecma
