// luro-bench-player [--zaps N]
//
// Opens the full-screen player page (with its extras, as the program does) offscreen on the
// software picture over a playlist of 20 live channels served on 127.0.0.1 (one transport
// stream made by ffmpeg at start) and zaps N times (default 50) with the channel keys, up to
// the first channel and back. Prints one JSON
// line: {"first_frame_ms": page made to its first drawn frame, "zap_p50_ms", "zap_p90_ms": key
// to the first frame of the new channel, "key_to_repaint_ms": median from a key to the page's
// next paint, "rss_growth_mb": resident memory after the zaps less after the first frame,
// "steady_growth_mb": the same over the last 40 zaps only (all of them when there are fewer)}.
#include "bench_memory.h"
#include "support/fake_player_server.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/screens/player/extras/player_page_extras.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_screen.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kChannels = 20;
constexpr int kSteadyZaps = 40;

// Picks the nearest rank and does not interpolate. For 50 values, p = 0.9 gives 0.9 * 49 + 0.5 =
// 44.6, so index 44, and p = 0.5 gives index 25. The minimum keeps the index inside the list, and
// an empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t i = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

// Runs the event loop until done() holds or the time is up; false on time-out.
template<typename F>
bool waitFor(F done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        // Each pass is kept to about 5 ms so that done() is tested often; the times measured
        // through this function are no finer than one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts paints of the page and its children.
class PaintWatch final : public QObject
{
public:
    // Has to be installed on the application, not on the page, because a filter on the page would
    // not see the paints of its children.
    explicit PaintWatch(QWidget *page) : m_page(page) {}
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Events also reach objects that are not widgets, for which the cast gives null, and
            // widgets outside the page, which are not counted.
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && (w == m_page || m_page->isAncestorOf(w)))
                ++paints;
        }
        // Returning false lets the event go on to its receiver; the watch only counts.
        return false;
    }

private:
    QWidget *m_page;
};

QByteArray makeStream(QString *why)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        *why = QStringLiteral("ffmpeg is not installed");
        return {};
    }
    // Removed on return, so the stream is handed back as bytes in memory.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("channel.ts"));
    QProcess p;
    // "-g 12" at 25 frames a second puts a key frame at least every 0.48 s, which limits how long
    // a zap waits for a picture it can decode.
    p.start(ffmpeg, {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=30",
                     "-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-c:v", "libx264", "-preset", "ultrafast",
                     "-tune", "zerolatency", "-pix_fmt", "yuv420p", "-g", "12", "-c:a", "aac", "-b:a", "48k", "-f",
                     "mpegts", out});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        *why = QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    QFile f(out);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and caches go to a temporary folder. The variables are set before QApplication is
    // made, so that it already starts with them.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QApplication app(argc, argv);
    int zaps = 50;
    const QStringList args = app.arguments();
    // The option counts only when a value follows it. Text that is not a number reads as 0 and is
    // raised to one zap.
    if (const qsizetype i = args.indexOf(QStringLiteral("--zaps")); i >= 0 && i + 1 < args.size())
        zaps = std::max(1, args[i + 1].toInt());

    QString why;
    const QByteArray stream = makeStream(&why);
    if (stream.isEmpty()) {
        std::fprintf(stderr, "could not make the test stream: %s\n", qPrintable(why));
        return 1;
    }
    FakePlayerServer server;
    PlayerPage page;
    for (int i = 1; i <= kChannels; ++i) {
        const QByteArray path = "/ch/" + QByteArray::number(i) + ".ts";
        FakePlayerServer::Route route;
        route.body = stream;
        server.serve(path, route);
        Playable p;
        p.url = server.url(path).toString();
        p.title = QStringLiteral("Channel %1").arg(i);
        p.key = QStringLiteral("live:bench%1").arg(i);
        p.isLive = true;
        page.playlist << p;
    }
    // Starts on the last channel, index 19, so the run begins with the up key and has the whole
    // list ahead of it.
    page.startIndex = kChannels - 1;

    double firstFrameMs = 0;
    std::vector<double> zapMs;
    std::vector<double> repaintMs;
    double rssGrowth = 0;
    double steadyGrowth = 0;
    {
        // State, window and page live in this block, so they are gone before the wait for engine
        // releases below.
        AppStateParts parts;
        parts.secure = std::make_shared<MemorySecureStore>();
        parts.preferencesPath = home.path() + QStringLiteral("/preferences.json");
        AppState state(std::move(parts));
        bool ready = false;
        // The lambda captures nothing and takes pointers as parameters: parameters are kept in the
        // coroutine's frame, while captures would go with the temporary lambda at the first
        // suspension. The returned task is held in a variable until ready is set.
        auto init = [](AppState *s, bool *done) -> QCoro::Task<void> {
            auto i = s->settings().init();
            co_await std::move(i);
            // Set after the settings are loaded and before the page is made, so that the player is
            // created with software decoding already chosen.
            auto h = s->settings().playback().setHardwareDecoding(false);
            co_await std::move(h);
            *done = true;
        };
        auto started = init(&state, &ready);
        waitFor([&] { return ready; });

        AppScope scope(state);
        scope.resize(1280, 720);
        scope.show();
        PlayerScreenOptions options;
        options.core.audioOutput = QStringLiteral("null");
        // The page as the program opens it: with its banner, mini guide, menus and subtitle line.
        options.extras = std::make_shared<PlayerPageExtras>();
        // Started before the page is constructed, so the first-frame time includes building and
        // showing it.
        QElapsedTimer clock;
        clock.start();
        auto *screen = new PlayerScreen(state, page, std::move(options), &scope);
        screen->setGeometry(0, 0, 1280, 720);
        screen->show();
        screen->setFocus();
        PlayerCore &core = screen->core();
        int frames = 0;
        int files = 0;
        QObject::connect(core.video(), &VideoController::frameRendered, [&] { ++frames; });
        QObject::connect(core.engine(), &MediaEngine::fileStarted, [&] { ++files; });
        if (!waitFor([&] { return frames > 0; })) {
            std::fprintf(stderr, "no first frame\n");
            return 1;
        }
        firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
        // A short pause lets the start-up work settle before the memory baseline is read.
        waitFor([] { return false; }, 300);
        const double rssBefore = BenchMemory::residentMb();
        double rssSteadyFrom = rssBefore;

        PaintWatch paints(screen);
        app.installEventFilter(&paints);
        bool up = true;
        for (int z = 0; z < zaps; ++z) {
            // With 50 zaps the steady baseline is read at z = 10, leaving the last 40. With fewer
            // than 40 the index is never reached and the value from before the first zap stays.
            if (z == zaps - kSteadyZaps)
                rssSteadyFrom = BenchMemory::residentMb();
            // Turns round at the ends of the list and otherwise keeps its direction. If each key
            // moves one channel, 50 zaps are 19 up, 19 down and 12 up again.
            if (core.navigationIndex() == 0)
                up = false;
            else if (core.navigationIndex() == kChannels - 1)
                up = true;
            // Both counts are taken before the key is sent, because its handling may already paint
            // or start a file.
            const int filesBefore = files;
            const int paintsBefore = paints.paints;
            QElapsedTimer t;
            t.start();
            QKeyEvent key(QEvent::KeyPress, up ? Qt::Key_ChannelUp : Qt::Key_ChannelDown, Qt::NoModifier);
            // sendEvent() delivers the key before it returns, so the time the page spends handling
            // it is part of both measurements.
            QCoreApplication::sendEvent(screen, &key);
            bool painted = false;
            int framesAtStart = -1;
            const bool ok = waitFor([&] {
                // Only the first paint after the key is recorded, to within one pass of the wait.
                if (!painted && paints.paints > paintsBefore) {
                    painted = true;
                    repaintMs.push_back(double(t.nsecsElapsed()) / 1e6);
                }
                // Pictures of the old channel may still be drawn after the key, so frames count
                // only from the moment a new file has started. If 120 were drawn when that is
                // noticed, the zap is done at 121.
                if (files > filesBefore && framesAtStart < 0)
                    framesAtStart = frames;
                return framesAtStart >= 0 && frames > framesAtStart;
            });
            // A zap without a new picture ends the run without a JSON line, so the percentiles
            // never rest on a partial set.
            if (!ok) {
                std::fprintf(stderr, "zap %d: no new frame\n", z + 1);
                return 1;
            }
            zapMs.push_back(double(t.nsecsElapsed()) / 1e6);
            // Let the channel play a moment, as a viewer would.
            waitFor([] { return false; }, 150);
        }
        app.removeEventFilter(&paints);
        // Read while the page is still open, like the baselines, so the differences show what the
        // zaps left behind and not what closing frees.
        const double rssAfter = BenchMemory::residentMb();
        rssGrowth = rssAfter - rssBefore;
        steadyGrowth = rssAfter - rssSteadyFrom;
        // The page is disposed of and deleted here, ahead of the window that is its parent and the
        // state it uses, which are destroyed at the end of the block.
        screen->dispose();
        delete screen;
    }
    MediaEngine::waitForReleases();
    std::printf("{\"first_frame_ms\": %.1f, \"zap_p50_ms\": %.1f, \"zap_p90_ms\": %.1f, \"key_to_repaint_ms\": %.2f, "
                "\"rss_growth_mb\": %.2f, \"steady_growth_mb\": %.2f}\n",
                firstFrameMs, percentile(zapMs, 0.5), percentile(zapMs, 0.9), percentile(repaintMs, 0.5), rssGrowth,
                steadyGrowth);
    return 0;
}
