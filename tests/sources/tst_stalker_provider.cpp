/*
 * Checks the media source built on the Stalker portal: how portal rows become categories,
 * channels, films, series and episodes, and how an item turns into an address that can be played.
 * Most tests list items first and then resolve one of them, comparing the address as well as the
 * number of create_link requests the fake portal has seen. Those counts show when a link is
 * reused, when a direct address needs no request, and when a second type is tried. Time moves only
 * through the fixture's clock, so the age of a kept link is exact. The host rules are also tested
 * on their own, without a portal.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"
#include "stalker_test_helpers.h"

#include "services/sources/reserved_live_groups.h"
#include "services/sources/source_errors.h"
#include "services/sources/stalker_play_link.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Builds what a player would hand over for a film. With no url given, the source has only the key
// to find the film's command by.
Playable filmPlayable(const QString &id, const QString &url = {})
{
    return Playable{.url = url, .title = id, .key = itemKey(MediaKind::movie, id)};
}

} // namespace

// Apart from the host and link tables, each test makes its own StalkerFixture, so links kept by
// one source cannot satisfy another test.
class TestStalkerProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void identity()
    {
        StalkerFixture f;
        // Built afresh from the same MAC and address: the label and cache id must follow from the
        // configuration alone, or a cache would not be found again by a new source.
        const ProviderConfig config = ProviderConfig::stalker(kTestMac, f.portal.address());
        QCOMPARE(f.source->label(), config.defaultName());
        QCOMPARE(f.source->cacheId(), config.id());
        QVERIFY(f.portal.requests().isEmpty()); // construction sends nothing
    }

    // The portal's own "*" genre would merge with the built-in "All channels" group.
    void liveCategories()
    {
        StalkerFixture f;
        const auto got = awaitTask(f.source->categories(MediaKind::live));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QStringList seen;
        for (const Category &c : *got.value)
            seen << c.id + u'=' + c.name;
        // Id and name are joined so that one comparison covers both, along with the order.
        QCOMPARE(seen, QStringList({"1=News", "2=Sport", "9=Kids"}));
        const auto films = awaitTask(f.source->categories(MediaKind::movie));
        QCOMPARE(films.value->size(), 3); // film categories keep their "*"
        QCOMPARE(f.portal.requests().last().type(), QStringLiteral("vod"));

        // Tells exact ids from similar ones: "fav", "recent", "catchup" and "*" are reserved,
        // while "**" only looks like one and must stay.
        const QList<Category> mixed{{.id = QStringLiteral("fav")}, {.id = QStringLiteral("5")},
                                    {.id = QStringLiteral("recent")}, {.id = QStringLiteral("catchup")},
                                    {.id = QStringLiteral("*")}, {.id = QStringLiteral("**")}};
        QStringList kept;
        for (const Category &c : ReservedLiveGroups::withoutReserved(mixed))
            kept << c.id;
        QCOMPARE(kept, QStringList({"5", "**"}));
    }

    void liveChannels()
    {
        StalkerFixture f;
        const auto got = awaitTask(f.source->items(MediaKind::live));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        const QList<MediaItem> &list = *got.value;
        // Also guards the lookups below: a failed comparison leaves the test, so byId() is not
        // dereferenced for a channel that is missing.
        QCOMPARE(idsOf(list), QStringList({"1001", "1002", "1003", "1004", "1005", "1006"}));

        const MediaItem &news = *byId(list, QStringLiteral("1001"));
        // The address is the command without its "ffmpeg " prefix; the whole command is what the
        // recording resolver carries further down.
        QCOMPARE(news.url(), QStringLiteral("http://localhost/ch/1001_"));
        QCOMPARE(news.categoryId(), QStringLiteral("1"));
        QCOMPARE(news.icon(), QStringLiteral("http://logos.example/1001.png"));
        QCOMPARE(news.epgChannelId(), QStringLiteral("news1.uk"));
        QVERIFY(news.hasCatchup());
        QCOMPARE(news.catchupDays(), 3);

        const MediaItem &sport = *byId(list, QStringLiteral("1002")); // numbers as numbers, empty logo
        QCOMPARE(sport.name(), QStringLiteral("Sport Two"));
        QCOMPARE(sport.categoryId(), QStringLiteral("2"));
        // An empty logo must become no icon at all, not an icon with an empty address.
        QCOMPARE(sport.icon(), std::nullopt);
        QCOMPARE(sport.url(), QStringLiteral("http://stream.example.com/live/1002.ts"));
        QVERIFY(sport.hasCatchup()); // "tv_archive" 1 without a duration: one day
        QCOMPARE(sport.catchupDays(), 1);

        const MediaItem &kids = *byId(list, QStringLiteral("1003")); // "allow_tv_archive" "0" comes first
        QVERIFY(!kids.hasCatchup());
        QCOMPARE(kids.catchupDays(), 0);
        QCOMPARE(kids.epgChannelId(), QStringLiteral("1003"));

        // Neither a portal path nor an engine address reaches previews as a plain address.
        QCOMPARE(kids.url(), QString());
        QCOMPARE(f.source->liveUrl(kids), QString());
        // The engine address case; it has to end up as empty as the portal path above.
        const MediaItem &trick = *byId(list, QStringLiteral("1005"));
        QCOMPARE(trick.url(), QString());
        QCOMPARE(f.source->liveUrl(trick), QString());
        QCOMPARE(f.source->liveUrl(news), QStringLiteral("http://localhost/ch/1001_"));
        // The prefix alone does not make an address: what follows "ffmpeg " is checked too, and a
        // file path yields nothing.
        QCOMPARE(f.source->liveUrl(stalkerChannel(QStringLiteral("x"), false, QStringLiteral("ffmpeg file:///etc/passwd"))),
                 QString());

        // A channel without a command: listed, but nothing to play or record.
        const MediaItem &none = *byId(list, QStringLiteral("1004"));
        QCOMPARE(none.url(), QString());
        // No resolver at all is returned, so a recording cannot be planned for a channel that has
        // nothing to ask for.
        QCOMPARE(f.source->recordingResolver(none), std::nullopt);
        QCOMPARE(awaitTask(f.source->resolveLiveUrl(none)).errorMessage(),
                 QStringLiteral("The portal did not provide a stream command."));
        QCOMPARE(awaitTask(f.source->resolveRecordingUrl(none)).errorMessage(),
                 QStringLiteral("The portal did not provide a stream command."));

        // The map holds plain strings only. It carries the full portal.php address and the command
        // with its "ffmpeg " prefix, as both are needed to ask for a link at recording time.
        const auto resolver = f.source->recordingResolver(news);
        // Checked before the dereference below, since a channel without a command gives no
        // resolver.
        QVERIFY(resolver);
        QCOMPARE(*resolver, (QMap<QString, QString>{{"kind", "stalker"},
                                                    {"portal", f.portal.address(QStringLiteral("/c/portal.php"))},
                                                    {"mac", kTestMac},
                                                    {"cmd", "ffmpeg http://localhost/ch/1001_"}}));
    }

    // A fresh link is reused for 240 seconds on the source's clock; a refresh always asks.
    void liveLinkReuse()
    {
        StalkerFixture f;
        const MediaItem news = awaitTask(f.source->items(MediaKind::live)).value->first();
        // The fake portal builds its link from the last part of the command, here "1001_".
        const QString expected = f.portal.address(QStringLiteral("/play/1001_"));
        // Counts only the live type; this number shows whether a link was reused or asked for.
        const auto links = [&] { return f.portal.count(QStringLiteral("itv"), QStringLiteral("create_link")); };

        QCOMPARE(*awaitTask(f.source->resolveLiveUrl(news)).value, expected);
        const auto &ask = f.portal.requests().last();
        QCOMPARE(ask.value("cmd"), QStringLiteral("ffmpeg http://localhost/ch/1001_"));
        QVERIFY(ask.rawQuery.endsWith("&series=0&forced_storage=undefined&disable_ad=0&download=0"));
        // At 239 s the kept link still serves, so the count stays at 1. One second later it is 240
        // s old and no longer does.
        f.clock.advance(239s);
        QCOMPARE(*awaitTask(f.source->resolveLiveUrl(news)).value, expected);
        QCOMPARE(links(), 1);
        f.clock.advance(1s);
        QCOMPARE(*awaitTask(f.source->resolveLiveUrl(news)).value, expected);
        QCOMPARE(links(), 2);
        // The link was renewed a moment ago and would still serve, so the third request shows that
        // a refresh passes over it.
        QVERIFY(awaitTask(f.source->refreshLiveUrl(news)).ok());
        QCOMPARE(links(), 3);

        // Recording links are asked with for_pvr and never kept.
        QVERIFY(awaitTask(f.source->resolveRecordingUrl(news)).ok());
        // The same call twice in a row adds two requests, taking the count from 3 to 5: the first
        // recording link was not reused.
        QVERIFY(awaitTask(f.source->resolveRecordingUrl(news)).ok());
        QCOMPARE(links(), 5);
        QVERIFY(f.portal.requests().last().rawQuery.endsWith(
            "&series=0&for_pvr=1&forced_storage=undefined&disable_ad=0&download=0"));

        // An empty base makes the portal answer without a link. The live case goes through
        // refreshLiveUrl(), as resolveLiveUrl() could still answer with the link kept above.
        f.portal.setLinkBase(QStringLiteral("itv"), QString());
        QCOMPARE(awaitTask(f.source->refreshLiveUrl(news)).errorMessage(), QStringLiteral("The portal did not create a play link."));
        QCOMPARE(awaitTask(f.source->resolveRecordingUrl(news)).errorMessage(),
                 QStringLiteral("The portal did not create a recording link."));
    }

    // Links the portal creates must be http or https, and on the home network only when that
    // is where the portal itself is.
    void createdLinkHosts_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("public host") << "http://203.0.113.9/live/" << true;
        // The fake portal runs on the loopback address, not in this network. Being local itself
        // does not open every other local host to its links.
        QTest::newRow("home network") << "http://192.168.1.20/live/" << false;
        QTest::newRow("rtmp") << "rtmp://203.0.113.9/live/" << false;
        QTest::newRow("shared range") << "http://100.64.0.1/live/" << false;
        QTest::newRow("loopback written short") << "http://127.1:9/live/" << true; // the portal's own host
        QTest::newRow("octal home network") << "http://0300.0250.1.20/live/" << false;
        QTest::newRow("mapped home network") << "http://[::ffff:10.0.0.1]/live/" << false;
        QTest::newRow("lavfi") << "lavfi://testsrc/" << false;
    }
    void createdLinkHosts()
    {
        QFETCH(QString, base);
        QFETCH(bool, accepted);
        StalkerFixture f;
        f.portal.setLinkBase(QStringLiteral("itv"), base);
        // Made by hand, so no listing is needed and only the created link decides the outcome.
        const MediaItem news = stalkerChannel(QStringLiteral("1001"), true, QStringLiteral("ffmpeg http://localhost/ch/1001_"));
        const auto got = awaitTask(f.source->resolveLiveUrl(news));
        if (accepted) {
            QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
            // Only the end of the path is compared, as the host differs from row to row.
            QVERIFY(got.value->endsWith(u"/live/1001_"));
        } else {
            // A refused link is a format error, distinct from a refused device and from a portal
            // that created no link.
            QVERIFY(failedWith<FormatError>(got));
            QCOMPARE(got.errorMessage(), QStringLiteral("The portal returned an unsafe play link."));
        }
    }

    void localPlaybackHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("local");
        const char *local[] = {"localhost", "LocalHost", "tv.localhost", "nas.local", "box.lan", "router.home", "nas",
                               "localhost.", "10.0.0.1", "127.0.0.1", "127.1", "0177.0.0.1", "0x7f.0.0.1",
                               "2130706433", "0.0.0.0", "100.64.0.1", "100.127.255.255", "169.254.1.1",
                               "172.16.0.1", "172.31.0.1", "192.168.1.20", "0300.0250.1.20", "224.0.0.1",
                               "255.255.255.255", "::", "::1", "0:0:0:0:0:0:0:1", "fd00::1", "FC00::5", "fe80::1",
                               "febf::1", "::ffff:127.0.0.1", "::ffff:10.0.0.1", "::ffff:c0a8:114", "::ffff:169.254.0.1"};
        for (const char *host : local)
            QTest::newRow(host) << QString::fromLatin1(host) << true;
        // Mostly the nearest neighbours of the local ranges: 100.63 and 100.128 lie around 100.64
        // to 100.127, 172.15 and 172.32 around 172.16 to 172.31, and fec0 follows febf. Names that
        // begin with "fd" or "fc" must not pass for IPv6 addresses, and 134744072 is 8.8.8.8.
        const char *notLocal[] = {"example.com", "fd.example.com", "fc-tv.net", "8.8.8.8", "134744072",
                                  "100.63.0.1", "100.128.0.1", "172.15.0.1", "172.32.0.1", "192.169.0.1",
                                  "169.253.0.1", "2001:db8::1", "fec0::1", "::ffff:8.8.8.8", "256.1.1.1.example"};
        for (const char *host : notLocal)
            QTest::newRow(host) << QString::fromLatin1(host) << false;
    }
    void localPlaybackHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, local);
        // Takes the bare host, without scheme, port or brackets.
        QCOMPARE(StalkerPlayLink::isLocalPlaybackHost(host), local);
    }

    void validatedLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("portalHost");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("home link, public portal") << "ffmpeg http://192.168.1.20/a" << "portal.example.com" << "";
        // The same link as above is accepted once the portal has that address itself.
        QTest::newRow("home link, portal there") << "http://192.168.1.20/a" << "192.168.1.20" << "http://192.168.1.20/a";
        // The two hosts are compared by the address they stand for and not as text: 0300.0250.1.20
        // is 192.168.1.20.
        QTest::newRow("portal written in octal") << "http://192.168.1.20/a" << "0300.0250.1.20" << "http://192.168.1.20/a";
        // Also shows that a blank in the path comes back as %20, so the result is ready for use as
        // an address.
        QTest::newRow("172.32 is public") << "http://172.32.0.1/a b" << "portal.example.com" << "http://172.32.0.1/a%20b";
        QTest::newRow("172.31 is not") << "http://172.31.0.1/a" << "portal.example.com" << "";
        // Scheme and host are lowered because case has no meaning there; the path keeps its
        // capitals, since a server may tell them apart.
        QTest::newRow("normalised") << "HTTP://Cdn.Example.COM/Live/1.ts" << "portal.example.com"
                                    << "http://cdn.example.com/Live/1.ts";
        QTest::newRow("https") << "https://cdn.example.com/1.m3u8" << "portal.example.com" << "https://cdn.example.com/1.m3u8";
        QTest::newRow("rtmp") << "rtmp://cdn.example.com/1" << "portal.example.com" << "";
        QTest::newRow("no host") << "http:///1.ts" << "portal.example.com" << "";
        QTest::newRow("a path") << "/media/1.mpg" << "portal.example.com" << "";
        QTest::newRow("mapped loopback") << "http://[::ffff:7f00:1]/1" << "portal.example.com" << "";
    }
    void validatedLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, portalHost);
        QFETCH(QString, expected);
        // validated() is given the bare address, so the player prefix is cut here: "ffmpeg " has 7
        // characters.
        const QString address = link.startsWith(u"ffmpeg ") ? link.mid(7) : link;
        if (expected.isEmpty()) {
            // Called directly and not through awaitTask(), so the error arrives as an exception.
            QVERIFY_THROWS_EXCEPTION(FormatError, StalkerPlayLink::validated(address, portalHost));
            return;
        }
        QCOMPARE(StalkerPlayLink::validated(address, portalHost), expected);
    }

    void films()
    {
        StalkerFixture f;
        const auto got = awaitTask(f.source->items(MediaKind::movie));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        const QList<MediaItem> &list = *got.value;
        // The order of the ids matters below, where list[0] to list[2] are used by position.
        QCOMPARE(idsOf(list), QStringList({"42", "43", "44", "46"})); // a repeated id and an empty name left out

        const MediaItem &road = list[0];
        QCOMPARE(road.name(), QStringLiteral("The Long Road"));
        QCOMPARE(road.kind(), MediaKind::movie);
        QCOMPARE(road.categoryId(), QStringLiteral("10"));
        QCOMPARE(road.year(), QStringLiteral("1999"));
        QCOMPARE(road.rating(), 7.4);
        QCOMPARE(road.tmdbId(), 603);
        QCOMPARE(road.added(), 1'700'000'000);
        QCOMPARE(road.plot(), QStringLiteral("A road."));
        QCOMPARE(road.containerExtension(), QStringLiteral("mkv"));
        // Unset here, while a channel without a plain address has an empty one, as liveChannels()
        // shows.
        QCOMPARE(road.url(), std::nullopt); // a portal path is no address
        const MediaItem &sky = list[1];
        QCOMPARE(sky.categoryId(), QStringLiteral("11"));
        // An unusable rating has to be missing, not 0, which would read as a very bad film.
        QCOMPARE(sky.rating(), std::nullopt);
        QCOMPARE(sky.year(), QStringLiteral("2011"));
        QCOMPARE(f.source->movieUrl(sky), QStringLiteral("http://cdn.example.com/films/43.mp4"));
        QCOMPARE(list[2].added(), 1'600'000'000);

        // Counts link requests of the film type; the expected numbers below build on each other,
        // so the order of the calls matters.
        const auto links = [&] { return f.portal.count(QStringLiteral("vod"), QStringLiteral("create_link")); };
        // A public direct address needs no portal; a local one not on the portal is asked for.
        QCOMPARE(*awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("43")))).value,
                 QStringLiteral("http://cdn.example.com/films/43.mp4"));
        QCOMPARE(links(), 0);
        QCOMPARE(*awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("44")))).value,
                 f.portal.address(QStringLiteral("/play/44.mp4")));
        QCOMPARE(links(), 1);
        // A film is asked with series 0; episodes send 1, as seriesAndEpisodes() shows.
        QCOMPARE(f.portal.requests().last().value("series"), QStringLiteral("0"));
        QCOMPARE(*awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("42")))).value,
                 f.portal.address(QStringLiteral("/play/film_42.mpg")));
        // A portal path is sent back as the command unchanged, with no prefix and no host added.
        QCOMPARE(f.portal.requests().last().value("cmd"), QStringLiteral("/media/film_42.mpg"));
        f.clock.advance(200s);
        // Film 42 was resolved 200 s ago, within the 240 s a link is kept, so the count stays at
        // 2: one request for film 44 and one for film 42.
        QVERIFY(awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("42")))).ok());
        QCOMPARE(links(), 2);

        // Film 46 is listed but has no command, and no address comes with the Playable either, so
        // there is nothing to ask with.
        QCOMPARE(awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("46")))).errorMessage(),
                 QStringLiteral("The portal did not provide a play command."));
        // A film never listed here plays by its own address as the command.
        QCOMPARE(*awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("99"), QStringLiteral("/media/99.mpg")))).value,
                 f.portal.address(QStringLiteral("/play/99.mpg")));
        // A film whose link comes back empty is not asked again as a series.
        f.clock.advance(40s);
        // Film 44 got its link at 0 s and the clock now stands at 240 s. The kept link has run
        // out, so the portal really is asked and answers with nothing.
        f.portal.setLinkBase(QStringLiteral("vod"), QString());
        QCOMPARE(awaitTask(f.source->resolveVodUrl(filmPlayable(QStringLiteral("44")))).errorMessage(),
                 QStringLiteral("The portal did not create a play link."));
        QCOMPARE(f.portal.count(QStringLiteral("series"), QStringLiteral("create_link")), 0);
    }

    // Without an "all" listing, films are read category by category and listed once each.
    void filmsByCategory()
    {
        StalkerFixture f;
        // An empty "*" listing is what sends the source on to the single categories.
        f.portal.setListing(QStringLiteral("vod"), QStringLiteral("*"), {});
        f.portal.setListing(QStringLiteral("vod"), QStringLiteral("10"), stalkerRows(0, 3, "f"));
        // The two categories overlap: f0 to f2 in the first, f2 to f4 in the second. Film f2 may
        // appear only once in the result.
        f.portal.setListing(QStringLiteral("vod"), QStringLiteral("11"), stalkerRows(2, 5, "f"));
        const auto got = awaitTask(f.source->items(MediaKind::movie));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(idsOf(*got.value), QStringList({"f0", "f1", "f2", "f3", "f4"}));
        QStringList categories;
        for (const auto &r : f.portal.requests()) {
            // Each listing asks page 0 once, so counting only that page gives one entry per
            // listing, in the order they were begun.
            if (r.action() == u"get_ordered_list" && r.value("p") == u"0")
                categories << r.value("category");
        }
        QCOMPARE(categories, QStringList({"*", "*", "10", "11"})); // "*" again as the portal's own category
    }

    void seriesAndEpisodes()
    {
        StalkerFixture f;
        const auto series = awaitTask(f.source->items(MediaKind::series));
        QVERIFY2(series.ok(), qPrintable(series.errorMessage()));
        // The id "7:7" holds a colon of its own, which is what makes the episode ids below hard to
        // take apart.
        QCOMPARE(idsOf(*series.value), QStringList({"7:7", "8"}));
        const MediaItem show = series.value->first();
        QCOMPARE(show.icon(), QStringLiteral("http://covers.example/s7.jpg"));

        const auto got = awaitTask(f.source->episodes(show));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QStringList seen;
        // Packs id, season, number, title and length into one string; "-" stands for a length that
        // is not known, which must differ from 0.
        for (const Episode &e : *got.value)
            seen << QStringLiteral("%1 %2x%3 %4 %5").arg(e.id).arg(e.season).arg(e.number).arg(e.title)
                        .arg(e.durationSecs ? QString::number(*e.durationSecs) : QStringLiteral("-"));
        QCOMPARE(seen, QStringList({"7:7:1:1 1x1 Pilot 600", "7:7:2:1 2x1 Episode 1 3723", "7:7:2:2 2x2 Episode 2 150",
                                    "7:7:2:3 2x3 Finale -"}));
        // The whole id goes to the portal, not just the part before the colon.
        QCOMPARE(f.portal.requests().last().value("movie_id"), QStringLiteral("7:7"));
        const Episode &finale = got.value->last();
        QCOMPARE(f.source->episodeUrl(finale), QStringLiteral("http://cdn.example.com/ep/7_2_3.mp4"));
        // This episode has only a portal command, so there is no address to give without asking.
        QCOMPARE(f.source->episodeUrl(got.value->first()), QString());

        // Episode ids hold ":" themselves: the id is what follows the series key.
        const auto play = [&](const Episode &e) {
            // Only the key is filled in, so the source has to find the episode's command itself.
            // Splitting the key at the last colon would give a wrong id.
            return awaitTask(f.source->resolveVodUrl(Playable{.key = episodeResumeKey(show.key(), e.id)}));
        };
        QCOMPARE(*play(got.value->at(1)).value, f.portal.address(QStringLiteral("/play/7_2_1.mpg")));
        const auto &ask = f.portal.requests().last();
        QCOMPARE(ask.type(), QStringLiteral("vod"));
        QCOMPARE(ask.value("cmd"), QStringLiteral("/media/7_2_1.mpg"));
        // Not the number of the episode: the second episode of the season, played further down,
        // sends 1 as well.
        QCOMPARE(ask.value("series"), QStringLiteral("1"));
        QCOMPARE(*play(finale).value, QStringLiteral("http://cdn.example.com/ep/7_2_3.mp4"));

        // An episode whose "vod" link comes back empty is asked again as "series".
        f.portal.setLinkBase(QStringLiteral("vod"), QString());
        // An episode not played so far, so no kept link can hide the empty answer of "vod".
        QCOMPARE(*play(got.value->at(2)).value, f.portal.address(QStringLiteral("/play/7_2_2.mpg")));
        // The repeat changes the type only; the series parameter stays as it was.
        QCOMPARE(f.portal.requests().last().type(), QStringLiteral("series"));
        QCOMPARE(f.portal.requests().last().value("series"), QStringLiteral("1"));
    }

    void catchupLinks()
    {
        StalkerFixture f;
        const MediaItem news = stalkerChannel(QStringLiteral("1001"));
        // A programme one hour long, 1,699,990,000 to 1,699,993,600. The cases below copy it and
        // change a single field each.
        const EpgProgramme past{.title = QStringLiteral("Match"),
                                .start = QDateTime::fromSecsSinceEpoch(1'699'990'000),
                                .end = QDateTime::fromSecsSinceEpoch(1'699'993'600),
                                .hasArchive = true,
                                .archiveCommand = QStringLiteral("auto /media/77_1001.mpg")};
        // Takes the type, as catch-up links are asked for under two of them and each is counted by
        // itself.
        const auto links = [&](const char *type) { return f.portal.count(QLatin1String(type), QStringLiteral("create_link")); };

        // Dereferenced twice: the outer value is there when the call did not fail, the inner one
        // when there is a link.
        QCOMPARE(**awaitTask(f.source->resolveCatchupUrl(news, past)).value, f.portal.address(QStringLiteral("/play/77_1001.mpg")));
        // Unlike a direct address, a portal command is sent whole, with its "auto " in front.
        QCOMPARE(f.portal.requests().last().value("cmd"), QStringLiteral("auto /media/77_1001.mpg"));
        f.clock.advance(100s);
        QVERIFY(awaitTask(f.source->resolveCatchupUrl(news, past)).ok());
        // Still 1 after the second call: a catch-up link 100 s old is reused like a live one.
        QCOMPARE(links("tv_archive"), 1);

        // Nothing from "tv_archive": "itv" is asked; nothing from either is no error.
        f.portal.setLinkBase(QStringLiteral("tv_archive"), QString());
        EpgProgramme other = past;
        // Another start makes it a different programme; the link of the first is still kept and
        // would otherwise answer without any request.
        other.start = past.start.addSecs(3600);
        QCOMPARE(**awaitTask(f.source->resolveCatchupUrl(news, other)).value, f.portal.address(QStringLiteral("/play/77_1001.mpg")));
        QCOMPARE(links("itv"), 1);
        f.portal.setLinkBase(QStringLiteral("itv"), QString());
        // Moved once more, because the programme an hour later now has a kept link from "itv".
        other.start = past.start.addSecs(7200);
        const auto none = awaitTask(f.source->resolveCatchupUrl(news, other));
        // Having no link is a normal result here and not an error, unlike with live channels,
        // films and recordings.
        QVERIFY(none.ok());
        QCOMPARE(*none.value, std::nullopt);

        // No catch-up on the channel, no archive on the programme, or a blank command: no ask.
        const int before = f.portal.requests().size();
        EpgProgramme blank = past;
        // Blanks only, so a test for an empty string would not be enough to catch it.
        blank.archiveCommand = QStringLiteral("  ");
        EpgProgramme unarchived = past;
        unarchived.hasArchive = false;
        QCOMPARE(*awaitTask(f.source->resolveCatchupUrl(stalkerChannel(QStringLiteral("1001"), false), past)).value, std::nullopt);
        QCOMPARE(*awaitTask(f.source->resolveCatchupUrl(news, blank)).value, std::nullopt);
        QCOMPARE(*awaitTask(f.source->resolveCatchupUrl(news, unarchived)).value, std::nullopt);
        // The total number of requests is compared, not just the links, so no other request may
        // slip out either.
        QCOMPARE(f.portal.requests().size(), before);

        // A direct public address plays as it is.
        EpgProgramme direct = past;
        // The prefix is cut and the public address used directly; the request count below stays
        // the same even though the programme has an archive.
        direct.archiveCommand = QStringLiteral("ffmpeg http://cdn.example.com/archive/77.ts");
        QCOMPARE(**awaitTask(f.source->resolveCatchupUrl(news, direct)).value, QStringLiteral("http://cdn.example.com/archive/77.ts"));
        QCOMPARE(f.portal.requests().size(), before);
    }
};

// As with the portal tests, the class has Q_OBJECT inside a .cpp file, so the .moc include has to
// follow it.
LURO_TEST(TestStalkerProvider)
#include "tst_stalker_provider.moc"
