/*
 * Hides scores and results in the texts of sport programmes, and picks team names out of match
 * titles. clean() is the centre: it asks the hook whether the mode is on, then whether the
 * programme is sport, and then rewrites title and description separately; list() and prog() pass
 * whole records through it. previewHidden() makes a similar sport decision without rewriting
 * anything. The compiled patterns are shared and constant, while the hook can be replaced and is
 * guarded by a mutex. MyTeams has its own patterns and ignores the mode.
 */
#include "services/guide/no_spoilers.h"

#include "i18n.h"
#include "platform/ecma_regex.h"
#include "services/guide/guide_smarts.h"

#include <QRegularExpression>

#include <mutex>

namespace {

struct SpoilerPatterns
{
    // Tested on channel names. Short names carry \b so that they do not hit inside longer words;
    // "espn" is bound at its start alone, so "ESPN2" still counts.
    QRegularExpression sportOnly = Ecma::regex(
        uR"re(\bsports?\b|sport\s?\d|\bdazn\b|eurosport|\bespn|\bbein\b|\bf1\b|racing tv|boxnation|\bufc\b|\bnfl\b|\bnba\b|\bnhl\b|\bmlb\b|golf|cricket|laliga|\bmutv\b|lfc tv|premier sports|tnt sports)re",
        Ecma::IgnoreCase);
    // The second branch takes "2:1" but leaves a clock time such as "20:45", because exactly one
    // digit may follow the colon.
    QRegularExpression score = Ecma::regex(
        uR"re(\(?\b\d{1,3}\s?[-–—]\s?\d{1,3}\b(\s*(pens?|on penalties|agg(regate)?|aet|a\.e\.t\.?)\b\.?)?\)?|\b\d{1,2}:\d\b(?!\d))re",
        Ecma::IgnoreCase);
    QRegularExpression result = Ecma::regex(
        uR"re(\b(beat|beats|beaten|won|wins|win over|winners?|victory|victorious|defeat|defeats|defeated|drew|draw with|lost|loses|lose to|losing|champions?|crowned|clinch(es|ed)?|retain(s|ed)?|hat-?tricks?|knocked out|thrash(es|ed)?|hammer(s|ed)?|stun(s|ned)?|upset|comeback|equali[sz]er|late winner|winning goal|scored|scores|scoring|on penalties|after extra time|podium|pole position|takes pole|sealed|seals|eliminated|relegated|promoted|through to|reach(es|ed)? the final|bows out|crash(es|ed)? out|knockout|stoppage|ko'?d|points decision|unanimous decision|split decision)\b)re",
        Ecma::IgnoreCase);
};

const SpoilerPatterns &spoilerPatterns()
{
    // A function-local static is built on the first call, and C++ makes that safe when several
    // threads arrive together.
    static const SpoilerPatterns patterns;
    return patterns;
}

struct TeamPatterns
{
    // Needs white space on both sides, so a "v" inside a name does not split it.
    QRegularExpression versus = Ecma::regex(uR"re(\s+v(?:s\.?)?\s+)re", Ecma::IgnoreCase);
    QRegularExpression prefix = Ecma::regex(uR"re(^(?:live|football|soccer|rugby|cricket|nfl|nhl|nba)\s*:\s*)re",
                                            Ecma::IgnoreCase);
    QRegularExpression liveTail = Ecma::regex(uR"re(\s+(?:live|highlights)\s*$)re", Ecma::IgnoreCase);
    QRegularExpression note = Ecma::regex(uR"re(\s*[-–—|(].*$)re");
};

const TeamPatterns &teamPatterns()
{
    static const TeamPatterns patterns;
    return patterns;
}

std::mutex g_hookMutex;
std::function<bool()> g_isOn;

bool isWordUnit(QChar c)
{
    // Expects lower-cased text; a capital letter would count as a word boundary.
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The kind label of a sport programme, or none when it is not sport.
std::optional<QString> sportLabel(const QString &title, const std::optional<QString> &description,
                                  const QString &channelName, const QStringList &cats)
{
    // The channel name goes to the classifier separately, so the probe's channel stays empty and
    // its times zero.
    const GProg probe{QString(), title, description, 0, 0, cats};
    if (std::optional<QString> kind = GuideSmarts::sportOf(probe, channelName))
        return kind;
    // Catches programmes the classifier does not recognise. The label stays untranslated here
    // because cleanTitle() translates it.
    if (spoilerPatterns().sportOnly.match(channelName).hasMatch())
        return QStringLiteral("Sport");
    return std::nullopt;
}

} // namespace

void NoSpoilers::setIsOn(std::function<bool()> isOn)
{
    const std::lock_guard lock(g_hookMutex);
    g_isOn = std::move(isOn);
}

bool NoSpoilers::on()
{
    std::function<bool()> hook;
    {
        // The lock covers the copy alone. The hook runs after its release, so a hook that itself
        // calls on() or setIsOn() does not deadlock.
        const std::lock_guard lock(g_hookMutex);
        hook = g_isOn;
    }
    return hook && hook();
}

QString NoSpoilers::hiddenNote()
{
    return Luro::tr(QStringLiteral("Result hidden (no-spoiler mode)"));
}

HiddenTexts NoSpoilers::clean(const QString &title, const std::optional<QString> &description,
                              const QString &channelName, const QStringList &cats)
{
    if (!on())
        return {title, description};
    const std::optional<QString> label = sportLabel(title, description, channelName, cats);
    if (!label)
        return {title, description};
    return {cleanTitle(title, *label), cleanDesc(description)};
}

QString NoSpoilers::cleanTitle(const QString &title, const QString &kindLabel)
{
    const SpoilerPatterns &p = spoilerPatterns();
    QString out = title;
    // Scores go first, so the result test sees the rewritten title: "2-1 on penalties" becomes
    // "?-?" as a whole and its "on penalties" no longer counts as a result. It also removes the
    // colon of "2:1" before the search for a lead-in below.
    out.replace(p.score, QStringLiteral("?-?"));
    if (!p.result.match(out).hasMatch())
        return out;
    const qsizetype colon = out.indexOf(u':');
    // "Football: Reds beat Blues" becomes "Football: result hidden". A colon at position 0 leaves
    // no lead-in, so the kind label is used instead.
    if (colon > 0)
        return out.left(colon) + QStringLiteral(": ") + Luro::tr(QStringLiteral("result hidden"));
    return Luro::tr(QStringLiteral("{0}: result hidden"), {Luro::tr(kindLabel)});
}

std::optional<QString> NoSpoilers::cleanDesc(const std::optional<QString> &description)
{
    // Returned as given, so an absent description stays distinct from an empty one.
    if (!description || description->isEmpty())
        return description;
    const SpoilerPatterns &p = spoilerPatterns();
    if (p.score.match(*description).hasMatch() || p.result.match(*description).hasMatch())
        return hiddenNote();
    return description;
}

QList<EpgProgramme> NoSpoilers::list(const QList<EpgProgramme> &programmes, const QString &channelName)
{
    // Saves the walk over the programmes; clean() asks on() again for each one.
    if (!on())
        return programmes;
    QList<EpgProgramme> out;
    out.reserve(programmes.size());
    for (const EpgProgramme &programme : programmes) {
        // No categories are passed, so the sport decision rests on title, description and channel
        // name.
        HiddenTexts texts = clean(programme.title, programme.description, channelName);
        if (texts.title == programme.title && texts.description == programme.description) {
            out.append(programme);
            continue;
        }
        // Copying the whole programme first keeps the fields that hiding does not touch.
        EpgProgramme copy = programme;
        copy.title = std::move(texts.title);
        copy.description = std::move(texts.description);
        out.append(std::move(copy));
    }
    return out;
}

GProg NoSpoilers::prog(const GProg &prog, const QString &channelName)
{
    if (!on())
        return prog;
    HiddenTexts texts = clean(prog.title, prog.desc, channelName, prog.cats);
    if (texts.title == prog.title && texts.description == prog.desc)
        return prog;
    // The values are matched by position, so their order must follow the fields of GProg.
    return GProg{prog.channel, std::move(texts.title), std::move(texts.description), prog.start, prog.stop, prog.cats};
}

bool NoSpoilers::previewHidden(const QString &channelName, const std::optional<QString> &description,
                               const std::optional<QString> &title)
{
    if (!on())
        return false;
    // The channel name comes first because it can decide without any programme; the classifier
    // below needs a title.
    if (spoilerPatterns().sportOnly.match(channelName).hasMatch())
        return true;
    if (!title)
        return false;
    const GProg probe{QString(), *title, description, 0, 0, {}};
    return GuideSmarts::sportOf(probe, channelName).has_value();
}

QStringList MyTeams::teamsIn(const QString &title)
{
    const TeamPatterns &p = teamPatterns();
    const QStringList pieces = title.split(p.versus);
    // "A v B v C" gives three pieces and a title without a separator gives one; both are refused.
    if (pieces.size() != 2)
        return {};
    QStringList names;
    for (QString piece : pieces) {
        // "Live: Arsenal v Chelsea - Highlights" splits into "Live: Arsenal" and "Chelsea -
        // Highlights". The prefix step leaves "Arsenal"; the tail step leaves "Chelsea -", from
        // which the note step takes the dash.
        piece.remove(p.prefix);
        piece.remove(p.liveTail);
        piece.remove(p.note);
        piece = piece.trimmed();
        // One unfit piece discards both, so callers get two names or none.
        if (piece.size() < 2 || piece.size() > 60)
            return {};
        names.append(piece);
    }
    return names;
}

bool MyTeams::matches(const QString &title, const TextSet &teams)
{
    if (teams.isEmpty())
        return false;
    const QString lower = title.toLower();
    for (const QString &team : teams) {
        const QString name = team.trimmed().toLower();
        // An empty search text is found at every position, so a blank entry could match without
        // naming a team.
        if (name.isEmpty())
            continue;
        // A hit inside a longer word does not end the search. For "city" in "velocity v city", the
        // hit at 4 fails because "o" precedes it, and the one at 11 is accepted.
        for (qsizetype at = lower.indexOf(name); at >= 0; at = lower.indexOf(name, at + 1)) {
            const qsizetype end = at + name.size();
            const bool startOk = at == 0 || !isWordUnit(lower.at(at - 1));
            const bool endOk = end == lower.size() || !isWordUnit(lower.at(end));
            if (startOk && endOk)
                return true;
        }
    }
    return false;
}
