/*
 * Guesses a channel's category by looking for keywords in its group name and then in its own name.
 * Each name is first normalised: lower case, with bracketed parts, quality marks and a short
 * leading prefix blanked out, and one blank at each end. The keyword table is then walked until
 * the first hit. The table and the compiled patterns are built on first use and afterwards just
 * read, so calls share no changing state.
 */
#include "services/sources/channel_category.h"

#include "platform/ecma_regex.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

// Keywords must be written in lower case, since they are compared case-sensitively with a lowered
// name.
struct KeywordRow
{
    ChannelCategory category;
    QStringList keywords;
};

// Rows are tried in this order and keywords in their order; the first keyword found anywhere
// in the name decides.
const std::array<KeywordRow, 15> &keywordTable()
{
    // Moving a row changes results where a name fits several: "disney movies" is kids because that
    // row comes before movies. Keywords with a trailing blank, such as "dw " and "pop ", match
    // just where a word ends.
    static const std::array<KeywordRow, 15> table{{
        {ChannelCategory::kids,
         {"kid", "child", "cartoon", "toon", "junior", "baby", "nick", "cbeebies", "disney", "boomerang", "cbbc", "tiny",
          "family"}},
        {ChannelCategory::sport,
         {"sport", "football", "soccer", "premier league", "premier sports", "league", "golf", "tennis", "cricket",
          "rugby", "racing", "motor", "f1", "boxing", "ufc", "mma", "nba", "nfl", "nhl", "mlb", "espn", "fight", "wrestl",
          "match", "ppv"}},
        {ChannelCategory::news,
         {"news", "cnn", "bbc world", "sky news", "al jazeera", "euronews", "bloomberg", "cnbc", "weather", "parliament",
          "c-span", "france 24", "dw "}},
        {ChannelCategory::movies,
         {"movie", "film", "cinema", "cine", "hbo", "premiere", "action", "thriller", "horror", "drama channel",
          "box office", "blockbuster"}},
        {ChannelCategory::comedy, {"comedy", "funny", "laugh", "humor", "humour", "sitcom", "dave"}},
        {ChannelCategory::nature, {"nature", "wild", "animal", "planet", "earth", "outdoor", "fishing", "hunting", "garden"}},
        {ChannelCategory::documentary,
         {"documentar", "docu", "history", "discovery", "science", "crime", "investigat", "nat geo",
          "national geographic", "smithsonian", "pbs", "knowledge", "learn", "education", "yesterday"}},
        {ChannelCategory::food, {"food", "cook", "kitchen", "recipe", "chef", "bake", "cuisine", "gastro"}},
        {ChannelCategory::music,
         {"music", "mtv", "hits", "radio", "song", "concert", "jazz", "rock", "pop ", "vevo", "kerrang", "kiss", "magic",
          "classical"}},
        {ChannelCategory::lifestyle,
         {"lifestyle", "home", "fashion", "style", "travel", "health", "fitness", "wellness", "living", "property",
          "real estate", "hgtv", "tlc"}},
        {ChannelCategory::faith,
         {"faith", "religio", "church", "gospel", "christian", "islam", "quran", "bible", "hindu", "sikh", "jewish",
          "worship"}},
        {ChannelCategory::shopping, {"shop", "qvc", "buy", "deal", "auction", "jewel", "tjc"}},
        {ChannelCategory::series, {"series", "shows", "drama", "soap", "box set", "episodes", "telenovela", "novela"}},
        {ChannelCategory::entertainment,
         {"entertain", "variety", "reality", "talk", "lifetime", "bravo", "itv", "channel 4", "channel 5", "e4", "e!",
          "fox", "abc", "nbc", "cbs", "tv one", "tf1", "rtl"}},
        {ChannelCategory::international,
         {"international", "world", "arab", "arabic", "french", "france", "german", "deutsch", "spanish",
          QStringLiteral("espa\u00f1"), "italian", "italia", "turkish", QStringLiteral("t\u00fcrk"), "polish", "polska",
          "portug", "brasil", "india", "hindi", "urdu", "pakistan", "bangla", "africa", "nigeria", "latino", "greek",
          "russia", "dutch", "nederland", "swed", "norw", "danish", "romania", "albania", "ex-yu", "balkan", "kurd",
          "persian", "iran", "somali", "filipino", "pinoy", "viet", "thai", "chinese", "japan", "korea"}},
    }};
    return table;
}

struct Patterns
{
    // The lazy match ends at the nearest closing bracket, so "[a] news [b]" loses two parts and
    // keeps "news".
    QRegularExpression brackets = Ecma::regex(u"\\[(.*?)\\]|\\((.*?)\\)");
    QRegularExpression quality = Ecma::regex(u"\\b(4k|uhd|fhd|hd|sd|hevh|hevc|h265|h264|raw|backup|vip|\\+1)\\b");
    // Two or three letters and a separator at the very start, as in "uk| " or "uk: ". A single
    // letter is not enough, which keeps "c-span" whole for its keyword.
    QRegularExpression prefix = Ecma::regex(u"^[a-z]{2,3}\\s*[|:\\-\u2013]\\s*");
    QRegularExpression blanks = Ecma::regex(u"\\s+");
};

// Compiled once; QRegularExpression is safe to match from several threads.
const Patterns &patterns()
{
    static const Patterns compiled;
    return compiled;
}

ChannelCategory match(const QString &normalised)
{
    // Trimmed first because a name made up wholly of removed parts still arrives as two padding
    // blanks.
    if (normalised.trimmed().isEmpty())
        return ChannelCategory::general;
    for (const KeywordRow &row : keywordTable()) {
        for (const QString &keyword : row.keywords) {
            if (normalised.contains(keyword))
                return row.category;
        }
    }
    return ChannelCategory::general;
}

} // namespace

QString normaliseChannelName(const std::optional<QString> &name)
{
    if (!name)
        return QString();
    const Patterns &p = patterns();
    // Lowered before the patterns run, as they and the keywords are spelt in lower case. "UK: Sky
    // News [x] HD" loses "[x]", "hd" and "uk:" in turn and ends as " sky news ".
    QString text = name->toLower();
    text.replace(p.brackets, QStringLiteral(" "));
    text.replace(p.quality, QStringLiteral(" "));
    text.replace(p.prefix, QStringLiteral(" "));
    // Blanks are collapsed last because the replacements above leave runs of them, and keywords of
    // several words, such as "sky news", hold single blanks.
    text.replace(p.blanks, QStringLiteral(" "));
    // The blank at the end lets a keyword such as "dw " match a name that ends in that word.
    return QLatin1Char(' ') + text.trimmed() + QLatin1Char(' ');
}

ChannelCategory classifyChannel(const std::optional<QString> &groupName, const std::optional<QString> &channelName)
{
    const ChannelCategory byGroup = match(normaliseChannelName(groupName));
    // general doubles as "no keyword found", so the channel's name is read just when the group is
    // absent, blank or unknown. A group "Sports" settles the matter whatever the channel is
    // called.
    if (byGroup != ChannelCategory::general)
        return byGroup;
    return match(normaliseChannelName(channelName));
}

QString channelCategoryName(ChannelCategory category)
{
    static const char *const names[] = {"news",   "sport", "movies", "series",    "entertainment", "kids",
                                        "music",  "documentary", "nature", "comedy", "food", "lifestyle",
                                        "faith",  "shopping", "international", "general"};
    // The enum's numeric value is the index, so the texts must stand in the order of the
    // enumerators, and a new one needs its text at the same position.
    return QString::fromLatin1(names[int(category)]);
}
