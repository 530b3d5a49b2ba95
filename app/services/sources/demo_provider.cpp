/*
 * Serves a made-up catalogue: live channels, film and series shelves, episodes and a guide, with
 * one stream address given to all of them. items() builds the list of a kind when it is first
 * asked for and keeps it in m_cache; the shelves come from the TmdbClient when there is one, else
 * from the tables here. categories() and the shelf builders read the same section tables, which is
 * what makes their category ids agree. The guide is not stored: epg() works it out from the digits
 * in the channel id and the clock, so the same id gives the same listing all day.
 */
#include "services/sources/demo_provider.h"

#include "services/metadata/tmdb_client.h"
#include "services/sources/lenient_json.h"

#include <array>
#include <span>

namespace {

// One shelf of films or series.
struct Section
{
    // The category id, and also the first part of its items' ids, as in "trending-0".
    const char16_t *key;
    const char16_t *name;
    // What TmdbClient::list() is asked for; the built-in shelves do not read it.
    const char16_t *path;
};

constexpr std::array kFilmSections{
    Section{u"trending", u"Trending this week", u"/trending/movie/week"},
    Section{u"popular", u"Popular", u"/movie/popular"},
    Section{u"top", u"Top rated", u"/movie/top_rated"},
    Section{u"now", u"In cinemas", u"/movie/now_playing"},
};

// Keys repeat those of the films, so an item id is unique only within its kind: "trending-0" is
// both a film and a series.
constexpr std::array kSeriesSections{
    Section{u"trending", u"Trending this week", u"/trending/tv/week"},
    Section{u"popular", u"Popular", u"/tv/popular"},
    Section{u"top", u"Top rated", u"/tv/top_rated"},
};

struct Title
{
    const char16_t *name;
    // Names the picture: "orbit" becomes "asset:demo/orbit.webp", so a new title needs a picture
    // of that name.
    const char16_t *slug;
    const char16_t *plot;
};

// The order decides which title stands where, as each shelf starts three titles further on than
// the one before.
constexpr std::array kFilms{
    Title{u"Neon Tide (2025)", u"neon-tide", u"A debt collector has one rain-soaked night to find the money he lost, before the people he owes come to collect him instead."},
    Title{u"Orbit (2025)", u"orbit", u"Nine minutes from home, a lone astronaut loses contact with the ground and has to bring the capsule down by hand."},
    Title{u"Afterburn (2024)", u"afterburn", u"A grounded test pilot takes one last unofficial flight to prove the crash that ended her career was not her fault."},
    Title{u"Saturn Falls (2025)", u"saturn-falls", u"A survey crew at the edge of the rings picks up a signal that answers back, and has to decide who gets told."},
    Title{u"Breakwater (2023)", u"breakwater", u"When a trawler goes missing in a storm, the harbour master starts asking why nobody wants it found."},
    Title{u"The Weight (2024)", u"the-weight", u"A boxer past his best is offered one more fight, and one last chance to put things right with his son."},
    Title{u"Hollow Pines (2025)", u"hollow-pines", u"Two brothers follow a voice into the woods behind their late father\u2019s house. Only one of them recognises it."},
    Title{u"Crossing Lights (2024)", u"crossing-lights", u"Two strangers shelter from the rain at the same crossing, and talk until the last bus has gone."},
    Title{u"Mile Zero (2023)", u"mile-zero", u"A long-distance driver picks up a hitch-hiker who knows far too much about where he is going."},
    Title{u"Ember Station (2025)", u"ember-station", u"The night attendant at a remote filling station serves the same customer three times before midnight."},
    Title{u"Kindling (2024)", u"kindling", u"A village bonfire builder discovers that this year\u2019s fire is meant to hide something."},
};

constexpr std::array kSeries{
    Title{u"Last Light", u"last-light", u"A lighthouse keeper\u2019s daughter returns to the island to sell up, and finds the lamp still being lit each night."},
    Title{u"Night Shift", u"night-shift", u"The night staff of a small hospital keep the wards running, and each other going, until morning."},
    Title{u"Paper Crown", u"paper-crown", u"A junior press officer is handed the biggest secret in government and twelve hours to decide what to do with it."},
    Title{u"Harbour Street", u"harbour-street", u"Four generations of one family, one fishing boat, and the street that has opinions about all of them."},
    Title{u"Kitchen Fire", u"kitchen-fire", u"A failing restaurant gets a new head chef who has never run a kitchen and has everything to prove."},
    Title{u"Starfall", u"starfall", u"A group of teenagers find something in the field behind the school that fell out of the sky."},
    Title{u"Westgate", u"westgate", u"A detective returns to the estate she grew up on to investigate people who remember her as a child."},
    Title{u"The Allotment", u"the-allotment", u"Neighbours who have barely spoken in years are forced to share one plot of land, and one shed."},
    Title{u"Deep Field", u"deep-field", u"The crew of a research ship lose a year in a single night and try to find out where it went."},
    Title{u"The Long Weekend", u"the-long-weekend", u"Old friends rent a house for three days to celebrate a birthday, and finally say what they think."},
};

// A channel's position is its identity: it gives the id, the category, whether there is catch-up
// and the guide. Inserting one in the middle changes all of these for the channels after it.
constexpr std::array kChannels{
    u"Demo One HD", u"Demo Two HD", u"Demo Drama",   u"Demo Comedy",  u"Demo Movies", u"Demo Kids",
    u"Demo Sport 1", u"Demo Sport 2", u"Demo News 24", u"Demo Docs", u"Demo Music",  u"Demo Travel",
};

// There are 25 titles, and kGuideCycle is worked out from that number: change the count and the
// constant must follow, or a long id gets another guide than its full number would give.
constexpr std::array kProgrammeTitles{
    u"Morning Brief", u"Quiz Kings", u"Kitchen Duel", u"Brick by Brick", u"Weekend Goals",
    u"Deep Blue Worlds", u"Five in a Row", u"Sofa Critics", u"Road Test", u"Attic Treasures",
    u"The Night Desk", u"Laugh Lab", u"Fib or Fact", u"The Pitch Room", u"Wild Coasts",
    u"Last One Standing", u"Football Preview", u"The Evening Show", u"News Panel", u"Late Night Movie",
    u"Live Football: Riverside v Northgate", u"Live Grand Prix: Mexico City", u"Live Boxing: Fight Night",
    u"Live Football: Harbour Town v Kingsbridge", u"Live Darts: Grand Final",
};

// Seven lengths, the other factor of kGuideCycle. Each must be above zero, or the loop in epg()
// might not move forward. One round takes 345 minutes.
constexpr std::array kProgrammeMinutes{30, 60, 30, 45, 90, 60, 30};

// The guide repeats after lcm(7, 25) channel numbers, so the number is kept modulo that and
// an id with any number of digits is fine.
constexpr int kGuideCycle = 175;

QString text(const char16_t *s)
{
    return QString::fromUtf16(s);
}

// Any kind but series gets the films, live too, so callers deal with live first. The span points
// into a constant table and stays valid.
std::span<const Section> sections(MediaKind kind)
{
    if (kind == MediaKind::series)
        return kSeriesSections;
    return kFilmSections;
}

std::span<const Title> titles(MediaKind kind)
{
    if (kind == MediaKind::series)
        return kSeries;
    return kFilms;
}

// Joins all digits of the id into one number: "ch11" gives 11 and "ch200" gives 200 % 175 = 25. An
// id without digits gives 0, the same guide as "ch0".
int guideNumber(const QString &id)
{
    // Taking the remainder at every digit keeps n below 175, so n * 10 + 9 is at most 1749 and
    // cannot overflow.
    int n = 0;
    for (const QChar c : id) {
        if (c >= u'0' && c <= u'9')
            n = (n * 10 + (c.unicode() - u'0')) % kGuideCycle;
    }
    return n;
}

} // namespace

QString DemoProvider::demoStream()
{
    return QStringLiteral("https://test-streams.mux.dev/x36xhzz/x36xhzz.m3u8");
}

// Without a tmdb client the shelves and episodes are made from the tables and counters in this
// code.
DemoProvider::DemoProvider(std::shared_ptr<TmdbClient> tmdb, QString stream, const Clock &clock)
    : m_tmdb(std::move(tmdb)), m_stream(std::move(stream)), m_clock(clock)
{
}

DemoProvider::~DemoProvider() = default;

QString DemoProvider::label() const
{
    return QStringLiteral("Demo catalogue");
}

// Answers without a request; a connection check of this source therefore reads "your access is
// demo mode".
QCoro::Task<std::optional<AccountInfo>> DemoProvider::account()
{
    co_return AccountInfo{.status = QStringLiteral("Demo mode")};
}

QCoro::Task<QList<Category>> DemoProvider::categories(MediaKind kind)
{
    // The two ids must stay equal to the ones liveChannels() gives its channels.
    if (kind == MediaKind::live) {
        co_return QList<Category>{{QStringLiteral("demo"), QStringLiteral("Entertainment"), MediaKind::live},
                                  {QStringLiteral("demo2"), QStringLiteral("Sport & News"), MediaKind::live}};
    }
    QList<Category> out;
    for (const Section &section : sections(kind))
        out.append(Category{.id = text(section.key), .name = text(section.name), .kind = kind});
    co_return out;
}

QList<MediaItem> DemoProvider::liveChannels() const
{
    QList<MediaItem> out;
    for (qsizetype i = 0; i < qsizetype(kChannels.size()); ++i) {
        // Positions 0 to 5 go to "demo" and the rest to "demo2". Even positions have catch-up:
        // "ch0" has it, "ch1" does not.
        out.append(MediaItem({
            .id = QStringLiteral("ch") + QString::number(i),
            .kind = MediaKind::live,
            .name = text(kChannels[i]),
            .categoryId = i < 6 ? QStringLiteral("demo") : QStringLiteral("demo2"),
            .url = m_stream,
            .hasCatchup = i % 2 == 0,
            .catchupDays = 7,
        }));
    }
    return out;
}

// Puts every title on every shelf once. An id names a place on a shelf, not a title: "trending-3"
// and "popular-0" are both Saturn Falls.
QList<MediaItem> DemoProvider::builtInShelves(MediaKind kind) const
{
    const std::span<const Title> list = titles(kind);
    const qsizetype count = qsizetype(list.size());
    // Goes down by one second per item across all shelves, so no two items share a time and
    // sorting by newest keeps the order of the list. The 44th and last film is 43 seconds older
    // than the first.
    qint64 added = m_clock.now().toSecsSinceEpoch();
    QList<MediaItem> out;
    qsizetype j = 0;
    for (const Section &section : sections(kind)) {
        for (qsizetype i = 0; i < count; ++i) {
            // Turns the list by three places per shelf so that the shelves do not start alike. On
            // the second film shelf (j = 1), i = 0 takes title 3 and i = 8 wraps round to (8 + 3)
            // % 11 = 0.
            const Title &title = list[(i + 3 * j) % count];
            out.append(MediaItem({
                .id = text(section.key) + u'-' + QString::number(i),
                .kind = kind,
                .name = text(title.name),
                .categoryId = text(section.key),
                .icon = QStringLiteral("asset:demo/") + text(title.slug) + QStringLiteral(".webp"),
                .added = added--,
                .plot = text(title.plot),
                .url = m_stream,
            }));
        }
        ++j;
    }
    return out;
}

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<QList<MediaItem>> DemoProvider::tmdbShelves(MediaKind kind)
{
    // The local pointer keeps the client alive across the awaits. The provider must outlive the
    // task as well, since m_stream is read after them.
    const std::shared_ptr<TmdbClient> tmdb = m_tmdb;
    qint64 added = m_clock.now().toSecsSinceEpoch();
    QList<MediaItem> out;
    for (const Section &section : sections(kind)) {
        // Sections are asked one after the other, which keeps the items in the order of the
        // section table.
        QCoro::Task<QList<TmdbInfo>> get = tmdb->list(kind, text(section.path));
        const QList<TmdbInfo> records = co_await std::move(get);
        for (const TmdbInfo &record : records) {
            // A title found in two sections becomes two items with different ids but the same
            // tmdbId; that number is what later lets episodes() ask for the real seasons.
            out.append(MediaItem({
                .id = text(section.key) + u'-' + QString::number(record.id),
                .kind = kind,
                .name = record.title,
                .categoryId = text(section.key),
                .icon = tmdb->image(record.posterPath, QStringLiteral("w342")),
                .tmdbId = record.id,
                .added = added--,
                .rating = record.rating,
                .year = record.year,
                .plot = record.overview,
                .url = m_stream,
            }));
        }
    }
    co_return out;
}

QCoro::Task<QList<MediaItem>> DemoProvider::items(MediaKind kind)
{
    // The test is for presence, so a list that came back empty counts as made and is not asked for
    // again.
    if (const auto it = m_cache.constFind(kind); it != m_cache.constEnd())
        co_return it.value();
    QList<MediaItem> list;
    if (kind == MediaKind::live) {
        list = liveChannels();
    } else if (!m_tmdb) {
        list = builtInShelves(kind);
    } else {
        // An exception from here leaves the function before the insert, so a failed load is not
        // cached and the next call tries again.
        QCoro::Task<QList<MediaItem>> get = tmdbShelves(kind);
        list = co_await std::move(get);
        // Another call may have finished first: the first list made stays.
        if (const auto it = m_cache.constFind(kind); it != m_cache.constEnd())
            co_return it.value();
    }
    m_cache.insert(kind, list);
    co_return list;
}

// Asks for the first two seasons only, in order.
QCoro::Task<QList<Episode>> DemoProvider::tmdbEpisodes(qint64 seriesId)
{
    const std::shared_ptr<TmdbClient> tmdb = m_tmdb;
    QList<Episode> out;
    for (int season = 1; season <= 2; ++season) {
        TmdbClient::Season records;
        try {
            QCoro::Task<TmdbClient::Season> get = tmdb->season(seriesId, season);
            records = co_await std::move(get);
        } catch (...) {
            // A season that fails ends the search but keeps what was found: if season 2 fails,
            // season 1 is returned; if season 1 fails, the list is empty.
            break;
        }
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            const int number = it.key();
            const QJsonObject &record = it.value();
            // The fields may be missing or of another type, so each is tested before use: without
            // a text name, number 3 is called "Episode 3".
            const QJsonValue name = record.value(QLatin1String("name"));
            const QJsonValue still = record.value(QLatin1String("still_path"));
            const QJsonValue overview = record.value(QLatin1String("overview"));
            // The runtime is taken as minutes: 45 becomes 2700 seconds, and a missing one becomes
            // 0.
            const std::optional<qint64> runtime = LenientJson::wholeNumber(record.value(QLatin1String("runtime")));
            out.append(Episode{
                .id = QString::number(seriesId) + u'-' + QString::number(season) + u'-' + QString::number(number),
                .season = season,
                .number = number,
                .title = name.isString() ? name.toString() : QStringLiteral("Episode ") + QString::number(number),
                .image = still.isString() && !still.toString().isEmpty()
                    ? tmdb->image(still.toString(), QStringLiteral("w300"))
                    : std::nullopt,
                .overview = overview.isString() ? std::optional<QString>(overview.toString()) : std::nullopt,
                .durationSecs = int(runtime.value_or(0) * 60),
                .url = m_stream,
            });
        }
    }
    co_return out;
}

QCoro::Task<QList<Episode>> DemoProvider::episodes(MediaItem series)
{
    // Both are needed, the number and a client to ask. The answer is final: an empty one is not
    // replaced by the made-up episodes below.
    if (series.tmdbId() && m_tmdb) {
        QCoro::Task<QList<Episode>> get = tmdbEpisodes(*series.tmdbId());
        co_return co_await std::move(get);
    }
    QList<Episode> out;
    // Twelve placeholder episodes for any other series, with ids from "trending-0-1-1" to
    // "trending-0-2-6".
    for (int season = 1; season <= 2; ++season) {
        for (int number = 1; number <= 6; ++number) {
            out.append(Episode{
                .id = series.id() + u'-' + QString::number(season) + u'-' + QString::number(number),
                .season = season,
                .number = number,
                .title = QStringLiteral("Episode ") + QString::number(number),
                .url = m_stream,
            });
        }
    }
    co_return out;
}

QString DemoProvider::liveUrl(const MediaItem &channel) const
{
    // The item's own address comes first; the demo stream stands in for an item that has none.
    return channel.url().value_or(m_stream);
}

QString DemoProvider::movieUrl(const MediaItem &film) const
{
    return film.url().value_or(m_stream);
}

QString DemoProvider::episodeUrl(const Episode &episode) const
{
    return episode.url.value_or(m_stream);
}

std::optional<QString> DemoProvider::catchupUrl(const MediaItem &channel, const EpgProgramme &) const
{
    if (!channel.hasCatchup())
        return std::nullopt;
    // The programme is ignored: whatever is picked from the past plays the same stream.
    return m_stream;
}

QCoro::Task<QList<EpgProgramme>> DemoProvider::epg(MediaItem channel)
{
    const int n = guideNumber(channel.id());
    const QDateTime now = m_clock.now();
    // The listing reaches 24 hours ahead; the last programme starts before this moment but may end
    // after it.
    const QDateTime until = now.addSecs(86'400);
    // Begins three days (259,200 seconds) before today's midnight. Counting from midnight and not
    // from now keeps the programme times the same for calls on one date.
    QDateTime start = QDateTime(now.date(), QTime(0, 0)).addSecs(-259'200);
    const QString description = QStringLiteral("Demo listing for ") + channel.name()
        + QStringLiteral(". Real guide data comes from your own server or service.");
    QList<EpgProgramme> out;
    for (int k = 0; start < until; ++k) {
        // As 8 % 7 is 1, each next channel number starts one length further on: "ch0" opens with
        // 30 minutes, "ch1" with 60. Neighbouring channels thus change programme at different
        // times.
        const int minutes = kProgrammeMinutes[(8 * n + k) % int(kProgrammeMinutes.size())];
        const QDateTime end = start.addSecs(minutes * 60);
        // Titles move on by seven per channel number: "ch0" opens with Morning Brief, "ch1" with
        // Sofa Critics, the title at index 7.
        out.append(EpgProgramme{
            .title = text(kProgrammeTitles[(7 * n + k) % int(kProgrammeTitles.size())]),
            .description = description,
            .start = start,
            .end = end,
            .hasArchive = channel.hasCatchup(),
        });
        // Each programme starts where the last one ended, so the listing has no gaps or overlaps.
        start = end;
    }
    co_return out;
}
