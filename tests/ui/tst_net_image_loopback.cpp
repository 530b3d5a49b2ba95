/*
 * Runs the artwork cache and its picture view against HTTP servers on the local machine, so that
 * downloading, decoding, storing and the download limits are tested together. Each test scripts
 * the replies, builds a cache in a temporary folder, and then either drives a shown view through
 * showIn or calls the cache's load directly. Requests counted on the server tell a download from a
 * cache hit. The cache must outlive the views that were given its pointer, so the tests declare it
 * first.
 */
#include "support/await.h"
#include "support/kit_test.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/net_image.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;

namespace {

QByteArray loopbackPng(QSize size, QColor colour = Qt::darkCyan)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

ScriptedHttpServer::Reply picture(const QByteArray &body)
{
    ScriptedHttpServer::Reply r;
    r.headers = {{"Content-Type", "image/png"}};
    r.body = body;
    return r;
}

// The artwork cache over the real HTTP client, in a folder of its own.
struct Loopback
{
    // Declared before the cache, so the cache is destroyed first and the folder is removed only
    // afterwards.
    QTemporaryDir dir;
    std::unique_ptr<ArtCache> cache;

    explicit Loopback(qint64 maxBytes = 16 * 1024 * 1024, std::chrono::milliseconds timeout = 30s)
    {
        ArtCacheConfig config;
        config.folder = dir.path() + QStringLiteral("/n3x_art");
        config.memoryBytes = 8 * 1024 * 1024;
        config.maxDownloadBytes = maxBytes;
        config.downloadTimeout = timeout;
        cache = std::make_unique<ArtCache>(config, std::make_unique<HttpArtFetcher>());
    }
};

// Points a shown view at the address and waits for that load to end; true when a picture shows.
bool showIn(NetImage &view, const QString &url)
{
    // QSignalSpy::wait counts only signals that arrive while it waits, so the view has to emit
    // finished from the event loop; one emitted inside setUrl would be missed and end in false
    // after five seconds.
    QSignalSpy done(&view, &NetImage::finished);
    view.setUrl(url);
    if (!done.wait(5000))
        return false;
    return done.last().first().toBool() && view.hasPicture();
}

// Gives back a visible view of the wanted size whose first finished signal is already used up, so
// that showIn does not take it for the end of its own load. The caller's unique_ptr owns the view
// and the returned pointer is only borrowed.
NetImage *shown(ArtCache *cache, QSize size, std::unique_ptr<NetImage> &keep)
{
    keep = std::make_unique<NetImage>();
    keep->setCache(cache);
    keep->resize(size);
    QSignalSpy first(keep.get(), &NetImage::finished);
    keep->show();
    first.wait(2000); // the placeholder of the empty address
    return keep.get();
}

} // namespace

class TestNetImageLoopback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_env.emplace();
        m_env->ui().setTimeScale(0.1);
    }
    void cleanup() { m_env.reset(); }

    void decodeWidthPlaceholderCacheHitAndRefetch()
    {
        ScriptedHttpServer server;
        server.script("/poster.png", picture(loopbackPng(QSize(400, 200))));
        Loopback f;
        std::unique_ptr<NetImage> a, b, c;
        NetImage &view = *shown(f.cache.get(), QSize(100, 60), a);
        QCOMPARE(view.grab().toImage().pixelColor(50, 30), N3::surface2()); // no address: the placeholder

        const QString url = server.url(QStringLiteral("/poster.png")).toString();
        QVERIFY(showIn(view, url));
        // A 400 by 200 source at a quarter gives 100 by 50, so the box's height of 60 does not
        // enter into it.
        QCOMPARE(view.picture().size(), QSize(100, 50)); // decoded at the box's width
        QCOMPARE(server.requests().size(), 1);
        // Plain requests: no login, agent or source headers beyond what HTTP needs.
        QVERIFY(server.requests().first().header("Authorization").isEmpty());
        QVERIFY(server.requests().first().header("Cookie").isEmpty());

        // Another view of the same picture and width: from the cache.
        QVERIFY(showIn(*shown(f.cache.get(), QSize(100, 60), b), url));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(f.cache->isOnDisk(QUrl(url)));

        // Emptied: the next build downloads it again.
        f.cache->clear();
        QVERIFY(showIn(*shown(f.cache.get(), QSize(100, 60), c), url));
        QCOMPARE(server.requests().size(), 2);
    }

    void refusedPicturesLeaveThePlaceholder()
    {
        ScriptedHttpServer server;
        server.script("/huge.png", picture(loopbackPng(QSize(8193, 4))));     // larger than 8192 on a side
        server.script("/heavy.png", picture(QByteArray(80 * 1024, 'x'))); // over the byte cap
        ScriptedHttpServer::Reply stalled = picture(loopbackPng(QSize(10, 10)));
        stalled.headDelay = 3s;
        server.script("/stalled.png", stalled);
        server.script("/page.png", picture("<html>not a picture</html>"));
        // The cap of 65536 bytes lies below the 81920 of /heavy.png, and 400 ms lie below the 3 s
        // before /stalled.png answers. The one-colour /huge.png compresses to far less than the
        // cap, so it is its dimensions that get it refused.
        Loopback f(64 * 1024, 400ms);
        std::unique_ptr<NetImage> keep;
        NetImage &view = *shown(f.cache.get(), QSize(120, 80), keep);
        for (const char *path : {"/huge.png", "/heavy.png", "/stalled.png", "/page.png", "/missing.png"}) {
            QElapsedTimer took;
            took.start();
            QVERIFY2(!showIn(view, server.url(QString::fromLatin1(path)).toString()), path);
            QVERIFY2(took.elapsed() < 2500, path); // the stalled one ends at the time cap
            QCOMPARE(view.grab().toImage().pixelColor(60, 40), N3::surface2());
        }
        QCOMPARE(f.cache->entryCount(), 0);
    }

    void atMostTenDownloadsAtOnce()
    {
        // Three servers, as the network layer itself holds six connections to one host.
        ScriptedHttpServer servers[3];
        // The test does not own these sockets; a QPointer turns null if one is deleted while held,
        // hence the check before answering.
        QList<QPointer<QTcpSocket>> held;
        bool holding = true;
        const QByteArray body = loopbackPng(QSize(16, 16));
        auto answer = [body](QTcpSocket *socket) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        QStringList urls;
        // Five addresses on each of three servers stay under the six connections per host, so the
        // stop at 10 of 15 has to come from the cache.
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i < 5; ++i) {
                const QByteArray path = "/p" + QByteArray::number(i) + ".png";
                servers[s].scriptRaw(path, [&, answer](QTcpSocket *socket, const ScriptedHttpServer::Request &) {
                    if (holding)
                        held << socket;
                    else
                        answer(socket);
                });
                urls << servers[s].url(QString::fromLatin1(path)).toString();
            }
        }
        auto received = [&] {
            return servers[0].requests().size() + servers[1].requests().size() + servers[2].requests().size();
        };
        Loopback f;
        std::vector<QCoro::Task<QImage>> loads;
        for (const QString &url : urls)
            loads.push_back(f.cache->load(QUrl(url), std::nullopt));
        QTRY_COMPARE(received(), 10);
        // Ten requests could also be a moment on the way to fifteen, so the count has to stand
        // still for 150 ms more before it is taken as the limit.
        QTest::qWait(150);
        QCOMPARE(received(), 10);
        QCOMPARE(f.cache->runningDownloads(), 10);
        // Cleared before the held sockets are answered: the five waiting downloads start as places
        // come free, and their requests must be answered at once or awaitTask would be left
        // waiting for them.
        holding = false;
        for (const auto &socket : held)
            if (socket)
                answer(socket);
        int loaded = 0;
        for (auto &t : loads) {
            const auto r = awaitTask(std::move(t));
            loaded += r.ok() && !r.value->isNull() ? 1 : 0;
        }
        QCOMPARE(loaded, 15);
        QCOMPARE(received(), 15);
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestNetImageLoopback)

#include "tst_net_image_loopback.moc"
