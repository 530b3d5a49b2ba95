/*
 * Drives the Stalker portal client against a fake HTTP server and a hand-moved clock, and checks
 * both what it sends and what it makes of the replies. A test first scripts the server, then
 * awaits one call on the client, and last reads the rows or error together with the server's log
 * of requests. The tests of long listings share one path: page 0, page 1, then batches of six
 * pages, bounded by rows, bytes and time. Scripting has to come before the call, since the client
 * sends its own handshake as soon as it needs a token.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"
#include "stalker_test_helpers.h"

#include "services/sources/bounded_provider_response.h"
#include "services/sources/source_errors.h"
#include "services/sources/stalker_portal.h"
#include "services/sources/stalker_reply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using Paging = FakeStalkerServer::Paging;

// Lets Paging be a column type in paging_data(). The macro has to stand at global scope, outside
// the unnamed namespace below.
Q_DECLARE_METATYPE(FakeStalkerServer::Paging)

namespace {

// One portal client wired to its own server and clock, so that no token, request count or time
// carries over from one test or block to the next.
struct PortalFixture
{
    FakeStalkerServer server;
    ManualClock clock;
    // Declared last because its initialiser reads server.address() and takes the clock. Members
    // are built in order of declaration, so moving it up would use the other two before they
    // exist.
    StalkerPortal portal;

    explicit PortalFixture(StalkerLimits limits = {})
        : portal(ProviderConfig::stalker(kTestMac, server.address()), clock, limits) {}

    // Reads a whole "vod" listing to its end and returns the rows or the error in one value, so a
    // test can check either without catching. The default key "*" is the category the tests
    // register with setListing().
    Awaited<QList<QJsonObject>> listing(const QString &key = QStringLiteral("*"))
    {
        // A long listing parses 100,000 rows under the sanitizers: a minute before giving up.
        return awaitTask(portal.orderedRows(QStringLiteral("vod"), {{QStringLiteral("category"), key}}, nullptr), 60000);
    }
    // In order of their numbers: the pages of a batch are asked together.
    QStringList pagesAsked() const
    {
        // Kept as numbers until sorted: as text, "10" would come before "2". A page asked twice
        // appears twice, which batchByteAllowance() counts on.
        QList<int> numbers;
        for (const auto &r : server.requests()) {
            if (r.action() == u"get_ordered_list")
                numbers << r.value("p").toInt();
        }
        std::sort(numbers.begin(), numbers.end());
        QStringList pages;
        for (const int n : std::as_const(numbers))
            pages << QString::number(n);
        return pages;
    }
};

// Reduces rows to their ids in the order received, so one comparison checks content, order and
// missing rows together.
QStringList idsOf(const QList<QJsonObject> &rows)
{
    QStringList ids;
    for (const QJsonObject &row : rows)
        ids << StalkerReply::rowId(row);
    return ids;
}

// A listing page of exactly size bytes: 10 rows a page of total rows.
QByteArray pageOfSize(const FakeStalkerServer::Request &r, qsizetype size, int total = 30)
{
    // Pages count from 0 here: p = 3 yields the rows r30 to r39.
    const int p = r.value("p").toInt();
    QByteArray rows;
    for (const QByteArray &row : stalkerRows(p * 10, p * 10 + 10))
        rows += (rows.isEmpty() ? "" : ",") + row;
    // The total goes into the body so that the client knows how many pages to ask for: 30 rows at
    // 10 a page are pages 0 to 2, and 80 rows are pages 0 to 7.
    QByteArray body = R"({"js":{"total_items":)" + QByteArray::number(total) + R"(,"max_page_items":10,"data":[)" + rows + "]}}";
    // JSON allows blanks after the document, so padding changes the byte count and nothing else.
    // The size must be at least the length of the JSON, or the page comes out longer than asked.
    return body + QByteArray(size - body.size(), ' ');
}

} // namespace

// Qt Test pairs a slot named x_data() with x() and runs x() once for each row of the table, so the
// two names must be changed together.
class TestStalkerPortal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rule behind the rows: trailing slashes go, and "/portal.php" is added unless the path
    // already ends in load.php or portal.php.
    void portalAddress_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path /c") << "http://portal.example/c" << "http://portal.example/c/portal.php";
        QTest::newRow("slashes") << "http://portal.example/c///" << "http://portal.example/c/portal.php";
        QTest::newRow("host only") << "http://portal.example" << "http://portal.example/portal.php";
        // The script name is recognised in any case but left as written, since a server may tell
        // paths apart by case.
        QTest::newRow("load.php, any case") << "http://portal.example/stalker_portal/SERVER/LOAD.PHP"
                                           << "http://portal.example/stalker_portal/SERVER/LOAD.PHP";
        QTest::newRow("portal.php") << "http://portal.example:8080/portal.php/" << "http://portal.example:8080/portal.php";
        // Only the two known script names end an address. Any other .php is treated like a
        // directory and gets the script added after it.
        QTest::newRow("other php") << "http://portal.example/index.php" << "http://portal.example/index.php/portal.php";
    }
    void portalAddress()
    {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        ManualClock clock;
        // No server is needed: the address is worked out from the configuration alone, and nothing
        // is sent.
        const StalkerPortal portal(ProviderConfig::stalker(kTestMac, configured), clock);
        QCOMPARE(portal.portalUrl(), expected);
    }

    // The handshake, then the token, the box's headers and cookie on every request, and the
    // query in form encoding with empty values sent as bare names.
    void presentsItselfAsSetTopBox()
    {
        PortalFixture f;
        // Passes "type" both as the first argument and among the parameters, to see which of the
        // two is sent.
        const auto got = awaitTask(f.portal.request(QStringLiteral("itv"), QStringLiteral("create_link"),
                                                    {{QStringLiteral("cmd"), QStringLiteral("ffmpeg http://h/ch/1_ +&=")},
                                                     {QStringLiteral("type"), QStringLiteral("tv_archive")}}));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        const auto &requests = f.server.requests();
        // The caller asked once and the log has two entries, because the client puts a handshake
        // before its first request.
        QCOMPARE(requests.size(), 2);
        const auto &shake = requests[0];
        QCOMPARE(shake.path, QStringLiteral("/c/portal.php"));
        QCOMPARE(shake.rawQuery, QByteArray("type=stb&action=handshake&JsHttpRequest=1-xml&token&prehash=0"));
        // There is no token yet during the handshake, so no Authorization header may go with it.
        QVERIFY(shake.authorization.isEmpty());
        // The "type" parameter wins over the "itv" argument but keeps its place at the front. In
        // the command a space becomes "+", so a real "+" has to become "%2B" to stay distinct.
        const auto &link = requests[1];
        // A repeated name replaces the earlier value in place.
        QCOMPARE(link.rawQuery, QByteArray("type=tv_archive&action=create_link&JsHttpRequest=1-xml"
                                           "&cmd=ffmpeg+http%3A%2F%2Fh%2Fch%2F1_+%2B%26%3D"));
        QCOMPARE(link.authorization, QByteArray("Bearer tok1"));
        // Cookie and agent headers are checked on the handshake as well as on the request that
        // carries the token. The colons of the MAC and the slash of the time zone are
        // percent-encoded.
        for (const auto &r : requests) {
            QCOMPARE(r.cookie, QByteArray("mac=02%3A00%3A00%3A00%3A00%3A01; stb_lang=en; timezone=Europe%2FLondon"));
            QCOMPARE(r.userAgent, QByteArray("Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 MAG200"));
            QCOMPARE(r.xUserAgent, QByteArray("Model: MAG250; Link: WiFi"));
        }
    }

    void replyShapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("value"); // compact JSON of the unwrapped value; empty: an error
        // Number of objects StalkerReply::rows() finds in the value; other entries are not
        // counted.
        QTest::addColumn<int>("rows");
        // A null inside the envelope is a valid reply with no rows, unlike a body that is not
        // JSON.
        QTest::newRow("js null") << QByteArray(R"({"js":null})") << QByteArray("null") << 0;
        // Without an envelope the array itself is the value. Both entries survive parsing, but 2
        // is no object, so it yields one row.
        QTest::newRow("bare array") << QByteArray(R"([{"id":1},2])") << QByteArray(R"([{"id":1},2])") << 1;
        QTest::newRow("data array") << QByteArray(R"({"js":{"data":[{"id":1},{"id":2}]}})")
                                    << QByteArray(R"({"data":[{"id":1},{"id":2}]})") << 2;
        // An object without "js" is taken whole as the value. It has no "data" array, hence no
        // rows.
        QTest::newRow("no envelope") << QByteArray(R"({"token":"x"})") << QByteArray(R"({"token":"x"})") << 0;
        QTest::newRow("html") << QByteArray("<html>Service Unavailable</html>") << QByteArray() << 0;
        QTest::newRow("empty") << QByteArray("") << QByteArray() << 0;
    }
    void replyShapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, value);
        QFETCH(int, rows);
        // The empty value marks a body that parse() must refuse, so there is nothing further to
        // compare.
        if (value.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(FormatError, StalkerReply::parse(body));
            return;
        }
        const QJsonValue parsed = StalkerReply::parse(body);
        // QJsonDocument holds only an array or an object at its top. Wrapping the value in an
        // array lets null be written too: it comes out as [null], which is why the expected text
        // gets brackets below.
        const QByteArray compact = QJsonDocument(QJsonArray{parsed}).toJson(QJsonDocument::Compact);
        QCOMPARE(compact, '[' + value + ']');
        QCOMPARE(StalkerReply::rows(parsed).size(), rows);
    }

    void account_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("status"); // empty: refused
        // A status of 0 is passed on as the text "0" and does not refuse the device. Only a
        // missing or empty id does that, as the rows further down show.
        QTest::newRow("status 0") << QByteArray(R"({"id":"7","status":0})") << "0";
        QTest::newRow("no status") << QByteArray(R"({"id":"7"})") << "Active";
        // Portals send numbers both quoted and bare, so a numeric id and status must work like the
        // quoted ones.
        QTest::newRow("status 1 as number, id as number") << QByteArray(R"({"id":7,"status":1})") << "Active";
        QTest::newRow("own word") << QByteArray(R"({"id":"7","status":"Blocked"})") << "Blocked";
        QTest::newRow("empty id") << QByteArray(R"({"id":""})") << "";
        QTest::newRow("no id") << QByteArray(R"({"status":1})") << "";
        // The profile has to be an object; a list holds no id and so counts as a refusal.
        QTest::newRow("a list") << QByteArray("[]") << "";
    }
    void account()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, status);
        StalkerFixture f;
        // Has to be set before account() is called, as the profile is fetched during that call.
        f.portal.setReply(QStringLiteral("stb"), QStringLiteral("get_profile"), profile);
        const auto got = awaitTask(f.source->account());
        if (status.isEmpty()) {
            QVERIFY(failedWith<StalkerAuthException>(got));
            QCOMPARE(got.errorMessage(), QStringLiteral("The Stalker portal did not accept this device."));
            return;
        }
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE((*got.value)->status, status);
        // The portal's profile gives none of these, so they must stay unset and not turn into
        // zeros.
        QVERIFY(!(*got.value)->expiry && !(*got.value)->maxConnections && !(*got.value)->clockOffset);
        // The profile request is the last one account() sends, after the handshake, so it stands
        // at the end of the log.
        const auto &profileAsk = f.portal.requests().last();
        QCOMPARE(profileAsk.value("hd"), QStringLiteral("1"));
        QCOMPARE(profileAsk.value("ver"), QStringLiteral("ImageDescription: 0.2.18-r23-pub-250"));
    }

    void reauthentication()
    {
        // A token the portal has forgotten: 401 once, a fresh handshake, then the channels.
        {
            StalkerFixture f;
            // Gets the first token, so that forgetTokens() leaves the client holding one that the
            // portal no longer takes.
            QVERIFY(awaitTask(f.source->categories(MediaKind::live)).ok());
            f.portal.forgetTokens();
            const auto channels = awaitTask(f.source->items(MediaKind::live));
            QVERIFY2(channels.ok(), qPrintable(channels.errorMessage()));
            QVERIFY(!channels.value->isEmpty());
            // One handshake for the categories and one after the 401. The channels are asked twice
            // as well: once refused, once with the new token.
            QCOMPARE(f.portal.count(QStringLiteral("stb"), QStringLiteral("handshake")), 2);
            QCOMPARE(f.portal.count(QStringLiteral("itv"), QStringLiteral("get_all_channels")), 2);
            QCOMPARE(f.portal.requests().last().authorization, QByteArray("Bearer tok2"));
        }
        // 403 twice: exactly two handshakes and two attempts, then the device is refused.
        {
            StalkerFixture f;
            // The two refusals fall on the channel requests and not on the handshakes, so both
            // attempts are used up.
            f.portal.refuseNext(2, 403);
            const auto channels = awaitTask(f.source->items(MediaKind::live));
            QVERIFY(failedWith<StalkerAuthException>(channels));
            QCOMPARE(f.portal.count(QStringLiteral("stb"), QStringLiteral("handshake")), 2);
            QCOMPARE(f.portal.count(QStringLiteral("itv"), QStringLiteral("get_all_channels")), 2);
        }
        // A handshake without a token, or refused itself, ends at once.
        for (const bool noToken : {true, false}) {
            StalkerFixture f;
            f.portal.setHandshakeWithoutToken(noToken);
            f.portal.setHandshakeStatus(noToken ? 0 : 403);
            QVERIFY(failedWith<StalkerAuthException>(awaitTask(f.source->items(MediaKind::live))));
            // The handshake is the only request: a failed one is neither repeated nor followed by
            // the call it was meant for.
            QCOMPARE(f.portal.requests().size(), 1);
        }
        // Any other status is no refusal and is not retried.
        {
            StalkerFixture f;
            f.portal.refuseNext(1, 500);
            const auto channels = awaitTask(f.source->items(MediaKind::live));
            QCOMPARE(channels.errorMessage(), QStringLiteral("Portal returned 500."));
            // The type matters as well as the text: a server error must not look to callers like a
            // refused device.
            QVERIFY(!failedWith<StalkerAuthException>(channels));
            QCOMPARE(f.portal.count(QStringLiteral("itv"), QStringLiteral("get_all_channels")), 1);
        }
    }

    void paging_data()
    {
        QTest::addColumn<Paging>("paging");
        // How many rows the server holds; "listed" is how many the client returns. They differ
        // when pages repeat.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("pages");
        QTest::addColumn<int>("listed");
        // 40 rows at 14 a page fill three pages (14, 14 and 12), and the total tells the client to
        // stop after page 2.
        QTest::newRow("from 0") << Paging{.perPage = 14} << 40 << "0,1,2" << 40;
        // On a portal that counts from 1 the same three pages are 1 to 3. The client starts at 0
        // regardless, so it asks four.
        QTest::newRow("from 1") << Paging{.perPage = 14, .fromOne = true} << 40 << "0,1,2,3" << 40;
        // Page 0 already holds the stated total of 10, so page 1 is not asked.
        QTest::newRow("one page holds all") << Paging{.perPage = 14} << 10 << "0" << 10;
        // Page 1 adds nothing, but that alone does not end the listing. The batch of pages 2 to 7
        // also adds nothing, and that does, leaving the 14 rows of one page.
        QTest::newRow("repeating page, no total") << Paging{.perPage = 14, .repeating = true, .total = false} << 40
                                                  << "0,1,2,3,4,5,6,7" << 14;
        // Page 2 still brings new rows, so the batch 2 to 7 counts as progress. Only the batch 8
        // to 13 adds nothing and ends the listing.
        QTest::newRow("no total: batches until one adds nothing")
            << Paging{.perPage = 14, .total = false} << 40 << "0,1,2,3,4,5,6,7,8,9,10,11,12,13" << 40;
        QTest::newRow("no total, from 1") << Paging{.perPage = 14, .fromOne = true, .total = false} << 20
                                          << "0,1,2,3,4,5,6,7,8,9,10,11,12,13" << 20;
        // An empty page 0 is not trusted on its own, as a portal may count from 1; page 1 is asked
        // before giving up.
        QTest::newRow("empty") << Paging{} << 0 << "0,1" << 0;
    }
    void paging()
    {
        QFETCH(Paging, paging);
        QFETCH(int, rows);
        QFETCH(QString, pages);
        QFETCH(int, listed);
        PortalFixture f;
        f.server.setPaging(paging);
        f.server.setListing(QStringLiteral("vod"), QStringLiteral("*"), stalkerRows(0, rows));
        const auto got = f.listing();
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(f.pagesAsked().join(u','), pages);
        QCOMPARE(got.value->size(), listed);
        // The smaller of the two counts keeps first() within the list when nothing is listed.
        QCOMPARE(idsOf(*got.value).first(std::min(listed, 2)), QStringList({"r0", "r1"}).first(std::min(listed, 2)));
        if (listed)
            QCOMPARE(idsOf(*got.value).last(), QStringLiteral("r%1").arg(listed - 1));
    }

    // Pages that keep changing and give no total are read until 100,000 rows are gathered.
    void endlessListingStopsAtRowLimit()
    {
        PortalFixture f;
        int served = 0;
        // Each page has 5,000 ids of its own, from p * 5000 upwards, so neither a repeat nor a
        // total can end the listing before the row limit does.
        f.server.setHandler(QStringLiteral("vod"), QStringLiteral("get_ordered_list"), [&](const auto &r) {
            ++served;
            const int p = r.value("p").toInt();
            QByteArray rows;
            for (int i = 0; i < 5000; ++i)
                rows += (i ? ",{\"id\":\"" : "{\"id\":\"") + QByteArray::number(p * 5000 + i) + "\"}";
            return "{\"js\":{\"data\":[" + rows + "]}}";
        });
        const auto got = f.listing();
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(got.value->size(), 100'000); // pages 0 to 19
        // Pages 0 and 1 and the three batches 2 to 7, 8 to 13 and 14 to 19 make 20, so the limit
        // is met just as a batch ends and no further one goes out.
        QCOMPARE(served, 20);
    }

    void repeatedIdsCollapse()
    {
        PortalFixture f;
        // Two rows a page spreads the five rows over three pages, with the first repeated id
        // inside page 0.
        f.server.setPaging(Paging{.perPage = 2});
        f.server.setListing(QStringLiteral("vod"), QStringLiteral("*"),
                            {R"({"movie_id":"5","name":"first"})", R"({"movie_id":"5","name":"second"})",
                             R"({"name":"no id"})", R"({"name":"no id"})", R"({"id":"5","name":"third"})"});
        const auto got = f.listing();
        QVERIFY(got.ok());
        QCOMPARE(got.value->size(), 3);
        // The earliest row of an id is the one kept, so "second" must not overwrite "first".
        QCOMPARE(got.value->first().value(QLatin1StringView("name")).toString(), QStringLiteral("first"));
    }

    // A listing over its byte allowance fails as a whole: at the reply that crosses it, or before
    // sending when the pages before used it up to the byte.
    void listingByteAllowance_data()
    {
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("pagesSent");
        // The allowance is inclusive: three pages of 1,000 bytes may use all 3,000.
        QTest::newRow("exactly three pages") << qint64(3000) << "" << 3;
        // Nothing is left after pages 0 and 1, so page 2 is never sent, and the error speaks of
        // the catalogue.
        QTest::newRow("used up after two") << qint64(2000) << "Portal catalogue is larger than Luro can safely open." << 2;
        // Page 1 is sent with 500 bytes left and its 1,000 cross the limit, so here the error
        // speaks of the response.
        QTest::newRow("crossed by the second") << qint64(1500) << "Portal response is larger than Luro can safely open."
                                               << 2;
    }
    void listingByteAllowance()
    {
        QFETCH(qint64, allowance);
        QFETCH(QString, error);
        QFETCH(int, pagesSent);
        PortalFixture f(StalkerLimits{.listingBytes = allowance});
        f.server.setHandler(QStringLiteral("vod"), QStringLiteral("get_ordered_list"),
                            [](const auto &r) { return pageOfSize(r, 1000); });
        const auto got = f.listing();
        // A successful listing has an empty error message, so one comparison serves both outcomes.
        QCOMPARE(got.errorMessage(), error);
        if (error.isEmpty())
            QCOMPARE(got.value->size(), 30);
        QCOMPARE(f.pagesAsked().size(), pagesSent);
    }

    // Pages 2 to 7 are asked together, but charged in page order: the rows and the errors are
    // those of asking page after page. A page over its share of what is left, or refused, is
    // asked again alone.
    void batchByteAllowance_data()
    {
        QTest::addColumn<qint64>("allowance");
        QTest::addColumn<qint64>("pageCap");
        QTest::addColumn<qsizetype>("page3"); // the size of page 3; the others have 1,000 bytes
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("page3Asked");
        const qint64 plenty = 16'777'216;
        // Pages 0 and 1 leave 6,000 bytes, a share of 1,000 for each of the six pages. Every page
        // fits its share exactly, so none is asked again.
        QTest::newRow("exactly eight pages") << qint64(8000) << plenty << qsizetype(1000) << "" << 1;
        // 3,000 or 2,500 bytes left for six pages: each is asked again alone.
        QTest::newRow("used up after five") << qint64(5000) << plenty << qsizetype(1000)
                                            << "Portal catalogue is larger than Luro can safely open." << 2;
        // Of the 2,500 bytes left, pages 2 and 3 take 2,000 when asked alone. Page 4, the fifth,
        // then has 500 left for its 1,000.
        QTest::newRow("crossed by the fifth") << qint64(4500) << plenty << qsizetype(1000)
                                              << "Portal response is larger than Luro can safely open." << 2;
        // The share is over 11 million bytes, so the 2,000-byte cap is what stops page 3. Asking
        // again could not help, hence once only.
        QTest::newRow("over its cap, within its share") << qint64(67'108'864) << qint64(2000) << qsizetype(2500)
                                                        << "Portal response is larger than Luro can safely open." << 1;
        // 10,000 bytes left make a share of 1,666. Page 3 exceeds that but not the cap, so it
        // succeeds when asked alone.
        QTest::newRow("large page under its cap") << qint64(12000) << qint64(3000) << qsizetype(2500) << "" << 2;
        // The share of 1,666 is below the cap, so page 3 is first asked again alone and only then
        // fails at 2,000 bytes.
        QTest::newRow("large page over its cap") << qint64(12000) << qint64(2000) << qsizetype(2500)
                                                 << "Portal response is larger than Luro can safely open." << 2;
    }
    void batchByteAllowance()
    {
        QFETCH(qint64, allowance);
        QFETCH(qint64, pageCap);
        QFETCH(qsizetype, page3);
        QFETCH(QString, error);
        QFETCH(int, page3Asked);
        PortalFixture f(StalkerLimits{.maxBytes = pageCap, .listingBytes = allowance});
        f.server.setHandler(QStringLiteral("vod"), QStringLiteral("get_ordered_list"), [&](const auto &r) {
            // A total of 80 makes exactly eight pages: 0 and 1 singly, then one full batch of 2 to
            // 7.
            return pageOfSize(r, r.value("p") == u"3" ? page3 : 1000, 80);
        });
        const auto got = f.listing();
        QCOMPARE(got.errorMessage(), error);
        if (error.isEmpty()) {
            QCOMPARE(got.value->size(), 80);
            // These ids straddle the end of page 2 and the start of page 3, so a page read again
            // must still land in its place.
            QCOMPARE(idsOf(*got.value).mid(28, 4), QStringList({"r28", "r29", "r30", "r31"}));
        }
        QCOMPARE(f.pagesAsked().count(QStringLiteral("3")), page3Asked);
    }

    // A portal that takes only its latest token: the pages of a batch refused together, each
    // after its own handshake, are asked again one after another.
    void batchRefusedTogether()
    {
        PortalFixture f;
        // With this set, each new handshake makes the tokens before it invalid, so pages that
        // renew theirs at the same time shut each other out.
        f.server.setLatestTokenOnly(true);
        f.server.setPaging(Paging{.perPage = 10});
        f.server.setListing(QStringLiteral("vod"), QStringLiteral("*"), stalkerRows(0, 80));
        f.server.setOnRequest([&](const auto &r) {
            // The count includes the request being handled: pages 0 and 1 are the first two, so 3
            // is the first of the batch. It keeps rising, so the tokens are forgotten just once.
            if (r.action() == u"get_ordered_list" && f.server.count(QStringLiteral("vod"), QStringLiteral("get_ordered_list")) == 3)
                f.server.forgetTokens(); // as the batch of pages 2 to 7 comes in
        });
        const auto got = f.listing();
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QStringList expected;
        for (int i = 0; i < 80; ++i)
            expected << QStringLiteral("r%1").arg(i);
        QCOMPARE(idsOf(*got.value), expected);
        // Only a lower bound is checked, because the exact number depends on how the refusals and
        // handshakes of the batch interleave.
        QVERIFY(f.server.count(QStringLiteral("stb"), QStringLiteral("handshake")) > 2);
    }

    // The whole listing has one deadline: pages that each take 40 s fail after three minutes
    // with the time-out error, however many pages are left.
    void listingDeadline()
    {
        PortalFixture f;
        f.server.setPaging(Paging{.perPage = 10});
        f.server.setListing(QStringLiteral("vod"), QStringLiteral("*"), stalkerRows(0, 1000));
        // Time passes only here, 40 s for each page that arrives, so the test needs no real
        // waiting.
        f.server.setOnRequest([&](const auto &r) {
            if (r.action() == u"get_ordered_list")
                f.clock.advance(40s);
        });
        const auto got = f.listing();
        QVERIFY(failedWithTimeout(got));
        QCOMPARE(got.errorMessage(), QStringLiteral("Provider request timed out"));
        // Thrown again to read the duration, which the message does not give. It is the limit of
        // the whole listing, not the time a single page took.
        try {
            got.rethrow();
        } catch (const ProviderTimeoutError &e) {
            QCOMPARE(e.duration(), 180'000ms);
        }
        // Pages 0 and 1 at 0 and 40 s, pages 2 to 7 together at 80 s, the next batch not at 320 s.
        QCOMPARE(f.pagesAsked().size(), 8);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// without it the meta-object code would be missing at link time.
LURO_TEST(TestStalkerPortal)
#include "tst_stalker_portal.moc"
