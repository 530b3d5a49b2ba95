#pragma once

#include <QList>
#include <QStringView>

#include <array>
#include <initializer_list>
#include <string_view>

// What an ECMAScript pattern "\b(?:A|B|...)\b" finds among words of ASCII letters and digits,
// found by hand: the first alternative, in the pattern's order, that matches at a place and is
// followed by \b. An alternative is its literal text with these stand-ins:
//   "*" \s*, "#" \s+, "%" \S*, "~" [-\s]?, "?" the next character or nothing.
// An optional group goes in as two alternatives, with and without it; a class as one
// alternative per member. Letters compare without case when asked, as ASCII letters only: the
// caller keeps texts holding the few other letters the engine would match (U+017F, U+212A)
// for the pattern. Immutable; any thread.
class WordAlternatives
{
public:
    static constexpr char16_t kSpaces = u'*';
    static constexpr char16_t kSomeSpaces = u'#';
    static constexpr char16_t kNonSpaces = u'%';
    static constexpr char16_t kDashOrSpace = u'~';
    static constexpr char16_t kOptional = u'?';

    enum class Letters { exact, anyCase };

    WordAlternatives(std::initializer_list<std::u16string_view> alternatives, Letters letters);

    // Where the match at s[at] ends, or -1 when none: at must be a word boundary.
    qsizetype matchAt(QStringView s, qsizetype at) const;

private:
    bool matchRest(QStringView s, qsizetype i, std::u16string_view rest, qsizetype &end) const;
    bool same(QChar c, char16_t wanted) const;
    static char16_t upper(char16_t u) { return u >= 'a' && u <= 'z' ? char16_t(u - ('a' - 'A')) : u; }

    Letters m_letters;
    // The alternatives by their first character (upper-cased when case is ignored), in order.
    std::array<QList<std::u16string_view>, 128> m_byFirst{};
};
