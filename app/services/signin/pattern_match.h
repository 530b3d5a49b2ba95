#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>

// Matching for the readers of outside text, which never fail: a pattern the engine gives up on
// (Ecma::MatchError) counts as no match for that one pattern, and the reader goes on with the
// next. The patterns are compiled by Ecma::regex. Any thread.
namespace PatternMatch {

// The first match at or after offset; one without hasMatch() when there is none or the engine
// gave up.
QRegularExpressionMatch first(const QRegularExpression &re, const QString &text, qsizetype offset = 0);
bool test(const QRegularExpression &re, const QString &text);
// Every match from the left, without overlaps; none at all when the engine gave up on one.
QList<QRegularExpressionMatch> all(const QRegularExpression &re, const QString &text);
// The text with every match replaced by what with gives for it; unchanged when the engine gave up.
QString replaced(const QRegularExpression &re, const QString &text,
                 const std::function<QString(const QRegularExpressionMatch &)> &with);
QString replaced(const QRegularExpression &re, const QString &text, const QString &with);
// The text with the first match replaced; unchanged when there is none or the engine gave up.
QString replacedFirst(const QRegularExpression &re, const QString &text, const QString &with);

} // namespace PatternMatch
