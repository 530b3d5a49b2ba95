/*
 * Runs a GuideIndex against fake servers and sources and checks where its rows come from, when it
 * loads again, how channels map to guide ids and which listings it hands out. Most tests fill a
 * FakeGuideSource, run ensure() to its end, then read the rows, the error, the load time and the
 * cache file. Tests that act in the middle of a load keep the task of ensure(), hold the source's
 * replies and release them before awaiting it. Another index on the same clock plays the next
 * start of the program and shares only the cache file, found by source id. That file can appear
 * after ensure() has ended, so the tests poll for it.
 */
#include "guide_fixtures.h"

#include "support/fake_xmltv_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "platform/fnv.h"

#include "services/guide/guide_index_cache.h"
#include "services/guide/guide_index_map.h"
#include "services/sources/xtream_provider.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <algorithm>

using namespace GuideFixtures;
using namespace std::chrono_literals;

namespace {

// Short guides are requested several at a time, so call lists are compared without their order.
// The list comes by value and the caller's copy stays as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Keeps the order of the rows, so a comparison of titles also checks their order.
QStringList titles(const GProgList &progs)
{
    QStringList out;
    for (const GProg &prog : progs)
        out.append(prog.title);
    return out;
}

// The same for the listings handed out for one channel, where the order shows the sorting by
// start.
QStringList titles(const QList<EpgProgramme> &programmes)
{
    QStringList out;
    for (const EpgProgramme &p : programmes)
        out.append(p.title);
    return out;
}

// The two programmes of the small fixture guide on bbc.one.uk.
const QStringList kBbcTitles{u"Arsenal v Chelsea"_qs, u"Q&A: Tom & Jerry"_qs};

// The guide id is in mixed case while the rows of the guide say bbc.one.uk, so each test that
// finds rows through this channel also needs the map to fold case. The static list lives on, so
// the reference returned stays valid.
const QList<MediaItem> &bbcChannels()
{
    static const QList<MediaItem> channels{channel(u"2"_qs, u"BBC One HD"_qs, u"BBC.One.UK"_qs)};
    return channels;
}

} // namespace

// Qt Test runs the private slots as tests and calls cleanup() after each one. A slot ending in
// _data is no test itself: it supplies the rows for the slot of the same name, which then runs
// once per row.
class TestGuideIndex : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An index that goes wakes its settle waiters on the next pass of the loop: let it run, so
    // no waiter of one test function outlives it.
    void cleanup() { QTest::qWait(20); }

    // The name is "guide_" and the 32-bit FNV-1a hash of the source id in hex. The first check is
    // a literal, so it also fails if the shared hash function itself changes; with another name, a
    // cache already on disk would no longer be found.
    void cacheName()
    {
        QCOMPARE(GuideCache::cacheName(u"abc"_qs), u"guide_1a47e90b"_qs);
        // The UTF-8 bytes are hashed, not the UTF-16 units.
        QCOMPARE(GuideCache::cacheName(u"caf\u00e9"_qs), u"guide_"_qs + QString::number(fnv1a32Bytes("caf\xC3\xA9"), 16));
    }

    // Cache first, then the download, then the short guides; every new result goes to the cache.
    void loadOrder()
    {
        // Three indexes in turn play three starts of the program at kNow, one hour later and seven
        // hours later. The server's list of user agents serves as the count of downloads.
        FakeXmltvServer server;
        IndexFixture f;
        const QList<MediaItem> channels{channel(u"1"_qs, u"News 24"_qs), bbcChannels().first()};
        // A channel without a guide id has its rows under "key:live:" and its id. This row ends at
        // kNow + 5 h, and the third start at + 7 h still shows it, because the window reaches back
        // further than those two hours.
        const GProg fallbackRow{u"key:live:1"_qs, u"Fallback news"_qs, std::nullopt, kNow - 600, kNow + 5 * 3600, {}};

        // First start: no cache and the guide address answers 404, so the short guides fill it.
        auto first = std::make_shared<FakeGuideSource>();
        first->guideUrl = server.url(u"/missing"_qs).toString();
        // Only channel 1 gets a short guide. Channel 2 is asked as well and fails, which must
        // neither lose the row of channel 1 nor set an error.
        first->guides.insert(u"1"_qs, {programme(fallbackRow.title, fallbackRow.start, fallbackRow.stop)});
        QVERIFY(f.ensure(first, channels));
        QCOMPARE(f.index.progs(), GProgList{fallbackRow});
        QCOMPARE(server.userAgents(), QList<QByteArray>{XtreamProvider::defaultUserAgent().toUtf8()});
        QCOMPARE(sorted(first->guideCalls), QStringList({u"1"_qs, u"2"_qs}));
        QVERIFY(!f.index.error());
        QVERIFY(!f.index.loading());
        // The next index can only start from the file, so wait until it is written.
        QTRY_VERIFY(cacheText(first->id));

        // Next start an hour later: the cache alone, without a download or a short guide.
        f.clock.advance(1h);
        // A new source object with the same id finds the same cache. Its guide address works now,
        // so a needless download would show up in the server's count.
        auto again = std::make_shared<FakeGuideSource>();
        again->guideUrl = server.url(u"/guide.xml"_qs).toString();
        GuideIndex second({}, f.clock, IndexFixture::limits());
        QVERIFY(awaitTask(second.ensure(again, channels)).ok());
        QCOMPARE(second.progs(), GProgList{fallbackRow});
        // The load time is the one stored in the cache, kNow, and not the hour-later time of
        // reading it. The six hours therefore run on across restarts.
        QCOMPARE(second.loadedAt(), std::optional(at(kNow)));
        QCOMPARE(server.userAgents().size(), 1);
        QVERIFY(again->guideCalls.isEmpty());

        // Seven hours after the cache was written: it shows at once, then the download replaces it.
        f.clock.advance(6h);
        GuideIndex third({}, f.clock, IndexFixture::limits());
        QStringList seen;
        // Each signal records the loading flag and the titles at that moment. "1 Fallback news"
        // thus proves that the cached rows were on show while the load was still running.
        connect(&third, &GuideIndex::changed, this, [&] {
            seen.append(QString::number(third.loading()) + u' ' + titles(third.progs()).join(u'|'));
        });
        QVERIFY(awaitTask(third.ensure(again, channels)).ok());
        QVERIFY2(seen.contains(u"1 Fallback news"_qs), qPrintable(seen.join(u", ")));
        QCOMPARE(titles(third.progs()), kBbcTitles);
        // One sport kind for each row: the two lists go together by position.
        QCOMPARE(third.sportKinds().size(), third.progs().size());
        QCOMPARE(third.loadedAt(), std::optional(f.clock.now()));
        // The first start's 404 and this download; the second start added none.
        QCOMPARE(server.userAgents().size(), 2);
        QVERIFY(again->guideCalls.isEmpty());
        QTRY_VERIFY(cacheText(again->id).value_or(QByteArray()).contains("Arsenal v Chelsea"));
    }

    // The real Xtream panel: its XMLTV document, then its short guides when the document is empty.
    void xtreamSource()
    {
        FakeXtreamServer server;
        IndexFixture f;
        // The expected programme runs from 09:00 to 10:00 UTC, so this time lies inside it.
        f.clock.set(QDateTime::fromSecsSinceEpoch(1'767'000'600)); // 2025-12-29 09:30 UTC
        const QList<MediaItem> channels{channel(u"1"_qs, u"BBC One"_qs, u"bbc1.uk"_qs)};
        auto source = std::make_shared<XtreamProvider>(
            XtreamCredentials{server.server(), server.username(), server.password()}, u"ts"_qs, u"LuroTest/2"_qs,
            f.clock);
        QVERIFY(f.ensure(source, channels));
        QCOMPARE(f.index.progs(), GProgList({{u"bbc1.uk"_qs, u"News"_qs, std::nullopt, 1'766'998'800, 1'767'002'400, {}}}));
        QCOMPARE(server.requests().last().path, u"/xmltv.php"_qs);
        QCOMPARE(server.requests().last().userAgent, QByteArray("LuroTest/2"));

        // A well-formed document without programmes: the download itself succeeds, and only the
        // lack of rows sends the load on to the short guides.
        server.setXmltv("<?xml version=\"1.0\"?><tv></tv>");
        // The clock has not moved since the first load, so only force makes this one ask the
        // server again.
        QVERIFY(f.ensure(source, channels, true));
        QCOMPARE(server.requests().last().action(), u"get_simple_data_table"_qs);
        QVERIFY(!f.index.progs().isEmpty());
        // Rows from short guides go under the channel's key even though this channel has a guide
        // id. The listings below must therefore look under the key too.
        for (const GProg &prog : f.index.progs())
            QCOMPARE(prog.channel, u"key:live:1"_qs);
        QVERIFY(titles(f.index.progs()).contains(u"News"_qs));
        const std::optional<QList<EpgProgramme>> listed = f.index.listingsFor(channels.first());
        QVERIFY(listed && !listed->isEmpty());
    }

    // While one load runs, further calls of ensure() must do nothing, whether they are forced or
    // name another source.
    void noOverlap()
    {
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->holdGuides = true;
        source->guides.insert(u"1"_qs, {programme(u"One"_qs, kNow, kNow + 3600)});
        const QList<MediaItem> channels{channel(u"1"_qs, u"One"_qs)};

        // The task is kept instead of awaited, so the load stays open while its one short guide is
        // held.
        QCoro::Task<void> running = f.index.ensure(source, channels);
        QVERIFY(f.index.loading());
        QTRY_COMPARE(source->guideCalls, QStringList{u"1"_qs}); // past the cache, in the fallback
        // Connected only now, so that it counts nothing but signals caused by the two calls below.
        QSignalSpy changes(&f.index, &GuideIndex::changed);
        // Not queued either: forced or not, a call during a load ends at once and asks nothing.
        QVERIFY(f.ensure(source, channels, true));
        QVERIFY(f.ensure(std::make_shared<FakeGuideSource>(), channels));
        QCOMPARE(source->guideCalls, QStringList{u"1"_qs});
        QCOMPARE(changes.size(), 0);

        source->releaseAll();
        // Only the first load delivers. The call count after it is still one, so the forced call
        // was not kept for later either.
        QVERIFY(awaitTask(std::move(running)).ok());
        QCOMPARE(titles(f.index.progs()), QStringList{u"One"_qs});
        QCOMPARE(source->guideCalls, QStringList{u"1"_qs});
    }

    // Downloads are counted at the edges of the rule: one at the start, none at 5:59:59, one when
    // forced at that same moment, and one exactly six hours after the forced load.
    void sixHourRule()
    {
        FakeXmltvServer server;
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->guideUrl = server.url(u"/guide.xml"_qs).toString();
        QVERIFY(f.ensure(source, bbcChannels()));
        QCOMPARE(server.userAgents().size(), 1);

        // One second short of six hours still counts as fresh.
        f.clock.advance(6h - 1s);
        QVERIFY(f.ensure(source, bbcChannels()));
        QCOMPARE(server.userAgents().size(), 1);

        QVERIFY(f.ensure(source, bbcChannels(), true));
        QCOMPARE(server.userAgents().size(), 2);
        // A forced load restarts the six hours, so the next step measures from here and not from
        // the first load.
        QCOMPARE(f.index.loadedAt(), std::optional(f.clock.now()));

        // Exactly six hours is already due: the limit belongs to the old side.
        f.clock.advance(6h);
        QVERIFY(f.ensure(source, bbcChannels()));
        QCOMPARE(server.userAgents().size(), 3);

        // Force on a new index skips its fresh cache too.
        QTRY_VERIFY(cacheText(source->id));
        // A new index holds nothing and would take the cache written moments ago; force makes it
        // download instead, the fourth request.
        GuideIndex other({}, f.clock, IndexFixture::limits());
        QVERIFY(awaitTask(other.ensure(source, bbcChannels(), true)).ok());
        QCOMPARE(server.userAgents().size(), 4);
        QCOMPARE(titles(other.progs()), kBbcTitles);
    }

    // The owner clears the index when it switches sources: the old load's result is dropped.
    void sourceSwitchMidLoad()
    {
        IndexFixture f;
        const QList<MediaItem> channels{channel(u"1"_qs, u"One"_qs)};
        auto a = std::make_shared<FakeGuideSource>();
        // Different ids give the two sources separate cache files, so the end of the test can tell
        // whose result was written.
        a->id = u"a"_qs;
        a->holdGuides = true;
        a->guides.insert(u"1"_qs, {programme(u"From a"_qs, kNow, kNow + 3600)});
        auto b = std::make_shared<FakeGuideSource>();
        b->id = u"b"_qs;
        b->guides.insert(u"1"_qs, {programme(u"From b"_qs, kNow, kNow + 3600)});

        // The short guide of a is held, which keeps this load open across the clear() below.
        QCoro::Task<void> loadingA = f.index.ensure(a, channels);
        QCoro::Task<void> waiting = f.index.settled();
        QVERIFY(!waiting.isReady());
        // Clearing does not end the running load. The index stays busy until a replies, which is
        // why the call for b on the next line starts nothing.
        f.index.clear();
        QVERIFY(f.ensure(b, channels)); // still loading: returns at once
        QVERIFY(b->guideCalls.isEmpty());

        a->releaseAll();
        QVERIFY(awaitTask(std::move(loadingA)).ok());
        // The waiter is released when the dropped load ends, although no source has been loaded by
        // then.
        QVERIFY(awaitTask(std::move(waiting), 1000).ok());
        // The late result of a must leave no trace: no rows, no error, no provider and no load
        // time.
        QVERIFY(f.index.progs().isEmpty());
        QVERIFY(!f.index.error());
        QVERIFY(!f.index.provider());
        QVERIFY(!f.index.loadedAt());
        QVERIFY(!f.index.loading());

        // The same call works now that the old load has ended; the owner has to ask again, since
        // the earlier call was not queued.
        QVERIFY(f.ensure(b, channels));
        QCOMPARE(titles(f.index.progs()), QStringList{u"From b"_qs});
        // That a file does not appear cannot be polled for, so give a late write time to show
        // itself before checking.
        QTest::qWait(100);
        QVERIFY(!cacheText(a->id));
        QVERIFY(cacheText(b->id));
    }

    // settled() ends at once when nothing runs or when rows of the same source are already loaded.
    // It waits only while a load starts from nothing.
    void settled()
    {
        IndexFixture f;
        const QList<MediaItem> channels{channel(u"1"_qs, u"One"_qs)};
        auto a = std::make_shared<FakeGuideSource>();
        a->guides.insert(u"1"_qs, {programme(u"From a"_qs, kNow, kNow + 3600)});
        QVERIFY(awaitTask(f.index.settled(), 100).ok()); // nothing runs
        QVERIFY(f.ensure(a, channels));

        // A reload of the same source: what was loaded still shows, so nothing waits.
        a->holdGuides = true;
        // Forced, because the load just before is still fresh and nothing would run otherwise.
        QCoro::Task<void> reloading = f.index.ensure(a, channels, true);
        QVERIFY(f.index.loading());
        QVERIFY(awaitTask(f.index.settled(), 100).ok());
        // Releasing frees only the requests held at that moment. Done before the request arrives,
        // it would free nothing and the guide would stay held.
        QTRY_VERIFY(a->guidesInFlight > 0); // the channel map is made a turn later, on a worker
        a->releaseAll();
        QVERIFY(awaitTask(std::move(reloading)).ok());

        // A load for another source starts from nothing: settled waits for it.
        auto b = std::make_shared<FakeGuideSource>();
        // Another id, so that b does not find the cache of a.
        b->id = u"b"_qs;
        b->holdGuides = true;
        b->guides.insert(u"1"_qs, {programme(u"From b"_qs, kNow, kNow + 3600)});
        QCoro::Task<void> loadingB = f.index.ensure(b, channels);
        // Starting a load for another source drops the old load time at once, without a call of
        // clear().
        QVERIFY(!f.index.loadedAt());
        // Taken while the load is open, then checked once b's request is known to be held. The
        // task is thus seen waiting on a load that is really under way.
        QCoro::Task<void> waiting = f.index.settled();
        QTRY_VERIFY(b->guidesInFlight > 0); // b's load is under way, its guide held
        QVERIFY(!waiting.isReady());
        b->releaseAll();
        QVERIFY(awaitTask(std::move(waiting)).ok());
        QCOMPARE(titles(f.index.progs()), QStringList{u"From b"_qs});
        QVERIFY(awaitTask(std::move(loadingB)).ok());
    }

    // A clear() in the middle of the download must drop the document, skip the short guides and
    // write no cache.
    void clearDuringDownload()
    {
        FakeXmltvServer server;
        // Slows the reply down so that clear() falls inside the download and not after it.
        server.setDrip(64, 5ms);
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->guideUrl = server.url(u"/drip.xml"_qs).toString();
        QCoro::Task<void> loading = f.index.ensure(source, bbcChannels());
        // Wait for the request to reach the server; cleared any earlier, the test would not cover
        // the download step.
        QTRY_COMPARE(server.userAgents().size(), 1);
        f.index.clear();
        // The long limit leaves room for the slowed reply.
        QVERIFY(awaitTask(std::move(loading), 30000).ok());
        QVERIFY(f.index.progs().isEmpty());
        QVERIFY(!f.index.error());
        QVERIFY(source->guideCalls.isEmpty()); // no fallback for a source the index no longer holds
        QTest::qWait(100);
        QVERIFY(!cacheText(source->id));
    }

    // An outage of the provider shows the error, never reaches the cache and never blocks the
    // next download.
    void emptyGuideMend()
    {
        FakeXmltvServer server;
        // A guide without programmes: the server answers, but there is nothing to show.
        server.setGuide(xmltv({}));
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>(); // every short guide fails
        source->guideUrl = server.url(u"/guide.xml"_qs).toString();
        const QList<MediaItem> channels{channel(u"1"_qs, u"News"_qs), bbcChannels().first()};

        QVERIFY(f.ensure(source, channels));
        // The error appears only after both the document and the short guides have given no rows.
        QCOMPARE(f.index.error(), std::optional(GuideIndex::noGuideText()));
        QVERIFY(f.index.progs().isEmpty());
        QCOMPARE(source->guideCalls.size(), 2);
        // Time for a wrong write to show up. An empty result in the cache would look like a fresh
        // guide at the next start.
        QTest::qWait(150);
        QVERIFY(!cacheText(source->id));

        // An earlier guide in the cache, 7 hours old: it stays in the file and on screen.
        const GProgList old{{u"bbc.one.uk"_qs, u"Old news"_qs, std::nullopt, kNow - 3600, kNow + 3600, {}}};
        // encode() takes milliseconds while the rows hold seconds, hence the factor. At seven
        // hours the cache is past the six-hour limit, so a download is tried, but its row still
        // ends an hour from now and can be shown.
        const QByteArray oldText = GuideCache::encode(old, (kNow - 7 * 3600) * 1000);
        QVERIFY(writeCache(source->id, oldText));
        GuideIndex second({}, f.clock, IndexFixture::limits());
        QVERIFY(awaitTask(second.ensure(source, channels)).ok());
        QCOMPARE(server.userAgents().size(), 2);
        QCOMPARE(second.progs(), old);
        // The load time stays that of the old guide; the failed download must not make it look
        // fresh. No error is set, since there are rows to show.
        QCOMPARE(second.loadedAt(), std::optional(at(kNow - 7 * 3600)));
        QVERIFY(!second.error());
        QTest::qWait(150);
        // Compared byte for byte: the file has not even been written again with the same rows.
        QCOMPARE(cacheText(source->id), std::optional(oldText));

        // An empty cache written moments ago does not stand in for the guide either.
        QVERIFY(writeCache(source->id, GuideCache::encode({}, kNow * 1000)));
        GuideIndex third({}, f.clock, IndexFixture::limits());
        QVERIFY(awaitTask(third.ensure(source, channels)).ok());
        QCOMPARE(server.userAgents().size(), 3);
        QCOMPARE(third.error(), std::optional(GuideIndex::noGuideText()));

        // The provider is back: the next load downloads and caches its guide.
        server.setGuide(FakeXmltvServer::smallGuide());
        // The clock stands still and force is not set, yet the load runs: one that ended without
        // rows does not count for the six-hour rule.
        QVERIFY(awaitTask(third.ensure(source, channels)).ok());
        QCOMPARE(titles(third.progs()), kBbcTitles);
        QVERIFY(!third.error());
        QTRY_VERIFY(cacheText(source->id).value_or(QByteArray()).contains("Arsenal v Chelsea"));
    }

    // The first half checks the file an index writes, the second how an index reads one back at
    // the edge of the window.
    void cacheFile()
    {
        FakeXmltvServer server;
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->guideUrl = server.url(u"/guide.xml"_qs).toString();
        QVERIFY(f.ensure(source, bbcChannels()));
        // Wait for the index's own write before the file is replaced below; landing later, it
        // could overwrite the test's rows.
        QTRY_VERIFY(cacheText(source->id));
        const QByteArray text = *cacheText(source->id);
        // The length is given because the mark contains a zero byte, where a plain C string would
        // end. The eighth byte is the number of the form, 2.
        QVERIFY2(text.startsWith(QByteArrayView("LGUIDE\0\x02", 8)), text.left(8).toHex().constData());
        QVERIFY(text.contains("Arsenal v Chelsea"));
        // With a window start of 0 no row of this guide is old enough to be left out, so the file
        // can be compared with the index in full.
        const std::optional<CachedGuide> back = GuideCache::decode(text, 0);
        QVERIFY(back);
        QCOMPARE(back->progs, f.index.progs());

        // Reading drops a row that ends exactly at the window start (the parser keeps it).
        const qint64 windowStart = kNow - GuideIndex::kWindowBackSecs;
        // The two rows differ by one second at the end: a stop equal to windowStart is dropped,
        // windowStart + 1 is kept.
        const GProgList rows{{u"bbc.one.uk"_qs, u"Gone"_qs, std::nullopt, windowStart - 60, windowStart, {}},
                             {u"bbc.one.uk"_qs, u"Kept"_qs, u"d"_qs, windowStart - 60, windowStart + 1, {u"news"_qs}}};
        QVERIFY(writeCache(source->id, GuideCache::encode(rows, kNow * 1000)));
        GuideIndex second({}, f.clock, IndexFixture::limits());
        QVERIFY(awaitTask(second.ensure(source, bbcChannels())).ok());
        QCOMPARE(titles(second.progs()), QStringList{u"Kept"_qs});
        // Still the one download of the first index: the fresh cache was enough for the second.
        QCOMPARE(server.userAgents().size(), 1);
    }

    // Each row is a file that must not be taken as a cache. Where one holds a programme it is
    // titled "Cached", a title the server's guide does not have, so an accepted file would show at
    // once.
    void cacheRejected_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray row = "[\"bbc.one.uk\",\"Cached\",null,1700000000,1700003600,[]]";
        QTest::newRow("the JSON form of earlier releases, fresh") << "{\"v\":1,\"at\":1700000000000,\"p\":[" + row + "]}";
        // Stamped with the present time, so that the two damaged copies below can be refused only
        // for their form and not for their age.
        const QByteArray file = GuideCache::encode({{u"bbc.one.uk"_qs, u"Cached"_qs, std::nullopt, kNow, kNow + 3600, {}}},
                                                   kNow * 1000);
        QTest::newRow("cut short") << file.chopped(1);
        // Byte 7 holds the number of the form. The copy keeps the file itself unchanged.
        QTest::newRow("another version") << QByteArray(file).replace(7, 1, "\x03");
        // From here on the entries are JSON text, most of them with one fault each. None opens
        // with the mark of the current form.
        QTest::newRow("version 2") << "{\"v\":2,\"at\":1700000000000,\"p\":[" + row + "]}";
        QTest::newRow("string start") << QByteArray(
            "{\"v\":1,\"at\":1700000000000,\"p\":[[\"bbc.one.uk\",\"Cached\",null,\"1700000000\",1700003600,[]]]}");
        QTest::newRow("categories not a list") << QByteArray(
            "{\"v\":1,\"at\":1700000000000,\"p\":[[\"bbc.one.uk\",\"Cached\",null,1700000000,1700003600,\"news\"]]}");
        QTest::newRow("five elements") << QByteArray(
            "{\"v\":1,\"at\":1700000000000,\"p\":[[\"bbc.one.uk\",\"Cached\",null,1700000000,1700003600]]}");
        QTest::newRow("one bad row among good ones") << "{\"v\":1,\"at\":1700000000000,\"p\":[" + row + ",[1]]}";
        QTest::newRow("not JSON") << "{\"v\":1,\"at\":1700000000000,\"p\":[" + row;
        QTest::newRow("shorter than 10") << QByteArray("{\"v\":1}");
    }
    // A cache that is not a whole file of the current form counts as none: the guide is downloaded.
    void cacheRejected()
    {
        QFETCH(QByteArray, text);
        FakeXmltvServer server;
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->guideUrl = server.url(u"/guide.xml"_qs).toString();
        // Must be in place before ensure(), which reads the cache as its first step.
        QVERIFY(writeCache(source->id, text));
        QVERIFY(f.ensure(source, bbcChannels()));
        QCOMPARE(server.userAgents().size(), 1);
        QCOMPARE(titles(f.index.progs()), kBbcTitles);
        // The refused file does not stay: the downloaded guide takes its place.
        QTRY_VERIFY(cacheText(source->id).value_or(QByteArray()).contains("Arsenal v Chelsea"));
    }

    // Together the rows fix who owns a shared guide id: FHD or 1080 goes before HD, HD before
    // plain, plain before SD, and 4K ranks as plain. Between equals the first in the list keeps
    // it, so several pairs appear in a chosen order.
    void channelMap_data()
    {
        QTest::addColumn<QStringList>("names"); // two channels sharing the guide id "x"
        QTest::addColumn<int>("owner");
        QTest::newRow("FHD over HD") << QStringList{u"Sport HD"_qs, u"Sport FHD"_qs} << 1;
        QTest::newRow("FHD over HD, FHD first") << QStringList{u"Sport FHD"_qs, u"Sport HD"_qs} << 0;
        QTest::newRow("1080 over UHD") << QStringList{u"Sport UHD"_qs, u"Sport 1080p"_qs} << 1;
        QTest::newRow("two plain: the first") << QStringList{u"Sport"_qs, u"Sport Two"_qs} << 0;
        QTest::newRow("SD never takes it from plain") << QStringList{u"Sport"_qs, u"Sport SD"_qs} << 0;
        QTest::newRow("plain takes it from SD") << QStringList{u"Sport SD"_qs, u"Sport"_qs} << 1;
        QTest::newRow("4K never takes it from HD") << QStringList{u"Sport HD"_qs, u"Sport 4K"_qs} << 0;
        QTest::newRow("4K counts as plain") << QStringList{u"Sport 4K"_qs, u"Sport"_qs} << 0;
    }
    // Checks the owner of the shared id and that the channel which lost it can still be found.
    void channelMap()
    {
        QFETCH(QStringList, names);
        QFETCH(int, owner);
        QList<MediaItem> channels;
        // The two ids differ only in case, "x" and "X", and must still meet under the one key "x".
        for (qsizetype i = 0; i < names.size(); ++i)
            channels.append(channel(QString::number(i), names.at(i), i ? u"X"_qs : u"x"_qs));
        GuideChannelMap map;
        QVERIFY(map.refresh(channels));
        QCOMPARE(map.channels().value(u"x"_qs).id(), QString::number(owner));
        // Each channel also has an entry under its own key, whoever owns the guide id.
        QCOMPARE(map.channels().value(u"key:live:0"_qs).name(), names.at(0));
        QCOMPARE(map.channels().value(u"key:live:1"_qs).name(), names.at(1));
        // The shared id and two keys make three entries; guideIds() holds the shared id alone,
        // without the keys.
        QCOMPARE(map.channels().size(), 3);
        QCOMPARE(map.guideIds(), QSet<QString>{u"x"_qs});
    }

    // A load maps its channels on a worker after the caller's turn (a page's first paint goes
    // first), still loading meanwhile, and the map is whole once the load ends.
    void mapsAfterTheCallersTurn()
    {
        FakeXmltvServer server;
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->guideUrl = server.url(u"/guide.xml"_qs).toString();
        auto load = f.index.ensure(source, bbcChannels());
        QVERIFY(f.index.loading());
        // Still empty right after the call returns. A map built inside ensure() itself would fail
        // here.
        QVERIFY(f.index.channels().isEmpty());
        QVERIFY(awaitTask(std::move(load)).ok());
        QVERIFY(f.index.channels().contains(u"bbc.one.uk"_qs));
        // names() uses the same keys as channels() and holds the same names.
        QCOMPARE(f.index.names().value(u"bbc.one.uk"_qs), f.index.channels().value(u"bbc.one.uk"_qs).name());
        QVERIFY(!f.index.progs().isEmpty());
    }

    // Any change inside the list rebuilds the map, not only one at its ends or of its length.
    void signatureMend()
    {
        const MediaItem a = channel(u"1"_qs, u"A"_qs, u"a.tv"_qs);
        const MediaItem c = channel(u"3"_qs, u"C"_qs, u"c.tv"_qs);
        GuideChannelMap map;
        // a and c stay the same through the next steps and only the middle channel changes, one
        // property at a time: id, guide id, name.
        QVERIFY(map.refresh({a, channel(u"2"_qs, u"B"_qs, u"b.tv"_qs), c}));
        // An equal list built anew changes nothing, and refresh() says so by returning false.
        QVERIFY(!map.refresh({a, channel(u"2"_qs, u"B"_qs, u"b.tv"_qs), c}));
        QVERIFY(map.refresh({a, channel(u"9"_qs, u"B"_qs, u"b.tv"_qs), c}));
        QCOMPARE(map.channels().value(u"b.tv"_qs).id(), u"9"_qs);
        QVERIFY(map.refresh({a, channel(u"9"_qs, u"B"_qs, u"moved.tv"_qs), c}));
        QVERIFY(map.channels().contains(u"moved.tv"_qs));
        // A rebuild starts afresh, so the guide id the channel had before does not linger.
        QVERIFY(!map.channels().contains(u"b.tv"_qs));
        QVERIFY(map.refresh({a, channel(u"9"_qs, u"B HD"_qs, u"moved.tv"_qs), c}));
        QCOMPARE(map.channels().value(u"moved.tv"_qs).name(), u"B HD"_qs);
        // Two neighbours swapping places.
        QVERIFY(map.refresh({a, c, channel(u"9"_qs, u"B HD"_qs, u"moved.tv"_qs)}));

        // Through the index: a reload within 6 hours with a new middle channel maps it and classifies
        // again without downloading.
        FakeXmltvServer server;
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        source->guideUrl = server.url(u"/guide.xml"_qs).toString();
        QVERIFY(f.ensure(source, {a, bbcChannels().first(), c}));
        // Taken before the channels change, to show below that the same rows were classified
        // again.
        const quint64 revision = f.index.classificationRevision();
        QVERIFY(f.index.channels().contains(u"bbc.one.uk"_qs));
        QVERIFY(f.ensure(source, {a, channel(u"5"_qs, u"Sky Sports Golf"_qs, u"sky.golf"_qs), c}));
        QVERIFY(f.index.channels().contains(u"sky.golf"_qs));
        QVERIFY(!f.index.channels().contains(u"bbc.one.uk"_qs));
        QVERIFY(f.index.classificationRevision() > revision);
        // The clock has not moved, so the rows of the first download are kept and only the map and
        // the classification are renewed.
        QCOMPARE(server.userAgents().size(), 1);
        QTRY_VERIFY(cacheText(source->id));
    }

    // Follows rows of short guides into listings: sorted by start, found by key, moved by the
    // offset and gone after clear().
    void listings()
    {
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        // Given in the wrong order on purpose: the listings must be sorted, while progs() keeps
        // the order of the source.
        source->guides.insert(u"1"_qs, {programme(u"Second"_qs, kNow + 3600, kNow + 7200),
                                        programme(u"First"_qs, kNow, kNow + 3600, u"About it"_qs)});
        source->guides.insert(u"2"_qs, {programme(u"Ghost show"_qs, kNow, kNow + 1800)});
        const MediaItem plain = channel(u"1"_qs, u"Plain"_qs);
        const MediaItem ghost = channel(u"2"_qs, u"Ghost"_qs, u"Ghost.TV"_qs); // its guide id has no programmes
        // Before a load there is no answer at all, which is different from an empty list.
        QVERIFY(!f.index.listingsFor(plain));
        QVERIFY(f.ensure(source, {plain, ghost}));

        const std::optional<QList<EpgProgramme>> listed = f.index.listingsFor(plain);
        QVERIFY(listed);
        QCOMPARE(titles(*listed), QStringList({u"First"_qs, u"Second"_qs}));
        QCOMPARE(listed->first().description, std::optional(u"About it"_qs));
        QCOMPARE(listed->first().start, at(kNow));
        QCOMPARE(listed->first().end, at(kNow + 3600));
        // Rows of the guide carry nothing about an archive, so these fields stay unset.
        QVERIFY(!listed->first().hasArchive && !listed->first().archiveCommand && !listed->first().sourceStart);
        // No row has the guide id ghost.tv, so the listings come from the rows under the channel's
        // key.
        QCOMPARE(titles(f.index.listingsFor(ghost).value_or(QList<EpgProgramme>())), QStringList{u"Ghost show"_qs});
        QVERIFY(!f.index.listingsFor(channel(u"7"_qs, u"Unknown"_qs, u"unknown.tv"_qs)));

        // The correction moves what is handed out, never the records.
        f.index.setOffset(60min);
        QCOMPARE(f.index.listingsFor(plain)->first().start, at(kNow + 3600));
        QCOMPARE(f.index.progs().constFirst().start, kNow + 3600); // "Second" came first from the source
        f.index.setOffset(-30min);
        // An offset replaces the one before it instead of adding to it. The last stop is kNow +
        // 7200 - 1800 = kNow + 5400; added to the earlier 60 minutes it would be kNow + 9000.
        QCOMPARE(f.index.listingsFor(plain)->last().end, at(kNow + 7200 - 1800));
        f.index.setOffset(0min);
        QCOMPARE(f.index.listingsFor(plain)->first().start, at(kNow));
        f.index.clear();
        QVERIFY(!f.index.listingsFor(plain));
    }

    // Rows of two channels mixed and out of order in the list: each channel's listings by start,
    // starts and stops where the rows have them.
    void listingsOfMixedRows()
    {
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        // The rows of a.tv lie at positions 0, 2 and 4 and start with the later A2, so neither the
        // grouping nor the order can come from the list as it stands.
        const GProgList rows{{u"a.tv"_qs, u"A2"_qs, std::nullopt, kNow + 3600, kNow + 7200, {}},
                             {u"b.tv"_qs, u"B1"_qs, std::nullopt, kNow, kNow + 1800, {}},
                             {u"a.tv"_qs, u"A1"_qs, u"d"_qs, kNow, kNow + 3600, {}},
                             {u"b.tv"_qs, u"B2"_qs, std::nullopt, kNow + 1800, kNow + 2400, {}},
                             {u"a.tv"_qs, u"A3"_qs, std::nullopt, kNow + 7260, kNow + 9000, {}}};
        // Written with the present time, the cache alone fills the index, and the test controls
        // the order of the rows.
        QVERIFY(writeCache(source->id, GuideCache::encode(rows, kNow * 1000)));
        const MediaItem a = channel(u"1"_qs, u"A"_qs, u"A.TV"_qs);
        const MediaItem b = channel(u"2"_qs, u"B"_qs, u"b.tv"_qs);
        QVERIFY(f.ensure(source, {a, b}));
        // The index keeps the rows in file order; sorting happens only in what is handed out.
        QCOMPARE(f.index.progs(), rows);

        const QList<EpgProgramme> listedA = f.index.listingsFor(a).value_or(QList<EpgProgramme>());
        QCOMPARE(titles(listedA), QStringList({u"A1"_qs, u"A2"_qs, u"A3"_qs}));
        QCOMPARE(listedA[0].description, std::optional(u"d"_qs));
        const QList<QDateTime> startsA{listedA[0].start, listedA[1].start, listedA[2].start};
        // A3 starts 60 seconds after A2 ends. The gap must stay: a stop is not stretched to the
        // next start.
        QCOMPARE(startsA, QList<QDateTime>({at(kNow), at(kNow + 3600), at(kNow + 7260)}));
        const QList<QDateTime> endsA{listedA[0].end, listedA[1].end, listedA[2].end};
        QCOMPARE(endsA, QList<QDateTime>({at(kNow + 3600), at(kNow + 7200), at(kNow + 9000)}));
        QCOMPARE(titles(f.index.listingsFor(b).value_or(QList<EpgProgramme>())), QStringList({u"B1"_qs, u"B2"_qs}));
    }

    // At most the first 150 channels, six requests at a time.
    void fallbackReach()
    {
        IndexFixture f;
        GuideIndex::Limits limits = IndexFixture::limits();
        limits.channelGuide = 10s; // none of these requests is meant to run out of time
        GuideIndex index({}, f.clock, limits);
        auto source = std::make_shared<FakeGuideSource>();
        source->holdGuides = true;
        QList<MediaItem> channels;
        QStringList first150;
        // Ten channels more than the fallback may ask. Each has a guide, so a request beyond the
        // limit would bring in a row and be noticed.
        for (int i = 0; i < 160; ++i) {
            const QString id = QString::number(i);
            channels.append(channel(id, u"Channel "_qs + id));
            source->guides.insert(id, {programme(u"Show "_qs + id, kNow, kNow + 3600)});
            if (i < GuideIndex::kFallbackChannels)
                first150.append(id);
        }
        QCoro::Task<void> loading = index.ensure(source, channels);
        // With every reply held, the requests stop at the number of loops, which shows that a new
        // one waits for an old one to end.
        QTRY_COMPARE(source->held.size(), GuideIndex::kFallbackLoops);
        QElapsedTimer clock;
        clock.start();
        // Each pass frees what is held and lets the loops send their next requests: 150 channels
        // at six a time take about 25 rounds. The time limit keeps a stuck load from hanging the
        // test.
        while (index.loading() && clock.elapsed() < 60000) {
            source->releaseAll();
            QTest::qWait(1);
        }
        QVERIFY(awaitTask(std::move(loading)).ok());
        // The peak over the whole load, not just over the first round.
        QCOMPARE(source->mostGuidesInFlight, GuideIndex::kFallbackLoops);
        QCOMPARE(sorted(source->guideCalls), sorted(first150));
        QCOMPARE(index.progs().size(), 150);
    }

    // A failed or slow channel is skipped; rows outside the window are left out, all others kept.
    void fallbackRows()
    {
        IndexFixture f;
        auto source = std::make_shared<FakeGuideSource>();
        const qint64 windowStart = kNow - GuideIndex::kWindowBackSecs;
        const qint64 windowEnd = kNow + GuideIndex::kWindowAheadSecs;
        const QString longText(400, u'x');
        // Both edges count as inside: a stop at windowStart and a start at windowEnd are kept, one
        // second beyond is dropped. The cache reader differs, as it drops a stop at windowStart.
        // The reversed row ends before it starts and is kept as given, with its 400 characters of
        // description uncut.
        source->guides.insert(u"1"_qs, {programme(u"Ends at the window start"_qs, windowStart - 60, windowStart),
                                        programme(u"Ended before"_qs, windowStart - 60, windowStart - 1),
                                        programme(u"Starts at the window end"_qs, windowEnd, windowEnd + 60),
                                        programme(u"Starts after"_qs, windowEnd + 1, windowEnd + 60),
                                        programme(u"Reversed"_qs, kNow + 60, kNow, longText)});
        source->guides.insert(u"3"_qs, {programme(u"Too late"_qs, kNow, kNow + 60)});
        // Channel 3 has a guide but its reply is held, so the load can end only by giving up on
        // that channel.
        source->holdGuideIds.insert(u"3"_qs);
        const QList<MediaItem> channels{channel(u"1"_qs, u"One"_qs), channel(u"2"_qs, u"Fails"_qs),
                                        channel(u"3"_qs, u"Slow"_qs)};
        QVERIFY(f.ensure(source, channels));
        QCOMPARE(titles(f.index.progs()),
                 QStringList({u"Ends at the window start"_qs, u"Starts at the window end"_qs, u"Reversed"_qs}));
        QCOMPARE(f.index.progs().last().desc, std::optional(longText));
        // Channels that fail or run out of time set no error as long as another one gave rows.
        QVERIFY(!f.index.error());
        // The reply of channel 3 comes after the load has ended. The short wait lets it run out
        // while the source and the index still exist.
        source->releaseAll();
        QTest::qWait(10);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// here, after the class.
LURO_TEST(TestGuideIndex)
#include "tst_guide_index.moc"
