/*
 * Checks the limits on size and time that guard provider replies and playlists, against a local
 * HTTP server that plays scripted replies. The first class covers the bounded GET and the byte
 * budget of a portal listing; the second covers the loader that turns a web address or a local
 * path into text. Tests script a reply, await the request and compare the value or the error type
 * and message. Caps are tried at the limit and one byte over it, and the timing tests rely on the
 * margins between the scripted delays and the limits they set.
 */
#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"

#include "platform/http/http_client.h"
#include "services/sources/bounded_provider_response.h"
#include "services/sources/source_errors.h"
#include "services/sources/source_loader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;
using Framing = ScriptedHttpServer::Framing;

Q_DECLARE_METATYPE(Framing)

namespace {

const QString kTooLarge = QStringLiteral("Provider response is larger than Luro can safely open.");
const QString kPlaylistTooLarge = QStringLiteral("Playlist is larger than Luro can safely open.");

// The default cap of 1000 bytes is the one the byteCap rows are built around, so changing it means
// changing their sizes too.
QCoro::Task<ProviderReply> get(HttpClient &client, const QUrl &url, qint64 maxBytes = 1000,
                               std::chrono::milliseconds limit = 5s)
{
    return boundedProviderGet(client, url, {{QStringLiteral("User-Agent"), QStringLiteral("LuroTest")}}, maxBytes,
                              limit, kTooLarge);
}

// Small limits for the loader so that its time-outs show in milliseconds.
SourceLoadLimits quickLimits()
{
    return SourceLoadLimits{.open = 2s, .head = 2s, .body = 4s, .betweenPieces = 2s};
}

} // namespace

class TestBoundedFetch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The cap is inclusive: 1000 bytes pass and 1001 fail. With Length framing the size is known
    // from the head, while chunked and close-ended replies declare none, so only counting the
    // bytes as they arrive can catch them.
    void byteCap_data()
    {
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("passes");
        QTest::newRow("declared, at the cap") << Framing::Length << qsizetype(1000) << true;
        QTest::newRow("declared, one over") << Framing::Length << qsizetype(1001) << false;
        QTest::newRow("undeclared, at the cap") << Framing::Chunked << qsizetype(1000) << true;
        QTest::newRow("undeclared, one over") << Framing::Chunked << qsizetype(1001) << false;
        QTest::newRow("closed, one over") << Framing::Close << qsizetype(1001) << false;
    }
    void byteCap()
    {
        QFETCH(Framing, framing);
        QFETCH(qsizetype, size);
        QFETCH(bool, passes);
        ScriptedHttpServer server;
        Reply reply;
        reply.framing = framing;
        reply.body = letters(size);
        // The body comes in pieces, so no single one is over the cap: 1001 bytes arrive as 300,
        // 300, 300 and 101, and only the running total shows the excess.
        reply.dripBytes = 300;
        reply.dripInterval = 1ms;
        server.script("/api", reply);
        HttpClient client;
        const auto got = awaitTask(get(client, server.url(QStringLiteral("/api"))));
        if (passes) {
            QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
            QCOMPARE(got.value->status, 200);
            QCOMPARE(got.value->body, reply.body);
        } else {
            QCOMPARE(got.errorMessage(), kTooLarge);
        }
        QCOMPARE(server.requests().first().header("User-Agent"), QByteArray("LuroTest"));
    }

    // A status other than 200 comes back empty, whatever its length, and no error.
    void otherStatusComesBackEmpty()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.status = 404;
        reply.body = letters(100);
        // Far above both the cap of 1000 and the 100 bytes in the body. The request must still
        // succeed, which shows that the status decides before the declared length is held against
        // the cap.
        reply.declaredLength = 1'000'000'000;
        server.script("/api", reply);
        HttpClient client;
        const auto got = awaitTask(get(client, server.url(QStringLiteral("/api"))));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(got.value->status, 404);
        QVERIFY(got.value->body.isEmpty());
    }

    // A limit of zero counts as a deadline already passed, not as "no limit", even though the
    // server would answer straight away.
    void zeroTimeLimitFailsAtOnce()
    {
        ScriptedHttpServer server;
        server.script("/api", Reply{});
        HttpClient client;
        const auto got = awaitTask(get(client, server.url(QStringLiteral("/api")), 1000, 0ms));
        QVERIFY(failedWithTimeout(got));
        QCOMPARE(got.errorMessage(), QStringLiteral("Provider request timed out"));
        try {
            got.rethrow();
        } catch (const ProviderTimeoutError &e) {
            // The error carries the limit that was given, not the time that was measured.
            QCOMPARE(e.duration(), 0ms);
        }
    }

    // The deadline covers the whole exchange: a body that keeps coming still fails in time.
    void deadlineIsNeverReset()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.body = letters(200);
        reply.dripBytes = 10;
        reply.dripInterval = 40ms; // 800 ms in all, a piece every 40 ms
        server.script("/slow", reply);
        HttpClient client;
        QElapsedTimer timer;
        timer.start();
        const auto got = awaitTask(get(client, server.url(QStringLiteral("/slow")), 1000, 250ms));
        QVERIFY(failedWith<ProviderTimeoutError>(got));
        QCOMPARE(got.errorMessage(), QStringLiteral("Provider request timed out"));
        // The gaps of 40 ms are well within the 250 ms limit, so a timer restarted by each piece
        // would never fire and the body would end after about 800 ms. Staying under 700 ms rules
        // that out and leaves room for a slow machine.
        QVERIFY(timer.elapsed() < 700);
    }

    void refusedConnectionPassesThrough()
    {
        // Borrows a port from a server that is gone before the request starts, so nothing should
        // be listening there and the connection is refused.
        quint16 port = 0;
        {
            ScriptedHttpServer gone;
            port = gone.port();
        }
        HttpClient client;
        const auto got = awaitTask(get(client, QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port))));
        QVERIFY(got.finished);
        QVERIFY(failedWith<HttpError>(got));
        // The failure stays a plain HttpError. Only a passed deadline may be reported as a
        // time-out.
        QVERIFY(!failedWithTimeout(got));
    }

    void headerLineBreaksRemoved()
    {
        ScriptedHttpServer server;
        server.script("/api", Reply{});
        HttpClient client;
        const auto got = awaitTask(boundedProviderGet(client, server.url(QStringLiteral("/api")),
                                                      {{QStringLiteral("User-Agent"), QStringLiteral("A\r\nX-Evil: 1")}},
                                                      100, 5s, kTooLarge));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        // Just the CR and LF are dropped and the rest is joined up, so the value stays in one
        // header: "A", line break, "X-Evil: 1" arrives as "AX-Evil: 1", and no X-Evil header
        // appears.
        QCOMPARE(server.requests().first().header("User-Agent"), QByteArray("AX-Evil: 1"));
        QVERIFY(server.requests().first().header("X-Evil").isEmpty());
    }

    // The default budget is 67,108,864 bytes, or 64 MiB. It may be spent down to exactly 0, and
    // the next single byte throws.
    void listingBudget()
    {
        PortalResponseBudget budget;
        QCOMPARE(budget.remaining(), 67'108'864);
        budget.consume(67'108'864 - 10);
        budget.consume(10);
        QCOMPARE(budget.remaining(), 0);
        QVERIFY_THROWS_EXCEPTION(FormatError, budget.consume(1));
        PortalResponseBudget small(5);
        try {
            small.consume(6);
            QFAIL("overspent");
        } catch (const FormatError &e) {
            QCOMPARE(e.message(), QStringLiteral("Portal catalogue is larger than Luro can safely open."));
        }
        // A refused amount isn't deducted: after asking for 6 out of 5, the 5 are still there.
        QCOMPARE(small.remaining(), 5);
    }
};

class TestSourceLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void downloadsWithHeaders()
    {
        ScriptedHttpServer server;
        Reply reply;
        reply.body = QByteArray("#EXTM3U\n#EXTINF:-1,Caf\xc3\xa9\n");
        // The byte 0xff can't occur in UTF-8, so it becomes one U+FFFD at the end of the text,
        // while the valid pair c3 a9 before it decodes to a single é.
        reply.body.append(char(0xff)); // malformed: replaced, not fatal
        server.script("/list.m3u", reply);
        const auto got = awaitTask(loadSourceText(server.url(QStringLiteral("/list.m3u")).toString(),
                                                  {{QStringLiteral("User-Agent"), QStringLiteral("LuroPlayer/1.0")}}));
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QCOMPARE(*got.value, QStringLiteral("#EXTM3U\n#EXTINF:-1,Caf\u00e9\n\ufffd"));
        QCOMPARE(server.requests().first().header("user-agent"), QByteArray("LuroPlayer/1.0"));
    }

    void downloadFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<Framing>("framing");
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<QString>("message");
        QTest::newRow("status") << 403 << Framing::Length << qsizetype(10) << QStringLiteral("Playlist returned 403.");
        QTest::newRow("declared over") << 200 << Framing::Length << qsizetype(101) << kPlaylistTooLarge;
        QTest::newRow("undeclared over") << 200 << Framing::Chunked << qsizetype(101) << kPlaylistTooLarge;
        // An empty message stands for success, as an await without an error has no message. The
        // sizes in this table go with the cap of 100 that the test passes.
        QTest::newRow("at the cap") << 200 << Framing::Chunked << qsizetype(100) << QString();
    }
    void downloadFailures()
    {
        QFETCH(int, status);
        QFETCH(Framing, framing);
        QFETCH(qsizetype, size);
        QFETCH(QString, message);
        ScriptedHttpServer server;
        Reply reply;
        reply.status = status;
        reply.framing = framing;
        reply.body = letters(size);
        server.script("/list.m3u", reply);
        const auto got = awaitTask(loadSourceText(server.url(QStringLiteral("/list.m3u")).toString(), {}, 100));
        QCOMPARE(got.errorMessage(), message);
        // For a bad status the error must also carry the code and the address asked, so that
        // callers needn't parse the message.
        if (status != 200) {
            QVERIFY(failedWith<HttpStatusError>(got));
            try {
                got.rethrow();
            } catch (const HttpStatusError &e) {
                QCOMPARE(e.status(), status);
                QCOMPARE(e.url(), server.url(QStringLiteral("/list.m3u")));
            }
        }
    }

    void downloadTimeLimits()
    {
        ScriptedHttpServer server;
        Reply gap;
        gap.body = letters(40);
        gap.pauseAfter = 10;
        gap.pause = 250ms; // longer than the gap allowed, shorter than the body allowed
        server.script("/gap.m3u", gap);
        Reply steady;
        steady.body = letters(40);
        steady.dripBytes = 4;
        steady.dripInterval = 50ms; // never a long gap, but 500 ms in all
        server.script("/steady.m3u", steady);
        Reply silent;
        silent.headDelay = 2s;
        server.script("/silent.m3u", silent);

        SourceLoadLimits limits = quickLimits();
        // Each path breaks a limit. The gap reply pauses for 250 ms where 120 ms are allowed
        // between pieces. The steady one sends 10 pieces of 4 bytes at 50 ms, within that gap but
        // about 500 ms in all, over the 200 ms for the body. The silent one holds its head back
        // for 2 s, over the 150 ms allowed.
        limits.betweenPieces = 120ms;
        limits.body = 200ms;
        limits.head = 150ms;
        for (const char *path : {"/gap.m3u", "/steady.m3u", "/silent.m3u"}) {
            const auto got = awaitTask(
                loadSourceTextPlatform(server.url(QString::fromLatin1(path)).toString(), {}, kPlaylistMaxBytes, limits));
            QVERIFY2(failedWithTimeout(got), path);
        }
        // The same gap reply now loads in full, which shows that the limits made it fail before
        // and not the reply itself.
        limits.betweenPieces = 1s;
        limits.body = 2s;
        const auto whole = awaitTask(
            loadSourceTextPlatform(server.url(QStringLiteral("/gap.m3u")).toString(), {}, kPlaylistMaxBytes, limits));
        QVERIFY2(whole.ok(), qPrintable(whole.errorMessage()));
        QCOMPARE(whole.value->size(), 40);
    }

    void otherSchemesRefused()
    {
        const auto got = awaitTask(loadSourceText(QStringLiteral("ftp://127.0.0.1/list.m3u")));
        QVERIFY(failedWith<UnsupportedOperationError>(got));
        QCOMPARE(got.errorMessage(), QStringLiteral("Luro supports HTTP, HTTPS and local playlist files."));
    }

    void localFiles()
    {
        QTemporaryDir dir;
        // The file is closed when the lambda returns, so its bytes are written out before the
        // loader reads them. A failed QVERIFY in here leaves only the lambda, not the test.
        const auto write = [&](const char *name, const QByteArray &bytes) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        write("at_cap.m3u", letters(64));
        write("over.m3u", letters(65));
        // Local files are held to stricter decoding than downloads: the byte 0xff, which a
        // download replaces, makes the load fail here.
        write("bad.m3u", QByteArray("#EXTM3U\n\xff"));

        const auto atCap = awaitTask(loadSourceText(dir.filePath(QStringLiteral("at_cap.m3u")), {}, 64));
        QVERIFY2(atCap.ok(), qPrintable(atCap.errorMessage()));
        QCOMPARE(atCap.value->toLatin1(), letters(64));
        // The same file given as a file URL must load like the plain path.
        const auto asUrl = awaitTask(
            loadSourceText(QUrl::fromLocalFile(dir.filePath(QStringLiteral("at_cap.m3u"))).toString(), {}, 64));
        QVERIFY2(asUrl.ok(), qPrintable(asUrl.errorMessage()));

        QCOMPARE(awaitTask(loadSourceText(dir.filePath(QStringLiteral("over.m3u")), {}, 64)).errorMessage(),
                 kPlaylistTooLarge);
        QVERIFY(failedWith<SourceFileError>(awaitTask(loadSourceText(dir.filePath(QStringLiteral("bad.m3u"))))));
        QVERIFY(failedWith<SourceFileError>(awaitTask(loadSourceText(dir.filePath(QStringLiteral("missing.m3u"))))));
    }

    // A FIFO has no length and may never end: it is refused without being opened.
    void specialFilesRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("pipe.m3u"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
        // wait is therefore capped at 3000 ms, and the finished check tells a refusal from a load
        // that got stuck.
        const auto pipe = awaitTask(loadSourceText(fifo), 3000);
        QVERIFY(pipe.finished);
        QVERIFY(failedWith<SourceFileError>(pipe));
        // This device never reaches an end, so reading it until end of file would go on for ever.
        // The directory below is refused with the same error type.
        const auto device = awaitTask(loadSourceText(QStringLiteral("/dev/zero")), 3000);
        QVERIFY(device.finished);
        QVERIFY(failedWith<SourceFileError>(device));
        QVERIFY(failedWith<SourceFileError>(awaitTask(loadSourceText(dir.path()))));
    }
};

LURO_TEST(TestBoundedFetch)
LURO_TEST(TestSourceLoader)
#include "tst_bounded_fetch.moc"
