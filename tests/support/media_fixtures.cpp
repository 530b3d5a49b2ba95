/*
 * Makes small test streams by running ffmpeg, scripts them into an HTTP server and judges rendered
 * frames. files() and channelStream() each do their work on the first call and keep the outcome, a
 * failure included, for the rest of the process. serveHls() goes through files(), so it can be the
 * call that makes the streams.
 */
#include "support/media_fixtures.h"

#include "platform/media/media_engine.h"
#include "support/scripted_http_server.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace MediaFixtures {

bool runFfmpeg(const QString &program, const QStringList &arguments, QString *why)
{
    QProcess ffmpeg;
    // -nostdin and -y keep ffmpeg from waiting for an answer, such as whether to overwrite a file.
    ffmpeg.start(program, QStringList{"-v", "error", "-nostdin", "-y"} + arguments);
    // A program that never started also fails waitForFinished(). The exit code means something
    // only after a normal exit, so the status is checked before it.
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        *why = QStringLiteral("ffmpeg could not make a test stream: ") + QString::fromLocal8Bit(ffmpeg.readAllStandardError());
        return false;
    }
    return true;
}

namespace {

Files make()
{
    Files f;
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        f.missing = QStringLiteral("ffmpeg is not installed: the media stream tests need it to make their streams");
        return f;
    }
    // Static, because the paths handed out point into this folder, which is deleted with the
    // object.
    static QTemporaryDir dir;
    if (!dir.isValid()) {
        f.missing = QStringLiteral("no temporary folder for the test streams");
        return f;
    }
    // A key frame at least every 25 frames is one a second at 25 frames a second. HLS segments are
    // cut at key frames, so the 3 s clip can split into 1 s pieces.
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25"};
    f.transportStream = dir.filePath(QStringLiteral("clip.ts"));
    f.hlsFolder = dir.filePath(QStringLiteral("hls"));
    f.hlsPlaylist = QDir(f.hlsFolder).filePath(QStringLiteral("index.m3u8"));
    // ffmpeg does not create the folder it writes its segments to.
    QDir().mkpath(f.hlsFolder);
    if (!runFfmpeg(ffmpeg,
                   QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                               "sine=frequency=440:duration=2"}
                       + h264 + QStringList{"-c:a", "aac", "-b:a", "32k", "-f", "mpegts", f.transportStream},
                   &f.missing))
        return f;
    if (!runFfmpeg(ffmpeg,
                   QStringList{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3"} + h264
                       + QStringList{"-f", "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_segment_filename",
                                     QDir(f.hlsFolder).filePath(QStringLiteral("seg%d.ts")), f.hlsPlaylist},
                   &f.missing))
        return f;
    // Set only after both runs succeed; until then a return leaves ready false and the reason in
    // missing.
    f.ready = true;
    return f;
}

} // namespace

const Files &files()
{
    static const Files made = make();
    return made;
}

QByteArray channelStream()
{
    // The bytes stay in memory, so later calls neither run ffmpeg nor read the file again.
    static const QByteArray made = [] {
        static QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("channel.ts"));
        QString why;
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty()
            || !runFfmpeg(ffmpeg,
                          {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=20", "-f", "lavfi", "-i",
                           "sine=frequency=440:duration=20", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                           "yuv420p", "-g", "25", "-c:a", "aac", "-b:a", "32k", "-f", "mpegts", file},
                          &why))
            return QByteArray();
        return readAll(file);
    }();
    return made;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void serveHls(ScriptedHttpServer &server, const QByteArray &prefix)
{
    const QDir folder(files().hlsFolder);
    const auto names = folder.entryList(QDir::Files);
    for (const QString &name : names) {
        ScriptedHttpServer::Reply reply;
        reply.body = readAll(folder.filePath(name));
        const bool playlist = name.endsWith(QLatin1String(".m3u8"));
        reply.headers = {{"Content-Type", playlist ? "application/vnd.apple.mpegurl" : "video/mp2t"}};
        // The playlist names its segments by bare file name, so they must share its prefix: with
        // "/a", "/a/index.m3u8" leads to "/a/seg0.ts".
        server.script(prefix + '/' + name.toUtf8(), reply);
    }
}

bool hasPicture(const QImage &image)
{
    if (image.isNull())
        return false;
    int bright = 0;
    // Every fourth pixel each way is enough: a 160x120 frame gives 40 x 30 = 1200 samples, of
    // which at least 11 must be bright. A grey of 51 a channel sums to 153 and counts; one of 50
    // sums to 150 and does not.
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() > 150)
                ++bright;
        }
    }
    return bright > 10;
}

void finishReleases()
{
    // The event loop may let go of further engines after a wait, hence the repeated rounds; their
    // pauses alone add up to about 200 ms.
    for (int round = 0; round < 10; ++round) {
        MediaEngine::waitForReleases();
        QTest::qWait(20);
    }
}

} // namespace MediaFixtures
