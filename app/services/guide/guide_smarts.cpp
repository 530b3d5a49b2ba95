#include "services/guide/guide_smarts.h"

#include "platform/ecma_regex.h"
#include "services/guide/literal_prefilter.h"
#include "services/guide/open_text_table.h"
#include "services/guide/xmltv_text.h"

#include <QRegularExpression>

#include <array>
#include <limits>
#include <memory>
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

using Verdict = LiteralPrefilter::Verdict;

// A case-sensitive pattern with its literal first test, which mostly answers for it.
struct Filtered
{
    explicit Filtered(QStringView pattern) : re(Ecma::regex(pattern)), filter(pattern) {}
    bool operator()(QStringView text) const { return settle(filter.verdict(text), text); }
    // The answer once a literal test of this pattern gave `verdict`.
    bool settle(Verdict verdict, QStringView text) const
    {
        return verdict == Verdict::Yes || (verdict == Verdict::Unsure && re.match(text).hasMatch());
    }

    QRegularExpression re;
    LiteralPrefilter filter;
};

constexpr const char16_t *kSoccerOnly =
    uR"re(soccer|premier league|\bepl\b|\befl\b|la ?liga|serie a|bundesliga|ligue 1|champions league|europa|uefa|fa cup|carabao|spfl|world cup|match of the day|eredivisie|liga mx|liguilla|brasileir|libertadores|\bmls\b|f[uú]tbol|futebol)re";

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
    Filtered soccerOnly{QStringView(kSoccerOnly)};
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
    // One pass over a heading text answers for the ten rules (bits 0 to 9) and _soccerOnly (bit 10).
    static constexpr int kSoccerOnlyBit = 10;
    LiteralPrefilter headingTests{headingPatterns()};

    static QList<QStringView> headingPatterns()
    {
        QList<QStringView> all;
        for (const char16_t *source : kRuleSources)
            all.append(QStringView(source));
        all.append(QStringView(kSoccerOnly));
        return all;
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

// _vs matches exactly where a blank with a character of its class before it is followed by one
// of its words, a blank and another character of the class.
bool versusAt(QStringView lower, qsizetype blank)
{
    const auto inClass = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'.' || c == u'\'' || c == u'&';
    };
    static constexpr QStringView kWords[] = {u"v", u"vs", u"vs.", u"@", u"at"};
    const qsizetype n = lower.size();
    if (blank == 0 || !inClass(lower[blank - 1].unicode()))
        return false;
    for (const QStringView word : kWords) {
        const qsizetype after = blank + 1 + word.size();
        if (after + 1 < n && lower[after] == u' ' && inClass(lower[after + 1].unicode())
            && XmltvText::same(lower.sliced(blank + 1, word.size()), word))
            return true;
    }
    return false;
}

// Every branch of _junk begins with one of these words, compared without ASCII case; a code unit
// from 0x80 up where a word's letter stands may still fold to it, so it leaves the answer open.
bool mayBeJunk(QStringView title)
{
    static constexpr QLatin1StringView kStarts[] = {
        QLatin1StringView("off"),     QLatin1StringView("close"),     QLatin1StringView("no "),
        QLatin1StringView("to be"),   QLatin1StringView("tb"),        QLatin1StringView("coming"),
        QLatin1StringView("programme"), QLatin1StringView("station"), QLatin1StringView("teleshopping"),
    };
    for (const QLatin1StringView word : kStarts) {
        if (title.size() < word.size())
            continue;
        qsizetype k = 0;
        for (; k < word.size(); ++k) {
            const char16_t c = title[k].unicode();
            if (c >= 0x80)
                return true;
            if ((c >= u'A' && c <= u'Z' ? char16_t(c | 0x20) : c) != char16_t(word[k].toLatin1()))
                break;
        }
        if (k == word.size())
            return true;
    }
    return false;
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
    for (qsizetype blank = XmltvText::find(lower, u' '); blank >= 0; blank = XmltvText::find(lower, u' ', blank + 1)) {
        if (versusAt(lower, blank)) // the pattern library refuses malformed UTF-16
            return !XmltvText::hasSurrogate(lower) || has(patterns().vs, lower);
    }
    return false;
}

bool junkIn(const QString &title)
{
    return mayBeJunk(title) && has(patterns().junk, title);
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

struct CategoryFacts
{
    bool sport = false; // some single category matches _sportCat
    bool film = false;
    bool news = false;
    bool fresh = false; // the category text contains "new"
};

// The facts of the last few category lists, known by their storage: the parser hands out one
// list for equal categories, and a channel's programmes come one after another.
class CategoryMemo
{
public:
    const CategoryFacts *find(const QStringList &cats) const
    {
        for (const Slot &slot : m_slots) {
            if (slot.known && slot.cats.constData() == cats.constData() && slot.cats.size() == cats.size())
                return &slot.facts;
        }
        return nullptr;
    }
    void keep(const QStringList &cats, const CategoryFacts &facts)
    {
        m_slots[m_next] = Slot{cats, facts, true};
        m_next = (m_next + 1) % kSlots;
    }

private:
    static constexpr size_t kSlots = 8;
    struct Slot
    {
        QStringList cats; // held, so that its storage is not reused for another list
        CategoryFacts facts;
        bool known = false;
    };
    std::array<Slot, kSlots> m_slots;
    size_t m_next = 0;
};

// Texts reused from one programme to the next.
struct Scratch
{
    QString lower;
    QString categories;
    QString heading;
    QString raw;
    CategoryMemo cats;
};

TitleFacts titleFacts(const QString &title, Scratch &scratch)
{
    const Patterns &p = patterns();
    TitleFacts facts;
    facts.junk = junkIn(title);
    if (facts.junk)
        return facts; // junk decides both the kind and the score
    QString &lower = scratch.lower;
    XmltvText::lowerInto(title, lower);
    facts.live = liveIn(title);
    facts.versus = versusIn(lower);
    facts.fresh = newIn(title);
    facts.news = p.news(lower);
    return facts;
}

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
        facts.fresh = XmltvText::find(categoryText, u"new") >= 0;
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

HeadingFacts headingFacts(QStringView heading)
{
    const Patterns &p = patterns();
    HeadingFacts facts;
    const LiteralPrefilter::Verdicts verdicts = p.headingTests.verdicts(heading);
    for (int i = 0; i < 10; ++i) {
        if (p.rules[size_t(i)].test.settle(verdicts.of(i), heading)) {
            facts.firstRule = i;
            break;
        }
    }
    facts.versus = versusIn(heading);
    facts.soccerOnly = p.soccerOnly.settle(verdicts.of(Patterns::kSoccerOnlyBit), heading);
    facts.sport = XmltvText::find(heading, u"sport") >= 0;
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

// The categories joined by single blanks.
const QString &categoryText(const QStringList &cats, Scratch &scratch)
{
    QString &text = scratch.categories;
    text.resize(0);
    for (qsizetype i = 0; i < cats.size(); ++i) {
        if (i > 0)
            text += u' ';
        text += cats[i];
    }
    return text;
}

// The title, a blank and the categories, lower-cased.
const QString &headingText(const GProg &prog, const QString &categories, Scratch &scratch)
{
    QString &raw = scratch.raw;
    raw.resize(0);
    raw += prog.title;
    raw += u' ';
    raw += categories;
    XmltvText::lowerInto(raw, scratch.heading);
    return scratch.heading;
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

// What the tests know of a description.
struct DescFacts
{
    bool live = false;
    bool fresh = false;
};

DescFacts descFacts(const GProg &prog)
{
    if (!prog.desc)
        return {};
    return DescFacts{liveIn(*prog.desc), newIn(*prog.desc)};
}

// What the tests know of a programme's title and categories together.
struct TextFacts
{
    TitleFacts title;
    CategoryFacts cats;
    HeadingFacts heading;
};

TextFacts textFacts(const GProg &prog, Scratch &scratch)
{
    TextFacts facts;
    facts.title = titleFacts(prog.title, scratch);
    if (facts.title.junk)
        return facts;
    const QString &categories = categoryText(prog.cats, scratch);
    if (const CategoryFacts *known = scratch.cats.find(prog.cats)) {
        facts.cats = *known;
    } else {
        facts.cats = categoryFacts(prog.cats, categories);
        scratch.cats.keep(prog.cats, facts.cats);
    }
    facts.heading = headingFacts(headingText(prog, categories, scratch));
    return facts;
}

// Whether the programme can score at all, whatever its channel; only then does its description count.
bool mayScore(const GProg &prog, const TextFacts &text)
{
    const qint64 minutes = (prog.stop - prog.start) / 60;
    return !text.title.junk && minutes >= 25 && minutes <= 300
        && !(text.cats.news || (text.title.news && !text.heading.sport));
}

int score(const GProg &prog, int kind, const TextFacts &text, const DescFacts &desc, const ChannelFacts &channel)
{
    if (!mayScore(prog, text))
        return 0;
    const qint64 minutes = (prog.stop - prog.start) / 60;
    int points = 0;
    if (kind != kNone && (text.title.live || text.title.versus || desc.live))
        points += 6;
    if (text.cats.film || channel.film)
        points += 4;
    if (text.title.fresh || text.cats.fresh || desc.fresh)
        points += 3;
    if (minutes >= 55)
        points += 1;
    if (channel.big)
        points += 2;
    return points;
}

// TextFacts and DescFacts packed into GuideTextFacts::bits: one flag a bit, the first rule + 1 in
// the top byte.
enum FactBit : quint32 {
    kJunk = 1u << 0, kTitleLive = 1u << 1, kTitleVersus = 1u << 2, kTitleFresh = 1u << 3, kTitleNews = 1u << 4,
    kCatSport = 1u << 5, kCatFilm = 1u << 6, kCatNews = 1u << 7, kCatFresh = 1u << 8,
    kHeadingVersus = 1u << 9, kHeadingSoccerOnly = 1u << 10, kHeadingSport = 1u << 11,
    kDescLive = 1u << 12, kDescFresh = 1u << 13,
};

quint32 pack(const TextFacts &t, const DescFacts &d)
{
    const auto bit = [](bool on, quint32 b) { return on ? b : 0u; };
    return bit(t.title.junk, kJunk) | bit(t.title.live, kTitleLive) | bit(t.title.versus, kTitleVersus)
        | bit(t.title.fresh, kTitleFresh) | bit(t.title.news, kTitleNews) | bit(t.cats.sport, kCatSport)
        | bit(t.cats.film, kCatFilm) | bit(t.cats.news, kCatNews) | bit(t.cats.fresh, kCatFresh)
        | bit(t.heading.versus, kHeadingVersus) | bit(t.heading.soccerOnly, kHeadingSoccerOnly)
        | bit(t.heading.sport, kHeadingSport) | bit(d.live, kDescLive) | bit(d.fresh, kDescFresh)
        | (quint32(t.heading.firstRule + 1) << 24);
}

void unpack(quint32 bits, TextFacts &t, DescFacts &d)
{
    t.title = TitleFacts{bool(bits & kJunk), bool(bits & kTitleLive), bool(bits & kTitleVersus),
                         bool(bits & kTitleFresh), bool(bits & kTitleNews)};
    t.cats = CategoryFacts{bool(bits & kCatSport), bool(bits & kCatFilm), bool(bits & kCatNews), bool(bits & kCatFresh)};
    t.heading = HeadingFacts{int(bits >> 24) - 1, bool(bits & kHeadingVersus), bool(bits & kHeadingSoccerOnly),
                             bool(bits & kHeadingSport)};
    d = DescFacts{bool(bits & kDescLive), bool(bits & kDescFresh)};
}

} // namespace

bool GuideSmarts::isJunk(const GProg &prog)
{
    return junkIn(prog.title);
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
    Scratch scratch;
    const TextFacts text = textFacts(prog, scratch);
    if (text.title.junk)
        return 0;
    return quint8(decideKind(text.title, text.cats, text.heading, channelFacts(channelName)) + 1);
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
    Scratch scratch;
    const TextFacts text = textFacts(prog, scratch);
    if (!mayScore(prog, text))
        return 0;
    const ChannelFacts channel = channelFacts(channelName);
    return score(prog, decideKind(text.title, text.cats, text.heading, channel), text, descFacts(prog), channel);
}

namespace {

size_t textKeyHash(const QString &text, const QStringList &cats)
{
    size_t hash = XmltvText::hash(text);
    for (const QString &cat : cats)
        hash = (hash ^ XmltvText::hash(cat)) * 1'000'003u;
    return hash;
}

bool sameCategories(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    if (a.constData() == b.constData())
        return true; // the parser hands out one list for equal categories
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!XmltvText::same(a[i], b[i]))
            return false;
    }
    return true;
}

// A title with its categories, or a description alone, with the facts the tests found in it,
// packed in 32 bits.
struct TextFactsEntry
{
    QString text;
    QStringList cats;
    size_t hash = 0;
    quint32 bits = 0;
};

// The facts of each distinct key, made by `make()` the first time the key is seen. A guide with
// mostly distinct titles adds one entry per programme, so the table stays lean.
class TextFactsTable
{
public:
    template<typename Make>
    quint32 get(size_t hash, const QString &text, const QStringList &cats, Make &&make)
    {
        return m_table
            .get(
                hash,
                [&](const TextFactsEntry &entry) {
                    return entry.hash == hash && XmltvText::same(entry.text, text) && sameCategories(entry.cats, cats);
                },
                [&] { return TextFactsEntry{text, cats, hash, make()}; })
            .bits;
    }

private:
    OpenTextTable<TextFactsEntry> m_table;
};

} // namespace

// Guides repeat titles with their categories, and descriptions, many times over: each distinct
// one is tested once.
struct GuideTextReader::Tables
{
    TextFactsTable texts;
    TextFactsTable descs;
    Scratch scratch;
};

GuideTextReader::GuideTextReader() : m_tables(std::make_unique<Tables>()) {}
GuideTextReader::~GuideTextReader() = default;

GuideTextFacts GuideTextReader::read(const GProg &prog)
{
    return read(prog, nullptr, nullptr);
}

GuideTextFacts GuideTextReader::read(const GProg &prog, GuideTextNote *titleNote, GuideTextNote *descNote)
{
    const DescFacts none;
    quint32 textBits = 0;
    if (titleNote && titleNote->known && sameCategories(titleNote->cats, prog.cats)) {
        textBits = titleNote->bits;
    } else if (titleNote && !titleNote->known) {
        textBits = pack(textFacts(prog, m_tables->scratch), none);
        *titleNote = GuideTextNote{prog.cats, textBits, true};
    } else {
        textBits = m_tables->texts.get(textKeyHash(prog.title, prog.cats), prog.title, prog.cats, [&] {
            return pack(textFacts(prog, m_tables->scratch), none);
        });
    }
    TextFacts text;
    DescFacts desc;
    unpack(textBits, text, desc);
    if (!prog.desc || !mayScore(prog, text))
        return GuideTextFacts{textBits};
    quint32 descBits = 0;
    if (descNote && descNote->known) {
        descBits = descNote->bits;
    } else if (descNote) {
        descBits = pack(TextFacts{}, descFacts(prog));
        *descNote = GuideTextNote{{}, descBits, true};
    } else {
        static const QStringList kNoCategories;
        descBits = m_tables->descs.get(XmltvText::hash(*prog.desc), *prog.desc, kNoCategories, [&] {
            return pack(TextFacts{}, descFacts(prog));
        });
    }
    return GuideTextFacts{textBits | descBits};
}

namespace {

// Classifies progs[begin, end) into the arrays at the same places, from the programmes' facts
// (or, without them, from facts read here).
void classifyRange(const GProgList &progs, const GuideTextFacts *facts, qsizetype begin, qsizetype end,
                   const GuideNames &names, quint8 *kinds, qint16 *scores)
{
    std::optional<GuideTextReader> reader;
    if (!facts)
        reader.emplace();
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
        TextFacts text;
        DescFacts desc;
        unpack(facts ? facts[i].bits : reader->read(prog).bits, text, desc);
        if (text.title.junk)
            continue;
        const int kind = decideKind(text.title, text.cats, text.heading, channel);
        kinds[i] = quint8(kind + 1);
        const int points = score(prog, kind, text, desc, channel);
        scores[i] = qint16(std::clamp<int>(points, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
    }
}

GuideClassification classify(const GProgList &progs, const GuideNames &names, const GuideTextFacts *facts)
{
    GuideClassification out;
    out.sportKinds = QList<quint8>(progs.size(), 0);
    out.pickScores = QList<qint16>(progs.size(), 0);
    quint8 *kinds = out.sportKinds.data();
    qint16 *scores = out.pickScores.data();
    // A large guide is split into a few runs, each classified on a thread of its own (with its
    // own tables) into its own part of the arrays.
    constexpr qsizetype kPerThread = 10'000;
    const int threads = int(std::clamp<qsizetype>(progs.size() / kPerThread, 1,
                                                  std::clamp(int(std::thread::hardware_concurrency()), 1, 4)));
    const qsizetype step = (progs.size() + threads - 1) / threads;
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        const qsizetype begin = t * step, end = std::min(progs.size(), begin + step);
        helpers.emplace_back([&progs, &names, facts, begin, end, kinds, scores] {
            classifyRange(progs, facts, begin, end, names, kinds, scores);
        });
    }
    classifyRange(progs, facts, 0, std::min(progs.size(), step), names, kinds, scores);
    for (std::thread &helper : helpers)
        helper.join();
    return out;
}

} // namespace

GuideClassification classifyGuide(const GProgList &progs, const GuideNames &names)
{
    return classify(progs, names, nullptr);
}

GuideClassification classifyGuide(const GProgList &progs, const GuideNames &names, const QList<GuideTextFacts> &facts)
{
    Q_ASSERT(facts.size() == progs.size());
    return classify(progs, names, facts.constData());
}
