/*
 * Runs an HTTP server on loopback inside the test process and checks its replies, limits and
 * time-outs through a raw-socket client. Each server test builds a fresh Rig, whose server hands
 * requests to serve, which picks a behaviour by path and notes what happened in a shared Seen.
 * Tests then compare the client's reply with that record. Time-outs run on a manual clock, so a
 * test first waits until the server has reached the wanted state and only then advances time. The
 * last test feeds the request parser directly, with no server or socket.
 */
#include "support/manual_timers.h"
#include "support/raw_http_client.h"
#include "support/test_registry.h"

#include "platform/server/http_request_parser.h"
#include "platform/server/http_server.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// What the handlers of the rig saw.
struct Seen
{
    // Filled on entry to serve, before any reply or wait, so a test can poll its size to learn
    // that a handler has started.
    QList<QByteArray> paths;
    // Set by /echo when reading the body throws and by /twice on its second reply; the exception
    // from /throw leaves it untouched.
    QString lastError;
    int bodiesTooLarge = 0;
};

// The shared pointers are taken by value so that the coroutine frame keeps the exchange and the
// record alive across suspensions. The timers are a plain pointer and must outlive a handler still
// waiting on them.
QCoro::Task<void> serve(std::shared_ptr<HttpExchange> x, Timers *timers, std::shared_ptr<Seen> seen)
{
    seen->paths << x->request().path;
    const QByteArray path = x->request().path;
    if (path == "/echo") {
        // Lets a request choose its own body cap through X-Cap; without the header it is 8192
        // bytes, the limit the small rows of the cap test are built around.
        const qint64 cap = x->request().header("X-Cap").isEmpty() ? 8192 : x->request().header("X-Cap").toLongLong();
        try {
            auto reading = x->readBody(cap);
            const std::optional<QByteArray> body = co_await std::move(reading);
            // An empty optional means the body went over the cap, which is an ordinary result
            // here; stalls and closed connections come as exceptions instead.
            if (!body) {
                ++seen->bodiesTooLarge;
                x->respond(413, "text/plain", "too large");
                co_return;
            }
            x->setHeader("X-Peer", x->peer().toString().toLatin1());
            x->respond(200, "application/octet-stream", *body);
        } catch (const HttpServerError &error) {
            seen->lastError = error.message();
            // Passed on after being recorded, so the server still sees the handler fail and
            // answers 500 while the test can read the message.
            throw;
        }
    } else if (path == "/hold") {
        // Counts on the manual clock, so the request stays open until a test advances the time by
        // 100 s in total.
        auto holding = timers->sleep(100s);
        co_await std::move(holding);
        x->respond(200, "text/plain", "held");
    } else if (path == "/throw") {
        throw LuroError(QStringLiteral("broken"));
    } else if (path == "/twice") {
        x->respond(200, "text/plain", "first");
        try {
            x->respond(200, "text/plain", "second");
        } catch (const LuroError &error) {
            seen->lastError = error.message();
        }
    } else if (path == "/silent") {
        // Ends without having replied; the server has to answer 500 by itself or the client would
        // wait for nothing.
        co_return;
    } else {
        x->respond(404, "text/plain", "Not found");
    }
}

// The handler lambda captures this, so a Rig has to stay where it was built.
struct Rig
{
    explicit Rig(HttpServerCaps caps = {})
        : timers(clock), seen(std::make_shared<Seen>()),
          server(caps, timers, [this](std::shared_ptr<HttpExchange> x) { return serve(std::move(x), &timers, seen); })
    {
        server.listen(QHostAddress::LocalHost);
    }

    // Declaration order matters: timers is built from clock and server from timers, and
    // destruction runs backwards, so the server goes while the timers and the record it uses still
    // exist.
    ManualClock clock;
    ManualTimers timers;
    std::shared_ptr<Seen> seen;
    HttpServer server;
};

// Encodes the pieces as a chunked body, each behind its size in hex: 4096 bytes are announced as
// "1000". Pieces must not be empty, since a size of 0 ends the body early.
QByteArray chunked(const QList<QByteArray> &pieces)
{
    QByteArray out;
    for (const QByteArray &piece : pieces)
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    return out + "0\r\n\r\n";
}

// Bytes that count up and wrap at a prime, so that a piece out of place shows.
QByteArray counted(qsizetype size)
{
    // Left uninitialized because the loop writes each byte. With the period 251, data shifted by
    // 4096 bytes differs everywhere, as 4096 % 251 is 80.
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(i % 251);
    return out;
}

} // namespace

// The small HTTP/1.1 server over loopback with a raw-socket client: framing, caps, time-outs.
class HttpServerTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void repliesAndKeepsConnectionsAlive()
    {
        Rig rig;
        QVERIFY(rig.server.isListening());
        RawHttpClient client(rig.server.port());
        // Two requests written at once arrive as two replies, in order, on one connection.
        client.send(RawHttpClient::request("POST", "/echo", "one") + RawHttpClient::request("POST", "/echo?x=1", "two"));
        const RawHttpClient::Reply first = client.next();
        const RawHttpClient::Reply second = client.next();
        QCOMPARE(first.status, 200);
        QCOMPARE(first.body, QByteArray("one"));
        QCOMPARE(first.header("X-Peer"), QByteArray("127.0.0.1"));
        QCOMPARE(first.header("Content-Type"), QByteArray("application/octet-stream"));
        QCOMPARE(second.body, QByteArray("two"));
        // The second target was "/echo?x=1": the path handed to the handler leaves out the query.
        QCOMPARE(rig.seen->paths, (QList<QByteArray>{"/echo", "/echo"}));
        QVERIFY(client.connected());

        QCOMPARE(RawHttpClient::exchange(rig.server.port(), RawHttpClient::request("GET", "/throw")).status, 500);
        QCOMPARE(RawHttpClient::exchange(rig.server.port(), RawHttpClient::request("GET", "/silent")).status, 500);
        const RawHttpClient::Reply twice = RawHttpClient::exchange(rig.server.port(), RawHttpClient::request("GET", "/twice"));
        QCOMPARE(twice.body, QByteArray("first"));
        QCOMPARE(rig.seen->lastError, QStringLiteral("Header already sent"));
    }

    void capsBodiesByDeclaredAndReadLength_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        const QByteArray exact(8192, 'a');
        QTest::newRow("exactly the cap") << RawHttpClient::request("POST", "/echo", exact) << 200 << exact;
        // 9000 is above 8192, so the 413 has to come from the declared length alone; waiting for
        // body bytes would hang.
        QTest::newRow("declared 9000, nothing sent")
            << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 9000\r\n\r\n") << 413 << QByteArray("too large");
        QTest::newRow("chunked, exactly the cap")
            << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked({exact.left(4096), exact.mid(4096)}))
            << 200 << exact;
        // No total is declared here, so the excess shows only while reading: 4096 + 4096 + 1 =
        // 8193 bytes.
        QTest::newRow("chunked, one byte over")
            << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                          + chunked({exact.left(4096), exact.mid(4096), "b"}))
            << 413 << QByteArray("too large");
        // The extension after the semicolon and the trailer field are consumed as framing and must
        // not leak into the body.
        QTest::newRow("chunked with extensions and a trailer")
            << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\n0\r\nX-T: 1\r\n\r\n")
            << 200 << QByteArray("abc");
        // A body of a megabyte or more is read into memory prepared on a background worker.
        const QByteArray large = counted(3 * 1024 * 1024 + 7);
        const QByteArray largeCap = "X-Cap: " + QByteArray::number(large.size()) + "\r\n";
        QTest::newRow("large, exactly the cap") << RawHttpClient::request("POST", "/echo", large, largeCap) << 200 << large;
        QTest::newRow("large, one byte over the cap")
            << RawHttpClient::request("POST", "/echo", large + 'x', largeCap) << 413 << QByteArray("too large");
        QTest::newRow("both framings") << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\nabc")
                                       << 400 << QByteArray("Bad Request");
        QTest::newRow("two lengths") << QByteArray("POST /echo HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd")
                                     << 400 << QByteArray("Bad Request");
        QTest::newRow("gzip coding") << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n") << 501
                                     << QByteArray("Not Implemented");
        // The head is valid, so the fault lies in the body: the answer is 500, as for an exception
        // leaving the handler, and not the 400 of a malformed head.
        QTest::newRow("bad chunk size")
            << QByteArray("POST /echo HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n") << 500
            << QByteArray("Error");
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << 400 << QByteArray("Bad Request");
        QTest::newRow("HTTP/2 line") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505 << QByteArray("HTTP Version Not Supported");
    }
    void capsBodiesByDeclaredAndReadLength()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Rig rig;
        RawHttpClient client(rig.server.port());
        client.send(request);
        const RawHttpClient::Reply reply = client.next();
        QCOMPARE(reply.status, status);
        if (status != 500)
            QCOMPARE(reply.body, body);
        if (status >= 400)
            QVERIFY(client.waitClosed()); // what was not read is never taken for the next request
    }

    // Reading the large body must stop exactly at its declared length; a byte too many would be
    // missing from the start of the second request. That one sends no X-Cap and falls under the
    // default again.
    void aLargeBodyThenTheNextRequest()
    {
        Rig rig;
        const QByteArray large = counted(2 * 1024 * 1024);
        const QByteArray cap = "X-Cap: " + QByteArray::number(large.size()) + "\r\n";
        RawHttpClient client(rig.server.port());
        // The second request's bytes arrive with the end of the first body.
        client.send(RawHttpClient::request("POST", "/echo", large, cap) + RawHttpClient::request("POST", "/echo", "after"));
        const RawHttpClient::Reply first = client.next();
        QCOMPARE(first.status, 200);
        QVERIFY(first.body == large);
        const RawHttpClient::Reply second = client.next();
        QCOMPARE(second.status, 200);
        QCOMPARE(second.body, QByteArray("after"));
    }

    void capsTheHead()
    {
        Rig rig;
        // The head comes to 20 + 7 + 16320 + 4 = 16351 bytes, 33 short of 16 KiB.
        const QByteArray fits = "GET /echo HTTP/1.1\r\nX-Pad: " + QByteArray(16 * 1024 - 64, 'p') + "\r\n\r\n";
        QCOMPARE(RawHttpClient::exchange(rig.server.port(), fits).status, 200);
        RawHttpClient client(rig.server.port());
        // The blank line that ends a head is never sent, so the server must refuse on size alone
        // while the head is still incomplete.
        client.send("GET /echo HTTP/1.1\r\nX-Pad: " + QByteArray(17 * 1024, 'p'));
        QCOMPARE(client.next().status, 431);
        QVERIFY(client.waitClosed());
    }

    void stalledBodyEndsAfterItsWait()
    {
        Rig rig;
        RawHttpClient client(rig.server.port());
        client.send("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
        // The handler must be running before the clock moves, or the 59 s would pass with no body
        // wait to measure them.
        QTRY_COMPARE(rig.seen->paths.size(), 1);
        ManualTimers::settle();
        rig.timers.advance(59s);
        QVERIFY(rig.seen->lastError.isEmpty());
        client.send("def"); // a piece in time starts the wait again
        // Real time for the bytes to cross loopback. Were they still unread at the next advance,
        // the old wait would reach 118 s and fail.
        QTest::qWait(50);
        rig.timers.advance(59s);
        QVERIFY(rig.seen->lastError.isEmpty());
        // Now 61 s have passed since the last piece, with 6 of the 10 declared bytes received.
        rig.timers.advance(2s);
        QCOMPARE(rig.seen->lastError, QStringLiteral("The request body stalled."));
        QCOMPARE(client.next().status, 500);
        QVERIFY(client.waitClosed());
    }

    void idleConnectionsCloseButRunningRequestsStay()
    {
        Rig rig;
        RawHttpClient idle(rig.server.port());
        RawHttpClient running(rig.server.port());
        running.send(RawHttpClient::request("GET", "/hold"));
        QTRY_COMPARE(rig.seen->paths.size(), 1);
        // The idle client sends nothing, so the connection count is the only sign that the server
        // has accepted it before time moves.
        QTRY_COMPARE(rig.server.openConnections(), 2);
        rig.timers.advance(31s);
        QVERIFY(idle.waitClosed());
        QVERIFY(running.connected());
        // 31 + 70 = 101 s, just past the 100 s that /hold sleeps.
        rig.timers.advance(70s);
        QCOMPARE(running.next().body, QByteArray("held"));
        // Idle again after its reply, it goes after the idle time.
        rig.timers.advance(31s);
        QVERIFY(running.waitClosed());
    }

    void capsOpenConnections()
    {
        HttpServerCaps caps;
        caps.maxConnections = 2;
        Rig rig(caps);
        RawHttpClient a(rig.server.port());
        RawHttpClient b(rig.server.port());
        // Both places must be taken first, so that the third client is the one turned away.
        QTRY_COMPARE(rig.server.openConnections(), 2);
        RawHttpClient c(rig.server.port());
        QVERIFY(c.waitClosed());
        // Even a 404 proves that the earlier connection is still served after the refusal.
        a.send(RawHttpClient::request("GET", "/nowhere"));
        QCOMPARE(a.next().status, 404);
    }

    void closeCutsConnectionsAndWaitingReads()
    {
        Rig rig;
        RawHttpClient client(rig.server.port());
        client.send("POST /echo HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
        QTRY_COMPARE(rig.seen->paths.size(), 1);
        ManualTimers::settle();
        rig.server.close();
        // Compared without waiting, so close() must have resumed the suspended read with its error
        // before returning.
        QCOMPARE(rig.seen->lastError, QStringLiteral("The connection was closed."));
        QVERIFY(client.waitClosed());
        QVERIFY(!rig.server.isListening());
    }

    // The parser alone: a request fed byte by byte reads as one fed whole.
    void parserTakesBytesInAnyPieces()
    {
        const QByteArray request = "POST /a/b?q=1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "4\r\nwiki\r\n5\r\npedia\r\n0\r\n\r\nGET /next HTTP/1.1\r\n\r\n";
        HttpRequestParser parser(16384);
        QByteArray body;
        for (char c : request) {
            parser.feed(QByteArrayView(&c, 1));
            if (parser.state() == HttpRequestParser::State::body)
                body += parser.takeBody(100);
            // Stopping here leaves the bytes of "GET /next" unfed, so head() still describes the
            // first request in the checks below.
            if (parser.state() == HttpRequestParser::State::done && parser.head().path == "/a/b")
                break;
        }
        QCOMPARE(parser.head().method, QByteArray("POST"));
        QCOMPARE(parser.head().target, QByteArray("/a/b?q=1"));
        QCOMPARE(parser.head().header("host"), QByteArray("x"));
        QCOMPARE(body, QByteArray("wikipedia"));
        QCOMPARE(parser.state(), HttpRequestParser::State::done);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
LURO_TEST(HttpServerTest)
#include "tst_http_server.moc"
