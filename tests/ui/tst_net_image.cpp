/*
 * Tests a picture cache and the widget that shows its pictures, with canned downloads in place of
 * the network. A load goes from the test into the cache, which calls a fake fetcher when it has to
 * download; the fetcher's counters then show whether memory, disk or a download served it. A gate
 * can hold fetches half way, so that the tests can look at running and waiting loads. Cache age
 * and fades run on clocks that move only when a test advances them, so expiry after days and
 * half-finished fades are checked without real waiting. Since loads and disk work finish later,
 * the tests wait for a task, a signal or a condition before they compare.
 */
#include "support/await.h"
#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/test_registry.h"

#include "luro_error.h"
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/motion_preference.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/net_image.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Encodes a picture of one colour as PNG in memory. The default red is what the fade tests look
// for over a blue placeholder.
QByteArray png(QSize size, QColor colour = Qt::red)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A latch that opens once and stays open. Fetches look at the flag first and wait for the signal
// only while it is false.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool open = false;
    void release()
    {
        // The flag is set before the signal goes out: a fetch that starts later finds the gate
        // open, while one waiting for the signal then would have missed it.
        open = true;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

// Answers from a table and counts what the cache asks of it. It writes to its own members after
// waiting at the gate, so it must outlive any fetch held there.
class FakeFetcher final : public ArtFetcher
{
public:
    QHash<QString, QByteArray> bodies;
    // Served for an address that has no body of its own: 40 by 20, so a view 120 wide still ends
    // up with a picture 40 wide.
    QByteArray fallback = png(QSize(40, 20));
    // Not owned; null means that fetches never wait.
    Gate *gate = nullptr;
    int calls = 0;
    QStringList order; // of the fetches begun
    int active = 0;
    // The highest value active has reached, which shows a limit that was broken only for a moment.
    int peak = 0;
    qint64 lastMaxBytes = 0;
    std::chrono::milliseconds lastTimeout{0};

    QCoro::Task<QByteArray> fetch(QUrl url, qint64 maxBytes, std::chrono::milliseconds timeout) override
    {
        // Counted before any waiting, so calls and order tell when fetches began, not when they
        // ended.
        ++calls;
        order << url.fileName();
        ++active;
        peak = std::max(peak, active);
        lastMaxBytes = maxBytes;
        lastTimeout = timeout;
        if (gate && !gate->open)
            co_await qCoro(gate, &Gate::opened);
        // Lowered before the throw below, so a failed fetch does not stay counted as active.
        --active;
        const QString key = url.toString();
        if (key.contains(QLatin1String("missing")))
            throw LuroError(QStringLiteral("not found"));
        // The byte limit is only recorded above, not applied: an oversized body is returned whole,
        // and refusing it is left to the code behind load().
        co_return bodies.value(key, fallback);
    }
};

// Touches nothing of its own after waiting, so it may go (with its cache) while a fetch waits.
class GatedFetcher final : public ArtFetcher
{
public:
    explicit GatedFetcher(Gate *gate) : m_gate(gate) {}
    QCoro::Task<QByteArray> fetch(QUrl, qint64, std::chrono::milliseconds) override
    {
        // Copied into the coroutine's own frame, because the fetcher itself may be gone when the
        // wait ends; reading m_gate after that would touch freed memory.
        Gate *gate = m_gate;
        if (!gate->open)
            co_await qCoro(gate, &Gate::opened);
        co_return png(QSize(4, 4));
    }

private:
    Gate *m_gate;
};

// A cache on a temporary folder with a fake fetcher and a hand-moved clock. Members are destroyed
// in reverse order, so the cache goes before the clock it points to and the folder it works in.
struct CacheFixture
{
    QTemporaryDir dir;
    ManualClock clock;
    // Borrowed: the cache owns it. Each start() puts a new one here with its counters at zero, so
    // a pointer kept from before is dead.
    FakeFetcher *fetcher = nullptr;
    std::unique_ptr<ArtCache> cache;

    explicit CacheFixture(int maxEntries = 1500, qint64 memory = 0, int maxDownloads = 10)
    {
        open(maxEntries, memory, maxDownloads);
    }
    // Without waiting: the index is read on the cache's disk worker.
    void start(int maxEntries = 1500, qint64 memory = 0, int maxDownloads = 10)
    {
        // The old cache has to go first: it writes its index on the way out, and the new one reads
        // that index from the same folder.
        cache.reset();
        ArtCacheConfig config;
        config.folder = dir.path() + QStringLiteral("/n3x_art");
        config.maxEntries = maxEntries;
        config.memoryBytes = memory;
        config.maxDownloads = maxDownloads;
        config.maxDownloadBytes = 4096;
        config.downloadTimeout = 5s;
        config.maxIndexBytes = 64 * 1024;
        auto f = std::make_unique<FakeFetcher>();
        // Taken before the move below, which leaves f empty.
        fetcher = f.get();
        cache = std::make_unique<ArtCache>(config, std::move(f), &clock);
    }
    // Starts the cache and waits until its index has been read, so that entry counts can be
    // trusted from the first line of a test.
    void open(int maxEntries = 1500, qint64 memory = 0, int maxDownloads = 10)
    {
        start(maxEntries, memory, maxDownloads);
        QVERIFY(awaitTask(cache->opened()).ok());
    }
    // The picture files on disk; the index lives in the same folder and is left out, so the count
    // can be compared with the number of entries.
    QStringList files() const
    {
        QStringList names = QDir(dir.path() + QStringLiteral("/n3x_art")).entryList(QDir::Files);
        names.removeAll(QStringLiteral("n3x_art.json"));
        return names;
    }
    // Runs one load to its end. False covers both a load that failed with an error and one that
    // ended normally with a null picture.
    bool load(const QString &url)
    {
        const auto r = awaitTask(cache->load(QUrl(url), std::nullopt));
        return r.ok() && !r.value->isNull();
    }
};

// One address per letter: u('a') ends in a.png, which is also the name the fetcher notes in its
// order list.
QString u(char c)
{
    return QStringLiteral("http://127.0.0.1:9/%1.png").arg(QLatin1Char(c));
}

} // namespace

class TestNetImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this pair around each test function and each data row, so a theme changed in
    // one test is not carried into the next.
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void classify_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("path");
        const int none = int(NetImage::Source::none), asset = int(NetImage::Source::asset);
        const int web = int(NetImage::Source::web), refused = int(NetImage::Source::refused);
        QTest::newRow("empty") << "" << none << "";
        QTest::newRow("demo asset") << "asset:demo/a.png" << asset << "demo/a.png";
        // An empty asset path still counts as an asset here; assets() checks that a view given
        // this address shows no picture.
        QTest::newRow("asset alone") << "asset:" << asset << "";
        QTest::newRow("asset climbing out") << "asset:../../x" << refused << "";
        // Starting in a real folder does not help: demo, then up to the root, then up once more
        // lands outside the asset root.
        QTest::newRow("asset climbing inside") << "asset:demo/../../x" << refused << "";
        QTest::newRow("asset backslashes") << "asset:demo\\..\\..\\x" << refused << "";
        QTest::newRow("absolute asset") << "asset:/etc/passwd" << refused << "";
        QTest::newRow("drive asset") << "asset:C:/x.png" << refused << "";
        QTest::newRow("http") << "http://img.example/p.jpg" << web << "";
        QTest::newRow("https upper case") << "HTTPS://img.example/p.jpg" << web << "";
        QTest::newRow("file address") << "file:///etc/passwd" << refused << "";
        QTest::newRow("plain path") << "/etc/passwd" << refused << "";
        QTest::newRow("ftp") << "ftp://img.example/p.jpg" << refused << "";
        QTest::newRow("data") << "data:image/png;base64,AAAA" << refused << "";
        // The scheme is fine, but three slashes in a row leave the host empty.
        QTest::newRow("no host") << "http:///p.jpg" << refused << "";
    }
    void classify()
    {
        QFETCH(QString, url);
        QFETCH(int, source);
        QFETCH(QString, path);
        // Stays null unless classify() fills it. A null QString equals an empty one, so the rows
        // that expect no path pass either way.
        QString got;
        QCOMPARE(int(NetImage::classify(url, &got)), source);
        QCOMPARE(got, path);
    }

    // Without a width from the caller, the box width times the pixel ratio is kept within 64 and
    // 1920: 30 becomes 64, 1200 x 2 = 2400 becomes 1920, and 300.3 x 1.5 = 450.45 becomes 450. An
    // endless box means full size. A width from the caller is taken as it is, even at 20 or 4000.
    void decodeWidth_data()
    {
        QTest::addColumn<int>("given"); // -1: none
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<int>("expected"); // -1: full size
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("narrow box") << -1 << 30.0 << 1.0 << 64;
        QTest::newRow("wide box, ratio 2") << -1 << 1200.0 << 2.0 << 1920;
        QTest::newRow("rounded") << -1 << 300.3 << 1.5 << 450;
        QTest::newRow("unbounded") << -1 << inf << 1.0 << -1;
        QTest::newRow("caller small") << 20 << 300.0 << 1.0 << 20;
        QTest::newRow("caller large") << 4000 << 300.0 << 1.0 << 4000;
    }
    void decodeWidth()
    {
        QFETCH(int, given);
        QFETCH(double, width);
        QFETCH(double, dpr);
        QFETCH(int, expected);
        // Minus one stands for "no value" on both sides, since the table's columns are plain ints.
        const auto got = NetImage::decodeWidthFor(given < 0 ? std::nullopt : std::optional<int>(given), width, dpr);
        QCOMPARE(got.value_or(-1), expected);
    }

    void sizeIsCheckedBeforeDecoding()
    {
        // The limit is 8192 for each side of the source picture, and 8192 itself is allowed.
        // Asking for a small result does not lift it: 1 by 8193 is refused even at width 64.
        QVERIFY(decodeArt(png(QSize(8193, 1)), std::nullopt).isNull());
        QVERIFY(decodeArt(png(QSize(1, 8193)), 64).isNull());
        QCOMPARE(decodeArt(png(QSize(8192, 1)), std::nullopt).size(), QSize(8192, 1));
        QVERIFY(decodeArt(QByteArray("not a picture"), std::nullopt).isNull());
        // The height follows the width: 200 by 100 at width 50 gives 25.
        QCOMPARE(decodeArt(png(QSize(200, 100)), 50).size(), QSize(50, 25));
        QCOMPARE(decodeArt(png(QSize(200, 100)), 400).size(), QSize(200, 100)); // never enlarged
    }

    void onlyWebAddressesAreFetched()
    {
        CacheFixture f;
        QVERIFY(!f.load(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!f.load(QStringLiteral("ftp://127.0.0.1/x.png")));
        // Still zero after two loads, so the addresses were turned down before the fetcher was
        // asked.
        QCOMPARE(f.fetcher->calls, 0);
        QVERIFY(f.load(u('a')));
        QCOMPARE(f.fetcher->calls, 1);
        // The limits given in the config reach the fetcher unchanged; 5s and 5000ms compare as
        // equal durations.
        QCOMPARE(f.fetcher->lastMaxBytes, 4096);
        QCOMPARE(f.fetcher->lastTimeout, 5000ms);
    }

    // Four ways to fail: the fetch throws, the body is too long, the body is no picture, and the
    // picture is wider than 8192. None may leave an entry behind.
    void failuresAreNotStored()
    {
        CacheFixture f;
        QVERIFY(!f.load(QStringLiteral("http://127.0.0.1:9/missing.png")));
        f.fetcher->bodies.insert(u('b'), QByteArray(5000, 'x')); // over the byte cap
        QVERIFY(!f.load(u('b')));
        f.fetcher->bodies.insert(u('c'), QByteArray("<html>not a picture</html>"));
        QVERIFY(!f.load(u('c')));
        f.fetcher->bodies.insert(u('d'), png(QSize(9000, 2)));
        QVERIFY(!f.load(u('d')));
        QCOMPARE(f.cache->entryCount(), 0);
    }

    // Room for three. After a to d, a is the oldest and goes. Loading b makes it recent, so c is
    // the oldest when e arrives, and b, d and e remain.
    void diskCacheKeepsTheMostRecentEntries()
    {
        CacheFixture f(3);
        for (char c : {'a', 'b', 'c', 'd'}) {
            QVERIFY(f.load(u(c)));
            // The clock stands still by itself; without this step the entries would share one time
            // of use and none would be the oldest.
            f.clock.advance(1s);
        }
        QCOMPARE(f.cache->entryCount(), 3);
        QVERIFY(!f.cache->isOnDisk(QUrl(u('a'))));
        QVERIFY(f.cache->isOnDisk(QUrl(u('b'))));
        QVERIFY(f.load(u('b'))); // from disk: no download, and b is fresh again
        // One download each for a to d; loading b again added none.
        QCOMPARE(f.fetcher->calls, 4);
        f.clock.advance(1s);
        QVERIFY(f.load(u('e')));
        QVERIFY(!f.cache->isOnDisk(QUrl(u('c'))));
        QVERIFY(f.cache->isOnDisk(QUrl(u('b'))));
        // Disk work runs apart from the entry list, so the files are counted only once it has
        // finished.
        QVERIFY(awaitTask(f.cache->diskIdle()).ok());
        QCOMPARE(f.files().size(), 3);
    }

    void diskCacheDropsEntriesUnusedFor60Days()
    {
        CacheFixture f;
        QVERIFY(f.load(u('a')));
        QVERIFY(f.load(u('b')));
        f.clock.advance(std::chrono::hours(24 * 59));
        QVERIFY(f.load(u('b'))); // used again on day 59
        QCOMPARE(f.fetcher->calls, 2);
        // Day 61: a has not been used for 61 days and is dropped, b was used two days ago and
        // stays.
        f.clock.advance(std::chrono::hours(24 * 2));
        f.start(); // a new process reads the index and cleans up, off the UI thread
        // Checked with no wait in between: until opened() finishes, the cache knows of no entries.
        QCOMPARE(f.cache->entryCount(), 0);
        QVERIFY(awaitTask(f.cache->opened()).ok());
        QCOMPARE(f.cache->entryCount(), 1);
        QCOMPARE(f.files().size(), 1);
        QVERIFY(!f.cache->isOnDisk(QUrl(u('a'))));
        QVERIFY(f.cache->isOnDisk(QUrl(u('b'))));
        QVERIFY(f.load(u('b')));
        // start() made a new fetcher, so zero means that b came from the kept file.
        QCOMPARE(f.fetcher->calls, 0);
    }

    void clearEmptiesEverything()
    {
        // With memory allowed, the second load below needs no download. The download after clear()
        // then proves that neither memory nor disk still held the picture.
        CacheFixture f(1500, 8 * 1024 * 1024);
        QVERIFY(f.load(u('a')));
        QVERIFY(f.load(u('a'))); // memory
        QCOMPARE(f.fetcher->calls, 1);
        f.cache->clear();
        QCOMPARE(f.cache->entryCount(), 0);
        QVERIFY(!f.cache->isOnDisk(QUrl(u('a'))));
        QVERIFY(f.load(u('a')));
        QCOMPARE(f.fetcher->calls, 2);
    }

    void atMostTenDownloadsAtOnce()
    {
        CacheFixture f;
        Gate gate;
        f.fetcher->gate = &gate;
        std::vector<QCoro::Task<QImage>> tasks;
        for (int i = 0; i < 15; ++i)
            tasks.push_back(f.cache->load(QUrl(QStringLiteral("http://127.0.0.1:9/%1.png").arg(i)), std::nullopt));
        // Lets the event loop run so that further downloads would have time to start, if more than
        // ten could.
        QTest::qWait(10);
        QCOMPARE(f.fetcher->active, 10);
        QCOMPARE(f.cache->runningDownloads(), 10);
        gate.release();
        int loaded = 0;
        for (auto &t : tasks) {
            const auto r = awaitTask(std::move(t));
            loaded += r.ok() && !r.value->isNull() ? 1 : 0;
        }
        QCOMPARE(loaded, 15);
        // The five that waited find the gate already open and run straight through, and still
        // never more than ten were active.
        QCOMPARE(f.fetcher->peak, 10);
        QCOMPARE(f.fetcher->calls, 15);
        QCOMPARE(f.cache->runningDownloads(), 0);
    }

    // An index over its cap is not read: the cache starts empty (and its files go with the
    // next clear).
    void oversizedIndexIsNotRead()
    {
        CacheFixture f;
        QVERIFY(f.load(u('a')));
        f.cache.reset(); // writes the index
        QFile index(f.dir.path() + QStringLiteral("/n3x_art/n3x_art.json"));
        QVERIFY(index.open(QIODevice::Append));
        // As many spaces as the cap has bytes, so the file is too long however short the index
        // was.
        index.write(QByteArray(64 * 1024, ' ')); // still valid JSON, but over the cap
        index.close();
        f.open();
        QCOMPARE(f.cache->entryCount(), 0);
        QVERIFY(f.load(u('a')));
        // open() made a new fetcher, so this one call is the picture being downloaded again.
        QCOMPARE(f.fetcher->calls, 1);
    }

    // With every slot taken, the newest request gets the next free one; a waiting request
    // whose token is cancelled leaves at once and never downloads.
    void newestFirstAndStaleWaitersDropped()
    {
        CacheFixture f(1500, 0, 1);
        Gate gate;
        f.fetcher->gate = &gate;
        CancelSource gone;
        // With a single slot, a takes it and stops at the gate; b, c and d queue up behind it,
        // which makes three waiting.
        const auto first = startTask(f.cache->load(QUrl(u('a')), std::nullopt));
        const auto older = startTask(f.cache->load(QUrl(u('b')), std::nullopt));
        const auto stale = startTask(f.cache->load(QUrl(u('c')), std::nullopt, gone.token()));
        const auto newer = startTask(f.cache->load(QUrl(u('d')), std::nullopt));
        QTRY_COMPARE(f.cache->waitingDownloads(), 3);
        gone.cancel();
        // Compared at once, without a retry: cancelling takes the request out of the queue before
        // cancel() returns.
        QCOMPARE(f.cache->waitingDownloads(), 2);
        QTRY_VERIFY(stale->finished);
        // A cancelled load is not an error; it ends normally with a null picture.
        QVERIFY(stale->ok() && stale->value->isNull());
        gate.release();
        QTRY_VERIFY(first->finished && older->finished && newer->finished);
        // The newest waiter d goes before b, and c does not appear because it never reached the
        // fetcher.
        QCOMPARE(f.fetcher->order, (QStringList{QStringLiteral("a.png"), QStringLiteral("d.png"), QStringLiteral("b.png")}));
        QCOMPARE(f.cache->runningDownloads(), 0);
    }

    // Waiting loads end with nothing when the cache goes first; none is left behind.
    void cacheGoesWhileLoadsWait()
    {
        // Built by hand, not with CacheFixture, because that fetcher updates its counters after
        // the gate and would be gone by then. The gate is declared before the cache and outlives
        // it.
        QTemporaryDir dir;
        Gate gate;
        ArtCacheConfig config;
        config.folder = dir.path();
        config.maxDownloads = 1;
        auto cache = std::make_unique<ArtCache>(config, std::make_unique<GatedFetcher>(&gate));
        const auto running = startTask(cache->load(QUrl(u('a')), std::nullopt));
        const auto waiting = startTask(cache->load(QUrl(u('b')), std::nullopt));
        QTRY_COMPARE(cache->waitingDownloads(), 1);
        // At this point one load is held at the gate and the other waits for a slot. The second
        // must end now, the first only when the gate opens.
        cache.reset();
        QTRY_VERIFY(waiting->finished);
        QVERIFY(waiting->ok() && waiting->value->isNull());
        // The fetch still gives its picture, but with the cache gone the load hands back a null
        // one.
        gate.release();
        QTRY_VERIFY(running->finished);
        QVERIFY(running->ok() && running->value->isNull());
    }

    // A picture fades in over its placeholder: half way the two are mixed, and the placeholder
    // shows again when the view has no picture.
    void pictureFadesInOverItsPlaceholder()
    {
        ManualAnimationClock clock;
        MotionPreference motion(MotionPreference::Source::none); // a picture fades in here
        CacheFixture f;
        NetImage view;
        view.setCache(f.cache.get());
        auto *placeholder = new QWidget;
        // A plain QWidget paints no background of its own as a child; this makes it fill itself
        // with the palette's Window colour.
        placeholder->setAutoFillBackground(true);
        QPalette blue = placeholder->palette();
        blue.setColor(QPalette::Window, Qt::blue);
        placeholder->setPalette(blue);
        view.setPlaceholder(placeholder);
        view.resize(40, 20);
        view.show();
        QSignalSpy done(&view, &NetImage::finished);
        view.setUrl(u('a'));
        QTRY_VERIFY(view.hasPicture());
        // The picture is there but still fully transparent, since the animation clock has not
        // moved.
        QCOMPARE(view.grab().toImage().pixelColor(20, 10), QColor(Qt::blue));
        clock.advance(110ms);
        const QColor half = view.grab().toImage().pixelColor(20, 10);
        // Loose bounds: both colours must show, but the mix need not be even, so the shape of the
        // fade curve does not matter.
        QVERIFY2(half.red() > 60 && half.blue() > 60, qPrintable(half.name()));
        // 110 + 120 = 230 ms, just past the 220 ms the fade takes.
        clock.advance(120ms);
        QCOMPARE(view.grab().toImage().pixelColor(20, 10), QColor(Qt::red));
        QVERIFY(!placeholder->isVisible());
        view.setUrl(QString());
        QTRY_VERIFY(!view.hasPicture());
        QVERIFY(placeholder->isVisible());
        QCOMPARE(view.grab().toImage().pixelColor(20, 10), QColor(Qt::blue));
    }

    void viewShowsPlaceholderOrPicture()
    {
        ManualAnimationClock clock; // the fade moves only when the test says
        MotionPreference motion(MotionPreference::Source::none); // a picture fades in here
        CacheFixture f;
        NetImage view;
        view.setCache(f.cache.get());
        auto *overlay = new QWidget;
        view.setOverlay(overlay);
        view.resize(120, 80);
        view.show();
        QSignalSpy done(&view, &NetImage::finished);
        QTRY_COMPARE(done.size(), 1); // nothing to show yet: the placeholder
        // Taken out of the spy, so the counts below start from zero: the refused address gives 1,
        // then a, b, the empty address and c give 2 to 5.
        QCOMPARE(done.takeFirst().first().toBool(), false);

        view.setUrl(QStringLiteral("file:///etc/hosts"));
        QTRY_COMPARE(done.size(), 1);
        QCOMPARE(done.last().first().toBool(), false);
        QVERIFY(!view.hasPicture());
        QVERIFY(!overlay->isVisible());
        QCOMPARE(f.fetcher->calls, 0);
        // With no placeholder widget set, the view fills itself with this colour.
        QCOMPARE(view.grab().toImage().pixelColor(60, 40), N3::surface2());

        view.setUrl(u('a'));
        QTRY_COMPARE(done.size(), 2);
        QVERIFY(view.hasPicture());
        QCOMPARE(view.picture().width(), 40); // decoded at 120 but never wider than the picture
        QVERIFY(overlay->isVisible());
        QCOMPARE(view.opacity(), 0.0); // fading in over 220 ms
        clock.advance(110ms);
        QVERIFY(view.opacity() > 0 && view.opacity() < 1);
        clock.advance(120ms);
        QCOMPARE(view.opacity(), 1.0);

        m_env->theme().setFlat(true);
        view.setUrl(u('b'));
        QTRY_COMPARE(done.size(), 3);
        QCOMPARE(view.opacity(), 1.0); // no fade in the flat look

        view.setUrl(QString());
        QTRY_COMPARE(done.size(), 4);
        QVERIFY(!view.hasPicture());
        QVERIFY(!overlay->isVisible());

        // The flat look also turns the fade off, so it has to be undone for reduced motion to be
        // the only cause of the full opacity below.
        m_env->theme().setFlat(false);
        motion.set(true);
        view.setUrl(u('c'));
        QTRY_COMPARE(done.size(), 5);
        QVERIFY(view.hasPicture());
        QCOMPARE(view.opacity(), 1.0); // none while the platform asks for reduced motion
    }

    // A picture fully shown passes to another view of the same address and size at once, with
    // no load; a view of another width refuses it.
    void shownPictureMovesToAnotherView()
    {
        ManualAnimationClock clock;
        MotionPreference motion(MotionPreference::Source::none);
        CacheFixture f;
        NetImage from, to, wider;
        for (NetImage *view : {&from, &to, &wider}) {
            view->setCache(f.cache.get());
            view->resize(view == &wider ? 200 : 120, 80);
            view->show();
        }
        QSignalSpy done(&from, &NetImage::finished);
        from.setUrl(u('a'));
        QTRY_VERIFY(from.hasPicture());
        // A view hands out its picture only when the fade is over, so nobody can take over one
        // that is half visible.
        QVERIFY(!from.shown()); // still fading in
        clock.advance(230ms);
        const std::optional<NetImage::Shown> shown = from.shown();
        QVERIFY(shown);
        // Noted before the hand-over, so that a download started by adopt() would show as a
        // difference.
        const int fetched = f.fetcher->calls;

        QSignalSpy toDone(&to, &NetImage::finished);
        QVERIFY(!wider.adopt(*shown));
        // A refused hand-over leaves the view as it was.
        QVERIFY(!wider.hasPicture());
        QVERIFY(to.adopt(*shown));
        QCOMPARE(to.url(), u('a'));
        QVERIFY(to.hasPicture());
        QCOMPARE(to.opacity(), 1.0);
        QCOMPARE(to.grab().toImage(), from.grab().toImage());
        // Gives a load started by mistake the time to reach the fetcher or send its signal before
        // both are checked.
        QTest::qWait(50);
        QCOMPARE(f.fetcher->calls, fetched);
        QCOMPARE(toDone.size(), 0); // nothing loaded again
    }

    void assets()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("assets/demo"));
        const auto write = [](const QString &path) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png(QSize(30, 30), Qt::blue));
        };
        write(dir.path() + QStringLiteral("/assets/demo/p.png"));
        // This file really exists one level above the asset root, so the empty view near the end
        // comes from the address being refused and not from a missing file.
        write(dir.path() + QStringLiteral("/outside.png"));
        {
            QFile red(dir.path() + QStringLiteral("/assets/demo/q.png"));
            QVERIFY(red.open(QIODevice::WriteOnly));
            red.write(png(QSize(30, 30), Qt::red));
        }
        // The root is shared by the whole program. It is put back at the end, because the folder
        // used here is deleted when the test returns.
        const QString oldRoot = AppPaths::assetRoot();
        AppPaths::setAssetRoot(dir.path() + QStringLiteral("/assets"));
        // The memory allowance matters: the second view below can only be served from there.
        CacheFixture f(1500, 1024 * 1024);
        NetImage view;
        view.setCache(f.cache.get());
        auto *overlay = new QWidget;
        view.setOverlay(overlay);
        view.resize(60, 60);
        view.show();
        QSignalSpy done(&view, &NetImage::finished);
        QTRY_COMPARE(done.size(), 1); // nothing to show yet: the placeholder
        QCOMPARE(done.takeFirst().first().toBool(), false);
        view.setUrl(QStringLiteral("asset:demo/p.png"));
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(view.hasPicture());
        QCOMPARE(view.opacity(), 1.0); // no fade for assets
        QVERIFY(!overlay->isVisible()); // nor an overlay
        // What is drawn follows the picture and the size shown.
        QCOMPARE(view.grab().toImage().pixelColor(30, 30), QColor(Qt::blue));
        view.setUrl(QStringLiteral("asset:demo/q.png"));
        QTRY_COMPARE(done.size(), 2);
        // Red, not blue: the drawing of the previous picture must not be reused for the new
        // address.
        QCOMPARE(view.grab().toImage().pixelColor(30, 30), QColor(Qt::red));
        view.resize(90, 90);
        // This point lies outside the former 60 by 60 view, so it is red only if the picture was
        // drawn again for the new size.
        QCOMPARE(view.grab().toImage().pixelColor(85, 85), QColor(Qt::red));
        view.resize(60, 60);
        // Drops the signals so far, so the two addresses given to this view at the end count as 1
        // and 2.
        done.clear();
        // Decoded once: a second view of the same asset and width is drawn from memory (the file
        // is gone by then).
        QVERIFY(QFile::remove(dir.path() + QStringLiteral("/assets/demo/p.png")));
        NetImage second;
        second.setCache(f.cache.get());
        second.resize(60, 60);
        second.show();
        QSignalSpy secondDone(&second, &NetImage::finished);
        QTRY_COMPARE(secondDone.size(), 1);
        second.setUrl(QStringLiteral("asset:demo/p.png"));
        QTRY_COMPARE(secondDone.size(), 2);
        QVERIFY(second.hasPicture());
        view.setUrl(QStringLiteral("asset:../outside.png"));
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!view.hasPicture());
        // Classed as an asset but with nothing to read; the view still reports that it has
        // finished, so a caller waiting for the signal is not left hanging.
        view.setUrl(QStringLiteral("asset:"));
        QTRY_COMPARE(done.size(), 2);
        QVERIFY(!view.hasPicture());
        AppPaths::setAssetRoot(oldRoot);
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestNetImage)

#include "tst_net_image.moc"
