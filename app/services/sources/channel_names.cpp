#include "services/sources/channel_names.h"

#include "platform/ecma_chars.h"
#include "platform/ecma_regex.h"
#include "platform/word_runs.h"
#include "services/sources/word_alternatives.h"

#include <algorithm>
#include <string_view>

namespace {

// Compiled once per thread: names are read on workers too.
struct NamePatterns
{
    QRegularExpression ultraHd = Ecma::regex(u"\\b(4k|uhd|2160p)\\b");
    QRegularExpression fullHd = Ecma::regex(u"\\b(fhd|1080)");
    QRegularExpression hd = Ecma::regex(u"\\bhd\\b|720p");
    QRegularExpression sd = Ecma::regex(u"\\bsd\\b");
    QRegularExpression superscripts = Ecma::regex(u"[ᴴᴰᶠᵁᴿᴬᵂˢ]+");
    QRegularExpression bracketed = Ecma::regex(u"[\\(\\[]\\s*(f?u?hd|sd|4k|backup|raw)\\s*[\\)\\]]");
    QRegularExpression prefix = Ecma::regex(u"^\\s*(\\[[^\\]]{1,6}\\]|\\|[^|]{1,6}\\||[a-z]{2,3}\\s*[:|\\-]+)\\s*");
    QRegularExpression qualityWords = Ecma::regex(
        u"\\b(f?u?hd|sd|4k|8k|uhd|hevc|h\\.?26[45]|1080[pi]?|720p|2160p|50 ?fps|60 ?fps|raw|backup|alt|vip|plus|multi|low|hq|lq)\\b");

    static const NamePatterns &here()
    {
        thread_local const NamePatterns patterns;
        return patterns;
    }
};

constexpr char16_t kSuperscripts[] = u"ᴴᴰᶠᵁᴿᴬᵂˢ";

bool hasAnyOf(QStringView text, std::u16string_view chars)
{
    return std::any_of(text.begin(), text.end(), [chars](QChar c) {
        return std::find(chars.begin(), chars.end(), c.unicode()) != chars.end();
    });
}

// What a lower-cased name holds that the steps of baseName() need, found in one pass.
struct NameMarks
{
    bool superscript = false;
    bool bracket = false;    // ( or [
    bool prefixMark = false; // [ | : or -, one of which every prefix holds
    bool surrogate = false;

    explicit NameMarks(QStringView text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80) {
                bracket = bracket || u == u'(' || u == u'[';
                prefixMark = prefixMark || u == u'[' || u == u'|' || u == u':' || u == u'-';
            } else {
                surrogate = surrogate || c.isSurrogate();
                superscript = superscript || std::u16string_view(kSuperscripts).find(u) != std::u16string_view::npos;
            }
        }
    }
};

bool keptChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'&';
}

// The name as QString::toLower() gives it, which lower-cases character by character as
// QChar::toLower() does but for U+0130 (two characters) and surrogates, left to it.
QString lowered(const QString &name)
{
    QString out(name.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            *to++ = u >= u'A' && u <= u'Z' ? QChar(char16_t(u + (u'a' - u'A'))) : c;
        else if (u == 0x0130 || c.isSurrogate())
            return name.toLower();
        else
            *to++ = c.toLower();
    }
    return out;
}

// The quality words pattern's words, in its order.
const WordAlternatives &qualityWords()
{
    static const WordAlternatives words({u"fuhd", u"fhd", u"uhd", u"hd", u"sd", u"4k", u"8k", u"uhd", u"hevc", u"h?.265",
                                         u"h?.264", u"1080p", u"1080i", u"1080", u"720p", u"2160p", u"50? fps", u"60? fps",
                                         u"raw", u"backup", u"alt", u"vip", u"plus", u"multi", u"low", u"hq", u"lq"},
                                        WordAlternatives::Letters::exact);
    return words;
}

// Where the prefix pattern's match ends, or -1.
qsizetype prefixEnd(QStringView s)
{
    const qsizetype i = Ecma::skipSpaces(s, 0);
    if (i >= s.size())
        return -1;
    if (s[i] == u'[' || s[i] == u'|') {
        const QChar close = s[i] == u'[' ? QChar(u']') : QChar(u'|');
        qsizetype n = 0;
        while (n < 6 && i + 1 + n < s.size() && s[i + 1 + n] != close)
            ++n;
        if (n == 0 || i + 1 + n >= s.size() || s[i + 1 + n] != close)
            return -1;
        return Ecma::skipSpaces(s, i + 2 + n);
    }
    qsizetype letters = 0;
    while (letters < 3 && i + letters < s.size() && s[i + letters] >= u'a' && s[i + letters] <= u'z')
        ++letters;
    if (letters < 2)
        return -1;
    const qsizetype marks = Ecma::skipSpaces(s, i + letters);
    qsizetype end = marks;
    while (end < s.size() && (s[end] == u':' || s[end] == u'|' || s[end] == u'-'))
        ++end;
    return end == marks ? -1 : Ecma::skipSpaces(s, end);
}

// Where the bracketed pattern's match at s[at] ends, or -1.
qsizetype bracketedEnd(QStringView s, qsizetype at)
{
    if (s[at] != u'(' && s[at] != u'[')
        return -1;
    const qsizetype word = Ecma::skipSpaces(s, at + 1);
    for (const std::u16string_view mark : {u"fuhd", u"fhd", u"uhd", u"hd", u"sd", u"4k", u"backup", u"raw"}) {
        if (!s.sliced(word).startsWith(QStringView(mark)))
            continue;
        const qsizetype close = Ecma::skipSpaces(s, word + qsizetype(mark.size()));
        return close < s.size() && (s[close] == u')' || s[close] == u']') ? close + 1 : -1;
    }
    return -1;
}

// joinWordRuns() of the text with the quality words pattern's matches replaced by a space.
QString joinRunsWithoutQualityWords(QStringView text)
{
    const WordAlternatives &words = qualityWords();
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (qsizetype i = 0; i < text.size();) {
        if (Ecma::isWordBoundary(text, i)) {
            if (const qsizetype end = words.matchAt(text, i); end >= 0) {
                gap = true;
                i = end;
                continue;
            }
        }
        const QChar c = text[i++];
        if (keptChar(c)) {
            if (gap && !out.isEmpty())
                out += u' ';
            out += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

} // namespace

namespace ChannelNames {

int quality(const QString &name)
{
    const NamePatterns &p = NamePatterns::here();
    const QString lower = name.toLower();
    if (lower.contains(p.ultraHd))
        return 3;
    if (lower.contains(p.fullHd) || lower.contains(QStringLiteral("ᶠᴴᴰ")))
        return 4;
    if (lower.contains(p.hd) || lower.contains(QStringLiteral("ᴴᴰ")))
        return 2;
    if (lower.contains(p.sd))
        return 0;
    return 1;
}

QString baseName(const QString &name)
{
    const NamePatterns &p = NamePatterns::here();
    QString text = lowered(name);
    // A pattern runs only on a name holding a character it needs: most names have no
    // superscripts, brackets or prefix, and a replace costs far more than a look at the text.
    const NameMarks marks(text);
    // The engine counts a surrogate pair as one character and refuses a lone surrogate; in
    // other texts the patterns' matches are found by hand.
    const bool byHand = !marks.surrogate;
    if (marks.superscript)
        text.replace(p.superscripts, QStringLiteral(" "));
    if (marks.bracket) {
        if (byHand)
            Ecma::replaceEachWithSpace(text, bracketedEnd);
        else
            text.replace(p.bracketed, QStringLiteral(" "));
    }
    // The prefix is anchored at the start, so a pass removes at most one, and a pass that finds
    // none leaves the same text for the next.
    for (int i = 0; i < 2 && (i == 0 ? marks.prefixMark : hasAnyOf(text, u"[|:-")); ++i) {
        qsizetype end = -1;
        if (byHand) {
            end = prefixEnd(text);
        } else {
            // The match holds a copy of the text: let it go before the text is cut.
            const QRegularExpressionMatch prefix = p.prefix.match(text);
            if (prefix.hasMatch())
                end = prefix.capturedEnd();
        }
        if (end < 0)
            break;
        text.remove(0, end);
    }
    if (byHand)
        return joinRunsWithoutQualityWords(text);
    text.replace(p.qualityWords, QStringLiteral(" "));
    return joinWordRuns(text, keptChar, QLatin1Char(' '));
}

} // namespace ChannelNames
