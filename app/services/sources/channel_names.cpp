#include "services/sources/channel_names.h"

#include "platform/ecma_regex.h"
#include "platform/word_runs.h"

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

bool hasAnyOf(QStringView text, std::u16string_view chars)
{
    return std::any_of(text.begin(), text.end(), [chars](QChar c) {
        return std::find(chars.begin(), chars.end(), c.unicode()) != chars.end();
    });
}

bool keptChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' || u == u'&';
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
    QString text = name.toLower();
    // A pattern runs only on a name holding a character it needs: most names have no
    // superscripts, brackets or prefix, and a replace costs far more than a look at the text.
    if (hasAnyOf(text, u"ᴴᴰᶠᵁᴿᴬᵂˢ"))
        text.replace(p.superscripts, QStringLiteral(" "));
    if (hasAnyOf(text, u"(["))
        text.replace(p.bracketed, QStringLiteral(" "));
    // The prefix is anchored at the start, so a pass removes at most one, and a pass that finds
    // none leaves the same text for the next.
    for (int i = 0; i < 2 && hasAnyOf(text, u"[|:-"); ++i) {
        qsizetype end = -1;
        {
            // The match holds a copy of the text: let it go before the text is cut.
            const QRegularExpressionMatch prefix = p.prefix.match(text);
            if (prefix.hasMatch())
                end = prefix.capturedEnd();
        }
        if (end < 0)
            break;
        text.remove(0, end);
    }
    text.replace(p.qualityWords, QStringLiteral(" "));
    return joinWordRuns(text, keptChar, QLatin1Char(' '));
}

} // namespace ChannelNames
