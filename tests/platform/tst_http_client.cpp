#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/http/http_client.h"

#include <QTimer>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;
using Framing = ScriptedHttpServer::Framing;

Q_DECLARE_METATYPE(Framing)
Q_DECLARE_METATYPE(HttpError::Kind)

namespace {

// The kind of the HttpError an await ended with; fails the test for anything else.
template<typename T>
std::optional<HttpError::Kind> errorKind(const Awaited<T> &awaited)
{
    if (!awaited.finished || !awaited.error)
        return std::nullopt;
    try {
        awaited.rethrow();
    } catch (const HttpError &e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// Caps far above what a test takes, so that only the one a test lowers can fire.
HttpLimits roomyLimits()
{
    HttpLimits limits;
    limits.connectTimeout = 5s;
    limits.headTimeout = 5s;
    limits.idleTimeout = 5s;
    limits.totalTimeout = 8s;
    return limits;
}

HttpRequest requestFor(const QUrl &url, HttpLimits limits = roomyLimits())
{
    HttpRequest request;
    request.url = url;
    request.limits = limits;
    return request;
}

QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

// Reads the whole body of a stream piece by piece.
QCoro::Task<QList<QByteArray>> readAllPieces(HttpStream *stream)
{
    QList<QByteArray> pieces;
    while (std::optional<QByteArray> piece = co_await stream->nextChunk())
        pieces.append(*piece);
    co_return pieces;
}

} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsRequestHeaders()
    {
        ScriptedHttpServer server;
        HttpClient client;
        HttpRequest request = requestFor(server.url(QStringLiteral("/api?x=1")));
        request.headers = {{"User-Agent", "Luro"}, {"X-Token", "abc 123"}};
        const auto awaited = awaitTask(client.get(request));
        QVERIFY2(awaited.ok(), qPrintable(awaited.errorMessage()));
        QCOMPARE(awaited.value->head.status, 404);
        QCOMPARE(awaited.value->body, QByteArray("not scripted"));
        QCOMPARE(server.requests().size(), 1);
        const ScriptedHttpServer::Request &seen = server.requests().first();
        QCOMPARE(seen.method, QByteArray("GET"));
        QCOMPARE(seen.target, QByteArray("/api?x=1"));
        QCOMPARE(seen.header("user-agent"), QByteArray("Luro"));
        QCOMPARE(seen.header("X-Token"), QByteArray("abc 123"));
    }

    void headThenPieces()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.status = 203;
        reply.headers = {{"X-Kind", "drip"}};
        reply.body = pattern(12);
        reply.dripBytes = 3;
        reply.dripInterval = 15ms;
        server.script("/drip", reply);

        HttpClient client;
        const std::unique_ptr<HttpStream> stream = client.open(requestFor(server.url(QStringLiteral("/drip"))));
        const auto head = awaitTask(stream->head());
        QVERIFY2(head.ok(), qPrintable(head.errorMessage()));
        QCOMPARE(head.value->status, 203);
        QCOMPARE(head.value->contentLength, 12);
        QCOMPARE(head.value->header("x-kind"), QByteArray("drip"));
        QCOMPARE(head.value->finalUrl, server.url(QStringLiteral("/drip")));

        const auto pieces = awaitTask(readAllPieces(stream.get()));
        QVERIFY2(pieces.ok(), qPrintable(pieces.errorMessage()));
        QVERIFY2(pieces.value->size() > 1, "the body came in one piece");
        QCOMPARE(pieces.value->join(), reply.body);
        // The end stays the end.
        const auto after = awaitTask(stream->nextChunk());
        QVERIFY(after.ok());
        QVERIFY(!after.value->has_value());
    }

    void wholeBody_data()
    {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<int>("status");
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("length") << Framing::Length << 200 << qsizetype(300'000);
        QTest::newRow("chunked") << Framing::Chunked << 200 << qsizetype(300'000);
        QTest::newRow("no length, closed") << Framing::Close << 200 << qsizetype(300'000);
        QTest::newRow("empty") << Framing::Length << 204 << qsizetype(0);
        QTest::newRow("error status keeps its body") << Framing::Length << 500 << qsizetype(20);
        QTest::newRow("bad request keeps its body") << Framing::Length << 400 << qsizetype(20);
    }
    void wholeBody()
    {
        QFETCH(Framing, framing);
        QFETCH(int, status);
        QFETCH(qsizetype, size);
        ScriptedHttpServer server;
        Reply reply;
        reply.status = status;
        reply.framing = framing;
        reply.body = pattern(size);
        server.script("/file", reply);

        HttpClient client;
        const auto awaited = awaitTask(client.get(requestFor(server.url(QStringLiteral("/file")))));
        QVERIFY2(awaited.ok(), qPrintable(awaited.errorMessage()));
        QCOMPARE(awaited.value->head.status, status);
        QCOMPARE(awaited.value->head.contentLength, framing == Framing::Length ? size : -1);
        QCOMPARE(awaited.value->body.size(), size);
        QVERIFY(awaited.value->body == reply.body);
    }

    // Exactly the cap passes; one byte more fails while reading, whatever the framing.
    void byteCapWhileReading_data()
    {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("passes");
        QTest::newRow("chunked, at the cap") << Framing::Chunked << qsizetype(1000) << true;
        QTest::newRow("chunked, one over") << Framing::Chunked << qsizetype(1001) << false;
        QTest::newRow("closed, at the cap") << Framing::Close << qsizetype(1000) << true;
        QTest::newRow("closed, one over") << Framing::Close << qsizetype(1001) << false;
        QTest::newRow("length, at the cap") << Framing::Length << qsizetype(1000) << true;
        QTest::newRow("chunked, far over") << Framing::Chunked << qsizetype(3'000'000) << false;
    }
    void byteCapWhileReading()
    {
        QFETCH(Framing, framing);
        QFETCH(qsizetype, size);
        QFETCH(bool, passes);
        ScriptedHttpServer server;
        Reply reply;
        reply.framing = framing;
        reply.body = pattern(size);
        reply.dripBytes = 400;
        reply.dripInterval = 1ms;
        server.script("/big", reply);

        HttpLimits limits = roomyLimits();
        limits.maxBytes = 1000;
        HttpClient client;
        const auto awaited = awaitTask(client.get(requestFor(server.url(QStringLiteral("/big")), limits)));
        if (passes) {
            QVERIFY2(awaited.ok(), qPrintable(awaited.errorMessage()));
            QCOMPARE(awaited.value->body, reply.body);
        } else {
            QCOMPARE(errorKind(awaited), HttpError::Kind::TooLarge);
        }
    }

    // A declared length over the cap stops the exchange before any of the body; the head, even
    // of an error status, still comes through.
    void declaredLengthOverCap_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("declared");
        QTest::newRow("one over") << 200 << qint64(1001);
        QTest::newRow("huge") << 200 << (qint64(1) << 40);
        QTest::newRow("huge 404") << 404 << (qint64(1) << 40);
    }
    void declaredLengthOverCap()
    {
        QFETCH(int, status);
        QFETCH(qint64, declared);
        ScriptedHttpServer server;
        Reply reply;
        reply.status = status;
        reply.declaredLength = declared;
        reply.body = pattern(10); // then silence: only the client can end this
        server.script("/liar", reply);

        HttpLimits limits = roomyLimits();
        limits.maxBytes = 1000;
        HttpClient client;
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<HttpStream> stream = client.open(requestFor(server.url(QStringLiteral("/liar")), limits));
        const auto head = awaitTask(stream->head());
        QVERIFY2(head.ok(), qPrintable(head.errorMessage()));
        QCOMPARE(head.value->status, status);
        QCOMPARE(head.value->contentLength, declared);
        const auto piece = awaitTask(stream->nextChunk());
        QCOMPARE(errorKind(piece), HttpError::Kind::TooLarge);
        QVERIFY2(clock.elapsed() < 2000, "the declared length was not refused at once");
        // Every later read raises the same failure.
        QCOMPARE(errorKind(awaitTask(stream->nextChunk())), HttpError::Kind::TooLarge);
        QCOMPARE(errorKind(awaitTask(client.get(requestFor(server.url(QStringLiteral("/liar")), limits)))),
                 HttpError::Kind::TooLarge);
    }

    void timeCaps_data()
    {
        QTest::addColumn<QByteArray>("what");
        QTest::addColumn<HttpError::Kind>("kind");
        QTest::newRow("connect") << QByteArray("connect") << HttpError::Kind::ConnectTimeout;
        QTest::newRow("head") << QByteArray("head") << HttpError::Kind::HeadTimeout;
        QTest::newRow("idle, first piece") << QByteArray("idle-first") << HttpError::Kind::IdleTimeout;
        QTest::newRow("idle, mid-body") << QByteArray("idle-mid") << HttpError::Kind::IdleTimeout;
        QTest::newRow("idle, slow drip") << QByteArray("idle-drip") << HttpError::Kind::IdleTimeout;
        QTest::newRow("total, steady drip") << QByteArray("total") << HttpError::Kind::TotalTimeout;
    }
    void timeCaps()
    {
        QFETCH(QByteArray, what);
        QFETCH(HttpError::Kind, kind);
        ScriptedHttpServer server;
        StalledListener stalled;
        HttpLimits limits = roomyLimits();
        Reply reply;
        reply.body = pattern(40);
        QUrl url = server.url(QStringLiteral("/t"));
        if (what == "connect") {
            QVERIFY(stalled.isValid());
            url = QUrl(QStringLiteral("http://127.0.0.1:%1/t").arg(stalled.port()));
            limits.connectTimeout = 60ms;
        } else if (what == "head") {
            reply.headDelay = 2s;
            limits.headTimeout = 60ms;
        } else if (what == "idle-first") {
            reply.pauseAfter = 0;
            reply.pause = 2s;
            limits.idleTimeout = 60ms;
        } else if (what == "idle-mid") {
            reply.pauseAfter = 20;
            reply.pause = 2s;
            limits.idleTimeout = 60ms;
        } else if (what == "idle-drip") {
            reply.dripBytes = 1;
            reply.dripInterval = 250ms;
            limits.idleTimeout = 60ms;
        } else {
            // Every gap stays well under the idle cap; only the whole takes too long.
            reply.dripBytes = 1;
            reply.dripInterval = 15ms;
            limits.idleTimeout = 150ms;
            limits.totalTimeout = 200ms;
        }
        server.script("/t", reply);

        HttpClient client;
        QElapsedTimer clock;
        clock.start();
        const auto awaited = awaitTask(client.get(requestFor(url, limits)));
        QCOMPARE(errorKind(awaited), kind);
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!awaited.errorMessage().isEmpty());
    }

    // Each phase's cap ends with its phase: a slow but lively exchange passes them all. The whole
    // exchange (about 1.2 s) outlasts every cap; each wait within it stays far below them, so a
    // busy machine does not fail it.
    void capsEndWithTheirPhase()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.headDelay = 30ms;
        reply.body = pattern(40);
        reply.dripBytes = 1;
        reply.dripInterval = 30ms;
        server.script("/p", reply);
        HttpLimits limits;
        limits.connectTimeout = 400ms;
        limits.headTimeout = 400ms;
        limits.idleTimeout = 400ms;
        limits.totalTimeout = 0ms;
        HttpClient client;
        const auto awaited = awaitTask(client.get(requestFor(server.url(QStringLiteral("/p")), limits)));
        QVERIFY2(awaited.ok(), qPrintable(awaited.errorMessage()));
        QCOMPARE(awaited.value->body, reply.body);
    }

    // A stalled reader is no stalled server: the idle cap counts only while a read waits.
    void slowReaderIsNotIdle()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.body = pattern(100);
        reply.framing = Framing::Chunked;
        server.script("/r", reply);
        HttpLimits limits = roomyLimits();
        limits.idleTimeout = 40ms;
        HttpClient client;
        const std::unique_ptr<HttpStream> stream = client.open(requestFor(server.url(QStringLiteral("/r")), limits));
        QVERIFY(awaitTask(stream->head()).ok());
        QTest::qWait(150);
        const auto pieces = awaitTask(readAllPieces(stream.get()));
        QVERIFY2(pieces.ok(), qPrintable(pieces.errorMessage()));
        QCOMPARE(pieces.value->join(), reply.body);
    }

    // A reader that falls behind gets what has arrived, never more than Qt's small read buffer
    // plus one network read at a time.
    void piecesStaySmall()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.body = pattern(2 * 1024 * 1024);
        server.script("/bulk", reply);
        HttpLimits limits = roomyLimits();
        limits.maxBytes = 0;
        HttpClient client;
        const std::unique_ptr<HttpStream> stream = client.open(requestFor(server.url(QStringLiteral("/bulk")), limits));
        QVERIFY(awaitTask(stream->head()).ok());
        QTest::qWait(50);
        const auto pieces = awaitTask(readAllPieces(stream.get()));
        QVERIFY2(pieces.ok(), qPrintable(pieces.errorMessage()));
        QVERIFY(pieces.value->join() == reply.body);
        qsizetype largest = 0;
        for (const QByteArray &piece : *pieces.value)
            largest = std::max(largest, piece.size());
        QVERIFY2(largest <= 1024 * 1024, qPrintable(QString::number(largest)));
    }

    void networkFailures_data()
    {
        QTest::addColumn<QByteArray>("what");
        QTest::newRow("refused") << QByteArray("refused");
        QTest::newRow("reset, length") << QByteArray("reset length");
        QTest::newRow("reset, chunked") << QByteArray("reset chunked");
        QTest::newRow("reset before the head") << QByteArray("reset head");
    }
    void networkFailures()
    {
        QFETCH(QByteArray, what);
        ScriptedHttpServer server;
        QUrl url = server.url(QStringLiteral("/n"));
        Reply reply;
        reply.body = pattern(5000);
        reply.dripBytes = 500;
        reply.dripInterval = 5ms;
        reply.resetAfter = 1500;
        if (what == "refused") {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            url.setPort(closed.serverPort());
            closed.close();
        } else if (what == "reset chunked") {
            reply.framing = Framing::Chunked;
        } else if (what == "reset head") {
            server.scriptRaw("/n", [](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Le");
                socket->flush();
                socket->abort();
            });
        }
        if (what != "reset head")
            server.script("/n", reply);

        HttpClient client;
        const auto awaited = awaitTask(client.get(requestFor(url)));
        QCOMPARE(errorKind(awaited), HttpError::Kind::Network);
        QVERIFY(!awaited.errorMessage().isEmpty());
    }

    void redirects()
    {
        ScriptedHttpServer server;
        server.script("/old", Reply::redirect(server.url(QStringLiteral("/new")).toEncoded()));
        Reply target;
        target.body = "moved here";
        server.script("/new", target);
        server.script("/loop", Reply::redirect("/loop", 301));

        HttpClient client;
        const auto followed = awaitTask(client.get(requestFor(server.url(QStringLiteral("/old")))));
        QVERIFY2(followed.ok(), qPrintable(followed.errorMessage()));
        QCOMPARE(followed.value->head.status, 200);
        QCOMPARE(followed.value->head.finalUrl, server.url(QStringLiteral("/new")));
        QCOMPARE(followed.value->body, QByteArray("moved here"));

        HttpRequest manual = requestFor(server.url(QStringLiteral("/old")));
        manual.maxRedirects = 0;
        const auto kept = awaitTask(client.get(manual));
        QVERIFY2(kept.ok(), qPrintable(kept.errorMessage()));
        QCOMPARE(kept.value->head.status, 302);
        QCOMPARE(kept.value->head.header("Location"), server.url(QStringLiteral("/new")).toEncoded());

        const qsizetype before = server.requests().size();
        HttpRequest looping = requestFor(server.url(QStringLiteral("/loop")));
        looping.maxRedirects = 3;
        QCOMPARE(errorKind(awaitTask(client.get(looping))), HttpError::Kind::Network);
        QCOMPARE(server.requests().size() - before, 4);
    }

    void abortInFlight()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.body = pattern(100);
        reply.pauseAfter = 10;
        reply.pause = 5s;
        server.script("/a", reply);
        reply.headDelay = 5s;
        server.script("/silent", reply);
        HttpClient client;

        // During the body: the pending read ends, later reads raise the same, the head stays.
        const std::unique_ptr<HttpStream> stream = client.open(requestFor(server.url(QStringLiteral("/a"))));
        QVERIFY(awaitTask(stream->head()).ok());
        QTimer::singleShot(30ms, stream.get(), [&stream] { stream->abort(); });
        const auto pieces = awaitTask(readAllPieces(stream.get()), 2000);
        QCOMPARE(errorKind(pieces), HttpError::Kind::Aborted);
        QCOMPARE(errorKind(awaitTask(stream->nextChunk())), HttpError::Kind::Aborted);
        QCOMPARE(awaitTask(stream->head()).value->status, 200);
        stream->abort(); // twice is harmless

        // Before the head.
        const std::unique_ptr<HttpStream> early = client.open(requestFor(server.url(QStringLiteral("/silent"))));
        QTimer::singleShot(30ms, early.get(), [&early] { early->abort(); });
        QCOMPARE(errorKind(awaitTask(early->head(), 2000)), HttpError::Kind::Aborted);
        QCOMPARE(errorKind(awaitTask(early->nextChunk())), HttpError::Kind::Aborted);

        // An abort does not replace an earlier failure.
        HttpLimits limits = roomyLimits();
        limits.headTimeout = 30ms;
        const std::unique_ptr<HttpStream> timedOut = client.open(requestFor(server.url(QStringLiteral("/silent")), limits));
        QCOMPARE(errorKind(awaitTask(timedOut->head())), HttpError::Kind::HeadTimeout);
        timedOut->abort();
        QCOMPARE(errorKind(awaitTask(timedOut->nextChunk())), HttpError::Kind::HeadTimeout);
    }

    // The request's token stops it as abort() does; a token cancelled already sends nothing.
    void cancelToken()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.body = pattern(100);
        reply.headDelay = 5s;
        server.script("/silent", reply);
        HttpClient client;

        CancelSource work;
        HttpRequest request = requestFor(server.url(QStringLiteral("/silent")));
        request.cancel = work.token();
        const std::unique_ptr<HttpStream> stream = client.open(request);
        QTRY_COMPARE(server.requests().size(), 1);
        QElapsedTimer waited;
        waited.start();
        QTimer::singleShot(30ms, [&work] { work.cancel(); });
        QCOMPARE(errorKind(awaitTask(stream->head(), 2000)), HttpError::Kind::Aborted);
        QVERIFY(waited.elapsed() < 2000);

        const std::unique_ptr<HttpStream> late = client.open(request);
        QCOMPARE(errorKind(awaitTask(late->head())), HttpError::Kind::Aborted);
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 1);
    }

    // Destroying the stream aborts the exchange; awaits still pending end with Aborted.
    void destroyMidFlight_data()
    {
        QTest::addColumn<bool>("duringBody");
        QTest::newRow("waiting for the head") << false;
        QTest::newRow("waiting for a piece") << true;
    }
    void destroyMidFlight()
    {
        QFETCH(bool, duringBody);
        ScriptedHttpServer server;
        Reply reply;
        reply.body = pattern(100);
        reply.headDelay = duringBody ? 0ms : 5s;
        reply.pauseAfter = 10;
        reply.pause = 5s;
        server.script("/d", reply);
        HttpClient client;
        auto stream = client.open(requestFor(server.url(QStringLiteral("/d"))));
        if (duringBody)
            QVERIFY(awaitTask(stream->head()).ok());
        QCoro::Task<QList<QByteArray>> reading = readAllPieces(stream.get());
        QCoro::Task<HttpHead> heading = stream->head();
        QTimer::singleShot(30ms, [&stream] { stream.reset(); });
        const auto read = awaitTask(std::move(reading), 2000);
        QCOMPARE(errorKind(read), HttpError::Kind::Aborted);
        const auto head = awaitTask(std::move(heading), 2000);
        QVERIFY(head.finished);
        QCOMPARE(head.ok(), duringBody);
        // The server sees the connection go.
        QTRY_COMPARE_WITH_TIMEOUT(server.findChildren<QTcpSocket *>().size(), 0, 2000);
    }

    // A certificate that does not verify passes only when the request's rule accepts it.
    void badCertificate_data()
    {
        QTest::addColumn<int>("rule"); // 0: none, 1: refuses, 2: accepts
        QTest::newRow("no rule") << 0;
        QTest::newRow("rule refuses") << 1;
        QTest::newRow("rule accepts") << 2;
    }
    void badCertificate()
    {
        QFETCH(int, rule);
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        ScriptedHttpServer server(ScriptedHttpServer::Transport::SelfSignedTls);
        Reply reply;
        reply.body = "secret";
        server.script("/tls", reply);
        HttpRequest request = requestFor(server.url(QStringLiteral("/tls")));
        QList<QUrl> asked;
        if (rule > 0)
            request.acceptBadCertificate = [&asked, rule](const QUrl &url) {
                asked.append(url);
                return rule == 2;
            };
        HttpClient client;
        const auto awaited = awaitTask(client.get(request));
        if (rule == 2) {
            QVERIFY2(awaited.ok(), qPrintable(awaited.errorMessage()));
            QCOMPARE(awaited.value->body, QByteArray("secret"));
        } else {
            QCOMPARE(errorKind(awaited), HttpError::Kind::Network);
            QVERIFY(server.requests().isEmpty());
        }
        if (rule > 0) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().host(), QStringLiteral("127.0.0.1"));
        }
    }

    // The client may go first: its own manager takes the replies with it.
    void clientGoesFirst()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.headDelay = 5s;
        server.script("/c", reply);
        auto client = std::make_unique<HttpClient>();
        const std::unique_ptr<HttpStream> stream = client->open(requestFor(server.url(QStringLiteral("/c"))));
        QCoro::Task<HttpHead> heading = stream->head();
        QTimer::singleShot(30ms, [&client] { client.reset(); });
        QCOMPARE(errorKind(awaitTask(std::move(heading), 2000)), HttpError::Kind::Aborted);
    }
};
LURO_TEST(TestHttpClient)

#include "tst_http_client.moc"
