/*
 * Recognises label words and repairs misread login text with cached patterns and an edit distance.
 * Label lookup mends the spelling first and then compares the whole text with one pattern per
 * field. The address repairs build on each other: the scheme is written anew, blanks become dots,
 * and a rebuilt address is accepted only if it passes the same plausibility check that callers use
 * for server values. A repair that does not apply hands its input back unchanged, so the repairs
 * can be chained without checks between them.
 */
#include "services/signin/login_labels.h"

#include "platform/ecma_regex.h"
#include "services/signin/pattern_match.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {


struct LabelRow
{
    QString key;
    QRegularExpression pattern;
};

// Each pattern is anchored at both ends, so "Password:" is a label but "Password: ab12" is not.
const QList<LabelRow> &separateLabels()
{
    static const QList<LabelRow> rows{
        {LoginLabels::kServer,
         Ecma::regex(u"^(?:server(?:\\s+(?:url|address|name))?|portal(?:\\s+(?:url|address))?|url|host(?:\\s*name)?|"
                     u"dns|domain|address|playlist(?:\\s+link)?)\\s*[:=]?$",
                     Ecma::IgnoreCase)},
        {LoginLabels::kUsername,
         Ecma::regex(u"^(?:user\\s*name|username|user(?:\\s*id)?|login(?:\\s+name)?|account(?:\\s+name)?)\\s*[:=]?$",
                     Ecma::IgnoreCase)},
        {LoginLabels::kPassword,
         Ecma::regex(u"^(?:(?:account\\s+)?pass\\s*word|password|pass\\s*code|pass|pwd)\\s*[:=]?$", Ecma::IgnoreCase)},
    };
    return rows;
}

// Holds "name", "word", "url" and "address" because they are the second halves of labels: in "user
// name" the word after "user" must not be taken for a user name.
const QRegularExpression &headingPattern()
{
    static const QRegularExpression re = Ecma::regex(
        u"^(?:id|owner|status|online|trial|expir\\w*|connections?|max(?:\\s+connections?)?|created|notes?|actions?|"
        u"reseller|package|bouquets?|active|country|ip|options?|edit|clear|search|show|entries|name|word|url|address)"
        u"\\s*[:=]?$",
        Ecma::IgnoreCase);
    return re;
}

// The longer slash forms stand first: if "//" were tried before "//l/", the stray "l/" would stay
// in front of the host. The lookahead wants a letter or digit, so a scheme with nothing after it
// is left alone.
const QRegularExpression &protocolPattern()
{
    static const QRegularExpression re =
        Ecma::regex(u"\\b(https?|htt?ps?|hitps?)\\s*[:;]?\\s*(?://[lI|]/|//|/[lI|]|[lI|]/|ll|[/\\\\]{1,2})\\s*(?=[A-Za-z0-9])",
                    Ecma::IgnoreCase);
    return re;
}

// The words are lower case and without blanks, the form mendName gives a candidate before it
// measures the distance.
struct Variants
{
    QString canonical;
    QStringList words;
};

const QList<Variants> &labelVariants()
{
    static const QList<Variants> table{
        {QStringLiteral("Server"),
         {QStringLiteral("server"), QStringLiteral("serverurl"), QStringLiteral("serveraddress"),
          QStringLiteral("servername"), QStringLiteral("portal"), QStringLiteral("portalurl"),
          QStringLiteral("hostname")}},
        {QStringLiteral("Username"), {QStringLiteral("username"), QStringLiteral("loginname"), QStringLiteral("userid")}},
        {QStringLiteral("Password"), {QStringLiteral("password"), QStringLiteral("passcode")}},
    };
    return table;
}

bool endsWithS(const QString &word)
{
    return word.endsWith(u's', Qt::CaseInsensitive);
}

} // namespace

namespace LoginLabels {

// Mending comes first so that a misspelt label still counts: "Passward:" is tested as "Password:"
// and gives the password key.
std::optional<QString> labelOf(const QString &text)
{
    const QString mended = mendName(text.trimmed());
    for (const LabelRow &row : separateLabels()) {
        if (PatternMatch::test(row.pattern, mended))
            return row.key;
    }
    return std::nullopt;
}

bool isHeading(const QString &text)
{
    return PatternMatch::test(headingPattern(), text.trimmed());
}

// Tries the first two words together, then the first alone. "Usor name: x" matches as "usorname",
// one letter off, and becomes "Username: x". In "Passward abcd" the pair fits nothing, but
// "Passward" alone does, which gives "Password abcd".
QString mendName(const QString &text)
{
    static const QRegularExpression leading =
        Ecma::regex(u"^([A-Za-z]{3,10}(?: [A-Za-z]{2,7})?)(?=\\s*[:=\\-\\u2013]|\\s+\\S|$)");
    const QRegularExpressionMatch m = PatternMatch::first(leading, text);
    if (!m.hasMatch())
        return text;
    const QString whole = m.captured(1);
    const QString firstWord = whole.section(u' ', 0, 0);
    for (const QString &candidate : {whole, firstWord}) {
        const QString word = QString(candidate).remove(u' ').toLower();
        // Short words are too easily one letter away from a label: "serve" would otherwise turn
        // into "Server".
        if (word.size() < 6)
            continue;
        for (const Variants &row : labelVariants()) {
            for (const QString &variant : row.words) {
                const int d = distance(word, variant);
                // A correctly spelt label keeps its own wording, "login name" for example.
                if (d == 0)
                    return text;
                // Variants of nine or more letters may differ in two letters, shorter ones in one.
                if (d <= (variant.size() >= 9 ? 2 : 1))
                    return row.canonical + text.mid(candidate.size());
            }
        }
    }
    return text;
}

// Keeps two rows of the distance table instead of all of it: previous[j] is the distance from the
// letters of a read so far to the first j letters of b. The comparison is case-sensitive, so
// callers lower the case first.
int distance(const QString &a, const QString &b)
{
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(size_t(b.size()) + 1);
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 0; i < a.size(); ++i) {
        current[0] = int(i) + 1;
        for (qsizetype j = 0; j < b.size(); ++j) {
            const int substitution = previous[size_t(j)] + (a[i] == b[j] ? 0 : 1);
            current[size_t(j) + 1] = std::min({previous[size_t(j) + 1] + 1, current[size_t(j)] + 1, substitution});
        }
        // The finished row becomes previous, which is why the result is read from there, also when
        // a is empty and the loop never runs.
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

QString mendProtocol(const QString &text)
{
    return PatternMatch::replaced(protocolPattern(), text, [](const QRegularExpressionMatch &m) {
        return endsWithS(m.captured(1)) ? QStringLiteral("https://") : QStringLiteral("http://");
    });
}

QString mendAddress(const QString &text)
{
    static const QRegularExpression spaced = Ecma::regex(
        u"^(.*?)\\b(https?|htps|hitps)\\s*[:;.]?\\s*/\\s*/\\s*(\\S+(?:\\s+\\S+){1,5})$", Ecma::IgnoreCase);
    static const QRegularExpression blanks = Ecma::regex(u"\\s+");
    static const QRegularExpression edgeSigns = Ecma::regex(u"^[.:,]+|[.:,]+$");
    static const QRegularExpression partShape = Ecma::regex(u"^[A-Za-z0-9][A-Za-z0-9.:/_-]*$");
    static const QRegularExpression portShape = Ecma::regex(u"^\\d{2,5}$");
    static const QRegularExpression namedPort = Ecma::regex(u":\\d+");

    static const QRegularExpression anyBlank = Ecma::regex(u"\\s");
    // The address needs two or more parts: without a blank there is no match, and the pattern
    // would go through the whole line again at every "http".
    if (!PatternMatch::test(anyBlank, text))
        return text;
    const QRegularExpressionMatch m = PatternMatch::first(spaced, text);
    if (!m.hasMatch())
        return text;
    QStringList parts;
    const QString rest = m.captured(3);
    qsizetype at = 0;
    for (const QRegularExpressionMatch &gap : PatternMatch::all(blanks, rest)) {
        parts << rest.sliced(at, gap.capturedStart() - at);
        at = gap.capturedEnd();
    }
    parts << rest.sliced(at);
    // A sign left at the edge of a part would double the dot that the join puts in. A part made
    // only of signs becomes empty and fails the shape test below.
    for (QString &part : parts)
        part = PatternMatch::replaced(edgeSigns, part, QString());
    for (const QString &part : parts) {
        if (!PatternMatch::test(partShape, part))
            return text;
    }
    // A dot in the first part means the host was read properly, so the words after it are other
    // text and must not be joined on.
    if (parts.first().contains(u'.'))
        return text;
    QString port;
    // The last number is a port only if no earlier part already names one; otherwise it stays a
    // part of the host. At least two parts exist here, so one is left after the take.
    if (PatternMatch::test(portShape, parts.last()) && !PatternMatch::test(namedPort, parts.mid(0, parts.size() - 1).join(QString()))) {
        port = parts.takeLast();
    }
    QString candidate = (endsWithS(m.captured(2)) ? QStringLiteral("https") : QStringLiteral("http"))
        + QStringLiteral("://") + parts.join(u'.');
    if (!port.isEmpty())
        candidate += u':' + port;
    if (!plausibleServer(candidate))
        return text;
    return m.captured(1) + candidate;
}

// The order matters: in "abc. .test" closing the blanks gives "abc..test", and only then can the
// run of dots shrink to one. The result may still be no address; callers test it with
// plausibleServer.
QString serverValue(const QString &text)
{
    static const QRegularExpression dotBlanks = Ecma::regex(u"\\s*\\.\\s*(?=[A-Za-z0-9])");
    static const QRegularExpression dotRuns = Ecma::regex(u"\\.{2,}");
    static const QRegularExpression misreadI = Ecma::regex(u"(?<=://)I(?=[a-z])");
    static const QRegularExpression portBlanks = Ecma::regex(u"\\s*:\\s*(\\d{2,5})\\b");

    QString out = mendProtocol(text.trimmed());
    out = PatternMatch::replaced(dotBlanks, out, QStringLiteral("."));
    out = PatternMatch::replaced(dotRuns, out, QStringLiteral("."));
    out = PatternMatch::replacedFirst(misreadI, out, QString());
    out = PatternMatch::replaced(portBlanks, out, [](const QRegularExpressionMatch &m) { return u':' + m.captured(1); });
    return out;
}

// Takes off signs standing apart at either end, then one leading mark such as "[x]" or a lone
// letter, if three or more characters follow. "* ab12" and "e ab12" both give "ab12", while "a bc"
// stays whole.
QString scannedValue(const QString &text)
{
    static const QRegularExpression edgeIcons =
        Ecma::regex(u"^(?:[^A-Za-z0-9\\s]{1,2}\\s+)+|(?:\\s+[^A-Za-z0-9\\s]{1,2})+$");
    static const QRegularExpression markThenValue =
        Ecma::regex(u"^(?:\\[[^\\]\\s]{1,2}\\]?|\\([^\\)\\s]{1,2}\\)?|[A-Za-z0-9])\\s+(\\S.{2,})$");
    static const QRegularExpression twoInARow = Ecma::regex(u"[A-Za-z0-9]{2}");

    QString out = PatternMatch::replaced(edgeIcons, text.trimmed(), QString());
    const QRegularExpressionMatch m = PatternMatch::first(markThenValue, out);
    if (m.hasMatch())
        out = m.captured(1);
    return PatternMatch::test(twoInARow, out) ? out : QString();
}

bool plausibleServer(const QString &text)
{
    static const QRegularExpression unfit = Ecma::regex(u"\\s|[<>\"']");
    static const QRegularExpression webScheme = Ecma::regex(u"^https?://", Ecma::IgnoreCase);
    static const QRegularExpression dottedHost = Ecma::regex(u"^[a-z0-9-]+(?:\\.[a-z0-9-]+)+$", Ecma::IgnoreCase);

    if (text.isEmpty() || PatternMatch::test(unfit, text))
        return false;
    // Without a scheme, QUrl would take the "abc.test" of "abc.test:8080" for the scheme, so one
    // is added for the parse only.
    const QString address = PatternMatch::test(webScheme, text) ? text : QStringLiteral("https://") + text;
    const QUrl url(address);
    if (!url.isValid() || url.authority().isEmpty())
        return false;
    const QString host = url.host();
    return host == u"localhost" || PatternMatch::test(dottedHost, host);
}

} // namespace LoginLabels
