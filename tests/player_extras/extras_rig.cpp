/*
 * Makes the media and the scripted surroundings for tests of the player extras. The streams and
 * subtitle files are made on first use and kept for the process, with a reason noted when that
 * fails. The live source answers from lists a test fills in, and its address requests can be held
 * at a gate until the test lets them go. The rig puts that source into an application state with
 * manual time, and small helpers build entries, open files and find dialogs.
 */
#include "extras_rig.h"

#include "support/media_fixtures.h"
#include "support/test_env.h"
#include "support/test_state.h"

#include "services/guide/epg_service.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace ExtrasMedia {

namespace {

// A short write counts as a failure too. The file is closed when f goes out of scope, before
// anyone reads it.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// ready is set only at the very end, so each early return leaves it false with the reason in
// missing.
Files make()
{
    Files f;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        f.missing = QStringLiteral("ffmpeg is not installed: the player extras tests need it for their streams");
        return f;
    }
    // Static because only paths are returned: a plain local would delete the directory and the
    // files in it on return.
    static QTemporaryDir dir;
    // At 25 frames a second, -g 25 leaves at most one second between key frames.
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25"};
    f.twoAudio = dir.filePath(QStringLiteral("two-audio.ts"));
    f.silent = dir.filePath(QStringLiteral("silent.ts"));
    f.srt = dir.filePath(QStringLiteral("film.srt"));
    f.ass = dir.filePath(QStringLiteral("film.ass"));
    // Without the -map options ffmpeg would keep just one sound track. Input 1 (440 Hz) becomes
    // the English track and input 2 (880 Hz) the German one.
    if (!MediaFixtures::runFfmpeg(ffmpeg,
             QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=6", "-f", "lavfi", "-i",
                         "sine=frequency=440:duration=6", "-f", "lavfi", "-i", "sine=frequency=880:duration=6",
                         "-map", "0:v", "-map", "1:a", "-map", "2:a"}
                 + h264
                 + QStringList{"-c:a", "aac", "-b:a", "32k", "-metadata:s:a:0", "language=eng", "-metadata:s:a:0",
                               "title=English", "-metadata:s:a:1", "language=ger", "-metadata:s:a:1", "title=Deutsch",
                               "-f", "mpegts", f.twoAudio},
             &f.missing))
        return f;
    if (!MediaFixtures::runFfmpeg(ffmpeg,
             QStringList{"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=6"} + h264
                 + QStringList{"-f", "mpegts", f.silent},
             &f.missing))
        return f;
    const QByteArray srt = "1\n00:00:00,000 --> 00:00:05,000\nHELLO SUBTITLES\n\n";
    // PlayRes equals the 320x180 picture, so the font size of 20 is in picture pixels.
    const QByteArray ass = "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 180\n\n"
                           "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
                           "Style: Default,Sans,20,&H00FFFFFF,0,0,2\n\n"
                           "[Events]\nFormat: Layer, Start, End, Style, Text\n"
                           "Dialogue: 0,0:00:00.00,0:00:05.00,Default,ASS LINE\n";
    if (!write(f.srt, srt) || !write(f.ass, ass)) {
        f.missing = QStringLiteral("the subtitle files could not be written");
        return f;
    }
    f.ready = true;
    return f;
}

} // namespace

// Made on the first call only; a failure is kept as well and not tried again.
const Files &files()
{
    static const Files made = make();
    return made;
}

} // namespace ExtrasMedia

void GuideSource::openGate()
{
    // Cleared before the waiters are woken: gate() looks at the flag again after each wake and
    // would otherwise go back to waiting.
    holdResolve = false;
    m_gate->wakeAll();
}

QCoro::Task<void> GuideSource::gate()
{
    // Its own share of the wait list keeps the list alive while this coroutine is suspended on it.
    const std::shared_ptr<WaitList> gate = m_gate;
    while (holdResolve) {
        auto turn = gate->wait();
        // A wait that yields false ends the gate without another look at the flag, and the caller
        // goes on to its answer.
        if (!co_await turn)
            co_return;
    }
}

QCoro::Task<QList<MediaItem>> GuideSource::items(MediaKind kind)
{
    co_return kind == MediaKind::live ? channels : QList<MediaItem>();
}

QString GuideSource::liveUrl(const MediaItem &channel) const
{
    return addresses.value(channel.id(), QStringLiteral("http://127.0.0.1:9/live/") + channel.id());
}

QCoro::Task<QString> GuideSource::resolveLiveUrl(MediaItem channel)
{
    // Noted before the gate, so a test can see the request while it is still held. noLink and the
    // address are read after it, so they can still be changed in the meantime.
    asked << QStringLiteral("live:") + channel.id();
    const std::shared_ptr<WaitList> keep = m_gate;
    co_await gate();
    co_return noLink.contains(channel.id()) ? QString() : liveUrl(channel);
}

QCoro::Task<QString> GuideSource::refreshLiveUrl(MediaItem channel)
{
    asked << QStringLiteral("refresh:") + channel.id();
    co_await gate();
    co_return noLink.contains(channel.id()) ? QString() : liveUrl(channel);
}

QCoro::Task<QList<EpgProgramme>> GuideSource::epg(MediaItem channel)
{
    co_return guides.value(channel.id());
}

ExtrasRig::ExtrasRig()
{
    // Has to come first, since homePath() on the next line must already give the new home.
    TestEnv::freshHome();
    state = makeTestState(QDir::homePath() + QStringLiteral("/preferences.json"), secure, clock, timers);
}

ExtrasRig::~ExtrasRig()
{
    // Saves are awaited while the state still exists; the timers are settled only after it is
    // gone.
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

void ExtrasRig::activate(QList<MediaItem> channels)
{
    source->channels = channels;
    // A failed QVERIFY returns from this function only: the catalogue and guide steps are skipped,
    // but the calling test runs on, marked as failed. The guide provider is set last because it
    // comes from the source activated here.
    QVERIFY(awaitTask(state->sources().activate(source, false)).ok());
    state->catalogues().applyCatalog(MediaKind::live, {}, channels);
    state->epg().setProvider(state->sources().live());
}

MediaItem liveChannel(const QString &id, const QString &name, const QString &icon)
{
    MediaItem::Fields f{.id = id, .kind = MediaKind::live, .name = name};
    // An empty icon leaves the field unset instead of storing an empty text.
    if (!icon.isEmpty())
        f.icon = icon;
    return MediaItem(f);
}

EpgProgramme programme(const QString &title, const QDateTime &start, int minutes)
{
    EpgProgramme p;
    p.title = title;
    p.start = start;
    // 50 minutes from 20:10 is 3000 s, so the end is 21:00. With 0 minutes start and end are the
    // same.
    p.end = start.addSecs(qint64(minutes) * 60);
    return p;
}

MediaEngineConfig testEngineConfig()
{
    MediaEngineConfig c;
    c.audioOutput = QStringLiteral("null");
    c.logLevel = QStringLiteral("warn");
    return c;
}

bool openLocal(MediaEngine &engine, const QString &path)
{
    MediaOpenRequest request{path, {}, std::nullopt, true, MediaOrigin::local};
    if (!awaitTask(engine.open(request)).ok())
        return false;
    // A successful open is not yet playback, so the position has to pass 200 ms; after 8 s without
    // that the result is false.
    return QTest::qWaitFor([&] { return engine.position() > 200ms; }, 8000);
}

QWidget *waitForDialog(QWidget *window, const QString &name)
{
    QWidget *found = nullptr;
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
            found = window->findChild<QWidget *>(name);
            return found && found->isVisible();
        },
        3000);
    // Gives the result of the last look: null if no such widget turned up, but a hidden one is
    // returned even when it did not show within 3 s.
    return found;
}

void fillBackground(QWidget &page, const QColor &colour)
{
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, colour);
    page.setPalette(palette);
    // Without this a plain child widget leaves its background unpainted and the palette colour
    // would not show.
    page.setAutoFillBackground(true);
}
