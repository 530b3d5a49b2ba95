/*
 * Matches a fixed set of words and small patterns at one place in a text. The constructor files
 * the alternatives under their first character. matchAt() takes the group for the character it
 * stands on and hands each alternative to matchRest(), which consumes it token by token and
 * recurses where a choice is open.
 */
#include "services/sources/word_alternatives.h"

#include "platform/ecma_chars.h"

WordAlternatives::WordAlternatives(std::initializer_list<std::u16string_view> alternatives, Letters letters)
    : m_letters(letters)
{
    // An alternative must be non-empty and start with a literal ASCII character. Just the view is
    // stored, so the text behind it must outlive this object.
    for (const std::u16string_view alternative : alternatives) {
        const char16_t first = m_letters == Letters::anyCase ? upper(alternative.front()) : alternative.front();
        m_byFirst[first & 0x7F].append(alternative);
    }
}

bool WordAlternatives::same(QChar c, char16_t wanted) const
{
    const char16_t u = c.unicode();
    return m_letters == Letters::anyCase ? upper(u) == upper(wanted) : u == wanted;
}

qsizetype WordAlternatives::matchAt(QStringView s, qsizetype at) const
{
    // m_byFirst has 128 slots, so a character outside ASCII must be turned away before it serves
    // as an index.
    if (at >= s.size() || s[at].unicode() >= 0x80)
        return -1;
    const char16_t first = m_letters == Letters::anyCase ? upper(s[at].unicode()) : s[at].unicode();
    for (const std::u16string_view alternative : m_byFirst[first]) {
        qsizetype end = -1;
        if (matchRest(s, at, alternative, end))
            return end;
    }
    return -1;
}

// Tries the stand-ins' longest choices first, as the engine does.
bool WordAlternatives::matchRest(QStringView s, qsizetype i, std::u16string_view rest, qsizetype &end) const
{
    for (;;) {
        if (rest.empty()) {
            if (!Ecma::isWordBoundary(s, i))
                return false;
            end = i;
            return true;
        }
        const char16_t token = rest.front();
        switch (token) {
        case kSpaces:
        case kSomeSpaces:
        case kNonSpaces: {
            const bool spaces = token != kNonSpaces;
            qsizetype run = 0;
            while (i + run < s.size() && Ecma::isSpace(s[i + run].unicode()) == spaces)
                ++run;
            const qsizetype least = token == kSomeSpaces ? 1 : 0;
            // Gives back one character at a time: "a%b" on "axbxb" first runs to the end and finds
            // no "b" there, then succeeds with one character less and ends at 5.
            for (qsizetype n = run; n >= least; --n) {
                if (matchRest(s, i + n, rest.substr(1), end))
                    return true;
            }
            return false;
        }
        case kDashOrSpace:
        case kOptional: {
            const bool takes = i < s.size()
                && (token == kDashOrSpace ? s[i] == u'-' || Ecma::isSpace(s[i].unicode()) : same(s[i], rest[1]));
            // "?" needs a character after it, and both are consumed here: "season?s" on "season 1"
            // goes on without the "s" and ends at 6.
            rest = rest.substr(token == kOptional ? 2 : 1);
            if (takes && matchRest(s, i + 1, rest, end))
                return true;
            continue;
        }
        default:
            if (i >= s.size() || !same(s[i], token))
                return false;
            ++i;
            rest = rest.substr(1);
        }
    }
}
