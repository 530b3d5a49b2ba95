/*
 * Checks what happens to running operations when their source is cancelled or destroyed, for three
 * kinds of source. A scripted HTTP server holds every answer back for 60 seconds, so within the
 * time of a test only the stop itself can end an operation. The main test starts two operations,
 * waits until their requests have arrived, stops the source and then counts the requests again.
 * The second test hands an already cancelled token to the two lower-level loading functions.
 */
#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"

#include "services/sources/bounded_provider_response.h"
#include "services/sources/m3u_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/source_loader.h"
#include "services/sources/xtream_provider.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;
using Reply = ScriptedHttpServer::Reply;

namespace {

// A server whose every answer waits far longer than a test runs.
struct StalledServer
{
    ScriptedHttpServer http;

    StalledServer()
    {
        Reply silent;
        // Far beyond the 3 seconds the test allows, so an answer can never be mistaken for a quick
        // stop.
        silent.headDelay = 60s;
        silent.body = "[]";
        for (const char *path : kPaths)
            http.script(path, silent);
    }

    // The paths the three sources ask for in these tests. They have to agree with sourceFor:
    // "/list.m3u" is its playlist link and "u-42" its user id. The test goes through the list
    // again to replace the stalled answers.
    static constexpr const char *kPaths[] = {"/player_api.php", "/list.m3u", "/Users/u-42", "/Items"};
};

// Builds a source that points at the scripted server. A kind other than the two named, such as
// "m3u" in the table, gives the playlist source.
std::unique_ptr<CatalogProvider> sourceFor(const QString &kind, const ScriptedHttpServer &server)
{
    if (kind == u"xtream")
        return std::make_unique<XtreamProvider>(XtreamCredentials{.server = server.url(QString()).toString(),
                                                                  .username = QStringLiteral("u"),
                                                                  .password = QStringLiteral("p")});
    if (kind == u"media server")
        return std::make_unique<JellyfinProvider>(
            ProviderConfig::mediaServer(ProviderKind::jellyfin, server.url(QString()).toString(), QStringLiteral("tok"),
                                        QStringLiteral("ann"), QStringLiteral("u-42")));
    return std::make_unique<M3uProvider>(ProviderConfig::m3u(server.url(QStringLiteral("/list.m3u")).toString()),
                                         QStringLiteral("LuroTest"));
}

} // namespace

// Replacing a source stops its work: its requests are aborted and its operations end with
// CancelledError, at once rather than when the server or a time limit gives up.
class TestSourceCancel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stopsItsWork_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("destroy");
        QTest::addColumn<qsizetype>("requests"); // what the two operations ask before an answer
        QTest::newRow("xtream, destroyed") << QStringLiteral("xtream") << true << qsizetype(2);
        QTest::newRow("xtream, cancelled") << QStringLiteral("xtream") << false << qsizetype(2);
        QTest::newRow("playlist, destroyed") << QStringLiteral("m3u") << true << qsizetype(1);
        QTest::newRow("playlist, cancelled") << QStringLiteral("m3u") << false << qsizetype(1);
        QTest::newRow("media server, destroyed") << QStringLiteral("media server") << true << qsizetype(2);
        QTest::newRow("media server, cancelled") << QStringLiteral("media server") << false << qsizetype(2);
    }
    void stopsItsWork()
    {
        QFETCH(QString, kind);
        QFETCH(bool, destroy);
        QFETCH(qsizetype, requests);
        // Declared before the source, so it is destroyed after it and the source never outlives
        // its server.
        StalledServer server;
        std::unique_ptr<CatalogProvider> source = sourceFor(kind, server.http);
        // A media server has no live list: its films stand in.
        const MediaKind listed = kind == u"media server" ? MediaKind::movie : MediaKind::live;
        // Both operations are started without waiting for a result, as none will come before the
        // stop.
        const auto items = startTask(source->items(listed));
        const auto account = startTask(source->account());
        // Stopping sooner could catch an operation before it had sent anything, and the test would
        // then no longer show that a request under way is aborted.
        QTRY_COMPARE(server.http.requests().size(), requests); // every request of the two is out
        const qsizetype asked = server.http.requests().size();

        QElapsedTimer stopped;
        stopped.start();
        // The outcome of both operations is kept in items and account, so it can still be read
        // once the source is gone.
        if (destroy)
            source.reset();
        else
            source->cancel();
        // Keeps the event loop running while it waits, which the operations need in order to
        // finish.
        QTRY_VERIFY_WITH_TIMEOUT(items->finished && account->finished, 3000);
        QVERIFY(stopped.elapsed() < 3000);
        QVERIFY2(failedWith<CancelledError>(*items), qPrintable(items->errorMessage()));
        QVERIFY2(failedWith<CancelledError>(*account), qPrintable(account->errorMessage()));
        // Gives a request sent late, such as a retry, time to reach the server before the count.
        QTest::qWait(100);
        QCOMPARE(server.http.requests().size(), asked); // nothing asked after the stop
        if (destroy)
            return;

        // The source itself goes on: work asked for after cancel() runs as usual.
        Reply ready;
        // A fresh Reply does not carry the 60 second delay. The playlist source gets a list with
        // one entry, the others an empty JSON list.
        ready.body = kind == u"m3u" ? QByteArray("#EXTM3U\n#EXTINF:-1,One\nhttp://a/1\n") : QByteArray("[]");
        for (const char *path : StalledServer::kPaths)
            server.http.script(path, ready);
        // A cancel that stuck to the source would end this call with CancelledError as well.
        const auto again = awaitTask(source->items(listed));
        QVERIFY2(again.ok(), qPrintable(again.errorMessage()));
    }

    void cancelledBeforeTheRequest()
    {
        StalledServer server;
        HttpClient client;
        CancelSource work;
        // Cancelled before either call below receives the token, so both have to notice it on
        // entry and not through a later signal.
        work.cancel();
        const auto got = awaitTask(boundedProviderGet(client, server.http.url(QStringLiteral("/player_api.php")), {},
                                                      100, 5s, QStringLiteral("too large"), work.token()));
        QVERIFY(failedWith<CancelledError>(got));
        const auto list = awaitTask(loadSourceText(server.http.url(QStringLiteral("/list.m3u")).toString(), {},
                                                   kPlaylistMaxBytes, work.token()));
        QVERIFY(failedWith<CancelledError>(list));
        // A request that went out in spite of the token gets 50 ms to arrive; without the wait the
        // zero below could merely mean that the count came too early.
        QTest::qWait(50);
        QCOMPARE(server.http.requests().size(), 0);
    }
};

LURO_TEST(TestSourceCancel)
#include "tst_source_cancel.moc"
