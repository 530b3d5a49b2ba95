/*
 * Holds a fixed table of regions with their group words, interests, main sport, big-match pattern
 * and clock style, and tests group names against word lists. The table is built on first use and
 * not changed afterwards; lookups go by code and fall back to its last entry. Group matching turns
 * a word list into two patterns, one for the start of a name and one for its end. These are cached
 * under a mutex, so a list is compiled once and calls may come from several threads.
 */
#include "services/region.h"

#include "platform/ecma_regex.h"

#include <QHash>
#include <QMutex>

#include <utility>

namespace {

// Built during static initialisation, and buildAll reads it, so the table must not be asked for
// first from another file's static initialiser.
const QStringList kGeneralSubjects = {
    QStringLiteral("Films"), QStringLiteral("Drama"), QStringLiteral("Documentaries"),
    QStringLiteral("Comedy"), QStringLiteral("Kids"), QStringLiteral("News"),
};

QStringList words(std::initializer_list<const char *> list)
{
    QStringList out;
    // Decoded as UTF-8 because some words hold accented letters, such as "ESPAÑA" and "MÉXICO".
    for (const char *w : list)
        out << QString::fromUtf8(w);
    return out;
}

QStringList interests(std::initializer_list<const char *> sports)
{
    // The region's sports come first in the order given, followed by the general subjects that all
    // regions share.
    return words(sports) + kGeneralSubjects;
}

Region make(const char *code, const char *name, const char *language, QStringList own, QStringList nearby,
            QStringList interestList, const char *sport, const char *bigMatch, bool clock24)
{
    Region r;
    r.code = QString::fromUtf8(code);
    r.name = QString::fromUtf8(name);
    r.language = QString::fromUtf8(language);
    r.ownWords = std::move(own);
    r.nearbyWords = std::move(nearby);
    r.interests = std::move(interestList);
    r.sport = QString::fromUtf8(sport);
    // Upper and lower case count as equal, so the patterns in the table can be written in lower
    // case.
    r.bigMatch = Ecma::regex(QString::fromUtf8(bigMatch), Ecma::IgnoreCase);
    r.clock24 = clock24;
    return r;
}

// The order matters at one place: "OTHER" must remain last, because Region::of returns the last
// entry for an unknown code. A new region goes anywhere before it, with its code in upper case,
// since guess upper-cases what it looks up.
QList<Region> buildAll()
{
    const QStringList gbSports = interests({"Football", "Cricket", "Rugby", "Darts & Snooker", "F1 & Motorsport",
                                            "Boxing & UFC", "Golf", "Tennis", "Racing", "NFL & US Sports"});
    const QStringList esPtSports = interests({"Football", "F1 & Motorsport", "Tennis", "Boxing & UFC", "Golf", "Racing",
                                              "NFL & US Sports", "Rugby", "Darts & Snooker", "Cricket"});
    QList<Region> all;
    // The \b marks keep a short name from matching inside a longer word: "epl" is found in "EPL
    // Live" but not in "Deployed".
    all << make("GB", "United Kingdom", "en", words({"UK", "GB", "ENG", "BRITISH", "BRIT"}), words({"IE", "IRL"}),
                gbSports, "Football", "premier league|\\bepl\\b", true);
    all << make("IE", "Ireland", "en", words({"IE", "IRL", "IRELAND", "IRISH"}), words({"UK", "GB"}),
                interests({"Football", "Rugby", "Racing", "Golf", "Darts & Snooker", "Cricket", "Boxing & UFC",
                           "F1 & Motorsport", "Tennis", "NFL & US Sports"}),
                "Football", "premier league|league of ireland|\\bepl\\b", true);
    all << make("US", "United States", "en", words({"US", "USA", "AMERICA", "AMERICAN"}), words({"CA", "CAN"}),
                interests({"NFL & US Sports", "Boxing & UFC", "Football", "Golf", "F1 & Motorsport", "Tennis", "Racing",
                           "Rugby", "Cricket", "Darts & Snooker"}),
                "NFL & US Sports", "\\bnfl\\b|\\bnba\\b|super bowl|world series", false);
    all << make("CA", "Canada", "en", words({"CA", "CAN", "CANADA", "CANADIAN"}), words({"US", "USA"}),
                interests({"NFL & US Sports", "Football", "Boxing & UFC", "Golf", "F1 & Motorsport", "Tennis", "Racing",
                           "Rugby", "Cricket", "Darts & Snooker"}),
                "NFL & US Sports", "\\bnhl\\b|hockey|\\bcfl\\b|stanley cup", false);
    // The optional character in "dfb.?pokal" lets it match "DFB-Pokal", "DFB Pokal" and "DFBPokal"
    // alike.
    all << make("DE", "Germany", "de", words({"DE", "GER", "DEU", "GERMANY", "DEUTSCHLAND"}),
                words({"AT", "CH", "AUSTRIA", "SWISS"}),
                interests({"Football", "F1 & Motorsport", "Tennis", "Boxing & UFC", "Darts & Snooker", "Golf", "Racing",
                           "NFL & US Sports", "Rugby", "Cricket"}),
                "Football", "bundesliga|dfb.?pokal", true);
    all << make("FR", "France", "fr", words({"FR", "FRA", "FRANCE", "FRENCH"}), words({"BE", "CH"}),
                interests({"Football", "Rugby", "Tennis", "F1 & Motorsport", "Boxing & UFC", "Golf", "Racing",
                           "NFL & US Sports", "Darts & Snooker", "Cricket"}),
                "Football", "ligue 1|coupe de france", true);
    all << make("IT", "Italy", "it", words({"IT", "ITA", "ITALY", "ITALIA"}), {},
                interests({"Football", "F1 & Motorsport", "Tennis", "Boxing & UFC", "Golf", "Rugby", "Racing",
                           "NFL & US Sports", "Darts & Snooker", "Cricket"}),
                "Football", "serie a|coppa italia", true);
    all << make("ES", "Spain", "es", words({"ES", "ESP", "SPAIN", "ESPANA", "ESPAÑA"}), words({"LATINO", "LATAM"}),
                esPtSports, "Football", "la ?liga|copa del rey", true);
    all << make("PT", "Portugal", "pt", words({"PT", "POR", "PORTUGAL"}), words({"BR", "BRA"}), esPtSports,
                "Football", "primeira|liga portugal", true);
    all << make("NL", "Netherlands", "nl", words({"NL", "NED", "NETHERLANDS", "HOLLAND", "DUTCH"}),
                words({"BE", "BEL"}),
                interests({"Football", "F1 & Motorsport", "Darts & Snooker", "Tennis", "Boxing & UFC", "Golf", "Racing",
                           "NFL & US Sports", "Rugby", "Cricket"}),
                "Football", "eredivisie", true);
    all << make("MX", "Mexico", "es", words({"MX", "MEX", "MEXICO", "MÉXICO"}),
                words({"LATINO", "LATAM", "US", "USA"}),
                interests({"Football", "Boxing & UFC", "NFL & US Sports", "F1 & Motorsport", "Tennis", "Golf", "Racing",
                           "Rugby", "Darts & Snooker", "Cricket"}),
                "Football", "liga mx|liguilla", false);
    // "brasileir" is deliberately unbounded as a pattern, so it matches both "Brasileiro" and
    // "Brasileirão".
    all << make("BR", "Brazil", "pt", words({"BR", "BRA", "BRAZIL", "BRASIL"}), words({"PT", "LATAM"}),
                interests({"Football", "F1 & Motorsport", "Boxing & UFC", "Tennis", "Golf", "Racing", "NFL & US Sports",
                           "Rugby", "Darts & Snooker", "Cricket"}),
                "Football", "brasileir|libertadores|copa do brasil", true);
    all << make("OTHER", "Somewhere else", "en", {}, {}, gbSports, "Football", "premier league|champions league", true);
    return all;
}

// ECMAScript escaping of a word so that it matches literally.
QString escapeWord(const QString &word)
{
    static const QString kSpecial = QStringLiteral("\\^$.*+?()[]{}|/-");
    QString out;
    // Room for the longest result, where each character needs a backslash.
    out.reserve(word.size() * 2);
    for (const QChar c : word) {
        // The "|" must be among the escaped characters because patternsFor joins the finished
        // words with it; unescaped, one word would fall apart into two alternatives.
        if (kSpecial.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

struct GroupPatterns
{
    QRegularExpression start;
    QRegularExpression end;
};

// Patterns built per word list, kept for the life of the process.
GroupPatterns patternsFor(const QStringList &list)
{
    static QMutex mutex;
    static QHash<QString, GroupPatterns> cache;
    // The words in their given order form the key, so the same words in another order are compiled
    // and kept separately.
    const QString key = list.join(u'|');
    // Held until the return, so two threads asking for a new list do not both compile it or change
    // the hash at once. The result is returned as a copy, which a later insert into the cache
    // cannot move.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    QStringList escaped;
    escaped.reserve(list.size());
    for (const QString &w : list)
        escaped << escapeWord(w);
    const QString alternation = escaped.join(u'|');
    // The first pattern allows brackets and similar signs before the word and needs a separator or
    // the end after it: "[UK] Sports" and "UK: News" match, "UKRAINE" does not. The second needs a
    // separator before the word and allows only blanks and closing brackets after it: "Sports
    // (UK)" matches. A word in the middle, as in "VIP UK Sports", satisfies neither.
    GroupPatterns p{
        Ecma::regex(QStringLiteral("^[\\s\\[\\(|#*-]*(") + alternation + QStringLiteral(")(?=[\\s\\]\\)|:\\-_.]|$)"),
                    Ecma::IgnoreCase),
        Ecma::regex(QStringLiteral("[\\s\\[\\(|:-](") + alternation + QStringLiteral(")[\\s\\]\\)]*$"),
                    Ecma::IgnoreCase),
    };
    cache.insert(key, p);
    return p;
}

} // namespace

const QList<Region> &Region::all()
{
    // C++ runs this initialisation once even when threads arrive together. The references that
    // all, of and guess return stay valid until the process ends.
    static const QList<Region> kAll = buildAll();
    return kAll;
}

const Region &Region::of(const QString &code)
{
    const QList<Region> &list = all();
    for (const Region &r : list) {
        // Codes are compared exactly and in the given case, and the regions' own words are not
        // consulted: "GB" is found, while "gb" and "UK" give the last entry.
        if (r.code == code)
            return r;
    }
    return list.constLast();
}

const Region &Region::guess(const QString &country)
{
    return of(country.toUpper());
}

bool Region::groupMatches(const QString &groupName, const QStringList &words)
{
    // An empty list would produce patterns with an empty word, which match names such as "|
    // Movies", so it has to be answered here.
    if (words.isEmpty())
        return false;
    const GroupPatterns p = patternsFor(words);
    return p.start.match(groupName).hasMatch() || p.end.match(groupName).hasMatch();
}
