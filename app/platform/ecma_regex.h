#pragma once

#include "luro_error.h"

#include <QRegularExpression>

// Regular expressions written in ECMAScript syntax, compiled for QRegularExpression (PCRE2)
// so that they mean what they mean in ECMAScript:
//  - \s and \S cover all Unicode white space (PCRE2 alone knows only ASCII white space);
//  - $ matches only at the very end of the input unless multiline is asked for;
//  - \uXXXX and \u{XXXXX} escapes are understood;
//  - \d, \w and \b stay ASCII, as in ECMAScript without the u flag's case folding.
// Compile once and keep the result: compiling is far dearer than matching. Any thread.
namespace Ecma {

enum Flag {
    NoFlags = 0,
    IgnoreCase = 1,
    Multiline = 2,
};
Q_DECLARE_FLAGS(Flags, Flag)

// The PCRE2 form of an ECMAScript pattern.
QString toPcre(QStringView pattern, Flags flags = NoFlags);

// The compiled pattern; an invalid pattern gives an invalid QRegularExpression.
QRegularExpression regex(QStringView pattern, Flags flags = NoFlags);

// A match the engine gave up on (its match or depth limit, a subject that is not valid UTF-16),
// raised so that it never reads as "no match".
class MatchError : public LuroError
{
public:
    using LuroError::LuroError;
};

// The first match of re in subject. Raises MatchError when the engine gives up.
QRegularExpressionMatch checkedMatch(const QRegularExpression &re, const QString &subject);

} // namespace Ecma

Q_DECLARE_OPERATORS_FOR_FLAGS(Ecma::Flags)
