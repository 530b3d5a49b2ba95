#pragma once

#include "luro_error.h"
#include "platform/media_address.h"
#include "platform/media/media_property_sink.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;

// How an engine is made. The defaults are the engine's own.
struct MediaEngineConfig
{
    QString title = QStringLiteral("Luro Player");
    // Lowest level of engine log lines delivered ("fatal", "error", "warn", "info", "v", ...).
    QString logLevel = QStringLiteral("error");
    // Demuxer buffer ("demuxer-max-bytes"); 0 keeps the engine's default.
    qint64 bufferBytes = 32 * 1024 * 1024;
    // Protocols the demuxer may open for nested resources (playlist segments, keys); empty
    // keeps the demuxer's own list.
    QStringList protocolWhitelist;
    // Audio output driver; empty picks the system's. Tests use "null".
    QString audioOutput;
    // Decoding threads of the video decoder ("vd-lavc-threads"); 0 lets the engine choose (about
    // one per processor core).
    int decoderThreads = 0;
};

// One track of the current media, as the engine lists it.
struct MediaTrack
{
    QString id;       // the engine's track id as text ("1", "2", ...)
    QString type;     // "audio", "sub" or "video"
    QString title;
    QString language;
    QString codec;
    bool isDefault = false;
    bool external = false;
    bool selected = false;
    int width = 0;    // video tracks
    int height = 0;
    int channels = 0; // audio tracks
};

struct MediaTracks
{
    QList<MediaTrack> video;
    QList<MediaTrack> audio;
    QList<MediaTrack> subtitle;

    bool operator==(const MediaTracks &) const = default;
};
inline bool operator==(const MediaTrack &a, const MediaTrack &b)
{
    return a.id == b.id && a.type == b.type && a.title == b.title && a.language == b.language && a.codec == b.codec
        && a.isDefault == b.isDefault && a.external == b.external && a.selected == b.selected && a.width == b.width
        && a.height == b.height && a.channels == b.channels;
}

// One media address to open from outside input.
struct MediaOpenRequest
{
    QString address;
    // Request headers in order; a header holding a line break is dropped.
    QList<QPair<QString, QString>> headers;
    std::optional<std::chrono::milliseconds> start;
    bool play = true;
    // Only a local item may be a file; see mayOpenMediaAddress.
    MediaOrigin origin = MediaOrigin::remote;
};

// A source the program itself names at compile time (test pictures, built-in clips), which may
// use the engine's own schemes. Only a string literal makes one, so outside input never can.
class BuiltInMedia
{
public:
    consteval BuiltInMedia(const char *address) : m_address(address) {}
    const char *address() const { return m_address; }

private:
    const char *m_address;
};

// The failures an engine call reports.
class MediaEngineError : public LuroError
{
public:
    using LuroError::LuroError;
};

// Implemented by the video output of an engine; the engine frees it before its core goes.
class VideoRenderAttachment
{
public:
    // The engine is going: the output stops drawing and lets go of its render context. A
    // context that may be freed on another thread (software output) is handed back, and the
    // release worker frees it before the core; nullptr when the output freed it itself.
    [[nodiscard]] virtual mpv_render_context *releaseRenderContext() = 0;

protected:
    ~VideoRenderAttachment() = default;
};

// One libmpv player. Calls, state signals and current values on the UI thread only; the
// engine's own threads stay inside libmpv. Release never blocks the UI thread: the core is
// destroyed on a background worker that waitForReleases() joins at exit.
class MediaEngine final : public QObject, public MediaPropertySink
{
    Q_OBJECT
public:
    explicit MediaEngine(MediaEngineConfig config = {}, QObject *parent = nullptr);
    ~MediaEngine() override;

    // Makes an engine whose core is made and started on a worker, so the UI thread never waits
    // for it and several engines start at once. An engine whose core could not start comes
    // back released, as the constructor leaves it. The caller owns the engine.
    static QCoro::Task<MediaEngine *> start(MediaEngineConfig config);

    bool isReleased() const { return m_ctx == nullptr; }
    const MediaEngineConfig &config() const { return m_config; }

    // Opens an address from outside input; refuses (MediaEngineError) any address the scheme
    // rule does not allow, before the engine sees it. Completes when the engine took the load.
    QCoro::Task<void> open(MediaOpenRequest request);
    // Opens a built-in source; nothing but a literal in the code reaches this.
    QCoro::Task<void> openBuiltIn(BuiltInMedia media, bool play = true);

    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> playOrPause();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> setVolume(double volume); // 0..100
    QCoro::Task<void> setRate(double rate);
    QCoro::Task<void> setAudioTrack(QString id);    // "no", "auto" or a track id
    QCoro::Task<void> setSubtitleTrack(QString id); // "no", "auto" or a track id

    QCoro::Task<void> setProperty(QString name, QString value) override;
    QCoro::Task<bool> setPropertyChecked(QString name, QString value) override;
    // The property as text, or none when the engine has no value for it.
    QCoro::Task<std::optional<QString>> property(QString name);
    // Runs an engine command. Loading commands go through open(); the track-adding commands
    // ("sub-add", "audio-add", "video-add") check their location by the scheme rule.
    QCoro::Task<void> command(QStringList args, MediaOrigin origin = MediaOrigin::remote);

    // Frees the picture output and hands the core to a background worker; completes when the
    // core is gone. Later calls wait for the same release.
    QCoro::Task<void> release();
    // Blocks until every released core is destroyed. Called once at exit.
    static void waitForReleases();

    // Current values.
    bool playing() const { return m_playing; }
    bool completed() const { return m_completed; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    bool buffering() const { return m_loading || m_pausedForCache; }
    std::chrono::milliseconds bufferedPosition() const { return m_bufferedPosition; }
    const MediaTracks &tracks() const { return m_tracks; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    QString audioTrack() const { return m_audioTrack; }
    QString subtitleTrack() const { return m_subtitleTrack; }
    QString subtitleText() const { return m_subtitleText; }
    double volume() const { return m_volume; }

    // For the video output only.
    mpv_handle *handle() const { return m_ctx; }
    void attachRenderer(VideoRenderAttachment *renderer);
    void detachRenderer(VideoRenderAttachment *renderer);
    // The picture output became able to draw: a video track that failed for lack of it is
    // selected again.
    void rendererReady();

Q_SIGNALS:
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    void bufferingChanged(bool buffering);
    void bufferedPositionChanged(std::chrono::milliseconds position);
    void tracksChanged(const MediaTracks &tracks);
    void videoSizeChanged(int width, int height);
    void subtitleTextChanged(const QString &text);
    void logLine(const QString &level, const QString &text);
    // An error of the media being played (a load that failed, a decoder that could not start).
    // The failures of this machine's sound and picture outputs and of its video decoding
    // hardware only reach logLine: the media plays on without them.
    void errorOccurred(const QString &text);
    // The engine started loading a file (after a successful open).
    void fileStarted();
    void released();

private:
    // A core made and started on a worker, or none when it could not start.
    struct StartedCore
    {
        mpv_handle *handle = nullptr;
    };
    MediaEngine(MediaEngineConfig config, StartedCore core);
    // Makes the core with the configuration's options and starts it; any thread.
    static mpv_handle *startCore(const MediaEngineConfig &config);
    void adopt(mpv_handle *core);

    struct Reply
    {
        int error = 0;
        QString text;
        bool hasText = false;
    };
    using ReplyFuture = QFuture<Reply>;

    static void onWakeup(void *self);
    void drainEvents();
    void handleEvent(const mpv_event &event);
    void handlePropertyChange(const mpv_event &event);
    // Whether the engine is still alive and holds its core (a slot may have deleted or released it).
    static bool stillRunning(const QPointer<MediaEngine> &self);
    void finishReply(quint64 id, Reply reply);
    void failPendingReplies();
    void setPlayingState(bool fileActive, bool paused);
    void setLoading(bool loading);
    void ensureLive() const;

    ReplyFuture setPropertyAsync(const QString &name, const QString &value);
    ReplyFuture commandAsync(const QStringList &args);
    QCoro::Task<void> load(QString address, QList<QPair<QString, QString>> headers,
                           std::optional<std::chrono::milliseconds> start, bool play);
    // The reply of a request; one delivered after the engine went reads as closed, since every
    // caller goes on to use the engine.
    QCoro::Task<Reply> replyOf(ReplyFuture future);
    QCoro::Task<void> awaitSet(ReplyFuture future);
    void setHeaders(const QList<QPair<QString, QString>> &headers);
    ReplyFuture startLoad(const QString &address, std::optional<std::chrono::milliseconds> start, bool play);
    ReplyFuture startSeek(std::chrono::milliseconds position);
    static void checkCommand(const QStringList &args, MediaOrigin origin);
    std::pair<quint64, ReplyFuture> newReply();
    void startRelease();

    MediaEngineConfig m_config;
    mpv_handle *m_ctx = nullptr;
    VideoRenderAttachment *m_renderer = nullptr;
    std::atomic<bool> m_wakeQueued{false};
    quint64 m_nextReply = 1000;
    QHash<quint64, std::shared_ptr<QPromise<Reply>>> m_pending;
    QFuture<void> m_releaseDone;
    bool m_releaseStarted = false;

    bool m_fileActive = false;
    bool m_paused = false;
    bool m_playing = false;
    bool m_completed = false;
    bool m_loading = false;
    bool m_pausedForCache = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    std::chrono::milliseconds m_bufferedPosition{0};
    MediaTracks m_tracks;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    QString m_audioTrack;
    QString m_subtitleTrack;
    QString m_subtitleText;
    double m_volume = 100;
};
