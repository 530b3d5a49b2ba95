/*
 * Checks how M3uProvider reads, keeps and refreshes a playlist, mostly by giving it a loader that
 * counts its calls and returns prepared text. The test and the loader share one FakeLoader, so a
 * test can change the next answer or make it fail between calls and then look at what was asked
 * for. Tasks are finished with awaitTask, which hands back either a value or an error to inspect.
 * One test uses the real loader instead, against a local HTTP server and files on disk.
 */
#include "support/await.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "services/sources/m3u_provider.h"
#include "services/sources/source_errors.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A loader whose answers the test sets; each call waits a little, as a download does.
struct FakeLoader
{
    QStringList answers; // taken in turn; the last one repeats
    // Read after the wait, so the value that counts is the one set when the answer is due.
    bool fail = false;
    int calls = 0;
    QString lastAddress;
    QMap<QString, QString> lastHeaders;
    qint64 lastMaxBytes = 0;
};

// The parameters are taken by value because the coroutine is suspended during the wait, and
// references to the caller's strings could dangle by then.
QCoro::Task<QString> fakeLoad(std::shared_ptr<FakeLoader> fake, QString address, QMap<QString, QString> headers,
                              qint64 maxBytes)
{
    // The number is taken before the wait, so overlapping calls get different answers and a
    // started call shows in the count at once.
    const int call = fake->calls++;
    fake->lastAddress = address;
    fake->lastHeaders = headers;
    fake->lastMaxBytes = maxBytes;
    // A real suspension keeps the read open long enough for a second caller to arrive while it is
    // running.
    co_await QCoro::sleepFor(5ms);
    if (fake->fail)
        throw LuroError(QStringLiteral("Playlist returned 500."));
    // With two answers, calls 0, 1 and 2 give the first, the second and the second again. With no
    // answers the index is -1, and value() then returns an empty string.
    co_return fake->answers.value(std::min<qsizetype>(call, fake->answers.size() - 1));
}

// The lambda holds its own shared pointer, so the fake outlives the test's handle for as long as a
// provider keeps the loader.
PlaylistLoader loaderOf(const std::shared_ptr<FakeLoader> &fake)
{
    return [fake](QString address, QMap<QString, QString> headers, qint64 maxBytes) {
        return fakeLoad(fake, std::move(address), std::move(headers), maxBytes);
    };
}

// The /live/ part of each address makes the entries channels, and they all share the group G, so
// the live kind has a single category.
QString playlistOf(const QStringList &names, const QString &header = QStringLiteral("#EXTM3U"))
{
    QString text = header + u'\n';
    for (const QString &name : names)
        text += QStringLiteral("#EXTINF:-1 group-title=\"G\",%1\nhttp://h/live/%1.ts\n").arg(name);
    return text;
}

QStringList namesOf(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &item : items)
        out << item.name();
    return out;
}

ProviderConfig web(const QString &address = QStringLiteral("http://lists.example.com/tv.m3u"))
{
    return ProviderConfig::m3u(address);
}

} // namespace

class TestM3uProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void namesAndAddresses()
    {
        // The loader has nothing to give, which does not matter: label and cache id come from the
        // configured address without a read.
        M3uProvider p(web(), QStringLiteral("Luro/1"), loaderOf(std::make_shared<FakeLoader>()));
        QCOMPARE(p.label(), QStringLiteral("lists.example.com"));
        QCOMPARE(p.cacheId(), QStringLiteral("m3u|http://lists.example.com/tv.m3u"));
        // A Windows path is turned into a file address with forward slashes. An ftp address passes
        // through unchanged here and is refused only when it is read, as realLoader() shows.
        QCOMPARE(M3uProvider::playlistAddress(QStringLiteral("C:\\TV\\list.m3u")), QUrl(QStringLiteral("file:///C:/TV/list.m3u")));
        QCOMPARE(M3uProvider::playlistAddress(QStringLiteral("C:/TV/list.m3u")), QUrl(QStringLiteral("file:///C:/TV/list.m3u")));
        QCOMPARE(M3uProvider::playlistAddress(QStringLiteral("/srv/tv/a.m3u")), QUrl(QStringLiteral("file:///srv/tv/a.m3u")));
        QCOMPARE(M3uProvider::playlistAddress(QStringLiteral("ftp://h/a.m3u")), QUrl(QStringLiteral("ftp://h/a.m3u")));
    }

    void concurrentCallsShareOneRead()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {playlistOf({"A", "B"})};
        M3uProvider p(web(), QStringLiteral("Luro/1"), loaderOf(fake));
        // Both tasks are started before either is awaited, so the second call meets a read that is
        // still running and must join it.
        auto first = p.items(MediaKind::live);
        auto second = p.categories(MediaKind::live);
        const auto items = awaitTask(std::move(first));
        const auto categories = awaitTask(std::move(second));
        QVERIFY(items.ok());
        QCOMPARE(namesOf(*items.value), (QStringList{"A", "B"}));
        QCOMPARE(categories.value->size(), 1);
        QCOMPARE(fake->calls, 1);
        QCOMPARE(fake->lastAddress, QStringLiteral("http://lists.example.com/tv.m3u"));
        QCOMPARE(fake->lastHeaders, (QMap<QString, QString>{{"User-Agent", "Luro/1"}}));
        // 33,554,432 is 32 times 1024 times 1024, a limit of 32 MiB.
        QCOMPARE(fake->lastMaxBytes, qint64(33'554'432));
        // Another kind is answered from the playlist already held, even when the answer is empty,
        // so the count stays at 1.
        QVERIFY(awaitTask(p.items(MediaKind::movie)).value->isEmpty());
        QCOMPARE(fake->calls, 1);
        const auto account = awaitTask(p.account());
        QCOMPARE((*account.value)->status, QStringLiteral("Playlist ready"));
    }

    // A failure is not kept. The next request starts a new read, which gets "A" because the single
    // answer repeats.
    void failedReadIsTriedAgain()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {playlistOf({"A"})};
        fake->fail = true;
        M3uProvider p(web(), QString(), loaderOf(fake));
        QCOMPARE(awaitTask(p.items(MediaKind::live)).errorMessage(), QStringLiteral("Playlist returned 500."));
        fake->fail = false;
        QCOMPARE(namesOf(*awaitTask(p.items(MediaKind::live)).value), QStringList{"A"});
        QCOMPARE(fake->calls, 2);
    }

    // Read 1 gives Old, both refreshes share read 2, which gives New, and read 3 fails. The failed
    // refresh reports its error but leaves New in place, so the request after it needs no further
    // read.
    void refreshReplacesAndFailedRefreshKeeps()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {playlistOf({"Old"}), playlistOf({"New"})};
        M3uProvider p(web(), QString(), loaderOf(fake));
        QCOMPARE(namesOf(*awaitTask(p.items(MediaKind::live)).value), QStringList{"Old"});

        // Two refreshes at once are one.
        auto r1 = p.refreshCatalog();
        auto r2 = p.refreshCatalog();
        QVERIFY(awaitTask(std::move(r1)).ok());
        QVERIFY(awaitTask(std::move(r2)).ok());
        QCOMPARE(fake->calls, 2);
        QCOMPARE(namesOf(*awaitTask(p.items(MediaKind::live)).value), QStringList{"New"});

        fake->fail = true;
        QCOMPARE(awaitTask(p.refreshCatalog()).errorMessage(), QStringLiteral("Playlist returned 500."));
        QCOMPARE(namesOf(*awaitTask(p.items(MediaKind::live)).value), QStringList{"New"});
        QCOMPARE(fake->calls, 3);
    }

    // With no playlist to fall back on, the failed refresh must not block later requests; the next
    // one reads again.
    void refreshWithoutEarlierPlaylistFailsAndRetries()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {playlistOf({"A"})};
        fake->fail = true;
        M3uProvider p(web(), QString(), loaderOf(fake));
        QVERIFY(!awaitTask(p.refreshCatalog()).ok());
        fake->fail = false;
        QVERIFY(awaitTask(p.items(MediaKind::live)).ok());
    }

    // The text loads well and fails only in parsing, and the message reaches account() although
    // that call asks for no entries.
    void parseErrorsReachEveryOperation()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {QStringLiteral("#EXTM3U\n# nothing\n")};
        M3uProvider p(web(), QString(), loaderOf(fake));
        QCOMPARE(awaitTask(p.account()).errorMessage(), QStringLiteral("The playlist did not contain any playable entries."));
    }

    void largeTextOnWorkerGivesTheSamePlaylist()
    {
        const QString entry = QStringLiteral("#EXTINF:-1 tvg-id=\"x\",N\nhttp://h/live/a.ts\n");
        QString text = QStringLiteral("#EXTM3U\n");
        while (text.size() + entry.size() <= M3uProvider::kParseInPlaceMaxChars)
            text += entry;
        // Padding with spaces brings the text exactly to the limit without adding an entry. One
        // more space then puts the second text just past it, so the two differ only in which side
        // of the limit they fall on.
        const QString exact = text + QString(M3uProvider::kParseInPlaceMaxChars - text.size(), u' ');
        QCOMPARE(exact.size(), M3uProvider::kParseInPlaceMaxChars);
        const QString over = exact + u' ';
        QStringList results;
        for (const QString &body : {exact, over}) {
            auto fake = std::make_shared<FakeLoader>();
            fake->answers = {body};
            M3uProvider p(web(), QString(), loaderOf(fake));
            const auto items = awaitTask(p.items(MediaKind::live));
            QVERIFY(items.ok());
            // The item count and the first id together stand for the playlist, so both sizes can
            // be compared as plain strings.
            results << QString::number(items.value->size()) + items.value->first().id();
        }
        QCOMPARE(results[0], results[1]);

        auto fake = std::make_shared<FakeLoader>();
        // The tag lands after the padding on the last line and is still recognised. The text is
        // over the limit, so this also shows that a parse error from that path reaches the caller.
        fake->answers = {over + QStringLiteral("#EXT-X-ENDLIST\n")};
        M3uProvider p(web(), QString(), loaderOf(fake));
        QCOMPARE(awaitTask(p.items(MediaKind::live)).errorMessage(),
                 QStringLiteral("That address is one channel, not a channel playlist."));
    }

    void episodesAndUrls()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {QStringLiteral("#EXTM3U\n#EXTINF:-1 group-title=\"Shows\",Show S01E02\nhttp://h/e.mkv\n"
                                        "#EXTINF:-1,Ch\nhttp://h/live/c.ts\n")};
        M3uProvider p(web(), QString(), loaderOf(fake));
        const MediaItem series = awaitTask(p.items(MediaKind::series)).value->first();
        const MediaItem channel = awaitTask(p.items(MediaKind::live)).value->first();
        const QList<Episode> episodes = *awaitTask(p.episodes(series)).value;
        QCOMPARE(episodes.size(), 1);
        QCOMPARE(p.episodeUrl(episodes[0]), QStringLiteral("http://h/e.mkv"));
        QCOMPARE(p.liveUrl(channel), QStringLiteral("http://h/live/c.ts"));
        // A series item has no address of its own, so the result is empty; the addresses belong to
        // its episodes.
        QCOMPARE(p.movieUrl(series), QString());
        QVERIFY(awaitTask(p.episodes(channel)).value->isEmpty());
        // An id the playlist does not know gives an empty list, not an error.
        QVERIFY(awaitTask(p.episodes(MediaItem({.id = "m3u-series-none", .kind = MediaKind::series}))).value->isEmpty());
    }

    void guideAddress()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {playlistOf({"A"}, QStringLiteral("#EXTM3U url-tvg=\"http://g.example.com/e.xml\""))};
        M3uProvider plain(web(), QString(), loaderOf(fake));
        // The header's guide address is unknown until the playlist has been read, and asking for
        // it does not start a read. A configured address, as at the end of this test, is available
        // at once.
        QCOMPARE(plain.xmltvUrl(), std::nullopt);
        QVERIFY(awaitTask(plain.items(MediaKind::live)).ok());
        QCOMPARE(plain.xmltvUrl(), QStringLiteral("http://g.example.com/e.xml"));

        M3uProvider configured(ProviderConfig::m3u(QStringLiteral("http://lists.example.com/tv.m3u"),
                                                   QStringLiteral("http://mine.example.com/g.xml")),
                               QString(), loaderOf(fake));
        QCOMPARE(configured.xmltvUrl(), QStringLiteral("http://mine.example.com/g.xml"));
    }

    // Through the real loader: a web address, local paths and a refused scheme.
    void realLoader()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply reply;
        reply.body = playlistOf({"Web"}).toUtf8();
        server.script("/tv.m3u", reply);
        // Without a loader argument the provider uses the real one.
        M3uProvider webSource(web(server.url(QStringLiteral("/tv.m3u")).toString()), QStringLiteral("Luro/2"));
        QCOMPARE(namesOf(*awaitTask(webSource.items(MediaKind::live)).value), QStringList{"Web"});
        QCOMPARE(server.requests().last().header("User-Agent"), QByteArray("Luro/2"));

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        QFile file(dir.filePath(QStringLiteral("sub/local.m3u")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#EXTM3U\n#EXTINF:-1,Local\nfile:///srv/tv/a.ts\n#EXTINF:-1,Engine\nav://lavfi:testsrc\n");
        file.close();
        // The backslashes are deliberate: the path must be normalised before the file can be
        // opened.
        M3uProvider local(ProviderConfig::m3u(dir.path() + QStringLiteral("\\sub\\local.m3u")), QString());
        QCOMPARE(namesOf(*awaitTask(local.items(MediaKind::live)).value), QStringList{"Local"});

        M3uProvider ftp(web(QStringLiteral("ftp://lists.example.com/tv.m3u")), QString());
        QCOMPARE(awaitTask(ftp.items(MediaKind::live)).errorMessage(),
                 QStringLiteral("Luro supports HTTP, HTTPS and local playlist files."));

        // Bytes that are not valid UTF-8 make the read fail instead of turning into replacement
        // characters.
        M3uProvider notUtf8(ProviderConfig::m3u(QStringLiteral(LURO_FIXTURES_DIR "/playlists/latin1.m3u")), QString());
        const auto failed = awaitTask(notUtf8.items(MediaKind::live));
        QVERIFY(!failed.ok());
        // awaitTask has caught the exception, so it is thrown again to check its type.
        QVERIFY_THROWS_EXCEPTION(SourceFileError, failed.rethrow());
    }

    void sourceMayGoWhileReading()
    {
        auto fake = std::make_shared<FakeLoader>();
        fake->answers = {playlistOf({"A"})};
        // Held by pointer so that the provider can be destroyed while its task is still waiting in
        // the 5 ms sleep. The wait of 30 ms then lets the read run to its end without it.
        auto p = std::make_unique<M3uProvider>(web(), QString(), loaderOf(fake));
        auto task = p->items(MediaKind::live);
        p.reset();
        QTest::qWait(30); // the read ends with nobody to tell
        QCOMPARE(fake->calls, 1);
        Q_UNUSED(task);
    }
};

// As Q_OBJECT is used in a .cpp file, the generated moc code is included after the class.
LURO_TEST(TestM3uProvider)
#include "tst_m3u_provider.moc"
