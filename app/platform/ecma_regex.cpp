/*
 * Rewrites an ECMAScript pattern into PCRE2 syntax in one pass from left to right, then compiles
 * it. toPcre tracks whether it is inside a character class, replaces the constructs it knows to
 * differ and copies the rest unchanged. regex() gives the same flags to the rewriting and to the
 * compile options, because the meaning of $ depends on both.
 */
#include "platform/ecma_regex.h"

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points, as members of a character class.
const QString kSpaceMembers = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

namespace Ecma {

QString toPcre(QStringView pattern, Flags flags)
{
    QString out;
    out.reserve(pattern.size() + 16);
    bool inClass = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        // An escape is consumed as a pair, so an escaped bracket never opens or closes a class and
        // an escaped dollar stays literal. A lone backslash at the end of the pattern is copied by
        // the code below.
        if (c == u'\\' && i + 1 < n) {
            const QChar e = pattern[i + 1];
            if (e == u's' || e == u'S') {
                // Inside a class the members simply join the others, as in [\s,]; outside one they
                // need brackets of their own.
                const bool negated = e == u'S';
                if (inClass) {
                    // [\S] inside a class has no simple member list; keep PCRE's own meaning there.
                    if (negated)
                        out += QStringLiteral("\\S");
                    else
                        out += kSpaceMembers;
                } else {
                    out += negated ? QStringLiteral("[^") : QStringLiteral("[");
                    out += kSpaceMembers;
                    out += u']';
                }
                ++i;
                continue;
            }
            if (e == u'u') {
                if (i + 2 < n && pattern[i + 2] == u'{') {
                    const qsizetype close = pattern.indexOf(u'}', i + 3);
                    if (close > i + 3) {
                        out += QStringLiteral("\\x{") + pattern.sliced(i + 3, close - i - 3).toString() + u'}';
                        i = close;
                        continue;
                    }
                }
                if (i + 5 < n && isHex(pattern[i + 2]) && isHex(pattern[i + 3])
                    && isHex(pattern[i + 4]) && isHex(pattern[i + 5])) {
                    out += QStringLiteral("\\x{") + pattern.sliced(i + 2, 4).toString() + u'}';
                    i += 5;
                    continue;
                }
            }
            out += c;
            out += e;
            ++i;
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += c;
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += c;
            // A leading ']' or '^]' is a literal in PCRE but ends an empty class in ECMAScript.
            if (i + 1 < n && pattern[i + 1] == u'^') {
                out += u'^';
                ++i;
            }
            if (i + 1 < n && pattern[i + 1] == u']') {
                // "[]" never matches and "[^]" matches anything in ECMAScript.
                const bool negated = out.endsWith(u'^');
                // Takes back the "[" or "[^" already written, since the whole class is replaced.
                out.chop(negated ? 2 : 1);
                out += negated ? QStringLiteral("[\\s\\S]") : QStringLiteral("(?!)");
                inClass = false;
                ++i;
            }
            continue;
        }
        // PCRE's plain $ also matches before a final newline, so "a$" would find "a\n"; \z matches
        // only at the very end.
        if (c == u'$' && !(flags & Multiline)) {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

QRegularExpression regex(QStringView pattern, Flags flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags & IgnoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (flags & Multiline)
        options |= QRegularExpression::MultilineOption;
    QRegularExpression re(toPcre(pattern, flags), options);
    // Compiles the pattern now rather than during the first matches.
    re.optimize();
    return re;
}

// An invalid pattern does not throw: its invalid match is returned, so callers that need to know
// must check re.isValid().
QRegularExpressionMatch checkedMatch(const QRegularExpression &re, const QString &subject)
{
    QRegularExpressionMatch m = re.match(subject);
    // A valid pattern gives an invalid match only when the engine failed.
    if (re.isValid() && !m.isValid())
        throw MatchError(QStringLiteral("Luro could not read that text."));
    return m;
}

} // namespace Ecma
