/*
 * Wraps the regex engine so that a match it gives up on reads as no match instead of an error. The
 * single-match calls go through first, and the replacing ones build on all or first, so they hand
 * the text back unchanged when no usable match came back.
 */
#include "services/signin/pattern_match.h"

#include "platform/ecma_regex.h"

namespace PatternMatch {

QRegularExpressionMatch first(const QRegularExpression &re, const QString &text, qsizetype offset)
{
    QRegularExpressionMatch m = re.match(text, offset);
    if (re.isValid() && !m.isValid())
        return {};
    return m;
}

bool test(const QRegularExpression &re, const QString &text)
{
    return first(re, text).hasMatch();
}

QList<QRegularExpressionMatch> all(const QRegularExpression &re, const QString &text)
{
    QList<QRegularExpressionMatch> out;
    qsizetype at = 0;
    while (at <= text.size()) {
        QRegularExpressionMatch m = re.match(text, at);
        // Matches already collected are dropped too, so replaced never changes just a part of the
        // text.
        if (re.isValid() && !m.isValid())
            return {};
        if (!m.hasMatch())
            break;
        out.append(m);
        // An empty match moves the start one further, or the loop would find it again for ever; at
        // the text's end this passes size() and ends the loop.
        at = m.capturedEnd() > m.capturedStart() ? m.capturedEnd() : m.capturedEnd() + 1;
    }
    return out;
}

QString replaced(const QRegularExpression &re, const QString &text,
                 const std::function<QString(const QRegularExpressionMatch &)> &with)
{
    const QList<QRegularExpressionMatch> matches = all(re, text);
    if (matches.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : matches) {
        out += QStringView(text).sliced(at, m.capturedStart() - at);
        out += with(m);
        at = m.capturedEnd();
    }
    out += QStringView(text).sliced(at);
    return out;
}

QString replaced(const QRegularExpression &re, const QString &text, const QString &with)
{
    // The replacement goes in as it stands, so a \1 in it is not a back-reference.
    return replaced(re, text, [&with](const QRegularExpressionMatch &) { return with; });
}

QString replacedFirst(const QRegularExpression &re, const QString &text, const QString &with)
{
    const QRegularExpressionMatch m = first(re, text);
    if (!m.hasMatch())
        return text;
    return text.left(m.capturedStart()) + with + text.mid(m.capturedEnd());
}

} // namespace PatternMatch
