/*
 * Makes the streams, the fake channel source and the application state that player tests run on.
 * files() runs ffmpeg on its first call and keeps the bytes in memory; the route functions hand
 * them to the fake server, and live() and film() build playables that point at the same server.
 * The constructor makes the state, then the source, then the scope; open() puts one page at a time
 * into that scope, and close() takes it down and waits for its engine. Waits a test depends on are
 * milliseconds long, while those that must not end by themselves are set to 24 hours.
 */
#include "player_rig.h"

#include "state/catalogues.h"
#include "state/playables.h"
#include "state/sources.h"
#include "support/screenshots.h"
#include "support/test_env.h"

#include "platform/media/media_engine.h"
#include "services/settings/settings_store.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QTest>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace PlayerFixtures {

namespace {

// Blocks until ffmpeg has ended. The text in why is written only on failure, so a caller may pass
// the same string to several runs.
bool ffmpeg(const QStringList &arguments, QString *why)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty()) {
        *why = QStringLiteral("ffmpeg is not installed: the player tests need it to make their streams");
        return false;
    }
    QProcess p;
    // "-v error" keeps the error output down to what is worth quoting in the message, "-nostdin"
    // stops ffmpeg from reading keys, and "-y" overwrites without a question that nobody would
    // answer.
    p.start(program, QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    // The exit code means something only after a normal exit, so a crash is tested for first.
    // After a timeout of 120 s the QProcess destructor kills the child.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("ffmpeg could not make a test stream: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty, which make() takes as a missing stream when it sets
// ready.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the streams one after the other and stops at the first ffmpeg failure, with ready still
// false and the reason in missing. The bytes are read only after every run has succeeded.
Files make()
{
    Files f;
    static QTemporaryDir dir;
    // testsrc delivers RGB, which x264 would otherwise encode as 4:4:4; yuv420p gives the common
    // format that decoders expect. The preset and tune trade size for speed and leave out frames
    // that would have to be reordered.
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-pix_fmt", "yuv420p"};
    const QString live = dir.filePath(QStringLiteral("live.ts"));
    const QString liveSound = dir.filePath(QStringLiteral("live-sound.ts"));
    const QString film = dir.filePath(QStringLiteral("film.mp4"));
    const QString liveHeavy = dir.filePath(QStringLiteral("live-heavy.ts"));
    // With "-g 5" a key frame comes at least every fifth frame, here every half second at 10
    // frames a second, so a player that joins the stream soon has a picture.
    if (!ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20"} + h264
                    + QStringList{"-g", "5", "-f", "mpegts", live},
                &f.missing))
        return f;
    if (!ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=20"}
                    + h264 + QStringList{"-g", "5", "-c:a", "mp2", "-b:a", "64k", "-f", "mpegts", liveSound},
                &f.missing))
        return f;
    // The noise changes with each frame, so little can be predicted from the frame before. That is
    // what makes ten seconds of a small picture so large.
    if (!ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=10,noise=alls=80:allf=t"} + h264
                    + QStringList{"-g", "5", "-f", "mpegts", liveHeavy},
                &f.missing))
        return f;
    // At 5 frames a second the 70 s take only 350 frames. "+faststart" moves the MP4 index to the
    // front, so playback can begin before the end of the file has been read.
    if (!ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=5:duration=70"} + h264
                    + QStringList{"-g", "5", "-movflags", "+faststart", film},
                &f.missing))
        return f;
    const QString english = dir.filePath(QStringLiteral("en.srt"));
    const QString german = dir.filePath(QStringLiteral("de.srt"));
    for (const auto &[path, line] : {std::pair{english, "Hello from the English line"},
                                     std::pair{german, "Hallo aus der deutschen Zeile"}}) {
        QFile srt(path);
        if (!srt.open(QIODevice::WriteOnly))
            return f;
        // One cue spans the 20 s of the picture, so a test can expect the line at whatever
        // position it looks.
        srt.write(QByteArray("1\n00:00:00,000 --> 00:00:20,000\n") + line + "\n");
    }
    const QString tracks = dir.filePath(QStringLiteral("tracks.mkv"));
    // Inputs are numbered in order: 0 the picture, 1 and 2 the tones, 3 and 4 the subtitle files.
    // The maps are needed because ffmpeg by default takes one stream of each kind. The metadata
    // indexes count from 0 within a kind, so English is first and German second for both sound and
    // subtitles.
    if (!ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=20", "-f", "lavfi", "-i", "sine=frequency=660:duration=20",
                            "-i", english, "-i", german, "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                            "-map", "4:s"}
                    + h264
                    + QStringList{"-g", "5", "-c:a", "aac", "-b:a", "32k", "-c:s", "srt", "-metadata:s:a:0",
                                  "language=eng", "-metadata:s:a:1", "language=ger", "-metadata:s:s:0",
                                  "language=eng", "-metadata:s:s:1", "language=ger", tracks},
                &f.missing))
        return f;
    f.live = read(live);
    f.liveSound = read(liveSound);
    f.liveHeavy = read(liveHeavy);
    f.film = read(film);
    f.tracks = read(tracks);
    f.ready = !f.live.isEmpty() && !f.liveSound.isEmpty() && !f.liveHeavy.isEmpty() && !f.film.isEmpty()
        && !f.tracks.isEmpty();
    return f;
}

} // namespace

// The static is made by the first caller and kept until the process ends. A failure is kept too:
// later calls do not try ffmpeg again.
const Files &files()
{
    static const Files made = make();
    return made;
}

} // namespace PlayerFixtures

// ---- ChannelSource ---------------------------------------------------------------------------

QString ChannelSource::liveUrl(const MediaItem &c) const
{
    return m_server.url("/live/" + c.id().toUtf8() + ".ts").toString();
}

QCoro::Task<void> ChannelSource::gate(bool held)
{
    // The flag came in by value, so clearing hold later does not free a request that already waits
    // here; release() does, and one signal frees all requests waiting at that moment.
    if (held) {
        auto opened = qCoro(this, &ChannelSource::released);
        co_await std::move(opened);
    }
}

QCoro::Task<QString> ChannelSource::resolveLiveUrl(MediaItem channel)
{
    // Noted before the gate, so a test can see in asked that a held request has arrived.
    asked << QStringLiteral("live:") + channel.id();
    auto wait = gate(hold);
    co_await std::move(wait);
    co_return liveUrl(channel);
}

QCoro::Task<QString> ChannelSource::refreshLiveUrl(MediaItem channel)
{
    asked << QStringLiteral("refresh:") + channel.id();
    auto wait = gate(holdRefresh);
    co_await std::move(wait);
    co_return liveUrl(channel);
}

// Does not pass the gate: neither hold nor holdRefresh delays a catch-up link.
QCoro::Task<std::optional<QString>> ChannelSource::resolveCatchupUrl(MediaItem channel, EpgProgramme)
{
    asked << QStringLiteral("catchup:") + channel.id();
    co_return m_server.url("/archive/" + channel.id().toUtf8() + ".ts").toString();
}

// ---- PlayerRig -------------------------------------------------------------------------------

PlayerRig::PlayerRig(const std::function<void(AppStateParts &)> &adjust)
{
    // Comes first because the preferences path below is built from the home folder.
    TestEnv::freshHome();
    AppStateParts parts;
    parts.secure = secure;
    parts.preferencesPath = QDir::homePath() + QStringLiteral("/preferences.json");
    parts.clock = &clock;
    parts.timers = &timers;
    // Runs after the defaults are filled in, so a test can replace any of them, and before the
    // parts are moved into the state.
    if (adjust)
        adjust(parts);
    state = std::make_unique<AppState>(std::move(parts));
    awaitTask(state->settings().init());
    awaitTask(state->settings().playback().setHardwareDecoding(false));
    source = std::make_shared<ChannelSource>(server);
    scope = new AppScope(*state);
    scope->resize(1280, 720);
}

PlayerRig::~PlayerRig()
{
    // Things go down before what they use: the page, then the scope, then the state. Saves are
    // awaited while the state that holds the backup service is still alive, and the engines are
    // waited for at the very end.
    close();
    delete scope;
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
    MediaEngine::waitForReleases();
}

void PlayerRig::useChannels(QList<MediaItem> channels)
{
    // Set before activate(), so that items() already answers with these channels if it is asked
    // during activation.
    source->channels = channels;
    awaitTask(state->sources().activate(source, false));
    state->catalogues().applyCatalog(MediaKind::live, {}, channels);
    // On a timeout the macro records the failure and returns from this function only; the calling
    // test goes on.
    QTRY_VERIFY(state->playables().duplicatesReady());
}

MediaItem PlayerRig::channel(const QString &id, const QString &name, bool catchup)
{
    return MediaItem({.id = id,
                      .kind = MediaKind::live,
                      .name = name,
                      .categoryId = QStringLiteral("g1"),
                      .hasCatchup = catchup,
                      .catchupDays = catchup ? 3 : 0});
}

Playable PlayerRig::live(const QString &id, const QString &name) const
{
    // For id "4" the address is "/live/4.ts" and the key "live:4", the same path that
    // serveLive("4") fills and ChannelSource gives out.
    Playable p;
    p.url = server.url("/live/" + id.toUtf8() + ".ts").toString();
    p.title = name;
    p.key = QStringLiteral("live:") + id;
    p.isLive = true;
    p.headers = {{QStringLiteral("X-Token"), QStringLiteral("abc")}};
    return p;
}

Playable PlayerRig::film(const QByteArray &path, const QString &key, const QString &title) const
{
    Playable p;
    p.url = server.url(path).toString();
    p.title = title;
    p.key = key;
    p.headers = {{QStringLiteral("X-Token"), QStringLiteral("film")}};
    return p;
}

FakePlayerServer::Route PlayerRig::liveRoute()
{
    FakePlayerServer::Route r;
    r.body = PlayerFixtures::files().live;
    return r;
}

namespace {

FakePlayerServer::Route fileRoute(QByteArray body, QByteArray contentType)
{
    FakePlayerServer::Route r;
    r.body = std::move(body);
    r.live = false;
    r.contentType = std::move(contentType);
    return r;
}

} // namespace

FakePlayerServer::Route PlayerRig::filmRoute()
{
    return fileRoute(PlayerFixtures::files().film, "video/mp4");
}

FakePlayerServer::Route PlayerRig::tracksRoute()
{
    return fileRoute(PlayerFixtures::files().tracks, "video/x-matroska");
}

FakePlayerServer::Route PlayerRig::refused()
{
    FakePlayerServer::Route r;
    r.status = 403;
    return r;
}

void PlayerRig::serveLive(const QString &id, FakePlayerServer::Route route)
{
    // A default route gets the fixture stream, while a fault such as refused() keeps its empty
    // body because its status is not 200. An empty body with status 200 therefore has to be served
    // through the server directly.
    if (route.body.isEmpty() && route.status == 200)
        route.body = PlayerFixtures::files().live;
    server.serve("/live/" + id.toUtf8() + ".ts", std::move(route));
}

PlayerScreenOptions PlayerRig::options()
{
    PlayerScreenOptions o;
    // The stopwatch reads the rig's own field through a pointer, so time for stall detection
    // stands still until a test changes it, and the rig must outlive its pages.
    o.core.stopwatch = std::make_shared<ManualStopwatch>(&now);
    o.core.clock = &clock;
    o.core.audioOutput = audioOutput;
    // The watchdog looks every 20 ms of real time, so a change to the manual stopwatch is noticed
    // almost at once.
    o.core.timings.watchdog = 20ms;
    o.core.timings.firstPictureLive = 24h; // the stall stopwatch judges these tests
    o.core.timings.firstPictureOther = 24h;
    o.core.timings.errorCheck = 200ms;
    o.core.timings.liveResolveLimit = 2s;
    o.core.timings.save = 24h;
    o.core.timings.retryDelay = [](int) { return 10ms; };
    o.chrome.digits = 80ms;
    return o;
}

// Closes the page before it, so a pointer from an earlier open() is dead after this call. The page
// is a child of the scope, but close() is what normally deletes it.
PlayerScreen *PlayerRig::open(PlayerPage playerPage, QSize size, std::shared_ptr<PlayerExtras> extras)
{
    close();
    scope->resize(size);
    // Has to be attached before the description is moved into the screen. It stores the engine's
    // release for close() to await.
    playerPage = playerPage.withDisposalObserver([this](EngineRelease release) { m_release = std::move(release); });
    PlayerScreenOptions made = options();
    made.extras = std::move(extras);
    page = new PlayerScreen(*state, std::move(playerPage), std::move(made), scope);
    page->setGeometry(0, 0, size.width(), size.height());
    page->show();
    if (!scope->isVisible())
        KitTest::activate(scope);
    page->setFocus(Qt::OtherFocusReason);
    return page;
}

void PlayerRig::close()
{
    if (!page)
        return;
    // The pointer is cleared after the deletion so that close() can be called again without harm:
    // open() and the destructor both call it, whether or not a page is there.
    page->dispose();
    delete page;
    page = nullptr;
    // The engine is really gone before the next page or the end of the test.
    if (m_release) {
        awaitTask(m_release());
        // Emptied so that the next close() cannot await the release of a page that is long gone.
        m_release = {};
    }
    QTest::qWait(20);
}

PlayerPage pageOf(QList<Playable> list, int start, std::optional<std::chrono::milliseconds> at)
{
    PlayerPage page;
    page.playlist = std::move(list);
    page.startIndex = start;
    page.startAt = at;
    return page;
}

bool anyPixelNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance)
{
    // bottom() and right() of a QRect are the last pixels inside it, hence "<=". Steps of two in
    // both directions read about a quarter of the pixels, so a line one pixel wide can be missed.
    // The area is not clipped and has to lie within the image.
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            if (Screenshots::near(image.pixelColor(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}
