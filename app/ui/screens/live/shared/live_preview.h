#pragma once

#include "models/media.h"
#include "platform/async_wait.h"
#include "platform/media/media_engine.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class LiveRecovery;
class NetImage;
class Stopwatch;
class Timers;
class VideoController;

// What the preview is made with; empty members take the program's own.
struct LivePreviewParts
{
    Timers *timers = nullptr; // the 900 ms rest
    // The stall recovery's stopwatch and poll period (tests move them by hand).
    std::function<std::unique_ptr<Stopwatch>()> stopwatch;
    std::optional<std::chrono::milliseconds> recoveryPeriod;
    // Whether the program is in the foreground (neither suspended nor hidden).
    std::function<bool()> appActive;
    // The engine's audio output ("null" in tests); empty: the system's.
    QString audioOutput;
    // One line per step, for diagnosis; none discards them.
    std::function<void(const QString &)> trace;
};

// The small live picture beside a channel list: plays one channel on an engine of its own,
// changes channel only after the cursor has rested 900 ms, releases its engine whenever it is
// not needed (covered, suspended, hidden by no-spoiler mode, gone), restarts a stalled stream
// with a fresh link through the live stall recovery, and shows the channel's badge, or a card
// saying the preview is off, instead of a black square. A click or tap runs the placing view's
// action.
//
// The view that places it calls schedule() when its selection moves, suspend() before it opens
// the full-screen player (waiting at most 2 s for the release) and resume() after, stop() before
// it opens multiview and play() after. At most one engine exists per preview: a new one is made
// only once the release of the previous one has completed. UI thread only.
class LivePreview final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRest{900};

    using Parts = LivePreviewParts;

    // What the preview shows now.
    enum class Face { placeholder, badge, picture, spoilerCard };

    LivePreview(AppState &state, MediaItem channel, std::function<void()> onTap, Parts parts = {},
                QWidget *parent = nullptr);
    ~LivePreview() override;

    // Plays the channel now. With refresh a fresh link is asked and reopened on the same
    // engine (the stall recovery's restart). Completes once the opening was handed to the
    // engine, failed or was overtaken.
    QCoro::Task<void> play(MediaItem channel, bool refresh = false);
    // Plays the channel after 900 ms without another call.
    void schedule(MediaItem channel);
    // Releases the engine; completes when it is released (its failure reaches the caller only).
    QCoro::Task<void> stop();
    QCoro::Task<void> suspend();
    QCoro::Task<void> resume(MediaItem channel);
    // The placing view shows another channel: a scheduled change.
    void setChannel(MediaItem channel);

    // ---- What it holds now ---------------------------------------------------------------
    Face face() const;
    MediaEngine *engine() const { return m_player; }
    const std::optional<MediaItem> &shownChannel() const { return m_shown; }
    const std::optional<MediaItem> &pendingChannel() const { return m_pending; }
    bool failed() const { return m_failed; }
    bool spoilerHidden() const { return m_spoilerHidden; }
    bool active() const { return m_active; }
    bool suspended() const { return m_suspended; }
    LiveRecovery *recovery() const { return m_recovery.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void trace(const QString &line) const;
    void dependenciesChanged();
    void rebuild();
    void makeEngine();
    void dropRecovery();
    void startRecovery(const MediaItem &channel);
    QCoro::Task<void> tune(QPointer<MediaEngine> engine, std::shared_ptr<SharedOutcome<void>> done);
    QCoro::Task<void> restartStream(MediaItem channel);
    QCoro::Task<void> rest(quint64 generation, MediaItem channel);
    static QCoro::Task<void> releaseStep(SharedOutcome<void> previous, MediaEngine *engine,
                                         std::unique_ptr<VideoController> video, QMetaObject::Connection errors,
                                         SharedOutcome<void> chain, SharedOutcome<void> result,
                                         std::function<void(const QString &)> trace);
    void onEngineError(const QString &text);
    bool current(quint64 request, const MediaEngine *engine) const;

    AppState &m_state;
    MediaItem m_channel;
    std::function<void()> m_onTap;
    Parts m_parts;

    MediaEngine *m_player = nullptr; // owned; released through the chain
    std::unique_ptr<VideoController> m_video;
    std::shared_ptr<SharedOutcome<void>> m_tuning;
    std::optional<MediaItem> m_shown;
    quint64 m_restGeneration = 0;
    bool m_resting = false;
    bool m_active = true;
    bool m_suspended = false;
    std::optional<MediaItem> m_pending;
    bool m_failed = false;
    bool m_spoilerHidden = false;
    QMetaObject::Connection m_errors;
    SharedOutcome<void> m_release;
    quint64 m_request = 0;
    std::unique_ptr<LiveRecovery> m_recovery;
    bool m_firstShown = false;
    bool m_alive = true;

    NetImage *m_logo = nullptr;
    QWidget *m_liveBadge = nullptr;
};
