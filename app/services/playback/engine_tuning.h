#pragma once

#include "services/device.h"
#include "services/playback/timeshift.h"
#include "services/settings/playback_settings.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

class MediaEngine;
class MediaPropertySink;
class VideoController;

// A stream's request headers for the engine, led by the user agent: the stream's own when it
// names one (in any case), else the given one, else none.
QList<QPair<QString, QString>> streamRequestHeaders(const QMap<QString, QString> &headers, const QString &userAgent);

// The demuxer limits of the full-screen player for one entry, from the device budget.
struct BufferLimits
{
    qint64 aheadBytes = 0; // "demuxer-max-bytes"
    QString backBytes;     // "demuxer-max-back-bytes", mpv size notation

    bool operator==(const BufferLimits &) const = default;
};
// A live channel keeps the budget's live forward buffer (at most the whole-player one); other
// entries the whole-player buffer (24 MiB in the flat look). The back buffer, which rewinding a
// live channel without the rewind buffer plays from, is the same for both.
BufferLimits fullScreenBufferLimits(const PlayerBudget &budget, bool flatLook, bool live);

// What one engine is tuned with.
struct TuneRequest
{
    QString backBytes;   // mpv size notation: "48MiB", "16MiB", "1MiB"
    int bufferSecs = 10;
    bool hwdec = true;
    bool mono = false;
    bool clearSpeech = false;
    double balance = 0; // -1..1, negative towards the left
    QString userAgent;
    bool direct = true;
    bool reconnect = true;
    std::optional<Timeshift> timeshift;

    // The calls the engines of the program make.
    static TuneRequest fullScreen(const PlaybackSettings &s, bool flatLook, bool direct, std::optional<Timeshift> plan,
                                  const PlayerBudget &budget = Device::budget());
    static TuneRequest preview(const PlaybackSettings &s);
    static TuneRequest multiviewTile(const PlaybackSettings &s);
    static TuneRequest soundCheck(const PlaybackSettings &s);
};

// Sets the engine's properties one at a time in their fixed order, skipping any that cannot be
// set; then the rewind buffer when planned. True only when a rewind buffer was applied. No
// engine (nullptr): nothing is set. UI thread.
// The rewind buffer is turned on only when a file can be made in its folder and the engine
// takes both gate properties; an engine without "demuxer-cache-dir" (libmpv 0.35) gets the
// folder as "cache-dir". Otherwise "cache-on-disk" is set back to "no".
QCoro::Task<bool> tunePlayer(MediaPropertySink *player, TuneRequest request);

// The mpv "af" value for mono, clearer speech and balance; empty for none.
QString soundFilters(bool mono, bool clearSpeech, double balance);

// "no" when an invalid certificate may be accepted from the address's host, else "yes".
QString tlsVerifyValue(bool allowInvalidHomeCertificates, const QString &url);
// Sets "tls-verify" for the address about to be opened; waits until the engine took it.
QCoro::Task<void> applyPlaybackCertificatePolicy(MediaPropertySink *player, QString url,
                                                 bool allowInvalidHomeCertificates);

// The picture output of an engine: hardware acceleration of the output on, default scale;
// hardware decoding itself is the tuning's "hwdec".
std::unique_ptr<VideoController> videoControllerFor(MediaEngine *player, bool hwdec);

// Whether the engine shows a picture: a reported video width of 1 or more while playing.
bool showingPicture(const MediaEngine *player);

// The volume last chosen in the full-screen player: 0 when muted, else the stored volume
// (default 100) clamped to 0..100.
double rememberedWindowsVolume(const PlayerVolumePreferences &preferences);
QCoro::Task<void> applyRememberedWindowsVolume(MediaEngine *player, PlayerVolumePreferences preferences);
