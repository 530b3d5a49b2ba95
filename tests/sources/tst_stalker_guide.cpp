/*
 * Checks the programme guide of a Stalker source at three levels: single rows turned into
 * programmes, the guide of all channels with the short guide as its fallback, and the paged
 * archive guide of one channel and day. Except for the row test, each test builds its own
 * StalkerFixture, with a portal that counts requests and a clock that is moved by hand. Cache
 * times are checked by moving that clock and comparing the number of requests before and after.
 * Tasks are awaited before the counts are read.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "stalker_test_helpers.h"

#include "services/sources/stalker_reply.h"

#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Noon in local time, so that adding an hour stays on the same day; archiveCache() relies on that.
const QDateTime kDay = QDateTime(QDate(2023, 11, 13), QTime(12, 0));

// Computed in the zone of the machine that runs the test, as the portal's date texts without a
// zone are read as local time. Fixed numbers would hold in one zone only.
qint64 localSeconds(int y, int mo, int d, int h)
{
    return QDateTime(QDate(y, mo, d), QTime(h, 0)).toSecsSinceEpoch();
}

// Archive rows n in [from, to), ten minutes each.
QByteArray archiveRows(int from, int to)
{
    QByteArray rows;
    for (int n = from; n < to; ++n) {
        // Rows adjoin without overlap: row 3 starts at 1699801800 and ends at 1699802400, where
        // row 4 starts. Equal bounds give no rows at all, which makes an empty page.
        const qint64 start = 1'699'800'000 + qint64(n) * 600;
        rows += (rows.isEmpty() ? "" : ",") + QByteArray(R"({"id":")") + QByteArray::number(n) + R"(","name":"P)"
            + QByteArray::number(n) + R"(","start_timestamp":)" + QByteArray::number(start) + R"(,"stop_timestamp":)"
            + QByteArray::number(start + 600) + R"(,"mark_archive":1})";
    }
    return rows;
}

} // namespace

class TestStalkerGuide : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row is one programme as the portal sends it. In the expected text a dash stands for a
    // value that is absent.
    void programmeRows_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<bool>("catchup");
        QTest::addColumn<QString>("expected"); // "start-end|archive command|has archive|source start"; empty: dropped
        // With no stop given, the end is start plus duration: 1000 + 600 = 1600.
        QTest::newRow("duration fills the stop") << QByteArray(R"({"start_timestamp":1000,"duration":600})") << true
                                                 << "1000-1600|-|0|-";
        // A programme without length is dropped, as is one that ends before it starts in the next
        // row.
        QTest::newRow("start equals stop") << QByteArray(R"({"start_timestamp":1000,"stop_timestamp":1000})") << true << "";
        QTest::newRow("stop before start") << QByteArray(R"({"start_timestamp":"2000","stop_timestamp":"1000"})") << true
                                           << "";
        // "1h" is not a number of seconds, so no end can be worked out and the row is dropped.
        QTest::newRow("no stop, no duration") << QByteArray(R"({"start_timestamp":1000,"duration":"1h"})") << true << "";
        const QString local = QStringLiteral("%1-%2|-|0|-").arg(localSeconds(2024, 3, 1, 20)).arg(localSeconds(2024, 3, 1, 21));
        QTest::newRow("date texts, local time")
            << QByteArray(R"({"time":"2024-03-01 20:00:00","time_to":"2024-03-01 21:00:00"})") << true << local;
        // A text under "start" is also kept word for word as the source start, which the same text
        // under "time" is not. The seconds may be missing, and a T may separate date and time.
        QTest::newRow("date texts with start")
            << QByteArray(R"({"start":"2024-03-01 20:00:00","time_to":"2024-03-01T21:00"})") << true
            << QString(local).replace(QStringLiteral("|-|0|-"), QStringLiteral("|-|0|2024-03-01 20:00:00"));
        // A zone in the text is respected: 21:30 at +01:00 is 20:30 UTC, 1800 seconds after the
        // start. The fraction of the start does not show in whole seconds.
        QTest::newRow("zones") << QByteArray(R"({"time":"2024-03-01T20:00:00.750Z","time_to":"2024-03-01 21:30:00+01:00"})")
                               << true << "1709323200-1709325000|-|0|-";
        // With no command of its own, an archived programme gets one built from its id and the
        // channel's: 77 and 5 give 77_5.
        QTest::newRow("archived, built command")
            << QByteArray(R"({"id":77,"mark_archive":"1","start_timestamp":1000,"stop_timestamp":2000})") << true
            << "1000-2000|auto /media/77_5.mpg|1|-";
        // The command is still built, but without catch-up on the channel the programme does not
        // count as having an archive.
        QTest::newRow("archived, channel without catch-up")
            << QByteArray(R"({"id":"77","has_archive":true,"start_timestamp":1000,"stop_timestamp":2000})") << false
            << "1000-2000|auto /media/77_5.mpg|0|-";
        QTest::newRow("not archived") << QByteArray(R"({"id":"77","mark_archive":0,"start_timestamp":1000,"stop_timestamp":2000})")
                                      << true << "1000-2000|-|0|-";
        // A "real_id" that names a media file serves as the command and marks the programme as
        // archived without any "mark_archive". The bare number in the next row does neither.
        QTest::newRow("media real_id") << QByteArray(R"({"real_id":"auto /media/12.mpg","start_timestamp":1,"stop_timestamp":2})")
                                       << true << "1-2|auto /media/12.mpg|1|-";
        QTest::newRow("bare real_id") << QByteArray(R"({"real_id":"12","start_timestamp":1,"stop_timestamp":2})") << true
                                      << "1-2|-|0|-";
        // The row's own command wins over the one that id 3 would give. Its blanks are trimmed,
        // and the JSON escape \/ is a plain slash.
        QTest::newRow("own command") << QByteArray("{\"cmd\":\" http:\\/\\/a.example/x \",\"mark_archive\":1,\"id\":3,\"start_timestamp\":1,\"stop_timestamp\":2}")
                                     << true << "1-2|http://a.example/x|1|-";
    }
    void programmeRows()
    {
        QFETCH(QByteArray, row);
        QFETCH(bool, catchup);
        QFETCH(QString, expected);
        // The channel id 5 given here is the second number in the built commands.
        const QList<EpgProgramme> got =
            StalkerReply::programmes(stalkerChannel(QStringLiteral("5"), catchup), {QJsonDocument::fromJson(row).object()});
        if (expected.isEmpty()) {
            QVERIFY(got.isEmpty());
            return;
        }
        QCOMPARE(got.size(), 1);
        const EpgProgramme &p = got.first();
        QCOMPARE(QStringLiteral("%1-%2|%3|%4|%5")
                     .arg(p.start.toSecsSinceEpoch())
                     .arg(p.end.toSecsSinceEpoch())
                     .arg(p.archiveCommand.value_or(QStringLiteral("-")))
                     .arg(int(p.hasArchive))
                     .arg(p.sourceStart.value_or(QStringLiteral("-"))),
                 expected);
    }

    // One download of the guide of all channels serves every channel for a quarter of an hour.
    void bulkGuide()
    {
        StalkerFixture f;
        const auto downloads = [&] { return f.portal.count(QStringLiteral("itv"), QStringLiteral("get_epg_info")); };
        // A QCoro task starts running when it is created, so both calls are under way before
        // either is awaited and the second has to join the first one's download.
        QCoro::Task<QList<EpgProgramme>> first = f.source->epg(stalkerChannel(QStringLiteral("1001")));
        QCoro::Task<QList<EpgProgramme>> second = f.source->epg(stalkerChannel(QStringLiteral("1002")));
        const auto news = awaitTask(std::move(first));
        const auto sport = awaitTask(std::move(second));
        QVERIFY2(news.ok() && sport.ok(), qPrintable(news.errorMessage() + sport.errorMessage()));
        QCOMPARE(downloads(), 1);
        // The download is the second request the portal saw, hence index 1.
        QCOMPARE(f.portal.requests()[1].value("period"), QStringLiteral("48"));
        QCOMPARE(news.value->size(), 2);
        QCOMPARE(news.value->at(1).title, QStringLiteral("Lunch"));
        QCOMPARE(news.value->at(1).end.toSecsSinceEpoch(), 1'700'004'600);
        QVERIFY(news.value->at(0).hasArchive);
        // An empty list in the download: the channel's short guide.
        QCOMPARE(sport.value->size(), 2);
        // Channel 1002 had no rows in the download, so its own short guide was asked last.
        QCOMPARE(f.portal.requests().last().action(), QStringLiteral("get_short_epg"));
        QCOMPARE(f.portal.requests().last().value("ch_id"), QStringLiteral("1002"));
        QCOMPARE(f.portal.requests().last().value("size"), QStringLiteral("8"));

        // From here to the 14 minute mark the number of requests must not move: the short guide of
        // a channel that the download covers is answered from it too.
        const int asked = f.portal.requests().size();
        QCOMPARE(awaitTask(f.source->shortEpg(stalkerChannel(QStringLiteral("1001")))).value->size(), 2);
        f.clock.advance(14min);
        QCOMPARE(awaitTask(f.source->epg(stalkerChannel(QStringLiteral("1001")))).value->size(), 2);
        QCOMPARE(f.portal.requests().size(), asked);
        // This makes exactly 15 minutes, at which the download already counts as too old.
        f.clock.advance(1min);
        QVERIFY(awaitTask(f.source->epg(stalkerChannel(QStringLiteral("1001")))).ok());
        QCOMPARE(downloads(), 2);
    }

    // An empty or failed download is tried again only after five minutes; meanwhile each
    // channel's short guide answers, and its errors pass on.
    void emptyBulkGuide()
    {
        StalkerFixture f;
        // Not JSON, so every download fails, while the short guide keeps its usual answer.
        f.portal.setHandler(QStringLiteral("itv"), QStringLiteral("get_epg_info"), [](const auto &) { return QByteArray("<html>"); });
        const auto downloads = [&] { return f.portal.count(QStringLiteral("itv"), QStringLiteral("get_epg_info")); };
        const auto shortGuides = [&] { return f.portal.count(QStringLiteral("itv"), QStringLiteral("get_short_epg")); };

        QCOMPARE(awaitTask(f.source->shortEpg(stalkerChannel(QStringLiteral("1001")))).value->size(), 2);
        QCOMPARE(downloads(), 0); // the short guide never starts a download
        QCOMPARE(awaitTask(f.source->epg(stalkerChannel(QStringLiteral("1001")))).value->size(), 2);
        // Another channel within the five minutes: it does not try the download again but asks for
        // its own short guide.
        QCOMPARE(awaitTask(f.source->epg(stalkerChannel(QStringLiteral("1003")))).value->size(), 2);
        QCOMPARE(downloads(), 1);
        // One from the direct call and one for each of the two calls that fell back.
        QCOMPARE(shortGuides(), 3);
        // One minute short of the next try, so the download count stays at 1.
        f.clock.advance(4min);
        QVERIFY(awaitTask(f.source->epg(stalkerChannel(QStringLiteral("1001")))).ok());
        QCOMPARE(downloads(), 1);
        f.clock.advance(1min);
        // Both have to be refused: with the download alone failing, the short guide would answer
        // and no error would come out.
        f.portal.refuseNext(2, 500); // the download and the short guide fail
        const auto failed = awaitTask(f.source->epg(stalkerChannel(QStringLiteral("1001"))));
        QCOMPARE(failed.errorMessage(), QStringLiteral("Portal returned 500."));
        QCOMPARE(downloads(), 2);
    }

    void archivePaging_data()
    {
        QTest::addColumn<QList<int>>("pageRows"); // rows of each page (the last repeats); negative: the first page again
        QTest::addColumn<bool>("withMax");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rows");
        // 10 + 10 + 4 = 24 rows. The third page is shorter than the stated page size of 10, so it
        // is known to be the last.
        QTest::newRow("until a short page") << QList<int>{10, 10, 4} << true << 3 << 24;
        // Without a stated page size the repeat itself ends the paging: the second page brings
        // nothing new, and its rows are not added again.
        QTest::newRow("identical pages") << QList<int>{10, -1} << false << 2 << 10;
        // Every page is full and different, so just the limit ends this: 20 pages of 10 rows.
        QTest::newRow("twenty pages at most") << QList<int>{10} << true << 20 << 200;
        QTest::newRow("an empty page") << QList<int>{10, 10, 0} << false << 3 << 20;
    }
    void archivePaging()
    {
        QFETCH(QList<int>, pageRows);
        QFETCH(bool, withMax);
        QFETCH(int, requests);
        QFETCH(int, rows);
        StalkerFixture f;
        // The handler refers to the fetched values above. They are declared before the fixture and
        // so outlive it.
        f.portal.setHandler(QStringLiteral("epg"), QStringLiteral("get_simple_data_table"), [&](const auto &r) {
            const int p = r.value("p").toInt();
            // Pages count from 1. Past the end of the list value() falls back on the last entry,
            // so {10} answers every page with ten rows.
            int count = pageRows.value(p - 1, pageRows.last());
            // Page 3 starts at row 20, so no page looks like an earlier one unless a negative
            // count asks for that.
            int from = (p - 1) * 10;
            if (count < 0) {
                count = 10;
                from = 0;
            }
            return "{\"js\":{" + QByteArray(withMax ? "\"max_page_items\":\"10\"," : "") + "\"data\":["
                + archiveRows(from, from + count) + "]}}";
        });
        const auto got = awaitTask(f.source->archiveEpg(stalkerChannel(QStringLiteral("1001")), kDay));
        QVERIFY(got.ok());
        QVERIFY(got.value->available());
        QCOMPARE(got.value->size(), rows);
        QCOMPARE(f.portal.count(QStringLiteral("epg"), QStringLiteral("get_simple_data_table")), requests);
        // The first page is at index 1, after one earlier request.
        const auto &ask = f.portal.requests()[1];
        QCOMPARE(ask.value("ch_id"), QStringLiteral("1001"));
        QCOMPARE(ask.value("date"), QStringLiteral("2023-11-13"));
        QCOMPARE(ask.value("p"), QStringLiteral("1"));
        QVERIFY(got.value->at(0).hasArchive);
        // Row 0 of channel 1001 has no command of its own, so one is built from the two ids.
        QCOMPARE(*got.value->at(0).archiveCommand, QStringLiteral("auto /media/0_1001.mpg"));
    }

    // Archive guides are kept per channel and day: 30 minutes when answered, 5 when not, at most 128.
    void archiveCache()
    {
        StalkerFixture f;
        const MediaItem news = stalkerChannel(QStringLiteral("1001"));
        const auto asks = [&] { return f.portal.count(QStringLiteral("epg"), QStringLiteral("get_simple_data_table")); };

        QCoro::Task<ArchiveGuideRows> first = f.source->archiveEpg(news, kDay);
        // An hour later on the same day. The day is the key and not the time, so this call shares
        // the fetch that is already running.
        QCoro::Task<ArchiveGuideRows> same = f.source->archiveEpg(news, kDay.addSecs(3600));
        const auto a = awaitTask(std::move(first));
        const auto b = awaitTask(std::move(same));
        QCOMPARE(a.value->size(), 2);
        QCOMPARE(b.value->size(), 2);
        QCOMPARE(asks(), 1); // total_items 2 reached on the first page, one fetch for both
        // One minute short of the limit; the further minute below reaches 30 and the guide is
        // fetched anew.
        f.clock.advance(29min);
        QVERIFY(awaitTask(f.source->archiveEpg(news, kDay)).value->available());
        QCOMPARE(asks(), 1);
        f.clock.advance(1min);
        QVERIFY(awaitTask(f.source->archiveEpg(news, kDay)).value->available());
        QCOMPARE(asks(), 2);

        // Not an archive: unavailable, asked again after five minutes.
        f.portal.setReply(QStringLiteral("epg"), QStringLiteral("get_simple_data_table"), "5");
        // Another day, as the guide held for kDay would answer without asking the portal.
        const QDateTime other = kDay.addDays(-1);
        // The second round must be served from the remembered failure: the count rises by one,
        // from 2 to 3.
        for (int i = 0; i < 2; ++i) {
            const auto none = awaitTask(f.source->archiveEpg(news, other));
            QVERIFY(none.ok() && !none.value->available() && none.value->isEmpty());
        }
        QCOMPARE(asks(), 3);
        // A failure is held for five minutes, so this call asks again where an answered guide
        // would still be held.
        f.clock.advance(5min);
        QVERIFY(!awaitTask(f.source->archiveEpg(news, other)).value->available());
        QCOMPARE(asks(), 4);
        // The "5" before was valid JSON without an archive in it; this is not JSON at all and ends
        // the same way, unavailable.
        f.portal.setHandler(QStringLiteral("epg"), QStringLiteral("get_simple_data_table"), [](const auto &) { return QByteArray("nope"); });
        QVERIFY(!awaitTask(f.source->archiveEpg(news, kDay.addDays(-2))).value->available());
        QCOMPARE(asks(), 5);

        // A channel without catch-up is never asked.
        QVERIFY(!awaitTask(f.source->archiveEpg(stalkerChannel(QStringLiteral("9"), false), kDay)).value->available());
        QCOMPARE(asks(), 5);
    }

    // Fills the cache past its limit to see which day goes. The clock stands still throughout, so
    // no entry can lapse by age and each new request must come from eviction.
    void archiveEviction()
    {
        StalkerFixture f;
        const MediaItem news = stalkerChannel(QStringLiteral("1001"));
        const auto asks = [&] { return f.portal.count(QStringLiteral("epg"), QStringLiteral("get_simple_data_table")); };
        // From 0 to 128 makes 129 days, one more than is held, so storing the last one pushes out
        // kDay itself.
        for (int d = 0; d <= 128; ++d)
            QVERIFY(awaitTask(f.source->archiveEpg(news, kDay.addDays(-d))).ok());
        QCOMPARE(asks(), 129);
        QVERIFY(awaitTask(f.source->archiveEpg(news, kDay.addDays(-1))).ok()); // still held, now the newest
        QCOMPARE(asks(), 129);
        // Fetching kDay again pushes out one more entry. That is two days before kDay, since the
        // day before was used a moment ago.
        QVERIFY(awaitTask(f.source->archiveEpg(news, kDay)).ok()); // the oldest went
        QCOMPARE(asks(), 130);
        // Still held, so eviction goes by last use. Had it gone by the order of storing, this day
        // would have been the one pushed out.
        QVERIFY(awaitTask(f.source->archiveEpg(news, kDay.addDays(-1))).ok());
        QCOMPARE(asks(), 130);
    }
};

LURO_TEST(TestStalkerGuide)
#include "tst_stalker_guide.moc"
