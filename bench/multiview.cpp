// luro-bench-multiview: the Multiview page offscreen on the software picture with four live
// channels served on 127.0.0.1 (640x360 at 25 frames a second, sent at the pace they play).
// It plays 30 s on four tiles, then goes to two tiles and back ten times, and to full screen and
// back five times (a player page that closes at once). One JSON line:
//   first_frame_all_ms  from the page's push until every tile has drawn a picture
//   rss_mb_2, rss_mb_4  resident memory with two / four playing tiles less the empty page's
//   cpu_cores_4         processor time of the whole process over 10 s of four tiles, in cores
//   layout_change_ms    median of the changes, from the call until the kept tiles draw again
//   rss_growth_mb       resident memory after the round trips less before them
//   demuxer_mib_4       the tiles' forward buffers read back from their engines, in MiB, summed
// stderr has the engines left after the round trips (none beyond the tiles shown).
#include "bench_page.h"

#include "platform/detach.h"
#include "platform/media/engine_heaps.h"
#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "platform/secure/memory_secure_store.h"
#include "services/sources/catalog_provider.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/screens/multiview/multiview_screen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace std::chrono_literals;

namespace {

// makeStream() renders this many seconds, and the server divides the stream's size by it to get
// its byte rate. Both must use the same number, or the channel would play faster or slower than it
// is sent.
constexpr int kSeconds = 20; // length of the stream, sent again and again

// The second field of statm counts resident pages, so it is multiplied by the page size: 25600
// pages of 4096 bytes give 100.0. A file that does not open gives 0.
double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Adds user and system time over all threads of the process, so the difference between two calls
// can be larger than the wall time between them.
double cpuSeconds()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Sorts its own copy and leaves the caller's order alone. With an even count it takes the upper of
// the two middle values: of 20 it returns v[10], the eleventh smallest.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Keeps the event loop running on this thread until done() holds, and returns false once ms have
// passed. The condition is tested before the clock, so one that already holds returns at once.
// Given a condition that is always false, it serves as a pause during which timers, sockets and
// drawing go on.
template<typename F>
bool waitFor(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QByteArray makeStream(QString *why)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *why = QStringLiteral("ffmpeg is not installed");
        return {};
    }
    // The directory is removed when this function returns, so the result has to be the file's
    // bytes and not its path.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("channel.ts"));
    const QString seconds = QString::number(kSeconds);
    QProcess p;
    // At 25 frames a second, "-g 25" puts a key frame at least once a second, so a tile that joins
    // the stream does not wait long for a picture it can decode.
    p.start(ffmpeg, {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                     "testsrc=size=640x360:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=" + seconds, "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                     "yuv420p", "-g", "25", "-b:v", "1200k", "-c:a", "aac", "-b:a", "96k", "-f", "mpegts", out});
    // Covers a start that failed, a run longer than three minutes and an error exit. The caller
    // only has to test for an empty result.
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        *why = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Serves the stream as a live channel: after the request, one second at once, then every 40 ms
// what has played since, from the start again at its end.
class PacedServer final : public QObject
{
public:
    explicit PacedServer(QByteArray stream) : m_stream(std::move(stream))
    {
        // Port 0 lets the system choose a free one, which is why url() asks the server for its
        // port.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    // The channel number only makes the addresses differ. serve() does not look at the path, so
    // all channels carry the same bytes, each connection with its own clock and position.
    QString url(int channel) const
    {
        return QStringLiteral("http://127.0.0.1:%1/live/%2.ts").arg(m_server.serverPort()).arg(channel);
    }

private:
    void serve(QTcpSocket *socket)
    {
        // Collects the request across reads, since its head may arrive in pieces. It belongs to
        // the connection and is freed on disconnect.
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Waits for the blank line that ends the request head. The property keeps later input
            // from starting a second clock and timer on the same socket.
            if (!buffer->contains("\r\n\r\n") || socket->property("started").toBool())
                return;
            socket->setProperty("started", true);
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\n\r\n");
            const qint64 perSecond = m_stream.size() / kSeconds;
            auto *clock = new QElapsedTimer;
            clock->start();
            auto *sent = new qint64(0);
            auto *timer = new QTimer(socket);
            const auto send = [this, socket, clock, sent, perSecond] {
                // Total bytes that should have been sent by now. With a stream of 3,000,000 bytes
                // perSecond is 150,000: 150,000 are due at 0 ms and 156,000 at 40 ms. Working from
                // the clock and not from a count of ticks means a late timer is made up for at the
                // next one.
                const qint64 due = perSecond + clock->elapsed() * perSecond / 1000;
                // Stops queueing once four seconds of stream wait in the socket, so a slow reader
                // cannot make the server's memory grow and spoil the resident figures. What is
                // still due goes out on a later tick.
                while (*sent < due && socket->bytesToWrite() < 4 * perSecond) {
                    const qint64 at = *sent % m_stream.size();
                    // Cuts a write at the end of the stream; the loop then goes on from its start.
                    // With 3,000,000 bytes, 2,998,000 sent and 3,004,000 due, it writes 2,000 and
                    // then 4,000 from offset 0. The sent count itself never wraps.
                    const qint64 n = std::min(due - *sent, qint64(m_stream.size()) - at);
                    socket->write(m_stream.constData() + at, n);
                    *sent += n;
                }
            };
            connect(timer, &QTimer::timeout, socket, send);
            // The clock and the count are shared by pointer with the send lambda, so they must
            // live as long as the socket and go with it.
            connect(socket, &QObject::destroyed, [clock, sent] {
                delete clock;
                delete sent;
            });
            // Sends the first second at once, without waiting for the first tick.
            send();
            timer->start(40);
        });
    }

    QByteArray m_stream;
    QTcpServer m_server;
};

// A catalogue of live channels only. An item's id is the channel number that liveUrl() turns into
// a server address, so ids must be numeric. It keeps a reference to the server, which therefore
// has to outlive it.
class BenchSource final : public CatalogProvider
{
public:
    explicit BenchSource(const PacedServer &server) : m_server(server) {}
    QList<MediaItem> channels;
    QString label() const override { return QStringLiteral("bench"); }
    QString cacheId() const override { return QStringLiteral("bench-multiview"); }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? QList<Category>{Category{"g", "All", MediaKind::live}} : QList<Category>();
    }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? channels : QList<MediaItem>();
    }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QString liveUrl(const MediaItem &c) const override { return m_server.url(c.id().toInt()); }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }

private:
    const PacedServer &m_server;
};

// True when each of the first tiles has drawn at least one picture since the framesAt snapshot.
// Counts of {11, 12} against {10, 12} are not enough, as the second tile has not moved.
bool drawn(int tiles, const std::vector<int> &framesAt, const std::vector<int> &frames)
{
    for (int i = 0; i < tiles; ++i)
        if (frames[size_t(i)] <= framesAt[size_t(i)])
            return false;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's own start-up step.
    EngineHeaps::limitArenas();
    // A platform chosen in the environment wins. This and the directories below must be set before
    // QApplication is made, so that settings and caches land in a folder that is removed at the
    // end.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QApplication app(argc, argv);

    QString why;
    const QByteArray stream = makeStream(&why);
    if (stream.isEmpty()) {
        std::fprintf(stderr, "could not make the test stream: %s\n", qPrintable(why));
        return 1;
    }
    PacedServer server(stream);

    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = home.filePath(QStringLiteral("preferences.json"));
    auto state = std::make_unique<AppState>(std::move(parts));
    auto source = std::make_shared<BenchSource>(server);
    for (int i = 1; i <= 4; ++i)
        source->channels << MediaItem({.id = QString::number(i), .kind = MediaKind::live,
                                       .name = QStringLiteral("Channel %1").arg(i), .categoryId = QStringLiteral("g")});
    {
        // Each task is run to its end before the next begins: settings, then the source, then its
        // live channels. The page is only built once they are loaded.
        auto init = state->settings().init();
        QCoro::waitFor(std::move(init));
        auto activating = state->sources().activate(source, false);
        QCoro::waitFor(std::move(activating));
        auto loading = state->catalogues().ensureLoaded(MediaKind::live);
        QCoro::waitFor(std::move(loading));
    }
    AppScope scope(*state);
    scope.resize(1920, 1080);
    auto [host, nav] = BenchPage::stackIn(scope);
    scope.show();

    // Equal counts mean that no engine is left. Both pages get the same parts, so the counts cover
    // the baseline page as well.
    int made = 0, released = 0;
    std::vector<int> frames(4, 0);
    MultiviewParts pageParts;
    pageParts.audioOutput = QStringLiteral("null");
    pageParts.engineMade = [&](MediaEngine *engine) {
        ++made;
        QObject::connect(engine, &MediaEngine::released, engine, [&released] { ++released; });
    };

    // The empty page first, for the baseline.
    auto *empty = new MultiviewScreen(*state, {}, pageParts);
    detach(nav->push(empty), QStringLiteral("bench page"));
    waitFor([] { return false; }, 1500);
    const double rssEmpty = residentMb();
    nav->popToFirst();
    waitFor([&] { return made == released; }, 5000);

    // Counts the pictures each tile draws; a tile's new engine gets its own connection.
    std::vector<QPointer<VideoController>> counted(4);
    // A value of -1 marks a tile that has not drawn yet; the first picture replaces it with the
    // time since the clock started.
    std::vector<double> firstAt(4, -1);
    QElapsedTimer clock;
    // Started before the page is constructed, so building it is part of the first-frame time.
    clock.start();
    auto *page = new MultiviewScreen(*state, source->channels, pageParts);
    const auto count = [&] {
        for (int i = 0; i < 4; ++i) {
            SlotPlayer *held = page->slotAt(i).held();
            VideoController *video = held ? held->video.get() : nullptr;
            // Connects once for each controller. The QPointer turns null when a controller is
            // deleted, so a later one is noticed even if it lands at the same address. The tile's
            // frame count carries on across engines, which lets drawn() compare it with an older
            // snapshot.
            if (video && counted[size_t(i)] != video) {
                counted[size_t(i)] = video;
                QObject::connect(video, &VideoController::frameRendered, video, [&frames, &firstAt, &clock, i] {
                    if (firstAt[size_t(i)] < 0)
                        firstAt[size_t(i)] = BenchPage::ms(clock);
                    ++frames[size_t(i)];
                });
            }
        }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, count);
    poll.start(5);
    detach(nav->push(page), QStringLiteral("bench page"));
    const std::vector<int> none(4, 0);
    if (!waitFor([&] { return drawn(4, none, frames); }, 30000)) {
        std::fprintf(stderr, "not every tile drew a picture\n");
        return 1;
    }
    const double firstFrameAll = BenchPage::ms(clock);
    std::fprintf(stderr, "first frames at %.0f, %.0f, %.0f, %.0f ms\n", firstAt[0], firstAt[1], firstAt[2], firstAt[3]);

    // Twenty seconds of play to settle, then a window of ten for the processor time.
    waitFor([] { return false; }, 20000);
    const double cpuFrom = cpuSeconds();
    QElapsedTimer window;
    window.start();
    waitFor([] { return false; }, 10000);
    // Processor seconds divided by wall seconds: 5 s of work in a 10 s window is 0.50 cores. The
    // measured length is used because the wait may overrun.
    const double cores = (cpuSeconds() - cpuFrom) / (double(window.elapsed()) / 1000.0);
    const double rss4 = residentMb() - rssEmpty;
    double demuxer = 0;
    for (int i = 0; i < 4; ++i) {
        // A tile without a player is skipped, and a reading without a value adds 0 to the sum.
        if (MediaEngine *engine = page->slotAt(i).player()) {
            auto reading = engine->property(QStringLiteral("demuxer-max-bytes"));
            const std::optional<QString> value = QCoro::waitFor(std::move(reading));
            demuxer += value.value_or(QString()).toDouble() / (1024.0 * 1024.0);
        }
    }

    std::vector<double> changes;
    // The snapshot and the clock are taken before the change, so the change itself is timed. Tiles
    // 0 and 1 are the ones compared, since both layouts show them. A change that times out is
    // reported and left out of the median.
    const auto change = [&](int count) {
        const std::vector<int> at = frames;
        QElapsedTimer t;
        t.start();
        auto changing = page->changeLayout(count);
        QCoro::waitFor(std::move(changing));
        if (waitFor([&] { return drawn(2, at, frames); }, 20000))
            changes.push_back(BenchPage::ms(t));
        else
            std::fprintf(stderr, "a layout change did not draw again\n");
    };
    change(2);
    waitFor([] { return false; }, 3000);
    const double rss2 = residentMb() - rssEmpty;
    change(4);
    waitFor([] { return false; }, 2000);
    // Taken after one full round trip, so the cost of going to two tiles and back for the first
    // time is not counted as growth.
    const double rssBefore = residentMb();
    // Starts at 1 because the first round trip was made above. The nine here bring the total to
    // ten, or 20 timed changes.
    for (int round = 1; round < 10; ++round) {
        change(2);
        change(4);
    }
    // Cleared so that the count printed below covers only the full-screen trips.
    host->players = 0;
    for (int round = 0; round < 5; ++round) {
        auto watching = page->watchFullScreen(0);
        QCoro::waitFor(std::move(watching));
        // The next trip starts only after tile 0 has a player again, or after 20 s.
        waitFor([&] { return page->slotAt(0).player() != nullptr; }, 20000);
    }
    waitFor([] { return false; }, 3000);
    const double growth = residentMb() - rssBefore;
    std::fprintf(stderr, "engines made %d, released %d, left %d (tiles with a channel: 2), full-screen pages %d\n",
                 made, released, made - released, host->players);

    // Closes the page and gives its engines time to be released before the figures are printed and
    // the objects in main() are destroyed.
    nav->popToFirst();
    waitFor([&] { return made == released; }, 10000);
    MediaEngine::waitForReleases();
    std::printf("{\"first_frame_all_ms\": %.0f, \"rss_mb_2\": %.1f, \"rss_mb_4\": %.1f, \"cpu_cores_4\": %.2f, "
                "\"layout_change_ms\": %.0f, \"rss_growth_mb\": %.1f, \"demuxer_mib_4\": %.0f}\n",
                firstFrameAll, rss2, rss4, cores, median(changes), growth, demuxer);
    return 0;
}
