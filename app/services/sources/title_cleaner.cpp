#include "services/sources/title_cleaner.h"

#include "platform/ecma_regex.h"

namespace {

struct CleanerPatterns
{
    QRegularExpression prefix = Ecma::regex(
        u"^\\s*(?:[\\[\\(|]?\\s*[A-Z]{2,4}(?:[-/][A-Z]{2,4})?\\s*[\\]\\)|:]\\s*(?:-\\s*)?|[A-Z]{2,3}\\s+-\\s+)+");
    QRegularExpression sxe = Ecma::regex(u"\\bS\\d{1,2}\\s*E\\d{1,3}\\b.*$", Ecma::IgnoreCase);
    QRegularExpression yearAny = Ecma::regex(u"\\((19[2-9]\\d|20[0-4]\\d)\\)");
    QRegularExpression tags = Ecma::regex(
        u"[\\[\\(]?\\b(?:4K|UHD|FHD|HD|SD|HEVC|H\\.?265|H\\.?264|x26[45]|1080p|720p|2160p|480p|HDR10\\+?|HDR|DV|"
        u"DOLBY\\s*VISION|ATMOS|MULTI[-\\s]?SUB|MULTI[-\\s]?AUDIO|SUBBED|DUBBED|VOSTFR|VO|VF|NF|AMZN|WEB[-\\s]?DL|"
        u"WEBRIP|BLURAY|BRRIP|DVDRIP|CAM|HDCAM|TS|EXTENDED(?:\\s+CUT)?|DIRECTOR\\S*\\s+CUT|UNRATED|REMASTERED|IMAX|3D)"
        u"\\b[\\]\\)]?",
        Ecma::IgnoreCase);
    QRegularExpression brackets = Ecma::regex(u"[\\[\\{][^\\]\\}]*[\\]\\}]");
    QRegularExpression year = Ecma::regex(u"[\\(\\[\\s\\-\\.](19[2-9]\\d|20[0-4]\\d)[\\)\\]\\s\\.]*$");
    QRegularExpression bars = Ecma::regex(u"[|\u2022]+");
    QRegularExpression emptyParens = Ecma::regex(u"\\(\\s*\\)");
    QRegularExpression spaces = Ecma::regex(u"\\s{2,}");
    QRegularExpression edgePunct = Ecma::regex(u"^[\\s\\-:]+|[\\s\\-:]+$");
};

const CleanerPatterns &cleanerPatterns()
{
    static const CleanerPatterns compiled;
    return compiled;
}

// What a text holds that the patterns need, found in one pass, so that a pattern that cannot
// match is not run: most titles hold no bracket, digit or bar.
struct Marks
{
    bool digit = false;      // \d
    bool openParen = false;  // (
    bool bracket = false;    // [ or {
    bool bar = false;        // | or the bullet
    bool closer = false;     // ] ) | : or - (every prefix form ends in one of them)
    bool doubleSpace = false;

    explicit Marks(const QString &text)
    {
        bool lastSpace = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool space = c.isSpace() || u == 0xFEFF;
            doubleSpace = doubleSpace || (space && lastSpace);
            lastSpace = space;
            digit = digit || (u >= '0' && u <= '9');
            openParen = openParen || u == '(';
            bracket = bracket || u == '[' || u == '{';
            bar = bar || u == '|' || u == 0x2022;
            closer = closer || u == ']' || u == ')' || u == '|' || u == ':' || u == '-';
        }
    }
};

// Replaces the first match only; gives the match.
QRegularExpressionMatch replaceFirst(QString &text, const QRegularExpression &re, const QString &with)
{
    QRegularExpressionMatch m = re.match(text);
    if (m.hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), with);
    return m;
}

} // namespace

QString CleanTitle::toString() const
{
    if (!year)
        return title;
    return title + QStringLiteral(" (") + *year + u')';
}

CleanTitle cleanTitle(const QString &text)
{
    const CleanerPatterns &re = cleanerPatterns();
    QString s = text;
    s.replace(u'_', u' ');
    s = s.trimmed();
    const Marks marks(s);
    if (marks.closer)
        replaceFirst(s, re.prefix, QString());
    if (marks.digit)
        replaceFirst(s, re.sxe, QString());

    std::optional<QString> year;
    if (marks.openParen && marks.digit) {
        const QRegularExpressionMatch inBrackets = replaceFirst(s, re.yearAny, QStringLiteral(" "));
        if (inBrackets.hasMatch())
            year = inBrackets.captured(1);
    }

    s.replace(re.tags, QStringLiteral(" "));
    if (marks.bracket)
        s.replace(re.brackets, QStringLiteral(" "));

    if (!year && marks.digit) {
        const QRegularExpressionMatch atEnd = re.year.match(s);
        if (atEnd.hasMatch()) {
            year = atEnd.captured(1);
            s.truncate(atEnd.capturedStart());
        }
    }

    if (marks.bar)
        s.replace(re.bars, QStringLiteral(" "));
    if (marks.openParen)
        s.replace(re.emptyParens, QStringLiteral(" "));
    // Removals above leave spaces behind; only a text untouched so far can skip this one.
    if (marks.doubleSpace || s.size() != text.size() || marks.closer || marks.bar)
        s.replace(re.spaces, QStringLiteral(" "));
    s = s.trimmed();
    const auto edge = [](QChar c) { return c == u'-' || c == u':' || c == QChar(0xFEFF); };
    if (!s.isEmpty() && (edge(s.front()) || edge(s.back())))
        s.remove(re.edgePunct);

    if (s.isEmpty())
        return CleanTitle{.title = text.trimmed(), .year = year};
    return CleanTitle{.title = s, .year = year};
}
