#include "services/guide/guide_smarts.h"

#include "platform/ecma_regex.h"
#include "services/guide/literal_prefilter.h"
#include "services/guide/xmltv_text.h"

#include <QRegularExpression>

#include <limits>
#include <thread>
#include <vector>
#include <optional>
#include <unordered_map>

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

// A case-sensitive pattern with its literal first test.
struct Filtered
{
    explicit Filtered(QStringView pattern) : re(Ecma::regex(pattern)), filter(pattern) {}
    bool operator()(QStringView text) const { return filter.mayMatch(text) && re.match(text).hasMatch(); }

    QRegularExpression re;
    LiteralPrefilter filter;
};

struct Rule
{
    int kind;
    Filtered test;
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
    Filtered film{uR"re(\bfilm\b|movie|cinema)re"};
    Filtered news{
        uR"re(\bnews\b|weather|shopping|religio|paid programming|infomercial|parliament)re"};
    QRegularExpression bigChannel = Ecma::regex(
        uR"re(bbc one|bbc 1|itv ?1|channel 4|channel 5|sky max|sky one|sky atlantic|sky showcase|sky cinema premiere|sky cinema|film4|bbc two|e4|dave|netflix|sky comedy|sky witness|itv ?2|u&dave|discovery|national geographic|nat geo)re");

    Filtered sportCat{
        uR"re(sport|football|soccer|motor|boxing|rugby|cricket|golf|tennis|racing|hockey|basketball|baseball)re"};
    QRegularExpression sportChannel = Ecma::regex(
        uR"re(sport|tnt|bein|dazn|eurosport|espn|premier|laliga|mutv|lfc|\bf1\b|racing|boxnation|\bbt\b|\bufc\b|nfl|nba|nhl|mlb|golf|cricket|viaplay|ziggo|canal\+ ?sport|tsn|sportsnet)re");
    QRegularExpression usChannel = Ecma::regex(
        uR"re(\b(nfl|nba|nhl|mlb|ncaa|espn|fs1|fs2|fox sports|nbc sports|nbcsn|cbs sports|tsn|sportsnet|usa network|tbs|peacock|big ten|sec network|acc network|pac-?12|yes network|nesn|msg|bally|marquee|golazo)\b|^\s*[\[|(]?\s*(us|usa|ca|can|canada)\s*[\]|)]?\s*[:|\-])re");
    Filtered soccerOnly{
        uR"re(soccer|premier league|\bepl\b|\befl\b|la ?liga|serie a|bundesliga|ligue 1|champions league|europa|uefa|fa cup|carabao|spfl|world cup|match of the day|eredivisie|liga mx|liguilla|brasileir|libertadores|\bmls\b|f[uú]tbol|futebol)re"};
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

    std::vector<Rule> rules;
    // Holds a literal of every rule: most headings match none and skip the ten rules.
    LiteralPrefilter anyRule{allRules()};

    static QString allRules()
    {
        QStringList all;
        for (const char16_t *source : kRuleSources)
            all.append(QString::fromUtf16(source));
        return all.join(u'|');
    }

    Patterns()
    {
        rules.reserve(10);
        for (int i = 0; i < 10; ++i)
            rules.push_back(Rule{kRuleKinds[i], Filtered(QStringView(kRuleSources[i]))});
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

// The case-insensitive patterns need these letters, which have no case partners outside ASCII,
// so an ASCII test without case is a safe first step.
bool mayBeLive(QStringView text)
{
    return XmltvText::containsAsciiNoCase(text, QLatin1StringView("live"));
}

// _vs needs a blank, one of its four words and another blank.
bool mayBeVersus(QStringView lower)
{
    return lower.contains(u" v ") || lower.contains(u" vs ") || lower.contains(u" vs. ") || lower.contains(u" @ ")
        || lower.contains(u" at ");
}

// Every branch of _new holds "new", "premiere" or, in "first look", "t loo"; one pass looks for
// all three.
bool mayBeNew(QStringView text)
{
    const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c; };
    const auto at = [&](qsizetype i, QLatin1StringView rest) {
        if (i + rest.size() > text.size())
            return false;
        for (qsizetype k = 0; k < rest.size(); ++k) {
            if (fold(text[i + k].unicode()) != char16_t(uchar(rest[k].toLatin1())))
                return false;
        }
        return true;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i + 3 <= n; ++i) {
        switch (fold(text[i].unicode())) {
        case u'n':
            if (at(i + 1, QLatin1StringView("ew")))
                return true;
            break;
        case u'p':
            if (at(i + 1, QLatin1StringView("remiere")))
                return true;
            break;
        case u't':
            if (at(i + 1, QLatin1StringView(" loo")))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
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
    facts.news = p.news(lower);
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
        if (p.sportCat(cat)) {
            facts.sport = true;
            break;
        }
    }
    if (!categoryText.isEmpty()) {
        facts.film = p.film(categoryText);
        facts.news = p.news(categoryText);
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
    if (p.anyRule.mayMatch(heading)) {
        for (int i = 0; i < 10; ++i) {
            if (p.rules[i].test(heading)) {
                facts.firstRule = i;
                break;
            }
        }
    }
    facts.versus = versusIn(heading);
    facts.soccerOnly = p.soccerOnly(heading);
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
        if (rule.kind != kFootball && rule.test(text)) {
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

// What the tests know of a description; guides repeat descriptions too.
struct DescFacts
{
    bool live = false;
    bool fresh = false;
};
struct DescKey
{
    const QString *desc;
    size_t hash;
    friend bool operator==(const DescKey &a, const DescKey &b) noexcept
    {
        return a.hash == b.hash && XmltvText::same(*a.desc, *b.desc);
    }
    friend size_t qHash(const DescKey &key, size_t seed = 0) noexcept { return key.hash ^ seed; }
};
using DescCache = QHash<DescKey, DescFacts>;

DescFacts descFacts(const GProg &prog, DescCache *cache)
{
    if (!prog.desc)
        return {};
    const DescKey key{&*prog.desc, cache ? XmltvText::hash(*prog.desc) : 0};
    if (cache) {
        if (const auto it = cache->constFind(key); it != cache->cend())
            return *it;
    }
    const DescFacts facts{liveIn(*prog.desc), newIn(*prog.desc)};
    if (cache)
        cache->insert(key, facts);
    return facts;
}

int score(const GProg &prog, int kind, const TitleFacts &title, const CategoryFacts &cats,
          const HeadingFacts &heading, const ChannelFacts &channel, DescCache *descs = nullptr)
{
    if (title.junk)
        return 0;
    const qint64 minutes = (prog.stop - prog.start) / 60;
    if (minutes < 25 || minutes > 300)
        return 0;
    if (cats.news || (title.news && !heading.sport))
        return 0;
    std::optional<DescFacts> desc;
    const auto described = [&]() -> const DescFacts & {
        if (!desc)
            desc = descFacts(prog, descs);
        return *desc;
    };
    int points = 0;
    if (kind != kNone && (title.live || title.versus || described().live))
        points += 6;
    if (cats.film || channel.film)
        points += 4;
    if (title.fresh || cats.fresh || described().fresh)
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

namespace {

// What the tests know of a programme's title and categories together.
struct TextFacts
{
    TitleFacts title;
    CategoryFacts cats;
    HeadingFacts heading;
};

// A programme standing for its title and categories, with their hash.
struct TextKey
{
    const GProg *prog;
    size_t hash;
};

bool operator==(const TextKey &a, const TextKey &b) noexcept
{
    if (a.hash != b.hash || !XmltvText::same(a.prog->title, b.prog->title) || a.prog->cats.size() != b.prog->cats.size())
        return false;
    for (qsizetype i = 0; i < a.prog->cats.size(); ++i) {
        if (!XmltvText::same(a.prog->cats[i], b.prog->cats[i]))
            return false;
    }
    return true;
}

size_t qHash(const TextKey &key, size_t seed = 0) noexcept
{
    return key.hash ^ seed;
}

TextKey textKey(const GProg &prog)
{
    size_t hash = XmltvText::hash(prog.title);
    for (const QString &cat : prog.cats)
        hash = (hash ^ XmltvText::hash(cat)) * 1'000'003u;
    return TextKey{&prog, hash};
}

TextFacts textFacts(const GProg &prog)
{
    TextFacts facts;
    facts.title = titleFacts(prog.title);
    if (facts.title.junk)
        return facts;
    const QString categories = categoryText(prog.cats);
    facts.cats = categoryFacts(prog.cats, categories);
    facts.heading = headingFacts(headingText(prog, categories));
    return facts;
}

} // namespace

namespace {

// Classifies progs[begin, end) into the arrays at the same places.
void classifyRange(const GProgList &progs, qsizetype begin, qsizetype end, const GuideNames &names, quint8 *kinds,
                   qint16 *scores)
{
    // Guides repeat titles with their categories, and channels, many times over: each distinct
    // one is tested once.
    QHash<TextKey, TextFacts> texts;
    DescCache descs;
    QHash<QString, std::optional<ChannelFacts>> channels; // by channel reference; none: no name
    const QString *lastChannel = nullptr;
    const std::optional<ChannelFacts> *lastFacts = nullptr;
    for (qsizetype i = begin; i < end; ++i) {
        const GProg &prog = progs.at(i);
        // A guide lists a channel's programmes one after another.
        if (!lastChannel || !XmltvText::same(*lastChannel, prog.channel)) {
            auto found = channels.find(prog.channel);
            if (found == channels.end()) {
                const auto name = names.constFind(prog.channel);
                found = channels.insert(prog.channel, name == names.cend() ? std::nullopt
                                                                         : std::optional<ChannelFacts>(channelFacts(*name)));
            }
            lastChannel = &prog.channel;
            lastFacts = &*found;
        }
        if (!*lastFacts)
            continue;
        const ChannelFacts &channel = **lastFacts;
        const TextKey key = textKey(prog);
        auto text = texts.constFind(key);
        if (text == texts.cend())
            text = texts.insert(key, textFacts(prog));
        const TextFacts &facts = *text;
        if (facts.title.junk)
            continue;
        const int kind = decideKind(facts.title, facts.cats, facts.heading, channel);
        kinds[i] = quint8(kind + 1);
        const int points = score(prog, kind, facts.title, facts.cats, facts.heading, channel, &descs);
        scores[i] = qint16(std::clamp<int>(points, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
    }
}

} // namespace

GuideClassification classifyGuide(const GProgList &progs, const GuideNames &names)
{
    GuideClassification out;
    out.sportKinds = QList<quint8>(progs.size(), 0);
    out.pickScores = QList<qint16>(progs.size(), 0);
    quint8 *kinds = out.sportKinds.data();
    qint16 *scores = out.pickScores.data();
    // A large guide is split into a few runs, each classified on a thread of its own (with its
    // own caches) into its own part of the arrays.
    constexpr qsizetype kPerThread = 50'000;
    const int threads = int(std::clamp<qsizetype>(progs.size() / kPerThread, 1,
                                                  std::clamp(int(std::thread::hardware_concurrency()), 1, 4)));
    const qsizetype step = (progs.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        const qsizetype begin = t * step, end = std::min(progs.size(), begin + step);
        helpers.emplace_back([&progs, &names, begin, end, kinds, scores] { classifyRange(progs, begin, end, names, kinds, scores); });
    }
    classifyRange(progs, 0, std::min(progs.size(), step), names, kinds, scores);
    for (std::thread &helper : helpers)
        helper.join();
    return out;
}
