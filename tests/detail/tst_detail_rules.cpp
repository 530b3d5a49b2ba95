/*
 * Checks the text and choice rules behind the film and series page on plain values, without a
 * window, a server or any app state. A table test pairs a slot ending in _data, which fills the
 * rows, with the slot of the same name, which Qt Test then runs once per row. Small helpers build
 * the records, episodes and picture addresses, and the expected texts are spelled out in full, so
 * a change of wording, rounding, order or fallback shows up as a failed comparison.
 */
#include "support/test_registry.h"

#include "services/storage/library_store.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/screens/films/detail_header.h"
#include "ui/screens/films/detail_rules.h"
#include "ui/screens/films/episode_blocks.h"

#include <QJsonObject>
#include <QTest>

using namespace DetailRules;

namespace {

// Fields other than these three keep their defaults, so a test sees just what it adds itself. The
// title differs from the item names used below, which shows whether a rule took the record or the
// item.
TmdbInfo record(MediaKind kind = MediaKind::movie)
{
    TmdbInfo info;
    info.id = 7;
    info.kind = kind;
    info.title = QStringLiteral("Record Title");
    return info;
}

// An empty id is made from season and number, so episode(2, 3) gets "2-3", the form the start
// index test looks up. Picture, overview and duration are left at their defaults for the tests
// that care about them.
Episode episode(int season, int number, QString title = {}, QString id = {})
{
    return Episode{.id = id.isEmpty() ? QStringLiteral("%1-%2").arg(season).arg(number) : id,
                   .season = season,
                   .number = number,
                   .title = std::move(title)};
}

std::optional<QString> image(const std::optional<QString> &path, const QString &size)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    return QStringLiteral("https://img/") + size + *path;
}

} // namespace

class TestDetailRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The label shows the saved point, while playback starts 45 s before it and not below zero:
    // 3,723,000 - 45,000 = 3,678,000 and 754,000 - 45,000 = 709,000, but 30 s and 40 s both start
    // at 0.
    void filmResume_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("startMs");
        QTest::newRow("30 s") << qint64(30'000) << "Resume 0:30" << qint64(0);
        QTest::newRow("1 h 2 min 3 s") << qint64(3'723'000) << "Resume 1:02:03" << qint64(3'678'000);
        QTest::newRow("754 s") << qint64(754'000) << "Resume 12:34" << qint64(709'000);
        QTest::newRow("40 s") << qint64(40'000) << "Resume 0:40" << qint64(0);
    }
    void filmResume()
    {
        QFETCH(qint64, positionMs);
        QFETCH(QString, label);
        QFETCH(qint64, startMs);
        ResumeEntry entry;
        entry.positionMs = positionMs;
        QCOMPARE(moviePlayLabel(entry), label);
        QCOMPARE(Nav::resumeRewind(positionMs).count(), startMs);
        QCOMPARE(moviePlayLabel(std::nullopt), QStringLiteral("Play"));
    }

    // An unset list and an empty one mean different things here: still loading against loaded with
    // nothing in it. The last argument chooses between Play and Resume once there is an episode to
    // name.
    void seriesLabel()
    {
        const Episode third = episode(1, 3);
        QCOMPARE(seriesPlayLabel(std::nullopt, nullptr, false), QStringLiteral("Loading…"));
        QCOMPARE(seriesPlayLabel(QList<Episode>{}, nullptr, false), QStringLiteral("No episodes"));
        QCOMPARE(seriesPlayLabel(QList<Episode>{third}, &third, false), QStringLiteral("Play S1 E3"));
        QCOMPARE(seriesPlayLabel(QList<Episode>{third}, &third, true), QStringLiteral("Resume S1 E3"));
    }

    void factsLine_data()
    {
        QTest::addColumn<MediaItem>("item");
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<QStringList>("facts");
        // 7.25 is exact in binary, so this row pins the tie: it goes up to 7.3, not down to the
        // even 7.2.
        QTest::newRow("item only: rating and year")
            << MediaItem({.id = "1", .kind = MediaKind::movie, .name = "A", .rating = 7.25, .year = "1999"}) << false
            << QStringList{"★ 7.3", "1999"};
        // A rating of 0 counts as not rated and leaves no fact behind, instead of a star with 0.0.
        QTest::newRow("rating 0: no star")
            << MediaItem({.id = "1", .kind = MediaKind::movie, .name = "A", .rating = 0.0, .year = "1999"}) << false
            << QStringList{"1999"};
        // The record's 2001 replaces the item's 1990, and a runtime under an hour still names the
        // hours.
        QTest::newRow("record: runtime 45 and three genres")
            << MediaItem({.id = "1", .kind = MediaKind::movie, .name = "A", .year = "1990"}) << true
            << QStringList{"★ 8.0", "2001", "0h 45m", "Drama", "Crime", "Action"};
        // The same record with its 45 minutes is passed here; the item's kind is what keeps the
        // runtime out.
        QTest::newRow("series: no runtime")
            << MediaItem({.id = "1", .kind = MediaKind::series, .name = "A"}) << true
            << QStringList{"★ 8.0", "2001", "Drama", "Crime", "Action"};
        // The item does have a rating of 6.0, yet it is held back before the release, and the
        // cinema date takes the first place.
        QTest::newRow("upcoming: no rating, in cinemas")
            << MediaItem({.id = "1", .kind = MediaKind::movie, .name = "A", .rating = 6.0, .year = "2025",
                          .upcoming = true, .releaseDate = "2025-11-14"})
            << false << QStringList{"In cinemas 14 Nov 2025", "2025"};
        // A date that can't be parsed is dropped rather than shown raw, and with no year either
        // the line is empty.
        QTest::newRow("upcoming, unreadable date")
            << MediaItem({.id = "1", .kind = MediaKind::movie, .name = "A", .upcoming = true, .releaseDate = "soon"})
            << false << QStringList{};
    }
    // The record carries four genres so that the cut after three is visible: War must not appear.
    // The star is a flag on the fact, so it is put in front of the text to compare both at once.
    void factsLine()
    {
        QFETCH(MediaItem, item);
        QFETCH(bool, withRecord);
        QFETCH(QStringList, facts);
        TmdbInfo info = record(item.kind());
        info.rating = 8.0;
        info.year = QStringLiteral("2001");
        info.runtimeMinutes = 45;
        info.genres = {QStringLiteral("Drama"), QStringLiteral("Crime"), QStringLiteral("Action"), QStringLiteral("War")};
        QStringList shown;
        for (const Fact &fact : DetailRules::facts(item, withRecord ? &info : nullptr))
            shown << (fact.star ? QStringLiteral("★ ") + fact.text : fact.text);
        QCOMPARE(shown, facts);
    }

    // The overview comes from the record, then from the panel's plot, then from the fixed
    // sentence; an empty overview in the record counts as none. Passing true as the last argument
    // holds the sentence back and leaves the text empty. The bare title loses its "UK: " prefix
    // and its year.
    void textsWithoutRecord()
    {
        const MediaItem plain({.id = "1", .kind = MediaKind::movie, .name = "UK: The Thing (1982)"});
        QCOMPARE(title(plain, nullptr), QStringLiteral("The Thing"));
        QCOMPARE(overview(plain, nullptr, true), QString());
        QCOMPARE(overview(plain, nullptr, false), QStringLiteral("No description available."));
        const MediaItem plot({.id = "1", .kind = MediaKind::movie, .name = "A", .plot = "From the panel."});
        QCOMPARE(overview(plot, nullptr, false), QStringLiteral("From the panel."));
        TmdbInfo info = record();
        info.overview = QString();
        QCOMPARE(overview(plot, &info, false), QStringLiteral("From the panel."));
        QCOMPARE(title(plot, &info), QStringLiteral("Record Title"));
    }

    // Distinct seasons come out sorted. The current season, 1, is kept when the list has it, even
    // if 0 comes before it; otherwise the lowest one is taken, so 2 and 3 give 2. With no seasons
    // it stays 1.
    void seasonChoice_data()
    {
        QTest::addColumn<QList<int>>("seasons");
        QTest::addColumn<QList<int>>("distinct");
        QTest::addColumn<int>("chosen");
        QTest::newRow("2 and 3") << QList<int>{3, 2, 3} << QList<int>{2, 3} << 2;
        QTest::newRow("0, 1, 2") << QList<int>{1, 0, 2} << QList<int>{0, 1, 2} << 1;
        QTest::newRow("0 and 2") << QList<int>{2, 0} << QList<int>{0, 2} << 0;
        QTest::newRow("one season") << QList<int>{4, 4} << QList<int>{4} << 4;
        QTest::newRow("none") << QList<int>{} << QList<int>{} << 1;
    }
    void seasonChoice()
    {
        QFETCH(QList<int>, seasons);
        QFETCH(QList<int>, distinct);
        QFETCH(int, chosen);
        QList<Episode> list;
        // The number is the position in the list, so repeated seasons still get different ids: 4
        // and 4 give "4-1" and "4-2".
        for (int s : seasons)
            list << episode(s, int(list.size()) + 1);
        QCOMPARE(seasonsOf(list), distinct);
        QCOMPARE(seasonAfterLoad(1, seasonsOf(list)), chosen);
    }

    // Season 0 is left out of the season count while its episode is counted: seasons 0, 1, 1 and 2
    // read "2 seasons" and "4 episodes". With neither a list nor a record's count above 0 there is
    // no panel at all, which a null result tells the caller.
    void seriesPanel()
    {
        const QList<Episode> spread{episode(0, 1), episode(1, 1), episode(1, 2), episode(2, 1)};
        QCOMPARE(seriesInformation(nullptr, spread)->labels(), (QStringList{"2 seasons", "4 episodes"}));
        QVERIFY(!seriesInformation(nullptr, std::nullopt));
        QVERIFY(!seriesInformation(nullptr, QList<Episode>{}));
        TmdbInfo info = record(MediaKind::series);
        info.seasonCount = 8;
        QCOMPARE(seriesInformation(&info, std::nullopt)->labels(), QStringList{"8 seasons"});
        info.seasonCount = 1;
        QCOMPARE(seriesInformation(&info, QList<Episode>{episode(1, 1)})->labels(), (QStringList{"1 season", "1 episode"}));
        info.seasonCount = 0;
        QVERIFY(!seriesInformation(&info, std::nullopt));
    }

    // The database's name replaces a source title that is empty, starts as a mere episode marker
    // in either spelling, or contains the series title. Any other title is the source's own and
    // stays. The series title is matched with case, so "my show - 105" is kept.
    void dressing_data()
    {
        QTest::addColumn<QString>("sourceTitle");
        QTest::addColumn<QString>("title");
        QTest::newRow("S01E05") << "S01E05" << "The Name";
        QTest::newRow("s1 e5") << "s1 e5 - whatever" << "The Name";
        QTest::newRow("Episode 5") << "Episode 5" << "The Name";
        QTest::newRow("empty") << "" << "The Name";
        QTest::newRow("series title inside") << "My Show - 105" << "The Name";
        QTest::newRow("own title kept") << "Pilot" << "Pilot";
        QTest::newRow("case matters for the series title") << "my show - 105" << "my show - 105";
    }
    // The sources rank differently by field: the database's still beats the panel's picture, but
    // the panel's overview beats the database's. The runtime is in minutes and the episode's
    // duration in seconds, so 42 becomes 2520.
    void dressing()
    {
        QFETCH(QString, sourceTitle);
        QFETCH(QString, title);
        Episode source = episode(1, 5, sourceTitle);
        source.image = QStringLiteral("https://panel/still.jpg");
        source.overview = QStringLiteral("Source overview");
        QMap<int, TmdbClient::Season> seasons;
        // Season data is keyed by season and then by episode number, so this entry fits S1 E5 and
        // no other episode.
        seasons[1][5] = QJsonObject{{"name", "The Name"}, {"still_path", "/s.jpg"}, {"overview", "TMDB overview"},
                                    {"runtime", 42}};
        const Episode dressed = dress(source, seasons, QStringLiteral("My Show"), image);
        QCOMPARE(dressed.title, title);
        QCOMPARE(dressed.image, std::optional<QString>(QStringLiteral("https://img/w300/s.jpg")));
        QCOMPARE(dressed.overview, std::optional<QString>(QStringLiteral("Source overview")));
        QCOMPARE(dressed.durationSecs, std::optional<int>(42 * 60));
        QCOMPARE(dressed.id, source.id);
        QCOMPARE(source.title, sourceTitle); // the list itself never changes
    }

    // Fallbacks work field by field: without a still the panel's picture stays, and without a
    // source overview the database's is used. A missing runtime becomes 0 rather than unset, and
    // the duration text treats 0 as nothing to show.
    void dressingFallbacks()
    {
        QMap<int, TmdbClient::Season> seasons;
        seasons[1][1] = QJsonObject{{"overview", "TMDB overview"}};
        Episode bare = episode(1, 1, QStringLiteral("Pilot"));
        bare.image = QStringLiteral("https://panel/still.jpg");
        const Episode dressed = dress(bare, seasons, QStringLiteral("My Show"), image);
        QCOMPARE(dressed.image, bare.image);
        QCOMPARE(dressed.overview, std::optional<QString>(QStringLiteral("TMDB overview")));
        QCOMPARE(dressed.durationSecs, std::optional<int>(0));
        QVERIFY(!EpisodeText::duration(dressed));
        // Without the season's data the episode is as the source gave it.
        const Episode other = dress(episode(2, 1), seasons, QStringLiteral("My Show"), image);
        // Unset, unlike the 0 above, shows that an episode of a season not in the map is passed
        // through as it was.
        QCOMPARE(other.durationSecs, std::nullopt);
    }

    // An episode without a title is named by its number. 2700 s make 45 whole minutes, while 59 s
    // make none, and then there is no text rather than "0m".
    void tileTexts()
    {
        QCOMPARE(EpisodeText::titleLine(episode(1, 5)), QStringLiteral("5. Episode 5"));
        QCOMPARE(EpisodeText::titleLine(episode(1, 5, QStringLiteral("Pilot"))), QStringLiteral("5. Pilot"));
        Episode timed = episode(1, 1);
        timed.durationSecs = 2700;
        QCOMPARE(EpisodeText::duration(timed), std::optional<QString>(QStringLiteral("45m")));
        timed.durationSecs = 59;
        QVERIFY(!EpisodeText::duration(timed));
    }

    // The list runs over both seasons: the ten episodes of season 1 come first, so "2-3" lies at
    // 10 + 2 = 12. An unknown id starts at the first episode.
    void startIndex()
    {
        QList<Episode> list;
        for (int s = 1; s <= 2; ++s)
            for (int n = 1; n <= 10; ++n)
                list << episode(s, n);
        QCOMPARE(startIndexOf(list, QStringLiteral("2-3")), 12);
        QCOMPARE(startIndexOf(list, QStringLiteral("9-9")), 0);
    }

    // Empty fields make no row, so the bare record gives none. The rows have a fixed order
    // whatever order the fields were set in, which the index below relies on.
    void factsCardRows()
    {
        TmdbInfo info = record(MediaKind::series);
        QVERIFY(FactsCard::rowsOf(info).isEmpty());
        info.director = QStringLiteral("Lana Wachowski");
        info.seasonCount = 3;
        info.releaseDate = QStringLiteral("1999-03-31");
        info.languages = {QStringLiteral("English"), QStringLiteral("French")};
        QStringList shown;
        for (const DetailFactRow &row : FactsCard::rowsOf(info))
            shown << row.label + QLatin1Char('=') + row.value;
        QCOMPARE(shown, (QStringList{"Director=Lana Wachowski", "Seasons=3", "Released=31 Mar 1999",
                                     "Languages=English, French"}));
        info.releaseDate = QStringLiteral("someday");
        // Row 2 is the release date, after director and seasons. Here an unreadable date is shown
        // as it came, unlike in the upcoming film's facts line.
        QCOMPARE(FactsCard::rowsOf(info)[2].value, QStringLiteral("someday"));
        QCOMPARE(CastRow::initialOf(QString()), QStringLiteral("?"));
        QCOMPARE(CastRow::initialOf(QStringLiteral("Keanu")), QStringLiteral("K"));
    }

    // The key must be escaped as a query value: a bare & would end it and begin another parameter.
    // Comparing the fully encoded form keeps the escapes visible.
    void trailerAddress()
    {
        QCOMPARE(trailerUrl(QStringLiteral("abc_12-X")).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://www.youtube.com/watch?v=abc_12-X"));
        QCOMPARE(trailerUrl(QStringLiteral("a&b=c/d")).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://www.youtube.com/watch?v=a%26b%3Dc%2Fd"));
    }

    // Hours appear from 3,600,000 ms on, and only then are the minutes padded to two digits: 0:05
    // and 12:34, but 1:02:03.
    void clockText()
    {
        QCOMPARE(fmt(754'000), QStringLiteral("12:34"));
        QCOMPARE(fmt(3'723'000), QStringLiteral("1:02:03"));
        QCOMPARE(fmt(5'000), QStringLiteral("0:05"));
        QCOMPARE(fmt(3'600'000), QStringLiteral("1:00:00"));
    }
};
LURO_TEST(TestDetailRules)

#include "tst_detail_rules.moc"
