/*
 * Sorts an engine's log line into one of a few fixed cause sentences. The text is lowercased and
 * stripped of web addresses, then tried against the HTTP status patterns and after them against
 * lists of known phrases. The first hit decides, so the order of the checks is part of the result.
 */
#include "services/playback/playback_warning.h"

#include "platform/ecma_regex.h"

#include <initializer_list>

namespace {

struct Rule
{
    QRegularExpression pattern;
    QString sentence;
};

// A status number counts only as a whole word near the letters "http" on the same line.
const QList<Rule> &statusRules()
{
    // Compiled once and kept. The number may follow "http" by up to 40 characters or precede it by
    // up to 20; "http error 429" fits, while 4290 fails the word boundary.
    static const QList<Rule> rules{
        {Ecma::regex(uR"(http[^\n]{0,40}\b(401|403)\b|\b(401|403)\b[^\n]{0,20}http)"),
         QStringLiteral("The server refused a request")},
        {Ecma::regex(uR"(http[^\n]{0,40}\b429\b|\b429\b[^\n]{0,20}http)"),
         QStringLiteral("The server reported too many requests")},
        {Ecma::regex(uR"(http[^\n]{0,40}\b5\d\d\b|\b5\d\d\b[^\n]{0,20}http)"),
         QStringLiteral("The server reported an error")},
    };
    return rules;
}

// A plain, case-sensitive substring search, so both the line and the words must be lowercase.
bool containsAny(const QString &line, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (line.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

bool matches(const QRegularExpression &re, const QString &line)
{
    try {
        return Ecma::checkedMatch(re, line).hasMatch();
    } catch (const Ecma::MatchError &) {
        return false; // a line the matcher gives up on names no cause
    }
}

} // namespace

std::optional<QString> playbackWarningCategory(const QString &text)
{
    static const QRegularExpression address = Ecma::regex(uR"(https?://\S+)");
    QString line = text.toLower();
    // Must come before the status rules: an address holds "http" and may hold a number such as 403
    // in its path, which would read as a refused request.
    line.replace(address, QStringLiteral("<url>"));
    // Status rules win over phrases: "http error 503: timed out" is reported as a server error,
    // not as a timeout.
    for (const Rule &rule : statusRules()) {
        if (matches(rule.pattern, line))
            return rule.sentence;
    }
    if (containsAny(line, {"timed out", "connection timeout", "read timeout"}))
        return QStringLiteral("A network request timed out");
    if (containsAny(line, {"connection reset", "broken pipe"}))
        return QStringLiteral("A network connection was reset");
    if (containsAny(line, {"connection refused", "network is unreachable", "no route to host"}))
        return QStringLiteral("A network connection could not be established");
    if (containsAny(line, {"premature end of file", "unexpected end of file"}))
        return QStringLiteral("The stream ended unexpectedly");
    if (containsAny(line, {"tls", "certificate verify"}))
        return QStringLiteral("A secure connection reported an error");
    // Needs a failure word as well, since naming a decoder does not by itself mean trouble.
    if (line.contains(QLatin1String("decoder")) && containsAny(line, {"failed", "error"}))
        return QStringLiteral("The video or audio decoder reported an error");
    return std::nullopt;
}
