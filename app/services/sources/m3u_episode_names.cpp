#include "services/sources/m3u_episode_names.h"

namespace M3uDetail {

namespace {

// A quick test that a name may hold an episode marker: every name pattern needs an "x", or
// "season" and "episode", or an "s" with an "e" after it; "season" holds an "s" with an "e"
// after it, so an "x", or an "s" followed later by an "e", is enough.
bool couldBeEpisodeName(QStringView name)
{
    // Only ASCII letters lower-case to x, s and e, so the name need not be lower-cased: the
    // first x or s, then, after an s, an e or x.
    const char16_t *const end = name.utf16() + name.size();
    const char16_t *const first = scanToAny(name.utf16(), end, u'x', u'X', u's', u'S');
    if (first == end)
        return false;
    return *first == u'x' || *first == u'X' || scanToAny(first + 1, end, u'e', u'E', u'x', u'X') != end;
}

// The three name patterns, all anchored at both ends:
//   ^(.*?)[\s._-]+[sS](\d{1,3})[\s._-]*[eE](\d{1,4})(?:[\s._-]+(.*))?$
//   ^(.*?)[\s._-]+(\d{1,3})[xX](\d{1,4})(?:[\s._-]+(.*))?$
//   ^(.*?)\s+season\s+(\d{1,3})\s+episode\s+(\d{1,4})(?:[\s._-]+(.*))?$   (ignoring case)
// are read by hand in one pass, with the captures a backtracking engine gives. Each has the form
// ^(.*?)R+M(?:[\s._-]+(.*))?$: a run of R characters, a marker M with the two numbers, and an
// optional title. The lazy title takes the shortest prefix after which the rest matches; the rest
// depends only on where a maximal run of R ends (a shorter run leaves an R character where the
// marker needs another one), so the match starts at the first run whose end begins a marker. A
// run is passed over at most twice (inside the marker before it, and as a run of its own), and
// markers are bounded, so a name is read in linear time. "." stops at a line feed: the series
// title cannot hold one, nor can the episode title.

bool isSeparator(QChar c)
{
    return isSpace(c) || c == u'.' || c == u'_' || c == u'-';
}

struct NameMarker
{
    QStringView season;
    QStringView episode;
    qsizetype end; // just past the episode number
};

// The digits at i when they are from 1 to max in number and no digit follows; else empty.
QStringView digitsAt(QStringView s, qsizetype i, qsizetype max)
{
    qsizetype end = i;
    while (end < s.size() && end - i <= max && isDigit(s[end]))
        ++end;
    if (end == i || end - i > max)
        return {};
    return s.sliced(i, end - i);
}

// The ASCII lower-case word at i, ignoring case as the engine does: "s" also matches the long s.
bool wordAt(QStringView s, qsizetype i, QLatin1StringView word)
{
    if (s.size() - i < word.size())
        return false;
    for (qsizetype k = 0; k < word.size(); ++k) {
        const char16_t c = s[i + k].unicode();
        const char16_t w = char16_t(word[k].unicode());
        if (asciiLower(c) != w && !(w == u's' && c == 0x017F))
            return false;
    }
    return true;
}

// The marker ending in the episode number (\d{1,4}) at i.
std::optional<NameMarker> markerWithEpisodeAt(QStringView s, QStringView season, qsizetype i)
{
    const QStringView episode = digitsAt(s, i, 4);
    if (episode.isEmpty())
        return std::nullopt;
    return NameMarker{season, episode, i + episode.size()};
}

// [sS](\d{1,3})[\s._-]*[eE](\d{1,4})
std::optional<NameMarker> seasonEpisodeAt(QStringView s, qsizetype i)
{
    if (i >= s.size() || (s[i] != u's' && s[i] != u'S'))
        return std::nullopt;
    const QStringView season = digitsAt(s, i + 1, 3);
    if (season.isEmpty())
        return std::nullopt;
    const qsizetype e = runEnd(s, i + 1 + season.size(), isSeparator);
    if (e >= s.size() || (s[e] != u'e' && s[e] != u'E'))
        return std::nullopt;
    return markerWithEpisodeAt(s, season, e + 1);
}

// (\d{1,3})[xX](\d{1,4})
std::optional<NameMarker> crossAt(QStringView s, qsizetype i)
{
    const QStringView season = digitsAt(s, i, 3);
    const qsizetype x = i + season.size();
    if (season.isEmpty() || x >= s.size() || (s[x] != u'x' && s[x] != u'X'))
        return std::nullopt;
    return markerWithEpisodeAt(s, season, x + 1);
}

// season\s+(\d{1,3})\s+episode\s+(\d{1,4}), ignoring case
std::optional<NameMarker> wordsAt(QStringView s, qsizetype i)
{
    if (!wordAt(s, i, QLatin1StringView("season")))
        return std::nullopt;
    const qsizetype seasonAt = runEnd(s, i + 6, isSpace);
    if (seasonAt == i + 6)
        return std::nullopt;
    const QStringView season = digitsAt(s, seasonAt, 3);
    if (season.isEmpty())
        return std::nullopt;
    const qsizetype word = runEnd(s, seasonAt + season.size(), isSpace);
    if (word == seasonAt + season.size() || !wordAt(s, word, QLatin1StringView("episode")))
        return std::nullopt;
    const qsizetype episodeAt = runEnd(s, word + 7, isSpace);
    if (episodeAt == word + 7)
        return std::nullopt;
    return markerWithEpisodeAt(s, season, episodeAt);
}

struct NameMatch
{
    QStringView seriesTitle;
    QStringView season;
    QStringView episode;
    QStringView episodeTitle;
};

// Where the line feeds of a name are, for "." of the patterns.
struct LineFeeds
{
    qsizetype first; // -1 without one
    qsizetype last;
};

// ^(.*?)R+M(?:[\s._-]+(.*))?$ over s, R the run characters and M the marker.
template<typename Run, typename Marker>
std::optional<NameMatch> matchName(QStringView s, LineFeeds lineFeeds, Run isRun, Marker markerAt)
{
    const qsizetype firstLineFeed = lineFeeds.first;
    const qsizetype lastLineFeed = lineFeeds.last;
    qsizetype i = 0;
    while (i < s.size()) {
        if (!isRun(s[i])) {
            ++i;
            continue;
        }
        if (firstLineFeed >= 0 && i > firstLineFeed)
            return std::nullopt;
        const qsizetype runBegin = i;
        i = runEnd(s, i, isRun);
        const std::optional<NameMarker> marker = markerAt(s, i);
        if (!marker)
            continue;
        if (marker->end == s.size())
            return NameMatch{s.first(runBegin), marker->season, marker->episode, {}};
        if (!isSeparator(s[marker->end]))
            continue;
        const qsizetype titleBegin = runEnd(s, marker->end, isSeparator);
        if (lastLineFeed >= titleBegin)
            continue;
        return NameMatch{s.first(runBegin), marker->season, marker->episode, s.sliced(titleBegin)};
    }
    return std::nullopt;
}

std::optional<NameMatch> matchEpisodePattern(int pattern, QStringView name, LineFeeds lineFeeds)
{
    // The run tests as lambdas, so that the scans inline them.
    const auto separator = [](QChar c) { return isSeparator(c); };
    switch (pattern) {
    case 0:
        return matchName(name, lineFeeds, separator, seasonEpisodeAt);
    case 1:
        return matchName(name, lineFeeds, separator, crossAt);
    default:
        return matchName(name, lineFeeds, [](QChar c) { return isSpace(c); }, wordsAt);
    }
}

// The word pattern needs both words in ASCII letters.
bool mayMatchWords(QStringView name)
{
    return containsAsciiNoCase(name, QLatin1StringView("season")) && containsAsciiNoCase(name, QLatin1StringView("episode"));
}

std::optional<EpisodeInfo> episodeFromName(QStringView name)
{
    const QStringView view = trimmed(name);
    const LineFeeds lineFeeds{view.indexOf(u'\n'), view.lastIndexOf(u'\n')};
    for (int i = 0; i < 3; ++i) {
        if (i == 2 && !mayMatchWords(view))
            continue;
        const std::optional<NameMatch> m = matchEpisodePattern(i, view, lineFeeds);
        if (!m)
            continue;
        EpisodeInfo info;
        info.seriesTitle = cleanTitle(m->seriesTitle);
        if (info.seriesTitle.isEmpty())
            return std::nullopt;
        info.season = wholeNumber(m->season);
        info.episode = wholeNumber(m->episode);
        const QString title = cleanTitle(m->episodeTitle);
        if (!title.isEmpty())
            info.episodeTitle = title;
        return info;
    }
    return std::nullopt;
}

} // namespace

std::optional<EpisodeInfo> episodeInfo(const Attributes &attrs, QStringView name)
{
    std::optional<EpisodeInfo> fromName;
    if (couldBeEpisodeName(name))
        fromName = episodeFromName(name);

    const auto seriesTitle = attrs.first({Key::seriesTitle, Key::seriesName,
                                          Key::showTitle, Key::tvShowTitle});
    const auto season = attrs.wholeNumberOf(
        {Key::seasonNumber, Key::seasonNum, Key::season});
    const auto episode = attrs.wholeNumberOf(
        {Key::episodeNumber, Key::episodeNum, Key::episode});
    const auto episodeTitle = attrs.first({Key::episodeTitle, Key::episodeName});
    if (!seriesTitle && !season && !episode)
        return fromName;

    EpisodeInfo info;
    info.seriesTitle = seriesTitle ? seriesTitle->toString()
                                   : (fromName ? fromName->seriesTitle : name.toString());
    info.season = season ? season : (fromName ? fromName->season : std::nullopt);
    info.episode = episode ? episode : (fromName ? fromName->episode : std::nullopt);
    if (episodeTitle)
        info.episodeTitle = episodeTitle->toString();
    else if (fromName)
        info.episodeTitle = fromName->episodeTitle;
    return info;
}

} // namespace M3uDetail
