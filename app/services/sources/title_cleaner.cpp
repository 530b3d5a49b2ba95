#include "services/sources/title_cleaner.h"

#include "platform/ecma_chars.h"
#include "platform/ecma_regex.h"
#include "services/sources/word_alternatives.h"

#include <algorithm>
#include <string_view>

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
    // Whether the patterns read the text as the steps below do: the engine refuses broken
    // UTF-16, '.' stops at line breaks, and a caseless "s" or "k" also matches a few letters
    // outside ASCII.
    bool plain = true;

    explicit Marks(const QString &text)
    {
        bool lastSpace = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            const bool space = Ecma::isSpace(u);
            doubleSpace = doubleSpace || (space && lastSpace);
            lastSpace = space;
            if (u < 0x80) {
                digit = digit || (u >= '0' && u <= '9');
                openParen = openParen || u == '(';
                bracket = bracket || u == '[' || u == '{';
                bar = bar || u == '|';
                closer = closer || u == ']' || u == ')' || u == '|' || u == ':' || u == '-';
                plain = plain && u != '\n' && u != '\r' && u != 0x0B && u != 0x0C;
            } else {
                bar = bar || u == 0x2022;
                plain = plain && !c.isSurrogate() && u != 0x85 && u != 0x2028 && u != 0x2029 && u != 0x017F
                    && u != 0x212A;
            }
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

bool isUpper(QChar c) { return c.unicode() >= 'A' && c.unicode() <= 'Z'; }
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isYear(QStringView four)
{
    if (four.size() != 4 || !std::all_of(four.begin(), four.end(), isDigit))
        return false;
    const int value = four.toInt();
    return value >= 1920 && value <= 2049;
}

qsizetype runOf(QStringView s, qsizetype i, bool (*member)(QChar))
{
    qsizetype j = i;
    while (j < s.size() && member(s[j]))
        ++j;
    return j - i;
}

// Where the prefix pattern's match ends, or -1; the same match as the pattern.
qsizetype prefixEnd(QStringView s)
{
    // One country or language mark: "[EN]", "UK:", "EN-US |", "DE - ".
    const auto bracketed = [&s](qsizetype i) -> qsizetype {
        if (i < s.size() && (s[i] == u'[' || s[i] == u'(' || s[i] == u'|'))
            ++i;
        i = Ecma::skipSpaces(s, i);
        qsizetype n = runOf(s, i, isUpper);
        if (n < 2 || n > 4)
            return -1;
        i += n;
        if (i < s.size() && (s[i] == u'-' || s[i] == u'/')) {
            n = runOf(s, i + 1, isUpper);
            if (n < 2 || n > 4)
                return -1;
            i += 1 + n;
        }
        i = Ecma::skipSpaces(s, i);
        if (i >= s.size() || !(s[i] == u']' || s[i] == u')' || s[i] == u'|' || s[i] == u':'))
            return -1;
        i = Ecma::skipSpaces(s, i + 1);
        if (i < s.size() && s[i] == u'-')
            i = Ecma::skipSpaces(s, i + 1);
        return i;
    };
    const auto dashed = [&s](qsizetype i) -> qsizetype {
        const qsizetype n = runOf(s, i, isUpper);
        if (n < 2 || n > 3)
            return -1;
        i += n;
        const qsizetype dash = Ecma::skipSpaces(s, i);
        if (dash == i || dash >= s.size() || s[dash] != u'-')
            return -1;
        const qsizetype after = Ecma::skipSpaces(s, dash + 1);
        return after == dash + 1 ? -1 : after;
    };
    qsizetype end = -1;
    qsizetype i = Ecma::skipSpaces(s, 0);
    for (;;) {
        qsizetype next = bracketed(i);
        if (next < 0)
            next = dashed(i);
        if (next < 0)
            return end;
        end = i = next;
    }
}

// Where the season-episode pattern's match starts (it runs to the end), or -1.
qsizetype episodeStart(QStringView s)
{
    for (qsizetype p = 0; p + 3 < s.size(); ++p) {
        if ((s[p] != u'S' && s[p] != u's') || (p > 0 && Ecma::isWordChar(s[p - 1])))
            continue;
        const qsizetype season = runOf(s, p + 1, isDigit);
        if (season < 1 || season > 2)
            continue;
        const qsizetype e = Ecma::skipSpaces(s, p + 1 + season);
        if (e >= s.size() || (s[e] != u'E' && s[e] != u'e'))
            continue;
        const qsizetype episode = runOf(s, e + 1, isDigit);
        if (episode < 1 || episode > 3)
            continue;
        const qsizetype after = e + 1 + episode;
        if (after == s.size() || !Ecma::isWordChar(s[after]))
            return p;
    }
    return -1;
}

// Where "(" year ")" first stands, or -1.
qsizetype bracketedYear(QStringView s)
{
    for (qsizetype p = s.indexOf(u'('); p >= 0 && p + 5 < s.size(); p = s.indexOf(u'(', p + 1)) {
        if (s[p + 5] == u')' && isYear(s.sliced(p + 1, 4)))
            return p;
    }
    return -1;
}

// Where the year-at-the-end pattern's match starts (the mark before the year), or -1.
qsizetype endingYear(QStringView s)
{
    qsizetype e = s.size();
    while (e > 0 && (s[e - 1] == u')' || s[e - 1] == u']' || s[e - 1] == u'.' || Ecma::isSpace(s[e - 1].unicode())))
        --e;
    if (e < 5 || !isYear(s.sliced(e - 4, 4)))
        return -1;
    const QChar mark = s[e - 5];
    const bool opens = mark == u'(' || mark == u'[' || mark == u'-' || mark == u'.' || Ecma::isSpace(mark.unicode());
    return opens ? e - 5 : -1;
}

// The tag pattern's words, in its order, for texts that read plainly.
const WordAlternatives &tagWords()
{
    using W = WordAlternatives;
    static const W words({u"4K", u"UHD", u"FHD", u"HD", u"SD", u"HEVC", u"H?.265", u"H?.264", u"X264", u"X265", u"1080P",
                          u"720P", u"2160P", u"480P", u"HDR10?+", u"HDR", u"DV", u"DOLBY*VISION", u"ATMOS", u"MULTI~SUB",
                          u"MULTI~AUDIO", u"SUBBED", u"DUBBED", u"VOSTFR", u"VO", u"VF", u"NF", u"AMZN", u"WEB~DL",
                          u"WEBRIP", u"BLURAY", u"BRRIP", u"DVDRIP", u"CAM", u"HDCAM", u"TS", u"EXTENDED#CUT", u"EXTENDED",
                          u"DIRECTOR%#CUT", u"UNRATED", u"REMASTERED", u"IMAX", u"3D"},
                         W::Letters::anyCase);
    return words;
}

// Every match of the tag pattern replaced by a space, as the pattern does on a text that reads
// plainly: a tag word, with the bracket before it and the one after it when there is one.
void replaceTags(QString &s)
{
    Ecma::replaceEachWithSpace(s, [&words = tagWords()](QStringView text, qsizetype p) -> qsizetype {
        qsizetype end = -1;
        if ((text[p] == u'[' || text[p] == u'(') && Ecma::isWordBoundary(text, p + 1))
            end = words.matchAt(text, p + 1);
        if (end < 0 && Ecma::isWordBoundary(text, p))
            end = words.matchAt(text, p);
        if (end >= 0 && end < text.size() && (text[end] == u']' || text[end] == u')'))
            ++end;
        return end;
    });
}

// The text with every run of two or more \s as one space.
void joinSpaces(QString &s)
{
    qsizetype out = 0;
    QChar *data = nullptr;
    for (qsizetype i = 0; i < s.size();) {
        qsizetype run = 0;
        while (i + run < s.size() && Ecma::isSpace(s[i + run].unicode()))
            ++run;
        if (run >= 2) {
            if (!data)
                data = s.data();
            data[out++] = u' ';
            i += run;
        } else {
            if (data)
                data[out] = s[i];
            ++out;
            ++i;
        }
    }
    if (data)
        s.truncate(out);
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
    s = std::move(s).trimmed();
    const Marks marks(s);
    // Most names read plainly: the steps below then find what each pattern would without it.
    const bool plain = marks.plain;
    if (marks.closer) {
        if (!plain) {
            replaceFirst(s, re.prefix, QString());
        } else if (const qsizetype end = prefixEnd(s); end > 0) {
            s.remove(0, end);
        }
    }
    if (marks.digit) {
        if (!plain) {
            replaceFirst(s, re.sxe, QString());
        } else if (const qsizetype start = episodeStart(s); start >= 0) {
            s.truncate(start);
        }
    }

    std::optional<QString> year;
    if (marks.openParen && marks.digit) {
        if (!plain) {
            const QRegularExpressionMatch inBrackets = replaceFirst(s, re.yearAny, QStringLiteral(" "));
            if (inBrackets.hasMatch())
                year = inBrackets.captured(1);
        } else if (const qsizetype at = bracketedYear(s); at >= 0) {
            year = s.mid(at + 1, 4);
            s.replace(at, 6, u' ');
        }
    }

    if (!plain)
        s.replace(re.tags, QStringLiteral(" "));
    else
        replaceTags(s);
    // The steps above may have taken away what a pattern below needs: a name's mark prefix
    // often holds its only bracket or bar, and a year its only parenthesis.
    if (marks.bracket && (s.contains(u'[') || s.contains(u'{')))
        s.replace(re.brackets, QStringLiteral(" "));

    if (!year && marks.digit) {
        if (!plain) {
            const QRegularExpressionMatch atEnd = re.year.match(s);
            if (atEnd.hasMatch()) {
                year = atEnd.captured(1);
                s.truncate(atEnd.capturedStart());
            }
        } else if (const qsizetype at = endingYear(s); at >= 0) {
            year = s.mid(at + 1, 4);
            s.truncate(at);
        }
    }

    if (marks.bar && (s.contains(u'|') || s.contains(QChar(0x2022))))
        s.replace(re.bars, QStringLiteral(" "));
    if (marks.openParen && s.contains(u'('))
        s.replace(re.emptyParens, QStringLiteral(" "));
    // Removals above leave spaces behind; only a text untouched so far can skip this one.
    if (marks.doubleSpace || s.size() != text.size() || marks.closer || marks.bar) {
        if (plain)
            joinSpaces(s);
        else
            s.replace(re.spaces, QStringLiteral(" "));
    }
    s = std::move(s).trimmed();
    const auto edge = [](QChar c) { return c == u'-' || c == u':' || c == QChar(0xFEFF); };
    if (!s.isEmpty() && (edge(s.front()) || edge(s.back())))
        s.remove(re.edgePunct);

    if (s.isEmpty())
        return CleanTitle{.title = text.trimmed(), .year = year};
    return CleanTitle{.title = s, .year = year};
}
