/*
 * Runs the guide's preview as a set of detached coroutines around one engine. A selection waits in
 * fireLater(), then play() passes the spoiler test, waits for the release chain, makes an engine
 * if there is none, and resolves, tunes and opens the channel. stop() takes the engine out of the
 * object and hands it to releaseAfter(), which owns it from then on. m_generation lets a resumed
 * play() see that a newer play() or stop() has overtaken it, and m_scheduled does the same for the
 * pause. Whatever alters the tile emits changed().
 */
#include "ui/screens/live/shared/guide_preview.h"

#include "platform/detach.h"
#include "platform/media_address.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/guide/no_spoilers.h"
#include "services/playback/engine_tuning.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/playback_settings.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "state/sources.h"
#include "ui/screens/live/shared/preview_engine.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

// An outcome that has already succeeded, so that a wait on the release chain or on a tuning ends
// at once when there is nothing to wait for.
SharedOutcome<> finished()
{
    SharedOutcome<> done;
    done.succeed();
    return done;
}

bool applicationShown()
{
    // An inactive application still counts as shown: its window can be visible without having the
    // focus.
    const Qt::ApplicationState s = QGuiApplication::applicationState();
    return s != Qt::ApplicationSuspended && s != Qt::ApplicationHidden;
}

} // namespace

GuidePreview::GuidePreview(AppState &state, PreviewEngineFactory &engines, QObject *parent)
    : QObject(parent), m_state(state), m_engines(engines), m_stopChain(finished()), m_tuning(finished())
{
    m_makeRecovery = [](LiveRecovery::Callbacks callbacks) { return std::make_unique<LiveRecovery>(std::move(callbacks)); };
}

GuidePreview::~GuidePreview()
{
    // The release coroutine is static and owns the engine, so it can finish after this object is
    // gone.
    stop(false);
}

void GuidePreview::schedule(MediaItem channel)
{
    // The raised counter is this call's ticket. If A gets 1 and B then gets 2, A wakes, finds 2
    // and ends, and only B plays.
    detach(fireLater(this, ++m_scheduled, std::move(channel)), QStringLiteral("Guide preview"));
}

QCoro::Task<void> GuidePreview::fireLater(QPointer<GuidePreview> self, quint64 ticket, MediaItem channel)
{
    Timers &timers = self->m_state.timers();
    auto paused = timers.sleep(kPause);
    co_await std::move(paused);
    // The object may have been destroyed during the pause, so the pointer is tested before the
    // ticket is read.
    if (!self || self->m_scheduled != ticket)
        co_return;
    auto playing = self->play(channel);
    co_await std::move(playing);
}

QCoro::Task<void> GuidePreview::play(std::optional<MediaItem> channel, bool refresh)
{
    if (!channel || !m_active)
        co_return;
    // A repeated request for the channel on show would restart its stream for nothing. A refresh
    // passes, because the watchdog reopens that very channel.
    if (!refresh && m_previewed && m_previewed->key() == channel->key() && (m_player || m_spoilerCard))
        co_return;
    AppState &state = m_state;
    if (!state.sources().live())
        co_return;
    QPointer<GuidePreview> self = this;

    const std::optional<EpgProgramme> on = state.epg().nowOn(*channel);
    if (NoSpoilers::previewHidden(channel->name(), on ? on->description : std::nullopt,
                                  on ? std::optional<QString>(on->title) : std::nullopt)) {
        // stop() raises the generation itself, so the number is read after it; read before, it
        // would look overtaken. The card appears only once the engine has been released.
        SharedOutcome<> release = stop();
        const int g = m_generation;
        try {
            auto released = release.wait();
            co_await released;
        } catch (...) {
        }
        if (!self || self->m_generation != g)
            co_return;
        self->m_previewed = channel;
        self->m_spoilerCard = true;
        emit self->changed();
        co_return;
    }

    m_spoilerCard = false;
    // A refresh comes from the watchdog's own restart callback, so the watchdog stays in place and
    // goes on watching.
    if (!refresh)
        dropRecovery();
    const int g = ++m_generation;

    if (!m_player) {
        // A copy of the chain's tail is awaited, since a stop() during the wait replaces the
        // member.
        SharedOutcome<> before = m_stopChain;
        try {
            auto earlier = before.wait();
            co_await earlier;
        } catch (...) {
        }
        // The page may have been left, or another channel chosen, during the wait. Without this
        // test two waiting calls would each make an engine.
        if (!self || !self->m_active || self->m_generation != g)
            co_return;
        self->m_player = self->m_engines.make();
        if (!self->m_player) {
            self->m_failed = true;
            emit self->changed();
            co_return;
        }
        // Each new engine gets its own tuning outcome. Tuning runs beside the address lookup
        // below, and the stream is opened after both have ended.
        self->m_tuning = SharedOutcome<>();
        detach(tuneEngine(self->m_player.get(), TuneRequest::preview(state.settings().playback().playbackSettings()),
                          self->m_tuning),
               QStringLiteral("Guide preview tuning"));
    }
    // Connected once per engine; stop() empties the handle, so the next engine is connected anew.
    // An error while a picture is showing does not mark the preview as failed.
    if (!m_errors) {
        m_errors = connect(m_player.get(), &PreviewEngine::errorOccurred, this, [this] {
            if (m_player && !m_player->showingPicture()) {
                m_failed = true;
                emit changed();
            }
        });
    }
    m_previewed = channel;
    m_failed = false;
    emit changed();

    PreviewEngine *engine = m_player.get();
    // Tested after the waits, before the engine is touched again. The engine survives a channel
    // switch, so the pointer alone is not enough: with A at generation 5 and B at 6 on the same
    // engine, the number ends A's steps.
    const auto current = [&] { return self && self->m_player.get() == engine && self->m_generation == g; };
    try {
        QCoro::Task<Playable> asking = refresh ? state.playables().refreshLivePlayable(*channel) : state.playables().resolveLivePlayable(*channel);
        const Playable playable = co_await std::move(asking);
        SharedOutcome<> tuning = m_tuning;
        auto tuned = tuning.wait();
        co_await tuned;
        if (current()) {
            auto volume = engine->applyVolume(PlayerVolumePreferences{});
            co_await std::move(volume);
            if (current()) {
                const PlaybackSettings settings = state.settings().playback().playbackSettings();
                auto policy = engine->applyCertificatePolicy(playable.url, settings.allowInvalidHomeCertificates);
                co_await std::move(policy);
                if (current()) {
                    // The refusal is thrown so that it takes the same path as a failed open and
                    // shows the failed state.
                    if (!mayOpenMediaAddress(playable.url, MediaOrigin::remote))
                        throw MediaEngineError(QStringLiteral("This stream address cannot be played."));
                    MediaOpenRequest request;
                    request.address = playable.url;
                    request.headers = streamRequestHeaders(playable.headers, settings.userAgent);
                    auto opening = engine->open(std::move(request));
                    co_await std::move(opening);
                }
            }
        }
    } catch (...) {
        // A failure of an overtaken request is dropped; it would otherwise mark the newer channel
        // as failed.
        if (current()) {
            self->m_failed = true;
            emit self->changed();
        }
    }
    // Reached after a failed open too, so the watchdog also covers a channel that did not start. A
    // refresh already has its watchdog running.
    if (!refresh && self && self->m_generation == g)
        self->startRecovery(*channel);
}

// Settles the outcome on both paths, because play() and releaseAfter() wait on it and would hang
// otherwise. An engine already gone counts as success.
QCoro::Task<void> GuidePreview::tuneEngine(QPointer<PreviewEngine> engine, TuneRequest request, SharedOutcome<> done)
{
    try {
        if (engine) {
            auto tuning = engine->tune(std::move(request));
            co_await std::move(tuning);
        }
        done.succeed();
    } catch (...) {
        done.fail(std::current_exception());
    }
}

SharedOutcome<> GuidePreview::stop(bool notify)
{
    dropRecovery();
    // Both counters go up before anything is released, so sleeping and waiting steps find
    // themselves overtaken when they resume.
    ++m_generation;
    ++m_scheduled;
    std::unique_ptr<PreviewEngine> engine = std::move(m_player);
    SharedOutcome<> tuning = std::exchange(m_tuning, finished());
    if (m_errors)
        disconnect(std::exchange(m_errors, {}));
    if (notify) {
        m_previewed.reset();
        emit changed();
    }
    SharedOutcome<> done;
    // The old tail is passed on before the next line replaces it; in the other order the release
    // would wait for itself.
    detach(releaseAfter(m_stopChain, std::move(engine), tuning, done), QStringLiteral("Guide preview release"));
    m_stopChain = done;
    return done;
}

// Swallows failures at each step so that the outcome is sure to succeed and later releases and
// plays can go on. Without an engine it still waits its turn in the chain.
QCoro::Task<void> GuidePreview::releaseAfter(SharedOutcome<> before, std::unique_ptr<PreviewEngine> engine,
                                             SharedOutcome<> tuning, SharedOutcome<> done)
{
    try {
        auto earlier = before.wait();
        co_await earlier;
    } catch (...) {
    }
    if (engine) {
        try {
            auto releasing = engine->release();
            co_await std::move(releasing);
        } catch (...) {
        }
        // A tuning still running ends on the released engine before the engine goes.
        try {
            auto tuned = tuning.wait();
            co_await tuned;
        } catch (...) {
        }
        // The engine is destroyed before the outcome succeeds, since a waiting play() may make the
        // next one as soon as it does.
        engine.reset();
    }
    done.succeed();
}

void GuidePreview::setActive(bool active, const std::optional<MediaItem> &channel)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active)
        detach(play(channel), QStringLiteral("Guide preview"));
    else
        stop();
}

// The callbacks hold a guarded pointer and their own copy of the channel, as they can be called
// after this method and its argument are gone.
void GuidePreview::startRecovery(const MediaItem &channel)
{
    QPointer<GuidePreview> self = this;
    LiveRecovery::Callbacks callbacks;
    callbacks.isActive = [self] { return self && self->m_active && applicationShown(); };
    callbacks.position = [self] {
        return self && self->m_player ? self->m_player->position() : std::chrono::microseconds(0);
    };
    callbacks.restart = [self, channel] { return restartLater(self, channel); };
    callbacks.onGiveUp = [self] {
        if (!self)
            return;
        self->m_failed = true;
        emit self->changed();
    };
    m_recovery = m_makeRecovery(std::move(callbacks));
    if (m_recovery)
        m_recovery->start();
}

// Static with arguments by value: they live in the coroutine's frame and do not depend on the
// callback that started it.
QCoro::Task<void> GuidePreview::restartLater(QPointer<GuidePreview> self, MediaItem channel)
{
    if (!self)
        co_return;
    auto playing = self->play(channel, true);
    co_await std::move(playing);
}

void GuidePreview::dropRecovery()
{
    if (m_recovery)
        m_recovery->stop();
    m_recovery.reset();
}

namespace {

QCoro::Task<void> finishOn(SharedOutcome<> outcome, SharedOutcome<bool> race)
{
    try {
        auto finishing = outcome.wait();
        co_await finishing;
    } catch (...) {
    }
    race.succeed(true);
}

// Not cancelled when the outcome wins: the sleep runs to its end, so the timers must last at least
// that long.
QCoro::Task<void> timeOut(Timers &timers, std::chrono::milliseconds limit, SharedOutcome<bool> race)
{
    auto waiting = timers.sleep(limit);
    co_await std::move(waiting);
    race.succeed(false);
}

} // namespace

QCoro::Task<bool> waitAtMost(AppState &state, SharedOutcome<> outcome, std::chrono::milliseconds limit)
{
    if (outcome.done())
        co_return true;
    // Two detached waits settle the same race: true from the outcome, false from the timer. The
    // caller gets whichever comes first.
    SharedOutcome<bool> race;
    detach(finishOn(outcome, race), QStringLiteral("Wait"));
    detach(timeOut(state.timers(), limit, race), QStringLiteral("Wait"));
    auto first = race.wait();
    co_return co_await first;
}
