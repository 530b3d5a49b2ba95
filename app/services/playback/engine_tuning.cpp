/*
 * Turns playback settings into engine properties and applies them. A preset builds a TuneRequest;
 * tunePlayer() hands it to tuneSteps(), which sets the base properties and then, if planned, the
 * rewind buffer's gate and sizes. The small setters turn ordinary failures into false but let
 * MediaEngineError through, so a closed engine ends the whole tuning. The certificate policy is
 * set on its own for each address and has to come after the tuning, which puts "tls-verify" back
 * to "yes". The remembered volume is likewise applied separately.
 */
#include "services/playback/engine_tuning.h"

#include "platform/http/home_certificate.h"
#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <algorithm>
#include <cmath>

QList<QPair<QString, QString>> streamRequestHeaders(const QMap<QString, QString> &headers, const QString &userAgent)
{
    QList<QPair<QString, QString>> out;
    QString agent = userAgent;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        // The stream's own agent is taken out of the list, whatever its case, so that the header
        // appears once, at the front.
        if (it.key().compare(QLatin1String("User-Agent"), Qt::CaseInsensitive) == 0)
            agent = it.value();
        else
            out.append({it.key(), it.value()});
    }
    // An empty agent named by the stream also replaces the given one, and then no agent header is
    // sent.
    if (!agent.isEmpty())
        out.prepend({QStringLiteral("User-Agent"), agent});
    return out;
}

namespace {

// A property that fails counts as not taken; an engine that was closed meanwhile ends the
// tuning (MediaEngineError goes on to tunePlayer), since the sink may be gone by then.
QCoro::Task<bool> trySet(MediaPropertySink *player, QString name, QString value)
{
    try {
        QCoro::Task<void> set = player->setProperty(std::move(name), std::move(value));
        co_await std::move(set);
        co_return true;
    } catch (const MediaEngineError &) {
        throw;
    } catch (...) {
        co_return false;
    }
}

// Used for the gate, where the answer matters: it returns what the engine reports about the value,
// while trySet() only tells that no error was raised.
QCoro::Task<bool> trySetChecked(MediaPropertySink *player, QString name, QString value)
{
    try {
        QCoro::Task<bool> set = player->setPropertyChecked(std::move(name), std::move(value));
        const bool taken = co_await std::move(set);
        co_return taken;
    } catch (const MediaEngineError &) {
        throw;
    } catch (...) {
        co_return false;
    }
}

// Engines before libmpv 0.36 name the disk cache folder "cache-dir".
const QString kCacheDir = QStringLiteral("demuxer-cache-dir");
const QString kOlderCacheDir = QStringLiteral("cache-dir");

// One property of the rewind gate, through its older name when the engine lacks the newer one.
QCoro::Task<bool> setGateProperty(MediaPropertySink *player, QString name, QString value)
{
    QCoro::Task<bool> set = trySetChecked(player, name, value);
    const bool taken = co_await std::move(set);
    // Only the cache folder has an older name to try; a refusal of another property is final.
    if (taken || name != kCacheDir)
        co_return taken;
    QCoro::Task<bool> older = trySetChecked(player, kOlderCacheDir, value);
    const bool takenOlder = co_await std::move(older);
    co_return takenOlder;
}

// Whether a file can be made in the folder: the engine falls back to memory without a word
// when it cannot write its cache there.
bool folderIsWritable(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    // Opening creates a uniquely named file, the X's being replaced, and the destructor removes it
    // when the function returns.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".luro-probe-XXXXXX")));
    return probe.open();
}

// Goes to mpv as one comma-separated list of key=value pairs; requests without reconnect send
// "reconnect=0" in its place.
const QString kReconnect = QStringLiteral(
    "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_delay_max=3,reconnect_max_retries=3,"
    "reconnect_delay_total_max=6");

} // namespace

BufferLimits fullScreenBufferLimits(const PlayerBudget &budget, bool flatLook, bool live)
{
    // In the flat look this also caps live channels: a live budget of 32 MiB is cut to 24 MiB,
    // while one of 16 MiB stays as it is.
    const qint64 whole = flatLook ? 24LL * 1024 * 1024 : budget.playerBufferBytes;
    return {live ? std::min(budget.liveAheadBytes, whole) : whole,
            flatLook ? QStringLiteral("16MiB") : QString::number(budget.demuxerMiB) + QStringLiteral("MiB")};
}

TuneRequest TuneRequest::fullScreen(const PlaybackSettings &s, bool flatLook, bool direct, std::optional<Timeshift> plan,
                                    const PlayerBudget &budget)
{
    // The values follow the field order of TuneRequest, so a field added or moved there must be
    // matched in each preset. Only the back buffer is taken from the limits, and it is the same
    // for live and other entries, so passing false for live changes nothing here.
    return {fullScreenBufferLimits(budget, flatLook, false).backBytes,
            s.bufferSeconds, s.hardwareDecoding, s.monoAudio, s.clearSpeech, s.audioBalance, s.userAgent,
            direct, true, std::move(plan)};
}

// A small back buffer, ten seconds ahead, no reconnecting and no rewind buffer.
TuneRequest TuneRequest::preview(const PlaybackSettings &s)
{
    return {QStringLiteral("1MiB"), 10, s.hardwareDecoding, s.monoAudio, s.clearSpeech, s.audioBalance, s.userAgent,
            true, false, std::nullopt};
}

// Differs from the preview only in that a lost connection is taken up again.
TuneRequest TuneRequest::multiviewTile(const PlaybackSettings &s)
{
    return {QStringLiteral("1MiB"), 10, s.hardwareDecoding, s.monoAudio, s.clearSpeech, s.audioBalance, s.userAgent,
            true, true, std::nullopt};
}

// Reads just five seconds ahead and leaves hardware decoding off whatever the settings say, but
// keeps the user's sound settings.
TuneRequest TuneRequest::soundCheck(const PlaybackSettings &s)
{
    return {QStringLiteral("1MiB"), 5, false, s.monoAudio, s.clearSpeech, s.audioBalance, s.userAgent,
            true, false, std::nullopt};
}

// The list order is the order of setting. Both read-ahead times come from bufferSecs, and mono is
// done through "audio-channels", which is why soundFilters() adds no filter for it.
static QList<QPair<QString, QString>> baseProperties(const TuneRequest &r)
{
    const QString secs = QString::number(r.bufferSecs);
    return {
        {QStringLiteral("ytdl"), QStringLiteral("no")},
        {QStringLiteral("cache"), QStringLiteral("yes")},
        {QStringLiteral("cache-secs"), secs},
        {QStringLiteral("demuxer-readahead-secs"), secs},
        {QStringLiteral("demuxer-max-back-bytes"), r.backBytes},
        {QStringLiteral("cache-pause-wait"), r.direct ? QStringLiteral("1") : QStringLiteral("2")},
        {QStringLiteral("network-timeout"), QStringLiteral("10")},
        {QStringLiteral("user-agent"), r.userAgent},
        {QStringLiteral("stream-lavf-o"), r.reconnect ? kReconnect : QStringLiteral("reconnect=0")},
        {QStringLiteral("hls-bitrate"), QStringLiteral("max")},
        {QStringLiteral("hwdec"), r.hwdec ? QStringLiteral("auto-safe") : QStringLiteral("no")},
        {QStringLiteral("tls-verify"), QStringLiteral("yes")},
        {QStringLiteral("sid"), QStringLiteral("no")},
        {QStringLiteral("audio-spdif"), QString()},
        {QStringLiteral("audio-channels"), r.mono ? QStringLiteral("mono") : QStringLiteral("auto-safe")},
        {QStringLiteral("af"), soundFilters(r.mono, r.clearSpeech, r.balance)},
    };
}

namespace {

QCoro::Task<bool> tuneSteps(MediaPropertySink *player, TuneRequest r)
{
    // Built outside the coroutine: GCC 12 mishandles conditional temporaries inside one.
    const QList<QPair<QString, QString>> properties = baseProperties(r);
    // The results are ignored on purpose of the loop's rule: a property the engine does not know
    // must not keep the following ones from being set.
    for (const auto &property : properties) {
        QCoro::Task<bool> set = trySet(player, property.first, property.second);
        co_await std::move(set);
    }

    if (!r.timeshift)
        co_return false;
    // A folder the engine cannot write to would leave the buffer silently in memory.
    bool gateOk = folderIsWritable(r.timeshift->dir());
    if (gateOk) {
        const auto gate = r.timeshift->gate();
        for (const auto &property : gate) {
            // The loop goes on after a refusal, so the remaining gate properties are still tried;
            // gateOk stays false once one has failed.
            QCoro::Task<bool> set = setGateProperty(player, property.first, property.second);
            const bool ok = co_await std::move(set);
            gateOk = gateOk && ok;
        }
    }
    if (!gateOk) {
        // Part of the gate may already have been taken, so disk caching is switched off
        // explicitly.
        QCoro::Task<bool> set = trySet(player, QStringLiteral("cache-on-disk"), QStringLiteral("no"));
        co_await std::move(set);
        co_return false;
    }
    // Sizes come only after the whole gate was taken, so the plan's sizes are not applied when the
    // rewind buffer is refused. A size that cannot be set does not change the result.
    const auto sizes = r.timeshift->sizes();
    for (const auto &property : sizes) {
        QCoro::Task<bool> set = trySet(player, property.first, property.second);
        co_await std::move(set);
    }
    co_return true;
}

} // namespace

QCoro::Task<bool> tunePlayer(MediaPropertySink *player, TuneRequest r)
{
    // The check comes before the try because the steps use the sink without testing it.
    if (!player)
        co_return false;
    try {
        QCoro::Task<bool> steps = tuneSteps(player, std::move(r));
        const bool gated = co_await std::move(steps);
        co_return gated;
    } catch (const MediaEngineError &) {
        co_return false; // closed while it was being tuned
    }
}

QString soundFilters(bool mono, bool clearSpeech, double balance)
{
    // A balance that is no number counts as the middle.
    const double b = mono || !std::isfinite(balance) ? 0.0 : std::clamp(balance, -1.0, 1.0);
    QStringList filters;
    if (b != 0.0) {
        // Only the side turned away from is lowered. A balance of 0.25 gives left 0.75 and right
        // 1.00, so the filter reads pan=stereo|c0=0.75*c0|c1=1.00*c1.
        const double left = b > 0 ? 1.0 - b : 1.0;
        const double right = b < 0 ? 1.0 + b : 1.0;
        // The pan filter names two channels, so other layouts are first brought to stereo.
        filters << QStringLiteral("aformat=channel_layouts=stereo")
                << QStringLiteral("pan=stereo|c0=%1*c0|c1=%2*c1").arg(QString::number(left, 'f', 2),
                                                                      QString::number(right, 'f', 2));
    }
    // Lowers the range around 150 Hz by 5 dB and raises the one around 2800 Hz by 5 dB.
    if (clearSpeech)
        filters << QStringLiteral("equalizer=f=150:t=q:w=0.7:g=-5,equalizer=f=2800:t=q:w=1.2:g=5");
    if (filters.isEmpty())
        return {};
    // All parts form one chain inside a single lavfi graph, with the balance before the speech
    // filter.
    return QStringLiteral("lavfi=[") + filters.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString tlsVerifyValue(bool allowInvalidHomeCertificates, const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString host = parsed.isValid() && !parsed.authority().isEmpty() ? parsed.host() : QString();
    return mayAcceptBadHomeCertificate(host, allowInvalidHomeCertificates) ? QStringLiteral("no") : QStringLiteral("yes");
}

// A failure to set the value is not swallowed as in trySet(): it reaches the caller, who can then
// refrain from opening the address under the previous setting.
QCoro::Task<void> applyPlaybackCertificatePolicy(MediaPropertySink *player, QString url, bool allowInvalidHomeCertificates)
{
    if (!player)
        co_return;
    QCoro::Task<void> set = player->setProperty(QStringLiteral("tls-verify"), tlsVerifyValue(allowInvalidHomeCertificates, url));
    co_await std::move(set);
}

std::unique_ptr<VideoController> videoControllerFor(MediaEngine *player, bool hwdec)
{
    Q_UNUSED(hwdec);
    return std::make_unique<VideoController>(player, VideoControllerConfig{true, 1.0});
}

bool showingPicture(const MediaEngine *player)
{
    // The null check comes first, so no engine simply means no picture.
    return player && player->videoWidth() >= 1 && player->playing();
}

double rememberedWindowsVolume(const PlayerVolumePreferences &preferences)
{
    // Mute is decided before the stored volume is looked at, so even an unusable volume gives 0
    // when muted.
    if (preferences.playerMuted.value_or(false))
        return 0;
    const double volume = preferences.playerVolume.value_or(100.0);
    // Clamping would let a NaN through, because comparisons with it are false. Infinities also end
    // here as 100, while a finite 130 is clamped to 100 and -5 to 0.
    if (!std::isfinite(volume))
        return 100;
    return std::clamp(volume, 0.0, 100.0);
}

QCoro::Task<void> applyRememberedWindowsVolume(MediaEngine *player, PlayerVolumePreferences preferences)
{
    if (!player)
        co_return;
    // Waits until the engine has handled the volume; an error from it goes on to the caller.
    QCoro::Task<void> set = player->setVolume(rememberedWindowsVolume(preferences));
    co_await std::move(set);
}
