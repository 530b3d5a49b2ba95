/*
 * Checks the demo catalogue in its two forms: with built-in shelves when it has no movie database
 * client, and with shelves and episodes filled from such a client. FakeTmdb supplies predictable
 * records, notes what was asked and fails on request, which shows what the provider keeps and what
 * it asks for again. A manual clock fixes the times that the shelves and the made-up guide are
 * derived from. The last test plays the demo address through the real media engine from a local
 * server.
 */
#include "source_test_helpers.h"

#include "support/await.h"
#include "support/media_fixtures.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/metadata/tmdb_client.h"
#include "services/playback/engine_tuning.h"
#include "services/sources/demo_provider.h"

#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A movie-database client with two records per list; lists or seasons named in failing fail.
class FakeTmdb final : public TmdbClient
{
public:
    FakeTmdb() : TmdbClient(QStringLiteral("key"), {.imageBase = QUrl(QStringLiteral("https://images.example"))}) {}
    QStringList failing; // list paths and "season <n>"
    // Filled before the failure test in both list and season, so requests that fail are recorded
    // too.
    QStringList asked;

    QCoro::Task<QList<TmdbInfo>> list(MediaKind kind, QString path) override
    {
        asked << path;
        // Thrown inside a coroutine, the error reaches the caller when the task is awaited, and
        // awaitTask then reports it through errorMessage().
        if (failing.contains(path))
            throw LuroError(QStringLiteral("list failed"));
        // Ids come from the length of the path, which keeps them predictable:
        // "/trending/movie/week" has 20 characters, so its base is 2000 and its records are 2001
        // and 2002. Paths of equal length would share ids.
        const qint64 base = path.size() * 100;
        co_return QList<TmdbInfo>{
            TmdbInfo{.id = base + 1, .kind = kind, .title = path + QStringLiteral(" one"), .overview = "First.",
                     .posterPath = "/p1.jpg", .year = "2024", .rating = 7.5},
            TmdbInfo{.id = base + 2, .kind = kind, .title = path + QStringLiteral(" two")},
        };
    }
    // Gives the same two episodes for any series and season. The first is complete; the second
    // leaves out name, overview and runtime, so the provider has to fill the gaps.
    QCoro::Task<Season> season(qint64, int seasonNumber) override
    {
        const QString name = QStringLiteral("season %1").arg(seasonNumber);
        asked << name;
        if (failing.contains(name))
            throw LuroError(QStringLiteral("season failed"));
        co_return Season{
            {1, QJsonObject{{"episode_number", 1}, {"name", "Opening"}, {"still_path", "/s1.jpg"},
                            {"overview", "It begins."}, {"runtime", 42}}},
            {2, QJsonObject{{"episode_number", 2}, {"still_path", ""}}},
        };
    }
    QCoro::Task<bool> testCredential() override { co_return true; }
};

// Returns a reference into the given list, so the list must outlive the result. An item without a
// category matches nothing, and a shelf with no item stops the program, as there is nothing to
// refer to.
const MediaItem &firstOf(const QList<MediaItem> &items, const QString &category)
{
    for (const MediaItem &item : items) {
        if (item.categoryId() == category)
            return item;
    }
    qFatal("no item in %s", qPrintable(category));
}

// The id and the catch-up flag are free to choose independently, which shows which of the two the
// provider goes by.
MediaItem demoChannel(const QString &id, bool catchup = false)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = "Demo One HD", .hasCatchup = catchup});
}

} // namespace

class TestDemoSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this slot once after the last test. It waits for media engine releases, which
    // matters because one of the tests creates an engine.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    // Fixes the list order as ch0 to ch11, so list positions in the other checks equal the channel
    // numbers.
    void liveChannelsAndGroups()
    {
        DemoProvider demo;
        QCOMPARE(demo.label(), QStringLiteral("Demo catalogue"));
        QCOMPARE(awaitTask(demo.account()).value->value().status, QStringLiteral("Demo mode"));
        const QList<MediaItem> live = *awaitTask(demo.items(MediaKind::live)).value;
        QStringList expected;
        for (int i = 0; i < 12; ++i)
            expected << QStringLiteral("ch%1").arg(i);
        QCOMPARE(idsOf(live), expected);
        // Channel 4 has catch-up and channel 5 has not, yet both report 7 days. The day count
        // alone therefore does not tell whether catch-up exists.
        QVERIFY(live[4].hasCatchup());
        QVERIFY(!live[5].hasCatchup());
        QCOMPARE(live[4].catchupDays(), 7);
        QCOMPARE(live[5].catchupDays(), 7);
        QCOMPARE(live[6].name(), QStringLiteral("Demo Sport 1"));
        QCOMPARE(live[6].categoryId(), std::optional<QString>("demo2"));
        QCOMPARE(demo.liveUrl(live[0]), DemoProvider::demoStream());
        const QList<Category> groups = *awaitTask(demo.categories(MediaKind::live)).value;
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[1].name, QStringLiteral("Sport & News"));
        // The flag on the channel decides: ch1 without it gets no address, ch2 with it gets the
        // demo stream, even though the programme is left blank.
        QCOMPARE(demo.catchupUrl(demoChannel("ch1"), {}), std::nullopt);
        QCOMPARE(demo.catchupUrl(demoChannel("ch2", true), {}), std::optional<QString>(DemoProvider::demoStream()));
    }

    // Without a movie database client the shelves come from built-in data. The first film of a
    // shelf takes the shelf name and a place counted from 0 as its id, as in "popular-0".
    void builtInShelves()
    {
        // Declared before the provider, so it is destroyed after it and the provider can rely on
        // it throughout.
        ManualClock clock;
        DemoProvider demo(nullptr, DemoProvider::demoStream(), clock);
        const QList<MediaItem> films = *awaitTask(demo.items(MediaKind::movie)).value;
        QCOMPARE(films.size(), 44);
        QCOMPARE(firstOf(films, "trending").name(), QStringLiteral("Neon Tide (2025)"));
        QCOMPARE(firstOf(films, "popular").name(), QStringLiteral("Saturn Falls (2025)"));
        QCOMPARE(firstOf(films, "top").name(), QStringLiteral("Hollow Pines (2025)"));
        QCOMPARE(firstOf(films, "now").name(), QStringLiteral("Ember Station (2025)"));
        QCOMPARE(firstOf(films, "popular").id(), QStringLiteral("popular-0"));
        QCOMPARE(films[0].icon(), std::optional<QString>("asset:demo/neon-tide.webp"));
        // The times step back by one second per place: the first of 44 films is added now, the
        // last 43 seconds earlier. Sorting by newest first thus keeps the shelf order.
        QCOMPARE(films[0].added(), clock.now().toSecsSinceEpoch());
        QCOMPARE(films[43].added(), clock.now().toSecsSinceEpoch() - 43);
        const QList<MediaItem> series = *awaitTask(demo.items(MediaKind::series)).value;
        QCOMPARE(series.size(), 30);
        QCOMPARE(firstOf(series, "top").name(), QStringLiteral("Westgate"));
        QCOMPARE(firstOf(series, "top").plot()->left(13), QStringLiteral("A detective r"));

        // Made once: the same list with the same times.
        clock.advance(1h);
        const QList<MediaItem> again = *awaitTask(demo.items(MediaKind::movie)).value;
        QCOMPARE(again[0].added(), films[0].added());
        QCOMPARE(awaitTask(demo.categories(MediaKind::series)).value->size(), 3);
    }

    // Two seasons of six make 12 episodes. An id joins series id, season and number, so the last
    // one of "trending-3" is "trending-3-2-6".
    void madeUpEpisodes()
    {
        DemoProvider demo;
        const MediaItem series({.id = "trending-3", .kind = MediaKind::series, .name = "Harbour Street"});
        const QList<Episode> episodes = *awaitTask(demo.episodes(series)).value;
        QCOMPARE(episodes.size(), 12);
        QCOMPARE(episodes.first().id, QStringLiteral("trending-3-1-1"));
        QCOMPARE(episodes.last().id, QStringLiteral("trending-3-2-6"));
        QCOMPARE(episodes.last().title, QStringLiteral("Episode 6"));
        QCOMPARE(demo.episodeUrl(episodes.first()), DemoProvider::demoStream());
    }

    // Four film lists of two records give 8 films. An id joins the shelf and the database id, so
    // the first is trending-2001.
    void movieDatabaseShelves()
    {
        auto tmdb = std::make_shared<FakeTmdb>();
        tmdb->failing = {QStringLiteral("/tv/popular")};
        DemoProvider demo(tmdb);
        const QList<MediaItem> films = *awaitTask(demo.items(MediaKind::movie)).value;
        QCOMPARE(films.size(), 8);
        const MediaItem &first = films.first();
        QCOMPARE(first.id(), QStringLiteral("trending-2001"));
        QCOMPARE(first.name(), QStringLiteral("/trending/movie/week one"));
        // The picture address joins the client's image base, a size folder and the record's poster
        // path. The second record has no poster path and therefore no icon.
        QCOMPARE(first.icon(), std::optional<QString>("https://images.example/w342/p1.jpg"));
        QCOMPARE(first.tmdbId(), std::optional<qint64>(2001));
        QCOMPARE(first.rating(), std::optional<double>(7.5));
        QCOMPARE(first.url(), std::optional<QString>(DemoProvider::demoStream()));
        QCOMPARE(films[1].icon(), std::nullopt);

        // A failing list fails the kind and nothing is kept: the next call asks again.
        QCOMPARE(awaitTask(demo.items(MediaKind::series)).errorMessage(), QStringLiteral("list failed"));
        tmdb->failing.clear();
        // Cleared so that the count covers the second attempt alone: three series lists are asked,
        // including those that had answered before, and give 3 x 2 = 6 items.
        tmdb->asked.clear();
        QCOMPARE(awaitTask(demo.items(MediaKind::series)).value->size(), 6);
        QCOMPARE(tmdb->asked.size(), 3);
    }

    // Episodes are looked up by tmdbId, and their ids start with that number, "77", rather than
    // with the item id "top-77". Two seasons of two give 4.
    void movieDatabaseEpisodes()
    {
        auto tmdb = std::make_shared<FakeTmdb>();
        DemoProvider demo(tmdb);
        const MediaItem series({.id = "top-77", .kind = MediaKind::series, .name = "Show", .tmdbId = 77});
        QList<Episode> episodes = *awaitTask(demo.episodes(series)).value;
        QCOMPARE(episodes.size(), 4);
        QCOMPARE(episodes[0].id, QStringLiteral("77-1-1"));
        QCOMPARE(episodes[0].image, std::optional<QString>("https://images.example/w300/s1.jpg"));
        // The database gives minutes and the episode holds seconds: 42 becomes 2520. A missing
        // runtime turns into 0, not into an absent value, as the second episode shows.
        QCOMPARE(episodes[0].durationSecs, std::optional<int>(42 * 60));
        QCOMPARE(episodes[1].title, QStringLiteral("Episode 2"));
        QCOMPARE(episodes[1].image, std::nullopt);
        QCOMPARE(episodes[1].durationSecs, std::optional<int>(0));
        QCOMPARE(episodes[3].id, QStringLiteral("77-2-2"));

        // A failing season ends the list there, without an error.
        tmdb->failing = {QStringLiteral("season 2")};
        // Season 1 survives with its two episodes. When season 1 fails instead, the result is
        // empty although season 2 would answer. The changing results also show that episodes are
        // asked for anew on each call.
        QCOMPARE(awaitTask(demo.episodes(series)).value->size(), 2);
        tmdb->failing = {QStringLiteral("season 1")};
        QVERIFY(awaitTask(demo.episodes(series)).value->isEmpty());
    }

    // The channel number picks the programmes, so different channels show different guides. An id
    // without digits, or with a number far too long for an int, must give the same guide as ch0
    // instead of failing.
    void madeUpGuide_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<int>("firstMinutes");
        QTest::addColumn<QString>("secondTitle");
        QTest::addColumn<int>("secondMinutes");
        QTest::newRow("ch0") << "ch0" << "Morning Brief" << 30 << "Quiz Kings" << 60;
        QTest::newRow("ch3") << "ch3" << "Live Grand Prix: Mexico City" << 45 << "Live Boxing: Fight Night" << 90;
        QTest::newRow("no digits is ch0") << "demo" << "Morning Brief" << 30 << "Quiz Kings" << 60;
        QTest::newRow("a long number") << "ch17500000000000000000000" << "Morning Brief" << 30 << "Quiz Kings" << 60;
    }
    void madeUpGuide()
    {
        QFETCH(QString, id);
        QFETCH(QString, firstTitle);
        QFETCH(int, firstMinutes);
        QFETCH(QString, secondTitle);
        QFETCH(int, secondMinutes);
        ManualClock clock(QDateTime(QDate(2026, 3, 10), QTime(15, 40)));
        DemoProvider demo(nullptr, DemoProvider::demoStream(), clock);
        const QList<EpgProgramme> guide = *awaitTask(demo.epg(demoChannel(id, true))).value;
        // The guide starts at local midnight three days back, 259,200 seconds before today's,
        // whatever the time of day on the clock.
        QCOMPARE(guide[0].start, QDateTime(QDate(2026, 3, 10), QTime(0, 0)).addSecs(-259'200));
        QCOMPARE(guide[0].title, firstTitle);
        QCOMPARE(guide[0].start.secsTo(guide[0].end), firstMinutes * 60);
        QCOMPARE(guide[1].title, secondTitle);
        QCOMPARE(guide[1].start, guide[0].end);
        QCOMPARE(guide[1].start.secsTo(guide[1].end), secondMinutes * 60);
        // An old programme is marked as archived on a channel with catch-up. The same guide for a
        // channel without it, checked at the end, carries no such mark.
        QVERIFY(guide[1].hasArchive);
        QCOMPARE(guide[0].description, std::optional<QString>(
            "Demo listing for Demo One HD. Real guide data comes from your own server or service."));
        // Without gaps until the last one starts before now plus 24 hours.
        for (qsizetype i = 1; i < guide.size(); ++i)
            QCOMPARE(guide[i].start, guide[i - 1].end);
        QVERIFY(guide.last().start < clock.now().addSecs(86'400));
        QVERIFY(guide.last().end >= clock.now().addSecs(86'400));
        QVERIFY(!awaitTask(demo.epg(demoChannel(id, false))).value->first().hasArchive);
    }

    // Follows a channel from the catalogue to a moving picture, using a stream served on this
    // machine in place of the public demo address.
    void aLocalStreamPlaysForTheExamples()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        ScriptedHttpServer server;
        MediaFixtures::serveHls(server, "/demo");
        // The second argument replaces the demo stream, so live and catch-up playback both lead to
        // the local server.
        DemoProvider demo(nullptr, server.url(QStringLiteral("/demo/index.m3u8")).toString());
        // Taken by value, because the list it comes from is gone at the end of the statement.
        const MediaItem sport = awaitTask(demo.items(MediaKind::live)).value->at(6);
        const QString address = *awaitTask(demo.resolveLiveUrl(sport)).value;
        const MediaItem news = awaitTask(demo.items(MediaKind::live)).value->at(8);
        // A missing catch-up address becomes an empty string here, so it fails the comparison
        // instead of being dereferenced.
        QCOMPARE(awaitTask(demo.resolveCatchupUrl(news, {})).value->value_or(QString()), address);

        MediaEngineConfig config;
        config.audioOutput = QStringLiteral("null");
        // The stream comes over plain HTTP, so "http" and the "tcp" below it must both be on the
        // list.
        config.protocolWhitelist = {"tcp", "http", "https", "tls", "crypto", "file"};
        MediaEngine engine(config);
        auto video = videoControllerFor(&engine, false);
        QVERIFY(awaitTask(engine.open({address, {}, std::nullopt, true, MediaOrigin::remote})).ok());
        // Opening alone does not prove playback. The wait keeps events running for up to 8 seconds
        // until more than half a second has played, and the frame is looked at after that.
        QTRY_VERIFY_WITH_TIMEOUT(engine.position() > 500ms, 8000);
        QVERIFY(MediaFixtures::hasPicture(video->frame()));
    }
};

LURO_TEST(TestDemoSource)
#include "tst_demo_source.moc"
