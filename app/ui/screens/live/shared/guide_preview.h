#pragma once

#include "models/media.h"
#include "platform/async_wait.h"
#include "services/playback/live_recovery.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class PreviewEngine;
class PreviewEngineFactory;
struct TuneRequest;

// The live preview of the guide grid: one small engine, reused across channel switches, that
// plays the selected channel 900 ms after the selection came to rest, is watched for stalls, gives
// way to the no-spoiler card for sport, and is released whenever the guide opens the player or
// stops being the active page.
//
// Every start and every stop counts the generation up; a waiting step whose generation is no
// longer current does nothing more. Releases run strictly one after another, and a new engine is
// made only once every earlier release has finished, so there are never two engines at a time.
// UI thread only.
class GuidePreview final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPause{900};
    using RecoveryMaker = std::function<std::unique_ptr<LiveRecovery>(LiveRecovery::Callbacks)>;

    // The state and the factory must outlive the preview.
    GuidePreview(AppState &state, PreviewEngineFactory &engines, QObject *parent = nullptr);
    // Stops without telling anyone; the release finishes on its own.
    ~GuidePreview() override;

    // Tests hand in a watchdog on a stopwatch of their own.
    void setRecoveryMaker(RecoveryMaker maker) { m_makeRecovery = std::move(maker); }

    // Plays the channel after the pause; a newer call or a stop cancels the wait.
    void schedule(MediaItem channel);
    // Starts or restarts the preview; completes when the stream has been opened or has failed.
    QCoro::Task<void> play(std::optional<MediaItem> channel, bool refresh = false);
    // Stops the preview; the outcome is the engine's release (its failures ignored).
    SharedOutcome<> stop(bool notify = true);

    // Whether the page is active; a change plays or stops the channel given.
    void setActive(bool active, const std::optional<MediaItem> &channel);
    bool active() const { return m_active; }

    // What the tile shows.
    const std::optional<MediaItem> &previewed() const { return m_previewed; }
    bool failed() const { return m_failed; }
    bool spoilerCard() const { return m_spoilerCard; }
    PreviewEngine *engine() const { return m_player.get(); }
    int generation() const { return m_generation; }
    bool watching() const { return m_recovery != nullptr; }

Q_SIGNALS:
    // The tile must be drawn again.
    void changed();

private:
    static QCoro::Task<void> fireLater(QPointer<GuidePreview> self, quint64 ticket, MediaItem channel);
    static QCoro::Task<void> tuneEngine(QPointer<PreviewEngine> engine, TuneRequest request,
                                        SharedOutcome<> done);
    static QCoro::Task<void> releaseAfter(SharedOutcome<> before, std::unique_ptr<PreviewEngine> engine,
                                          SharedOutcome<> tuning, SharedOutcome<> done);
    static QCoro::Task<void> restartLater(QPointer<GuidePreview> self, MediaItem channel);
    void startRecovery(const MediaItem &channel);
    void dropRecovery();

    AppState &m_state;
    PreviewEngineFactory &m_engines;
    RecoveryMaker m_makeRecovery;

    quint64 m_scheduled = 0; // the pending pause's ticket; a new one cancels the old
    int m_generation = 0;
    SharedOutcome<> m_stopChain;
    std::unique_ptr<PreviewEngine> m_player;
    SharedOutcome<> m_tuning;
    QMetaObject::Connection m_errors;
    std::unique_ptr<LiveRecovery> m_recovery;
    std::optional<MediaItem> m_previewed;
    bool m_active = true;
    bool m_failed = false;
    bool m_spoilerCard = false;
};

// Waits for the outcome at most the given time on the state's timers; false when time ran out.
// A failed outcome counts as finished.
QCoro::Task<bool> waitAtMost(AppState &state, SharedOutcome<> outcome, std::chrono::milliseconds limit);
