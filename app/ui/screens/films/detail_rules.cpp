/*
 * Works out the texts, counts and links of the detail page from an item and an optional metadata
 * record. Title, overview, date, rating and year each prefer the record and fall back to the item
 * on their own, so one page can mix both sources; genres and runtime come from the record alone.
 * The series functions build on one another: seasonsOf() feeds seasonAfterLoad() and the season
 * count, and placeholderTitle() decides inside dress() whether an episode gets a new name. Missing
 * input yields an empty optional, an empty text or the unchanged value.
 */
#include "ui/screens/films/detail_rules.h"

#include "i18n.h"
#include "platform/ecma_regex.h"
#include "services/sources/title_cleaner.h"
#include "services/storage/library_store.h"

#include <QSet>

#include <algorithm>

namespace DetailRules {

QString fmt(qint64 ms)
{
    // Whole seconds, cut and not rounded; a negative duration counts as 0 and reads "0:00".
    // Example: 3725900 ms gives 3725 s, so h = 1, m = 62 % 60 = 2, s = 5, which reads "1:02:05".
    const qint64 total = std::max<qint64>(0, ms / 1000);
    const qint64 h = total / 3600;
    const qint64 m = total / 60 % 60;
    const qint64 s = total % 60;
    const QString seconds = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h >= 1)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(seconds);
    return QStringLiteral("%1:%2").arg(m).arg(seconds);
}

QString moviePlayLabel(const std::optional<ResumeEntry> &entry)
{
    if (!entry)
        return Luro::tr(QStringLiteral("Play"));
    return Luro::tr(QStringLiteral("Resume {0}"), {fmt(entry->positionMs)});
}

QString seriesPlayLabel(const std::optional<QList<Episode>> &episodes, const Episode *next, bool resumable)
{
    // A null next selects the waiting texts; whether the list has arrived then tells "No episodes"
    // from "Loading…".
    if (!next)
        return Luro::tr(episodes ? QStringLiteral("No episodes") : QStringLiteral("Loading…"));
    return Luro::tr(resumable ? QStringLiteral("Resume") : QStringLiteral("Play"))
        + QStringLiteral(" S%1 E%2").arg(next->season).arg(next->number);
}

std::optional<QString> releaseDateText(const MediaItem &item, const TmdbInfo *info)
{
    if (!item.upcoming())
        return std::nullopt;
    if (info) {
        // A record date that cannot be made pretty falls through to the item's own date.
        if (std::optional<QString> date = prettyDate(info->releaseDate))
            return date;
    }
    return prettyDate(item.releaseDate());
}

QString runtime(int minutes)
{
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

QList<Fact> facts(const MediaItem &item, const TmdbInfo *info)
{
    QList<Fact> out;
    // The record's rating wins as soon as it is set, even at 0; the check below then leaves the
    // fact out. One decimal is kept, so 7.84 reads "7.8".
    const std::optional<double> rating = info && info->rating ? info->rating : item.rating();
    if (!item.upcoming() && rating && *rating > 0)
        out << Fact{Luro::tr(QString::number(*rating, 'f', 1)), true};
    if (const std::optional<QString> date = releaseDateText(item, info))
        out << Fact{Luro::tr(QStringLiteral("In cinemas {0}"), {*date})};
    const std::optional<QString> year = info && info->year ? info->year : item.year();
    if (year && !year->isEmpty())
        out << Fact{Luro::tr(*year)};
    if (item.kind() == MediaKind::movie && info && info->runtimeMinutes && *info->runtimeMinutes > 0) {
        const int minutes = *info->runtimeMinutes;
        out << Fact{runtime(minutes)};
    }
    if (info) {
        for (const QString &genre : info->genres.mid(0, 3))
            out << Fact{Luro::tr(genre)};
    }
    return out;
}

QString title(const MediaItem &item, const TmdbInfo *info)
{
    if (info && !info->title.isEmpty())
        return info->title;
    return cleanTitle(item.name()).title;
}

QString overview(const MediaItem &item, const TmdbInfo *info, bool loading)
{
    if (info && info->overview && !info->overview->isEmpty())
        return Luro::tr(*info->overview);
    if (const std::optional<QString> plot = item.plot())
        return plot->isEmpty() ? QString() : Luro::tr(*plot);
    return loading ? QString() : Luro::tr(QStringLiteral("No description available."));
}

QList<int> seasonsOf(const QList<Episode> &episodes)
{
    // The set keeps the duplicate check cheap for long lists. The sort matters to
    // seasonAfterLoad(), which takes the first entry as the lowest season.
    QList<int> out;
    QSet<int> seen;
    for (const Episode &episode : episodes) {
        if (!seen.contains(episode.season)) {
            seen.insert(episode.season);
            out << episode.season;
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

int seasonAfterLoad(int current, const QList<int> &seasons)
{
    // With current 1, the list 0, 1, 2 keeps 1, while 2, 3 moves to 2.
    if (seasons.isEmpty() || seasons.contains(current))
        return current;
    return seasons.first();
}

std::optional<CascadeInformation> seriesInformation(const TmdbInfo *info, const std::optional<QList<Episode>> &episodes)
{
    // An empty list counts as not loaded, so without a record count of at least 1 there is no
    // panel.
    const bool loaded = episodes && !episodes->isEmpty();
    const bool recordCount = info && info->seasonCount && *info->seasonCount >= 1;
    if (!recordCount && !loaded)
        return std::nullopt;
    CascadeInformation panel;
    if (info && info->seasonCount) {
        panel.seasons = *info->seasonCount;
    } else if (episodes) {
        const QList<int> seasons = seasonsOf(*episodes);
        // Season 0 is left out of the count: episodes in seasons 0, 1 and 2 give 2 seasons. The
        // episode count below still includes them.
        panel.seasons = int(std::count_if(seasons.begin(), seasons.end(), [](int s) { return s > 0; }));
    }
    if (episodes)
        panel.episodes = int(episodes->size());
    return panel;
}

bool placeholderTitle(const QString &title, const QString &seriesTitle)
{
    // Built on the first call and reused. The pattern is tied to the start only, so "S01E05 Pilot"
    // and "episode 12" both match. The series title is tested for being empty because every text
    // contains the empty text.
    static const QRegularExpression marker = Ecma::regex(u"^(S\\d+\\s*E\\d+|Episode\\s*\\d+)", Ecma::IgnoreCase);
    return title.isEmpty() || marker.match(title).hasMatch() || (!seriesTitle.isEmpty() && title.contains(seriesTitle));
}

Episode dress(const Episode &episode, const QMap<int, TmdbClient::Season> &seasons, const QString &seriesTitle,
              const ImageUrl &image)
{
    // Without an entry for the season or the number the episode goes back as it came. That also
    // covers a season whose details are still on their way and whose map is empty.
    const auto season = seasons.constFind(episode.season);
    if (season == seasons.constEnd())
        return episode;
    const auto found = season->constFind(episode.number);
    if (found == season->constEnd())
        return episode;
    const QJsonObject &d = *found;
    Episode out = episode;
    const QJsonValue name = d.value(QLatin1StringView("name"));
    // A real title from the source stays; the name replaces just a placeholder.
    if (name.isString() && placeholderTitle(episode.title, seriesTitle))
        out.title = name.toString();
    const QJsonValue still = d.value(QLatin1StringView("still_path"));
    if (still.isString()) {
        // The still replaces the source's picture, unless no address can be made for it.
        if (std::optional<QString> address = image(still.toString(), QStringLiteral("w300")))
            out.image = address;
    }
    if (!episode.overview || episode.overview->isEmpty()) {
        const QJsonValue text = d.value(QLatin1StringView("overview"));
        out.overview = text.isString() ? std::optional<QString>(text.toString()) : std::nullopt;
    }
    if (!episode.durationSecs) {
        const QJsonValue runtime = d.value(QLatin1StringView("runtime"));
        // Minutes become seconds: 45 gives 2700. A missing or non-numeric runtime gives 0.
        out.durationSecs = runtime.isDouble() ? int(runtime.toDouble()) * 60 : 0;
    }
    return out;
}

int startIndexOf(const QList<Episode> &episodes, const QString &id)
{
    // An unknown id gives 0, so a playlist starts with its first entry.
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes[i].id == id)
            return int(i);
    }
    return 0;
}

QUrl trailerUrl(const QString &key)
{
    QUrl url(QStringLiteral("https://www.youtube.com/watch"));
    // The key is percent-encoded first, so that a character such as "&" stays part of the value:
    // "a&b" becomes "a%26b". Strict mode takes the query as already encoded.
    url.setQuery(QStringLiteral("v=") + QString::fromLatin1(QUrl::toPercentEncoding(key)), QUrl::StrictMode);
    return url;
}

} // namespace DetailRules
