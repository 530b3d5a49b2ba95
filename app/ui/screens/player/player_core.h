#pragma once

#include "models/media.h"
#include "platform/async_wait.h"
#include "platform/clock.h"
#include "platform/media_address.h"
#include "services/playback/live_recovery.h"
#include "services/playback/playback_health.h"
#include "services/playback/player_start_settings.h"
#include "ui/kit/navigation/player_page.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class MediaEngine;
class QTimer;
class VideoController;

// The waits of a player page. Tests shorten them; the defaults are the page's own.
struct PlayerTimings
{
    using ms = std::chrono::milliseconds;
    ms watchdog{1000};
    ms firstPictureLive{15000};
    ms firstPictureOther{45000};
    ms errorCheck{5000};
    ms liveResolveLimit{10000};
    ms save{5000};
    ms banner{6000};
    ms behindTick{1000};
    std::function<ms(int)> retryDelay = &PlaybackHealth::retryDelay;
};

// How a player core is made beyond its page: its stopwatch (stall times), its wall clock
// (resume and history times), its waits and the engine's sound output.
struct PlayerCoreOptions
{
    std::shared_ptr<Stopwatch> stopwatch; // none: the steady clock
    const Clock *clock = nullptr;         // none: the system clock
    PlayerTimings timings;
    QString audioOutput;  // empty: the system's; tests use "null"
    bool tvScreen = false;
};

// The heart of the full-screen player page: its own engine, opening an entry (resolving its
// link first where needed), the once-a-second stall watch, retries, moving a live channel to
// another copy, the fallback from the direct mode, resume points and history, the live
// position (pause, rewind, back to live, start over) and the player's sound. Screens read it
// and call its operations; what they draw is told by changed(). UI thread only.
class PlayerCore final : public QObject
{
    Q_OBJECT
public:
    using ms = std::chrono::milliseconds;
    using us = std::chrono::microseconds;

    PlayerCore(AppState &state, PlayerPage page, PlayerCoreOptions options = {}, QObject *parent = nullptr);
    ~PlayerCore() override;

    // Makes the engine and opens the first entry.
    void start();
    // Saves, stops every timer and hands the engine's release to the page's observer. Later
    // calls do nothing; the destructor calls it.
    void dispose();
    // Saves, then hands the stored resume point of the current entry, when there is one, to the
    // other devices of the home network (as the page closes).
    void carryOnPush();

    // ---- Read by the screen ----
    AppState &state() const { return m_state; }
    const PlayerPage &page() const { return m_page; }
    const QList<Playable> &list() const { return m_list; }
    int index() const { return m_idx; }
    const Playable &current() const { return m_list[m_idx]; }
    bool currentLive() const { return current().isLive; }
    std::optional<MediaItem> channel() const;
    std::optional<int> pendingIndex() const { return m_pendingIdx; }
    std::optional<int> previousIndex() const { return m_prevIdx; }
    int navigationIndex() const { return m_pendingIdx.value_or(m_idx); }
    bool hasPrevious() const { return navigationIndex() > 0; }
    bool hasNext() const { return navigationIndex() < m_list.size() - 1; }

    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    ms position() const { return m_pos; }
    ms duration() const { return m_dur; }
    ms buffered() const { return m_buffered; }
    const std::optional<QString> &error() const { return m_error; }
    bool userPaused() const { return m_userPaused; }
    // The counter of openings: it moves on with every opening of an entry.
    int openGeneration() const { return m_openGen; }
    bool resolving() const { return m_resolving; }
    bool background() const { return m_background; }
    int retries() const { return m_retries; }
    bool timeshiftOn() const { return m_timeshiftOn; }
    bool direct() const { return m_direct; }
    bool bannerVisible() const { return m_bannerVisible; }
    const std::optional<QString> &lastInterruption() const { return m_lastInterruption; }
    const QSet<QString> &triedSources() const { return m_triedSources; }

    bool behindLive() const { return m_behindLive; }
    std::optional<int> behindSeconds() const { return m_behindSecs; }
    const std::optional<MediaItem> &startOverChannel() const { return m_startOverChannel; }
    bool canStartOver() const;
    // "{0} behind" with the distance.
    QString behindWords() const;

    bool isFavourite() const;
    MediaEngine *engine() const { return m_engine.get(); }
    VideoController *video() const { return m_video.get(); }

    // The process-wide player sound.
    static double volume() { return s_volume; }
    static bool muted() { return s_muted; }

    // ---- Operations ----
    // Opens the entry at an index; an index outside the list does nothing.
    void openAt(int index, std::optional<ms> start = std::nullopt, bool backup = false);
    // The error view's "Try again": a fresh opening of the current entry.
    void tryAgain();
    // Play and pause.
    void toggle();
    // Resumes after the still-watching prompt.
    void keepWatching();
    void seekBy(int seconds);
    // Seeks a film or episode to a position (the progress row).
    void seekTo(ms position);
    void goLive();
    void backToLive();
    QCoro::Task<void> startOver(std::optional<ms> at = std::nullopt);
    // volume 0..100; mute none: unmuted unless the volume reaches 0, where it stays.
    void setVolume(double volume, std::optional<bool> mute = std::nullopt, bool toast = false);
    void toggleFavourite();
    void lastChannel();
    void showBanner();
    void hideBanner();
    // The application went to the background (paused, hidden) or came back.
    void applicationStateChanged(Qt::ApplicationState state);
    // Draws the picture at a picture size ("contain", "cover", "16:9", ...).
    void setPictureFit(const QString &fit);
    // Plays the current live channel from a given copy.
    void useSource(const MediaItem &channel, const MediaItem &copy);
    // The user chose a copy: the copies and addresses tried so far count as untried again.
    void forgetTriedSources();
    // A pause that stalls are not retried for (the sleep timer), or its end. The engine is
    // paused or played by the caller.
    void setUserPaused(bool paused);

    // The stall judgement's time now.
    us now() const;

Q_SIGNALS:
    // What the page draws changed.
    void changed();
    // A short message for the page to show.
    void toast(const QString &text);
    // Something happened that shows the controls for a while.
    void activity();
    // The page should close (the last entry ended).
    void closeRequested();
    // The first picture after the page started.
    void firstFrame();
    // A new engine was made (at the start, and after the fallback from the direct mode).
    void engineMade(MediaEngine *engine);
    // The engine has been set up for an opening (subtitles off, delays and speed reset) and is
    // about to load it.
    void opened(int generation);

private:
    void makePlayer(bool direct);
    QCoro::Task<void> tune(MediaEngine *engine, bool direct, SharedOutcome<> tuned);
    void connectEngine(MediaEngine *engine);
    void openResolvedAt(int index, std::optional<ms> start, bool backup);
    QCoro::Task<void> resolveLive(int gen, int index, MediaItem channel, std::optional<ms> start, bool backup);
    void liveResolveFailed(int gen, const QString &message, bool backup);
    QCoro::Task<void> resolveVod(int gen, int index, Playable entry, std::optional<ms> start);
    QCoro::Task<void> openEngine(int gen, QString address, QList<QPair<QString, QString>> headers,
                                 std::optional<ms> start, bool live, MediaOrigin origin);
    void armWatchdog();
    void watchdogTick();
    void scheduleRetry(const QString &message);
    bool switchToBackup();
    void onError(const QString &message);
    void onPosition(ms position);
    void onCompleted(bool completed);
    void fallbackFromDirect();
    void save(bool finished = false);
    void loadVolume();
    void applyVolume();
    void applyFit();
    void noteWarning(const QString &line);
    // Where a reopening of a film starts: the last reported position, or the requested start
    // while the engine has reported none.
    std::optional<ms> reopenStart() const;
    QCoro::Task<void> liveSeek(int seconds);
    void trackBehind();
    QCoro::Task<void> behindTick();
    QCoro::Task<void> flush();
    void stopTimer(QTimer *&timer);
    QTimer *singleShot(ms after, std::function<void()> action);
    bool alive() const { return !m_disposed; }

    AppState &m_state;
    const PlayerPage m_page;
    PlayerTimings m_timings;
    std::shared_ptr<Stopwatch> m_stopwatch;
    const Clock *m_clock;
    QString m_audioOutput;
    bool m_tvScreen;
    PlayerStartSettings m_settings;
    QString m_ua;
    QString m_fit = QStringLiteral("contain");

    QList<Playable> m_list;
    int m_idx = 0;
    std::unique_ptr<MediaEngine> m_engine;
    std::unique_ptr<VideoController> m_video;
    bool m_direct = false;
    SharedOutcome<> m_tuned;
    bool m_playing = false;
    bool m_buffering = true;
    ms m_pos{0};
    ms m_dur{0};
    ms m_buffered{0};
    std::optional<QString> m_error;
    PlaybackHealth m_health;
    int m_retries = 0;
    bool m_userPaused = false;
    bool m_background = false;
    bool m_resolving = false;
    std::optional<int> m_pendingIdx;
    std::optional<int> m_prevIdx;
    std::optional<MediaItem> m_backupItem;
    QSet<QString> m_triedSources;
    QSet<QString> m_triedUrls;
    bool m_progressed = false;
    std::optional<us> m_lastProgressAt; // none: long past
    ms m_lastPos{0};
    bool m_positionReported = false;
    std::optional<ms> m_requestedStart;
    std::optional<QString> m_lastWarning;
    std::optional<us> m_lastWarningAt;
    std::optional<QString> m_lastInterruption;
    int m_openGen = 0;
    int m_resolveGen = 0;
    int m_engineGen = 0; // the opening the engine has taken
    bool m_timeshiftOn = false;
    bool m_bannerVisible = false;
    bool m_sawFirstFrame = false;
    bool m_disposed = false;

    bool m_behindLive = false;
    std::optional<int> m_behindSecs;
    std::optional<MediaItem> m_startOverChannel;

    QTimer *m_saveTimer = nullptr;
    QTimer *m_watchdog = nullptr;
    QTimer *m_firstPictureTimer = nullptr;
    QTimer *m_retryTimer = nullptr;
    QTimer *m_bannerTimer = nullptr;
    QTimer *m_behindTimer = nullptr;
    QTimer *m_resolveLimit = nullptr;

    static double s_volume;
    static bool s_muted;
    static bool s_volumeLoaded;
};
