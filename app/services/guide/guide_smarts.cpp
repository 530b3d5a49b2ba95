#include "services/guide/guide_smarts.h"

#include "platform/ecma_regex.h"

#include <QRegularExpression>

#include <limits>

namespace {

// Positions in sportKindNames.
enum Kind : int {
    kFootball = 0,
    kMotorsport = 1,
    kBoxing = 2,
    kRugby = 3,
    kCricket = 4,
    kDarts = 5,
    kGolf = 6,
    kTennis = 7,
    kUsSports = 8,
    kRacing = 9,
    kOtherSport = 10,
    kNone = -1,
};

struct Rule
{
    int kind;
    QRegularExpression re;
};

// Every pattern compiled once per process; matching a const QRegularExpression is thread-safe.
struct Patterns
{
    QRegularExpression junk = Ecma::regex(
        // The group ends at a word end, so "Closer" or "Tbilisi" are no filler; "close" counts
        // only as the whole title (bar punctuation), so "Close Encounters" is none either.
        uR"re(^(off ?air|close(?=\W*$)|closedown|no event|to be announced|tba|tbc|coming up|programmes? start|station close|teleshopping|no information|no programme)\b)re",
        Ecma::IgnoreCase);
    QRegularExpression live = Ecma::regex(
        uR"re(^\s*live\b|\blive:|\(live\)|\blive coverage|\blive from\b)re", Ecma::IgnoreCase);
    QRegularExpression vs = Ecma::regex(uR"re([a-z0-9.'&]+ (v|vs\.?|@|at) [a-z0-9.'&]+)re");
    QRegularExpression fresh = Ecma::regex(
        uR"re(^\s*new:|\(new\)|\bpremiere\b|series premiere|brand new|world tv premiere|first look)re",
        Ecma::IgnoreCase);
    QRegularExpression film = Ecma::regex(uR"re(\bfilm\b|movie|cinema)re");
    QRegularExpression news = Ecma::regex(
        uR"re(\bnews\b|weather|shopping|religio|paid programming|infomercial|parliament)re");
    QRegularExpression bigChannel = Ecma::regex(
        uR"re(bbc one|bbc 1|itv ?1|channel 4|channel 5|sky max|sky one|sky atlantic|sky showcase|sky cinema premiere|sky cinema|film4|bbc two|e4|dave|netflix|sky comedy|sky witness|itv ?2|u&dave|discovery|national geographic|nat geo)re");

    QRegularExpression sportCat = Ecma::regex(
        uR"re(sport|football|soccer|motor|boxing|rugby|cricket|golf|tennis|racing|hockey|basketball|baseball)re");
    QRegularExpression sportChannel = Ecma::regex(
        uR"re(sport|tnt|bein|dazn|eurosport|espn|premier|laliga|mutv|lfc|\bf1\b|racing|boxnation|\bbt\b|\bufc\b|nfl|nba|nhl|mlb|golf|cricket|viaplay|ziggo|canal\+ ?sport|tsn|sportsnet)re");
    QRegularExpression usChannel = Ecma::regex(
        uR"re(\b(nfl|nba|nhl|mlb|ncaa|espn|fs1|fs2|fox sports|nbc sports|nbcsn|cbs sports|tsn|sportsnet|usa network|tbs|peacock|big ten|sec network|acc network|pac-?12|yes network|nesn|msg|bally|marquee|golazo)\b|^\s*[\[|(]?\s*(us|usa|ca|can|canada)\s*[\]|)]?\s*[:|\-])re");
    QRegularExpression soccerOnly = Ecma::regex(
        uR"re(soccer|premier league|\bepl\b|\befl\b|la ?liga|serie a|bundesliga|ligue 1|champions league|europa|uefa|fa cup|carabao|spfl|world cup|match of the day|eredivisie|liga mx|liguilla|brasileir|libertadores|\bmls\b|f[uú]tbol|futebol)re");
    QRegularExpression mixedChannel = Ecma::regex(uR"re(\b(mix|arena|action|news|racing|extra)\b)re");

    static constexpr const char16_t *kRuleSources[10] = {
        uR"re(formula ?1|\bf1\b|grand prix|motogp|moto ?gp|indycar|nascar|\bbtcc\b|rally|superbike|formula e|\bwec\b|le mans|motorsport)re",
        uR"re(boxing|\bufc\b|\bmma\b|fight night|\bwwe\b|wrestling|\bbellator\b|kickboxing|\bpfl\b)re",
        uR"re(rugby|six nations|premiership rugby|super league|\bnrl\b|united rugby|\burc\b)re",
        uR"re(cricket|\bt20\b|\bipl\b|the hundred|test match|\bodi\b|\bashes\b)re",
        uR"re(darts|snooker|\bpdc\b)re",
        uR"re(golf|\bpga\b|ryder cup|\bthe open\b|\bdp world\b)re",
        uR"re(tennis|wimbledon|\batp\b|\bwta\b|us open|french open|roland|australian open)re",
        uR"re(american football|college football|\bnfl\b|\bnba\b|\bnhl\b|\bmlb\b|\bwnba\b|super bowl|ncaa|(thursday|sunday|monday) night football|baseball|basketball|ice hockey|\bhockey\b|stanley cup|world series|\bufl\b|\bxfl\b|\bcfl\b|\bmls\b)re",
        uR"re(soccer|premier league|\bepl\b|\befl\b|league (one|two)|national league|championship|la ?liga|serie [ab]|bundesliga|ligue 1|eredivisie|primeira|liga portugal|super lig|champions league|europa|conference league|uefa|fa cup|carabao|efl cup|copa del rey|coppa italia|dfb pokal|copa (america|libertadores)|afcon|africa cup|spfl|scottish (prem|cup|league)|world cup|euro 20\d\d|nations league|liga mx|liguilla|brasileir|copa do brasil|league of ireland|\bmls\b|f[uú]tbol|futebol|calcio|fu(ß|ss)ball|voetbal|match of the day|\bmotd\b|soccer saturday|\bwsl\b|women.s super league|football league|football)re",
        uR"re(horse racing|racing\b|cheltenham|\bascot\b|grand national|greyhound|epsom)re",
    };
    static constexpr int kRuleKinds[10] = {
        kMotorsport, kBoxing, kRugby, kCricket, kDarts, kGolf, kTennis, kUsSports, kFootball, kRacing,
    };

    std::array<Rule, 10> rules;
    // Matches when any rule matches: a cheap first test that skips the ten rules for most titles.
    QRegularExpression anyRule;

    Patterns()
    {
        QString all;
        for (int i = 0; i < 10; ++i) {
            rules[i] = Rule{kRuleKinds[i], Ecma::regex(QStringView(kRuleSources[i]))};
            if (i)
                all += u'|';
            all += QStringLiteral("(?:");
            all += QStringView(kRuleSources[i]);
            all += u')';
        }
        anyRule = Ecma::regex(all);
    }
};

const Patterns &patterns()
{
    static const Patterns instance;
    return instance;
}

bool has(const QRegularExpression &re, QStringView text)
{
    return re.match(text).hasMatch();
}

bool mayBeLive(QStringView text)
{
    return text.contains(u"live", Qt::CaseInsensitive);
}

// _vs needs a blank, one of its four words and another blank.
bool mayBeVersus(QStringView lower)
{
    return lower.contains(u" v ") || lower.contains(u" vs ") || lower.contains(u" vs. ") || lower.contains(u" @ ")
        || lower.contains(u" at ");
}

bool mayBeNew(QStringView text)
{
    return text.contains(u"new", Qt::CaseInsensitive) || text.contains(u"premiere", Qt::CaseInsensitive)
        || text.contains(u"first look", Qt::CaseInsensitive);
}

bool liveIn(QStringView text)
{
    return mayBeLive(text) && has(patterns().live, text);
}

bool versusIn(QStringView lower)
{
    return mayBeVersus(lower) && has(patterns().vs, lower);
}

bool newIn(QStringView text)
{
    return mayBeNew(text) && has(patterns().fresh, text);
}

// What the tests need to know of a title.
struct TitleFacts
{
    bool junk = false;
    bool live = false;   // _live on the raw title
    bool versus = false; // _vs on the lower-case title
    bool fresh = false;  // _new on the raw title
    bool news = false;   // _news on the lower-case title
};

TitleFacts titleFacts(const QString &title)
{
    const Patterns &p = patterns();
    TitleFacts facts;
    facts.junk = has(p.junk, title);
    if (facts.junk)
        return facts; // junk decides both the kind and the score
    const QString lower = title.toLower();
    facts.live = liveIn(title);
    facts.versus = versusIn(lower);
    facts.fresh = newIn(title);
    facts.news = has(p.news, lower);
    return facts;
}

struct CategoryFacts
{
    bool sport = false; // some single category matches _sportCat
    bool film = false;
    bool news = false;
    bool fresh = false; // the category text contains "new"
};

CategoryFacts categoryFacts(const QStringList &cats, const QString &categoryText)
{
    const Patterns &p = patterns();
    CategoryFacts facts;
    for (const QString &cat : cats) {
        if (has(p.sportCat, cat)) {
            facts.sport = true;
            break;
        }
    }
    if (!categoryText.isEmpty()) {
        facts.film = has(p.film, categoryText);
        facts.news = has(p.news, categoryText);
        facts.fresh = categoryText.contains(u"new");
    }
    return facts;
}

struct HeadingFacts
{
    int firstRule = -1; // index into Patterns::rules of the first rule that matches
    bool versus = false;
    bool soccerOnly = false;
    bool sport = false; // contains "sport"
};

HeadingFacts headingFacts(const QString &heading)
{
    const Patterns &p = patterns();
    HeadingFacts facts;
    if (has(p.anyRule, heading)) {
        for (int i = 0; i < 10; ++i) {
            if (has(p.rules[i].re, heading)) {
                facts.firstRule = i;
                break;
            }
        }
    }
    facts.versus = versusIn(heading);
    facts.soccerOnly = has(p.soccerOnly, heading);
    facts.sport = heading.contains(u"sport");
    return facts;
}

struct ChannelFacts
{
    bool sport = false;
    bool us = false;
    bool mixed = false;
    bool big = false;
    bool film = false;   // contains "cinema", "film" or "movie"
    int ruleKind = kNone; // kind of the first rule but Football matching the channel text
};

ChannelFacts channelFacts(const QString &channelName)
{
    const Patterns &p = patterns();
    const QString text = channelName.toLower();
    ChannelFacts facts;
    facts.sport = has(p.sportChannel, text);
    facts.us = has(p.usChannel, text);
    facts.mixed = has(p.mixedChannel, text);
    facts.big = has(p.bigChannel, text);
    facts.film = text.contains(u"cinema") || text.contains(u"film") || text.contains(u"movie");
    for (const Rule &rule : p.rules) {
        if (rule.kind != kFootball && has(rule.re, text)) {
            facts.ruleKind = rule.kind;
            break;
        }
    }
    return facts;
}

QString categoryText(const QStringList &cats)
{
    return cats.join(u' ');
}

QString headingText(const GProg &prog, const QString &categories)
{
    QString heading;
    heading.reserve(prog.title.size() + 1 + categories.size());
    heading += prog.title;
    heading += u' ';
    heading += categories;
    return heading.toLower();
}

int decideKind(const TitleFacts &title, const CategoryFacts &cats, const HeadingFacts &heading,
               const ChannelFacts &channel)
{
    if (title.junk)
        return kNone;
    const bool sporty = cats.sport || channel.sport || title.live || heading.versus;
    if (heading.firstRule >= 0) {
        const int kind = patterns().rules[heading.firstRule].kind;
        // Football and Racing come last in the table: without context no later rule is left.
        if ((kind != kFootball && kind != kRacing) || sporty) {
            if (kind == kFootball && channel.us && !heading.soccerOnly)
                return kUsSports;
            return kind;
        }
    }
    if (!(cats.sport || (channel.sport && (title.live || heading.versus))))
        return kNone;
    if (channel.us)
        return kUsSports;
    if (channel.ruleKind != kNone)
        return channel.ruleKind;
    if (heading.versus && !channel.mixed)
        return kFootball;
    return kOtherSport;
}

int score(const GProg &prog, int kind, const TitleFacts &title, const CategoryFacts &cats,
          const HeadingFacts &heading, const ChannelFacts &channel)
{
    if (title.junk)
        return 0;
    const qint64 minutes = (prog.stop - prog.start) / 60;
    if (minutes < 25 || minutes > 300)
        return 0;
    if (cats.news || (title.news && !heading.sport))
        return 0;
    const QStringView desc = prog.desc ? QStringView(*prog.desc) : QStringView();
    int points = 0;
    if (kind != kNone && (title.live || liveIn(desc) || title.versus))
        points += 6;
    if (cats.film || channel.film)
        points += 4;
    if (title.fresh || newIn(desc) || cats.fresh)
        points += 3;
    if (minutes >= 55)
        points += 1;
    if (channel.big)
        points += 2;
    return points;
}

} // namespace

bool GuideSmarts::isJunk(const GProg &prog)
{
    return has(patterns().junk, prog.title);
}

bool GuideSmarts::isLiveEvent(const GProg &prog)
{
    if (liveIn(prog.title))
        return true;
    if (prog.desc && liveIn(*prog.desc))
        return true;
    return versusIn(prog.title.toLower());
}

quint8 GuideSmarts::sportKind(const GProg &prog, const QString &channelName)
{
    const TitleFacts title = titleFacts(prog.title);
    if (title.junk)
        return 0;
    const QString categories = categoryText(prog.cats);
    const int kind = decideKind(title, categoryFacts(prog.cats, categories),
                                headingFacts(headingText(prog, categories)), channelFacts(channelName));
    return quint8(kind + 1);
}

std::optional<QString> GuideSmarts::sportOf(const GProg &prog, const QString &channelName)
{
    const quint8 kind = sportKind(prog, channelName);
    if (kind == 0)
        return std::nullopt;
    return sportKindNames[kind - 1].toString();
}

int GuideSmarts::pickScore(const GProg &prog, const QString &channelName)
{
    const TitleFacts title = titleFacts(prog.title);
    if (title.junk)
        return 0;
    const QString categories = categoryText(prog.cats);
    const CategoryFacts cats = categoryFacts(prog.cats, categories);
    const HeadingFacts heading = headingFacts(headingText(prog, categories));
    const ChannelFacts channel = channelFacts(channelName);
    return score(prog, decideKind(title, cats, heading, channel), title, cats, heading, channel);
}

GuideClassification classifyGuide(const GProgList &progs, const GuideNames &names)
{
    GuideClassification out;
    out.sportKinds = QList<quint8>(progs.size(), 0);
    out.pickScores = QList<qint16>(progs.size(), 0);
    // Guides repeat titles, category sets and channels many times over: each distinct text is
    // tested once.
    QHash<QString, TitleFacts> titles;
    QHash<QString, CategoryFacts> categorySets;
    QHash<QString, HeadingFacts> headings;
    QHash<QString, ChannelFacts> channels;
    quint8 *kinds = out.sportKinds.data();
    qint16 *scores = out.pickScores.data();
    for (qsizetype i = 0; i < progs.size(); ++i) {
        const GProg &prog = progs.at(i);
        const auto name = names.constFind(prog.channel);
        if (name == names.cend())
            continue;
        auto title = titles.constFind(prog.title);
        if (title == titles.cend())
            title = titles.insert(prog.title, titleFacts(prog.title));
        if (title->junk)
            continue;
        const QString categories = categoryText(prog.cats);
        auto cats = categorySets.constFind(categories);
        if (cats == categorySets.cend())
            cats = categorySets.insert(categories, categoryFacts(prog.cats, categories));
        const QString headingKey = headingText(prog, categories);
        auto heading = headings.constFind(headingKey);
        if (heading == headings.cend())
            heading = headings.insert(headingKey, headingFacts(headingKey));
        auto channel = channels.constFind(*name);
        if (channel == channels.cend())
            channel = channels.insert(*name, channelFacts(*name));
        const int kind = decideKind(*title, *cats, *heading, *channel);
        kinds[i] = quint8(kind + 1);
        const int points = score(prog, kind, *title, *cats, *heading, *channel);
        scores[i] = qint16(std::clamp<int>(points, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
    }
    return out;
}
