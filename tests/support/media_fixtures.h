#pragma once

#include "support/test_env.h"

#include <QImage>

#include <QByteArray>
#include <QString>
#include <QStringList>

class ScriptedHttpServer;

// Small media files made by ffmpeg once per test process in a temporary folder: a 2 s H.264
// transport stream with sound (160x120, 25 frames a second, a key frame every second) and a
// 3 s HLS playlist of 1 s segments. UI thread only.
namespace MediaFixtures {

struct Files
{
    bool ready = false;
    QString missing; // why they could not be made
    QString transportStream;
    QString hlsPlaylist;
    QString hlsFolder;
};

// Made on the first call.
const Files &files();

// Runs ffmpeg quietly with the arguments; false with the reason when it fails.
bool runFfmpeg(const QString &program, const QStringList &arguments, QString *why);

// A 20 s transport stream with sound (160x120, 25 frames a second), long enough to be watched
// as a live channel; made on the first call, empty when ffmpeg could not make it.
QByteArray channelStream();

// Waits for the engines let go of to be released on their worker and lets the event loop run
// what follows each release (a preview releases its engines one after another, each ending on
// the loop), a few rounds, so that nothing of them is left when the process ends.
void finishReleases();

// Scripts the playlist at prefix + "/index.m3u8" and its segments next to it.
void serveHls(ScriptedHttpServer &server, const QByteArray &prefix);
QByteArray readAll(const QString &path);

// Whether a rendered frame holds a picture: more than a few bright pixels on a coarse grid.
bool hasPicture(const QImage &image);

} // namespace MediaFixtures

// Skips the test when ffmpeg is not there to make the files (fails it under CI).
#define LURO_REQUIRE_MEDIA_FIXTURES()                                                                                 \
    do {                                                                                                               \
        if (!MediaFixtures::files().ready)                                                                             \
            LURO_SKIP_UNLESS_CI(qPrintable(MediaFixtures::files().missing));                                           \
    } while (false)
