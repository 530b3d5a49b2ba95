/*
 * Runs the Xtream source against a fake panel and checks both sides of the exchange: the requests
 * that go out and the values made of the replies. Fixture holds the panel, a hand-set clock and a
 * source that uses the panel's own login. A test sets the panel's mode or a canned reply, waits
 * for a task with awaitTask(), then reads the result and at times the recorded requests. The
 * address tests mostly need no panel, since those texts are built from the login and the item
 * alone.
 */
#include "support/await.h"
#include "support/fake_xtream_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"

#include "platform/http/http_client.h"
#include "services/sources/source_errors.h"
#include "services/sources/xtream_provider.h"
#include "services/sources/xtream_reply.h"

#include <QTest>

using namespace std::chrono_literals;
using Mode = FakeXtreamServer::Mode;

// Lets Mode be a column type in failures_data(). The macro has to stand outside any namespace and
// before the type is first used that way.
Q_DECLARE_METATYPE(FakeXtreamServer::Mode)

namespace {

const QDateTime kDeviceNow = QDateTime::fromSecsSinceEpoch(1'767'000'090); // 90 s ahead of the panel

// Members are destroyed in reverse order, so the source goes before the clock and the panel it was
// set up with. Keep it last.
struct Fixture
{
    FakeXtreamServer panel;
    ManualClock clock{kDeviceNow};
    std::unique_ptr<XtreamProvider> source;

    explicit Fixture(XtreamLimits limits = {})
    {
        source = std::make_unique<XtreamProvider>(
            XtreamCredentials{.server = panel.server(), .username = panel.username(), .password = panel.password()},
            QStringLiteral("m3u8"), QStringLiteral("LuroTest/2"), clock, limits);
    }
};

// Catch-up is on unless a test turns it off, since catchupUrl() gives no address for a channel
// without it.
MediaItem channel(const QString &id, bool catchup = true)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = QStringLiteral("BBC One"), .hasCatchup = catchup});
}

// Writes the JSON by hand, with ids 0 to count - 1 and a comma before each object but the first,
// so a count of 0 gives "[]". An object takes a little over 200 bytes, so 2000 of them pass
// 400,000. The escaped slashes in the icon address are valid JSON and must come back as plain
// ones.
QByteArray manyChannels(int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += "{\"num\":1,\"name\":\"Channel \",\"stream_type\":\"live\",\"stream_id\":\"" + QByteArray::number(i)
            + "\",\"stream_icon\":\"http:\\/\\/logos.example\\/channel.png\",\"epg_channel_id\":null,\"added\":\"1700000000\","
              "\"category_id\":\"1\",\"tv_archive\":0,\"tv_archive_duration\":0}";
    }
    return out + ']';
}

} // namespace

class TestXtreamProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signInAccepted()
    {
        Fixture f;
        const auto got = awaitTask(f.source->account());
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        // The first star opens the task's result, the second the account it holds. A failed task
        // has no value to open, so the check above must come first.
        const AccountInfo &info = **got.value;
        QCOMPARE(info.status, QStringLiteral("Active"));
        QCOMPARE(*info.expiry, QDateTime::fromSecsSinceEpoch(1'798'761'600));
        QCOMPARE(*info.maxConnections, 2);
        QCOMPARE(*info.activeConnections, 1);
        // The offset is device time minus panel time: 1'767'000'090 s against 1'767'000'000 s
        // gives 90 s, so a positive offset means the device is ahead.
        QCOMPARE(*info.clockOffset, 90'000ms);

        // The login, with its at sign, slash, blank, ampersand and plus, arrives intact and first.
        const FakeXtreamServer::Request &seen = f.panel.requests().first();
        QCOMPARE(seen.path, QStringLiteral("/player_api.php"));
        QCOMPARE(seen.userAgent, QByteArray("LuroTest/2"));
        // The items are compared after decoding, so they must equal the plain login. An ampersand
        // sent unescaped would split the password and give three items instead of two, which the
        // size check catches before the items are read.
        const auto items = seen.query.queryItems(QUrl::FullyDecoded);
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0], qMakePair(QStringLiteral("username"), QStringLiteral("ann")));
        QCOMPARE(items[1], qMakePair(QStringLiteral("password"), QStringLiteral("p@ss w/rd&+")));
    }

    void signInRefused()
    {
        Fixture f;
        f.panel.setMode(Mode::RefusedLogin);
        const auto refused = awaitTask(f.source->account());
        QVERIFY(failedWith<XtreamAuthException>(refused));
        QCOMPARE(refused.errorMessage(), QStringLiteral("Username or password was rejected by the provider"));

        // This panel is left in its default mode, so the refusal comes from the wrong password
        // itself and not from a forced mode. The source is also built without limits and with the
        // default user agent, which the last check reads back from the request.
        FakeXtreamServer panel;
        ManualClock clock;
        XtreamProvider wrong({.server = panel.server(), .username = QStringLiteral("ann"), .password = QStringLiteral("nope")},
                             QStringLiteral("ts"), XtreamProvider::defaultUserAgent(), clock);
        QVERIFY(failedWith<XtreamAuthException>(awaitTask(wrong.account())));
        QCOMPARE(panel.requests().first().userAgent, QByteArray("LuroPlayer/1.0 (Linux; Android) ExoPlayerLib/2.19"));
    }

    // Two kinds of failure are told apart. A JSON object that does not confirm the login, whether
    // auth is 0 or user_info is missing or a list, is a rejected login. A body that is no object,
    // be it blank, a list or a bare false, is an unexpected response.
    void accountReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<QString>("status");
        QTest::newRow("auth as text") << QByteArray("{\"user_info\":{\"auth\":\"1\"}}") << QString() << "Unknown";
        QTest::newRow("auth as number") << QByteArray("{\"user_info\":{\"auth\":1,\"status\":\"Banned\"}}") << QString()
                                        << "Banned";
        QTest::newRow("auth 0") << QByteArray("{\"user_info\":{\"auth\":0}}")
                                << "Username or password was rejected by the provider" << "";
        QTest::newRow("no user_info") << QByteArray("{\"server_info\":{}}")
                                      << "Username or password was rejected by the provider" << "";
        QTest::newRow("user_info a list") << QByteArray("{\"user_info\":[1]}")
                                          << "Username or password was rejected by the provider" << "";
        QTest::newRow("empty body") << QByteArray("  \n") << "Unexpected response from provider" << "";
        QTest::newRow("a list") << QByteArray("[]") << "Unexpected response from provider" << "";
        QTest::newRow("bare value") << QByteArray("false") << "Unexpected response from provider" << "";
    }
    void accountReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(QString, status);
        Fixture f;
        // The sign-in request carries no action, so its canned reply is registered under an empty
        // action name.
        f.panel.setReply(QString(), body);
        const auto got = awaitTask(f.source->account());
        QCOMPARE(got.errorMessage(), error);
        if (error.isEmpty()) {
            QCOMPARE((*got.value)->status, status);
            QVERIFY(!(*got.value)->clockOffset);
            QVERIFY(!(*got.value)->expiry);
        }
    }

    // The panel's time counts when it lies strictly between 1'700'000'000 and 4'102'444'800. At
    // either end the sign-in still succeeds and just the offset is left out, so callers must be
    // ready for an account without one.
    void clockOffsetRange_data()
    {
        QTest::addColumn<qint64>("timestamp");
        QTest::addColumn<bool>("offset");
        QTest::newRow("1700000000") << qint64(1'700'000'000) << false;
        QTest::newRow("1700000001") << qint64(1'700'000'001) << true;
        QTest::newRow("4102444799") << qint64(4'102'444'799) << true;
        QTest::newRow("4102444800") << qint64(4'102'444'800) << false;
    }
    void clockOffsetRange()
    {
        QFETCH(qint64, timestamp);
        QFETCH(bool, offset);
        Fixture f;
        f.panel.setTimestampNow(timestamp);
        const auto got = awaitTask(f.source->account());
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        // For 1'700'000'001 the expected offset is 67'000'089 s, or 67'000'089'000 ms. For
        // 4'102'444'799 it is negative, because the device is then behind the panel.
        QCOMPARE((*got.value)->clockOffset.has_value(), offset);
        if (offset)
            QCOMPARE(*(*got.value)->clockOffset, std::chrono::milliseconds(kDeviceNow.toMSecsSinceEpoch() - timestamp * 1000));
    }

    void categories()
    {
        Fixture f;
        const auto live = awaitTask(f.source->categories(MediaKind::live));
        QVERIFY2(live.ok(), qPrintable(live.errorMessage()));
        QCOMPARE(live.value->size(), 4); // the string and the null are skipped
        QCOMPARE(live.value->at(0).id, QStringLiteral("1"));
        QCOMPARE(live.value->at(0).name, QStringLiteral("UK | News"));
        QCOMPARE(live.value->at(1).id, QStringLiteral("2"));
        // An entry whose name or id reads as empty is kept, so positions 2 and 3 still count
        // towards the four.
        QCOMPARE(live.value->at(2).name, QString());
        QCOMPARE(live.value->at(3).id, QString());
        QCOMPARE(live.value->at(0).kind, MediaKind::live);
        const auto films = awaitTask(f.source->categories(MediaKind::movie));
        QCOMPARE(films.value->size(), 2);
        QCOMPARE(films.value->at(1).kind, MediaKind::movie);
        const auto series = awaitTask(f.source->categories(MediaKind::series));
        QCOMPARE(series.value->first().name, QStringLiteral("Series | Drama"));
        QStringList actions;
        for (const auto &r : f.panel.requests())
            actions << r.action();
        QCOMPARE(actions, QStringList({"get_live_categories", "get_vod_categories", "get_series_categories"}));
    }

    void channels()
    {
        Fixture f;
        const auto got = awaitTask(f.source->items(MediaKind::live));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        const QList<MediaItem> &items = *got.value;
        // The id "0" is a real id and must survive, so a check for a missing id cannot rest on the
        // number being zero.
        QCOMPARE(idsOf(items), QStringList({"101", "0", "104", "105"}));
        QCOMPARE(f.panel.requests().first().action(), QStringLiteral("get_live_streams"));

        // The result of byId() is dereferenced at once, so the id list is compared first: a
        // mismatch there ends the test before a lookup can miss.
        const MediaItem &bbc = *byId(items, "101");
        QCOMPARE(bbc.kind(), MediaKind::live);
        QCOMPARE(bbc.name(), QStringLiteral("BBC One HD"));
        QCOMPARE(*bbc.categoryId(), QStringLiteral("1"));
        QCOMPARE(*bbc.icon(), QStringLiteral("http://logos.example/bbc1.png"));
        QCOMPARE(*bbc.epgChannelId(), QStringLiteral("bbc1.uk"));
        QCOMPARE(bbc.added(), 1'700'000'100);
        QVERIFY(bbc.hasCatchup());
        QCOMPARE(bbc.catchupDays(), 7);
        QVERIFY(!bbc.url());

        const MediaItem &zero = *byId(items, "0");
        QVERIFY(!zero.icon());
        QVERIFY(!zero.epgChannelId());
        QVERIFY(!zero.categoryId());
        QCOMPARE(zero.added(), 0);
        QVERIFY(!zero.hasCatchup());

        const MediaItem &sky = *byId(items, "104");
        QVERIFY(!sky.icon()); // "null"
        QVERIFY(!sky.epgChannelId()); // blanks
        QCOMPARE(*sky.categoryId(), QStringLiteral("2"));
        QCOMPARE(sky.added(), 1'700'000'400);
        QVERIFY(sky.hasCatchup());
        // The flag and the days are separate values: catch-up can be on with 0 days, so 0 must not
        // be read as off.
        QCOMPARE(sky.catchupDays(), 0);

        // Fields of the wrong type are absent.
        const MediaItem &wrong = *byId(items, "105");
        QCOMPARE(wrong.name(), QString());
        QVERIFY(!wrong.icon());
        QVERIFY(!wrong.categoryId());
        QCOMPARE(wrong.added(), 0);
    }

    void films()
    {
        Fixture f;
        const auto got = awaitTask(f.source->items(MediaKind::movie));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        const QList<MediaItem> &items = *got.value;
        QCOMPARE(idsOf(items), QStringList({"201", "202", "203", "204"}));

        const MediaItem &matrix = *byId(items, "201");
        QCOMPARE(matrix.kind(), MediaKind::movie);
        QCOMPARE(*matrix.year(), QStringLiteral("1999")); // "year" is "null": taken from releaseDate
        QCOMPARE(*matrix.tmdbId(), 603);
        // QCOMPARE compares doubles with a small tolerance, so 8.7 needs no exact binary match.
        QCOMPARE(*matrix.rating(), 8.7);
        QCOMPARE(*matrix.containerExtension(), QStringLiteral("mkv"));
        // The name stays as the panel sent it. Cleaning is a separate step: this same text is a
        // row in the title cleaner's test, where it gives "The Matrix" and 1999.
        QCOMPARE(matrix.name(), QStringLiteral("UK: The_Matrix (1999) 1080p"));

        const MediaItem &shortDate = *byId(items, "202");
        QVERIFY(!shortDate.year()); // a three-character date gives none
        QVERIFY(!shortDate.icon());
        QVERIFY(!shortDate.rating());
        QVERIFY(!shortDate.containerExtension());
        QVERIFY(!shortDate.tmdbId());
        QCOMPARE(shortDate.added(), 1'700'000'300);

        const MediaItem &withYear = *byId(items, "203");
        QCOMPARE(*withYear.year(), QStringLiteral("2001"));
        QCOMPARE(*withYear.tmdbId(), 550);
        QCOMPARE(*withYear.rating(), 7.0);
        QCOMPARE(*withYear.categoryId(), QStringLiteral("11"));
        QCOMPARE(*withYear.plot(), QStringLiteral("A plot."));

        const MediaItem &other = *byId(items, "204");
        QCOMPARE(*other.year(), QStringLiteral("2010"));
        QVERIFY(!other.rating());
        QCOMPARE(other.added(), 0);
    }

    void series()
    {
        Fixture f;
        const auto got = awaitTask(f.source->items(MediaKind::series));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(idsOf(*got.value), QStringList({"301", "302"}));
        const MediaItem &bb = got.value->first();
        QCOMPARE(bb.kind(), MediaKind::series);
        QCOMPARE(*bb.icon(), QStringLiteral("http://img.example/bb.jpg"));
        QCOMPARE(*bb.year(), QStringLiteral("2008"));
        QCOMPARE(*bb.plot(), QStringLiteral("A teacher turns to crime."));
        QCOMPARE(bb.added(), 1'700'000'500);
        QCOMPARE(*bb.tmdbId(), 1396);
        const MediaItem &bare = got.value->at(1);
        QVERIFY(!bare.icon());
        QVERIFY(!bare.plot());
        QVERIFY(!bare.rating());
        QVERIFY(!bare.year());
    }

    void episodes()
    {
        Fixture f;
        const MediaItem show({.id = QStringLiteral("301"), .kind = MediaKind::series, .name = QStringLiteral("BB")});
        const auto got = awaitTask(f.source->episodes(show));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        const QList<Episode> &eps = *got.value;
        QCOMPARE(eps.size(), 4);
        QStringList order;
        for (const Episode &e : eps)
            order << QStringLiteral("%1x%2:%3").arg(e.season).arg(e.number).arg(e.id);
        // Season comes first, then the number within it. The special numbered 0 therefore leads
        // season 1, ahead of episode 1.
        QCOMPARE(order, QStringList({"1x0:4100", "1x1:4101", "1x2:4102", "2x1:4201"}));
        QCOMPARE(eps[0].title, QStringLiteral("Special"));
        QVERIFY(!eps[0].image);
        QVERIFY(!eps[1].containerExtension);
        QVERIFY(!eps[1].durationSecs);
        QCOMPARE(eps[2].title, QStringLiteral("Cat's in the Bag"));
        QCOMPARE(*eps[2].durationSecs, 2700);
        QVERIFY(!eps[2].overview);
        QCOMPARE(*eps[3].image, QStringLiteral("http://img.example/e21.jpg"));
        QCOMPARE(*eps[3].overview, QStringLiteral("Season two begins."));
        QCOMPARE(*eps[3].durationSecs, 2820);
        QCOMPARE(*eps[3].containerExtension, QStringLiteral("mkv"));
        const auto query = f.panel.requests().first().query;
        QCOMPARE(query.queryItemValue(QStringLiteral("action")), QStringLiteral("get_series_info"));
        QCOMPARE(query.queryItemValue(QStringLiteral("series_id")), QStringLiteral("301"));

        // "episodes" as a plain list, and replies of the wrong shape.
        f.panel.setReply(QStringLiteral("get_series_info"), "{\"episodes\":[{\"id\":\"9\",\"episode_num\":\"3\"},{\"id\":\"8\"}]}");
        const auto flat = awaitTask(f.source->episodes(show));
        QCOMPARE(flat.value->size(), 2);
        // The entry sent second, id 8, has no episode_num and still comes out ahead of id 9 with
        // number 3, so a plain list is sorted too and a missing number ranks before 3.
        QCOMPARE(flat.value->first().id, QStringLiteral("8"));
        f.panel.setReply(QStringLiteral("get_series_info"), "[]");
        QVERIFY(awaitTask(f.source->episodes(show)).value->isEmpty());
    }

    void guides()
    {
        // Programme times are given in local time, so the zone is fixed to keep the test
        // independent of the machine it runs on.
        TestEnv::TimeZoneGuard zone("Europe/London");
        Fixture f;
        const auto shortGuide = awaitTask(f.source->shortEpg(channel(QStringLiteral("101"))));
        QCOMPARE(shortGuide.value->size(), 2);
        const auto shortQuery = f.panel.requests().last().query;
        QCOMPARE(shortQuery.queryItemValue(QStringLiteral("action")), QStringLiteral("get_short_epg"));
        QCOMPARE(shortQuery.queryItemValue(QStringLiteral("stream_id")), QStringLiteral("101"));
        QCOMPARE(shortQuery.queryItemValue(QStringLiteral("limit")), QStringLiteral("2"));

        const auto got = awaitTask(f.source->epg(channel(QStringLiteral("101"))));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(f.panel.requests().last().action(), QStringLiteral("get_simple_data_table"));
        const QList<EpgProgramme> &rows = *got.value;
        QCOMPARE(rows.size(), 3); // no start, and stop not after start, are dropped
        QCOMPARE(rows[0].title, QStringLiteral("News"));
        QCOMPARE(*rows[0].description, QStringLiteral("Morning news"));
        // Times are compared as instants, whatever zone they are expressed in, which is why local
        // time needs the separate timeSpec check below. Start and end lie 3600 s apart, one hour.
        QCOMPARE(rows[0].start, QDateTime::fromSecsSinceEpoch(1'766'998'800));
        QCOMPARE(rows[0].end, QDateTime::fromSecsSinceEpoch(1'767'002'400));
        QCOMPARE(rows[0].start.timeSpec(), Qt::LocalTime);
        QVERIFY(rows[0].hasArchive);
        // The panel's start text is kept as sent beside the parsed time, because catchupUrl()
        // prefers it to the local start. Here both agree: 1'766'998'800 is 09:00 UTC on that day,
        // and London is on UTC in winter.
        QCOMPARE(*rows[0].sourceStart, QStringLiteral("2025-12-29 09:00:00"));
        QVERIFY(!rows[0].archiveCommand);
        QCOMPARE(rows[1].title, QStringLiteral("Weather"));
        QVERIFY(!rows[1].description);
        QVERIFY(rows[1].hasArchive);
        QCOMPARE(rows[2].title, QStringLiteral("Match of the Day!")); // not Base64: as sent
        QVERIFY(!rows[2].description);                              // Base64 of "null"
        QVERIFY(!rows[2].sourceStart);
        QVERIFY(!rows[2].hasArchive);
    }

    // Text is decoded when it is well-formed, padded Base64 whose bytes are UTF-8; otherwise it is
    // passed on as sent. So "TmV3cw==" becomes "News", the unpadded "TmV3cw" stays as it is, and
    // "/w==" stays too, because its single byte 0xFF never occurs in UTF-8.
    void guideText_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("read");
        QTest::newRow("base64") << "TmV3cw==" << "News";
        QTest::newRow("utf-8 in base64") << "Q2Fmw6k=" << "Caf\u00e9";
        QTest::newRow("plain") << "News at Ten" << "News at Ten";
        QTest::newRow("bytes that are not utf-8") << "/w==" << "/w==";
        QTest::newRow("unpadded") << "TmV3cw" << "TmV3cw";
        QTest::newRow("empty") << "" << "";
    }
    void guideText()
    {
        QFETCH(QString, sent);
        QFETCH(QString, read);
        QCOMPARE(XtreamReply::guideText(QJsonValue(sent)), read);
    }

    void streamAddresses()
    {
        TestEnv::TimeZoneGuard zone("Europe/London");
        const XtreamCredentials login{.server = QStringLiteral("http://tv.example:8080"),
                                      .username = QStringLiteral("a@b c"),
                                      .password = QStringLiteral("p/w&x")};
        ManualClock clock;
        const XtreamProvider source(login, QStringLiteral("m3u8"), XtreamProvider::defaultUserAgent(), clock);
        // The at sign becomes %40, the blank %20, the slash %2F and the ampersand %26. Left
        // unescaped, the slash in the password would add a path segment and push the stream id one
        // place along.
        const QString auth = QStringLiteral("a%40b%20c/p%2Fw%26x/");
        QCOMPARE(source.label(), QStringLiteral("tv.example"));
        // The cache id joins the server and the unescaped username and leaves the password out, so
        // a changed password does not change it.
        QCOMPARE(source.cacheId(), QStringLiteral("http://tv.example:8080|a@b c"));
        QCOMPARE(source.liveUrl(channel(QStringLiteral("101"))), "http://tv.example:8080/live/" + auth + "101.m3u8");
        auto &mutableSource = const_cast<XtreamProvider &>(source);
        QCOMPARE(*awaitTask(mutableSource.resolveRecordingUrl(channel(QStringLiteral("101")))).value,
                 "http://tv.example:8080/live/" + auth + "101.m3u8");
        QVERIFY(mutableSource.playbackHeaders().isEmpty());

        // The ending comes from different places: live uses the one given to the constructor,
        // films and episodes use their own container and fall back to mp4, and the catch-up
        // addresses below end in ts although live is m3u8 here.
        MediaItem::Fields film{.id = QStringLiteral("201"), .kind = MediaKind::movie, .name = QStringLiteral("F")};
        QCOMPARE(source.movieUrl(MediaItem(film)), "http://tv.example:8080/movie/" + auth + "201.mp4");
        film.containerExtension = QStringLiteral("mkv");
        QCOMPARE(source.movieUrl(MediaItem(film)), "http://tv.example:8080/movie/" + auth + "201.mkv");
        QCOMPARE(source.episodeUrl(Episode{.id = QStringLiteral("4101")}), "http://tv.example:8080/series/" + auth + "4101.mp4");
        QCOMPARE(source.episodeUrl(Episode{.id = QStringLiteral("4102"), .containerExtension = QStringLiteral("avi")}),
                 "http://tv.example:8080/series/" + auth + "4102.avi");
        QCOMPARE(*source.xmltvUrl(), QStringLiteral("http://tv.example:8080/xmltv.php?username=a%40b%20c&password=p%2Fw%26x"));

        // Catch-up: the portal's own start text when it has one, else the local start.
        const QDateTime start(QDate(2025, 7, 4), QTime(8, 5, 0), Qt::LocalTime);
        // The end is one second short of an hour, and 3599 s give 59 whole minutes, not 60. The
        // source text wins over the local start, so the address says 07-05 and not 08-05, and its
        // 30 seconds are dropped.
        EpgProgramme show{.title = QStringLiteral("Show"),
                          .start = start,
                          .end = start.addSecs(59 * 60 + 59),
                          .sourceStart = QStringLiteral("2025-07-04 07:05:30")};
        QCOMPARE(*source.catchupUrl(channel(QStringLiteral("101")), show),
                 "http://tv.example:8080/timeshift/" + auth + "59/2025-07-04:07-05/101.ts");
        show.sourceStart = QStringLiteral("2025-07-04T07:05");
        QCOMPARE(*source.catchupUrl(channel(QStringLiteral("101")), show),
                 "http://tv.example:8080/timeshift/" + auth + "59/2025-07-04:07-05/101.ts");
        // Without the source text the local start is used: 08:05 becomes 08-05, and 3600 s give 60
        // minutes.
        show.sourceStart.reset();
        show.end = start.addSecs(3600);
        QCOMPARE(*source.catchupUrl(channel(QStringLiteral("101")), show),
                 "http://tv.example:8080/timeshift/" + auth + "60/2025-07-04:08-05/101.ts");
        // A channel without catch-up gets no address, even for a programme that had one a step
        // earlier.
        QVERIFY(!source.catchupUrl(channel(QStringLiteral("101"), false), show));
        const auto resolved = awaitTask(mutableSource.resolveCatchupUrl(channel(QStringLiteral("101")), show));
        QCOMPARE(**resolved.value, "http://tv.example:8080/timeshift/" + auth + "60/2025-07-04:08-05/101.ts");
    }

    // The guide address works against the panel with a login that needs escaping.
    void xmltvAddressReachesPanel()
    {
        Fixture f;
        HttpClient client;
        HttpRequest request;
        // StrictMode makes the URL invalid if the address still holds characters that need
        // escaping. The default tolerant mode would repair some of them and hide the mistake.
        request.url = QUrl(*f.source->xmltvUrl(), QUrl::StrictMode);
        QVERIFY(request.url.isValid());
        const auto got = awaitTask(client.get(request));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(got.value->head.status, 200);
        QVERIFY(got.value->body.contains("<tv"));
    }

    // An empty message means that the wording is not fixed: the test then asks just for some error
    // text, and for FormatError on the account and the items.
    void failures_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << Mode::ServerError << "Provider returned 500";
        QTest::newRow("not JSON") << Mode::NotJson << "";
    }
    void failures()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, message);
        Fixture f;
        f.panel.setMode(mode);
        const auto account = awaitTask(f.source->account());
        const auto cats = awaitTask(f.source->categories(MediaKind::live));
        const auto items = awaitTask(f.source->items(MediaKind::live));
        const auto eps = awaitTask(f.source->episodes(channel(QStringLiteral("1"))));
        const auto guide = awaitTask(f.source->epg(channel(QStringLiteral("1"))));
        for (const QString &error : {account.errorMessage(), cats.errorMessage(), items.errorMessage(),
                                     eps.errorMessage(), guide.errorMessage()}) {
            if (message.isEmpty())
                QVERIFY2(!error.isEmpty(), "a reply that is not JSON must fail");
            else
                QCOMPARE(error, message);
        }
        if (mode == Mode::NotJson) {
            QVERIFY(failedWith<FormatError>(account));
            QVERIFY(failedWith<FormatError>(items));
        }
        // The short guide never fails.
        const auto shortGuide = awaitTask(f.source->shortEpg(channel(QStringLiteral("1"))));
        // In the same mode epg() above reported an error, while shortEpg() gives an empty list. An
        // empty short guide may therefore mean that nothing is listed or that the panel failed.
        QVERIFY(shortGuide.ok());
        QVERIFY(shortGuide.value->isEmpty());
    }

    void emptyReplies()
    {
        Fixture f;
        f.panel.setMode(Mode::EmptyLists);
        QVERIFY(awaitTask(f.source->account()).ok());
        for (MediaKind kind : {MediaKind::movie, MediaKind::series, MediaKind::live}) {
            QVERIFY(awaitTask(f.source->categories(kind)).value->isEmpty());
            QVERIFY(awaitTask(f.source->items(kind)).value->isEmpty());
        }
        QVERIFY(awaitTask(f.source->epg(channel(QStringLiteral("1")))).value->isEmpty());
        QVERIFY(awaitTask(f.source->shortEpg(channel(QStringLiteral("1")))).value->isEmpty());

        // A blank body gives empty lists; an object where a list belongs too.
        Fixture blank;
        blank.panel.setReply(QStringLiteral("get_live_streams"), "");
        // account() treats this body as a rejected login, yet categories() just finds no list in
        // it. An empty category list is therefore no proof that the login was accepted.
        blank.panel.setReply(QStringLiteral("get_live_categories"), "{\"user_info\":{\"auth\":0}}");
        blank.panel.setReply(QStringLiteral("get_simple_data_table"), "{\"epg_listings\":null}");
        const auto items = awaitTask(blank.source->items(MediaKind::live));
        QVERIFY2(items.ok(), qPrintable(items.errorMessage()));
        QVERIFY(items.value->isEmpty());
        QVERIFY(awaitTask(blank.source->categories(MediaKind::live)).value->isEmpty());
        QVERIFY(awaitTask(blank.source->epg(channel(QStringLiteral("1")))).value->isEmpty());
    }

    // Over the byte cap or the time cap the operation fails and keeps nothing.
    void caps()
    {
        Fixture big(XtreamLimits{.maxBytes = 1000, .timeLimit = 5s});
        big.panel.setMode(Mode::Oversized);
        // The cap is inclusive: 1001 bytes fail and 1000 are read. The 5 s limit keeps time out of
        // the matter. Both calls use the same source, so a reply over the cap must not spoil the
        // next one.
        big.panel.setOversizedBytes(1001);
        const auto tooLarge = awaitTask(big.source->items(MediaKind::live));
        QCOMPARE(tooLarge.errorMessage(), QStringLiteral("Provider response is larger than Luro can safely open."));
        QVERIFY(!tooLarge.value);
        big.panel.setOversizedBytes(1000);
        const auto atCap = awaitTask(big.source->items(MediaKind::live));
        QVERIFY2(atCap.ok(), qPrintable(atCap.errorMessage()));

        // The delay of 1500 ms is far beyond the 200 ms limit, so the time cap is what ends the
        // request, even on a slow machine.
        Fixture slow(XtreamLimits{.maxBytes = 1000, .timeLimit = 200ms});
        slow.panel.setMode(Mode::Slow);
        slow.panel.setSlowDelay(1500ms);
        const auto late = awaitTask(slow.source->categories(MediaKind::live));
        QVERIFY(failedWithTimeout(late));
        QCOMPARE(late.errorMessage(), QStringLiteral("Provider request timed out"));
        QVERIFY(!late.value);
    }

    // A reply over 200,000 characters is read on a background worker, to the same result.
    void largeReplyOnWorker()
    {
        Fixture f;
        const QByteArray body = manyChannels(2000);
        // Guards the test itself: were the limit raised past this body, the reply would be read in
        // place and the checks below would still pass without touching the worker.
        QVERIFY(body.size() > XtreamReply::kInPlaceParseLimit);
        f.panel.setReply(QStringLiteral("get_live_streams"), body);
        const auto got = awaitTask(f.source->items(MediaKind::live));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(got.value->size(), 2000);
        QCOMPARE(got.value->last().id(), QStringLiteral("1999"));
        QCOMPARE(*got.value->last().icon(), QStringLiteral("http://logos.example/channel.png"));

        // The same channel objects serve as categories, since just their count is checked; this
        // takes the category reader past the limit too.
        f.panel.setReply(QStringLiteral("get_live_categories"), body);
        QCOMPARE(awaitTask(f.source->categories(MediaKind::live)).value->size(), 2000);
    }
};

// The class is declared in a .cpp, so its generated .moc has to be included at the end; without it
// the code behind Q_OBJECT is missing and linking fails.
LURO_TEST(TestXtreamProvider)
#include "tst_xtream_provider.moc"
