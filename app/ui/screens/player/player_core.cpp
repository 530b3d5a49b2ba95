/*
 * Plays the entries of a playlist page on one media engine and keeps them going when a stream
 * fails. An opening runs from openAt through a link fetch, where one is needed, to openResolvedAt,
 * which resets the per-entry state, and openEngine, which waits for tuning and hands the address
 * to the engine. Engine signals, the watchdog and the first-picture timer report trouble to
 * scheduleRetry, which changes source, reopens after a delay or gives up with an error. Two
 * counters, m_resolveGen and m_openGen, mark the newest request, and coroutines compare them after
 * waiting so that late results are dropped. start() must come before anything is opened, and
 * dispose() ends the work for good.
 */
#include "ui/screens/player/player_core.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/device.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/playback_warning.h"
#include "services/playback/timeshift.h"
#include "services/storage/library_store.h"
#include "state/app_state.h"
#include "state/carry_on.h"
#include "state/catalogues.h"
#include "state/friendly_error.h"
#include "state/guide_access.h"
#include "state/kids_mode.h"
#include "state/playables.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/screens/player/player_text.h"

#include <QTimer>

#include <cmath>

using namespace std::chrono_literals;

// Static, so the volume and mute state carry over from one player to the next and are read from
// storage just once per run.
double PlayerCore::s_volume = 100;
bool PlayerCore::s_muted = false;
bool PlayerCore::s_volumeLoaded = false;

namespace {

const QString kStalled = QStringLiteral("Stream stalled — reconnecting…");
const QString kDropped = QStringLiteral("Stream dropped — reconnecting…");
const QString kConnection = QStringLiteral("Connection problem — retrying…");
const QString kNotResponding = QStringLiteral("Channel not responding — retrying…");
const QString kStillLoading = QStringLiteral("Still loading — retrying…");
const QString kLost = QStringLiteral("Lost connection to the stream.");
const QString kBackToLive = QStringLiteral("Back to live");

// Counts delayed reopenings in a row. With no recovery and no other source to take, failures one
// to six each schedule a retry and the seventh sets m_error.
constexpr int kMaxRetries = 6;
// How old a logged warning may be and still be given as the reason a live stream ended.
constexpr PlayerCore::us kRecentWarning = 15s;
// An error counts as a real interruption only after this long without progress; a sooner one comes
// while the picture still moves.
constexpr PlayerCore::us kErrorQuiet = 3s;
constexpr PlayerCore::us kErrorCheckQuiet = 4s;
// Upper bound in seconds for the distance behind live, so that an odd reading from the engine
// still fits the conversion to int.
constexpr int kMaxBehind = 1'048'576;

// Catch-up entries are recognised by their key alone. They skip the link fetch in openAt, get the
// direct engine at start, and keep their address in the resume point.
bool isCatchupKey(const QString &key)
{
    return key.startsWith(QLatin1String("cu:"));
}

// The backup streams with the 4K ones last, each part in its order.
QList<MediaItem> backupOrder(const QList<MediaItem> &list)
{
    // Two lists joined at the end keep the given order inside each group, so a 4K backup is
    // reached only after the others have been tried.
    QList<MediaItem> plain;
    QList<MediaItem> uhd;
    for (const MediaItem &item : list)
        (Playables::channelQuality(item.name()) == 3 ? uhd : plain) << item;
    return plain + uhd;
}

// The coroutine owns a share of the engine, so the engine stays alive until its release has
// finished even when the player is already gone.
QCoro::Task<void> releaseEngine(std::shared_ptr<MediaEngine> engine)
{
    auto release = engine->release();
    co_await std::move(release);
}

QCoro::Task<void> runCommand(QPointer<MediaEngine> engine, QStringList args)
{
    if (!engine)
        co_return;
    auto run = engine->command(std::move(args));
    co_await std::move(run);
}

// Runs an engine call without waiting; a failure is only logged.
void fireAndForget(QCoro::Task<void> task, const char *what)
{
    detach(std::move(task), QString::fromLatin1(what), [](const std::exception_ptr &) {});
}

} // namespace

PlayerCore::PlayerCore(AppState &state, PlayerPage page, PlayerCoreOptions options, QObject *parent)
    : QObject(parent),
      m_state(state),
      m_page(std::move(page)),
      m_timings(std::move(options.timings)),
      m_stopwatch(options.stopwatch ? std::move(options.stopwatch) : std::shared_ptr<Stopwatch>(makeSteadyStopwatch())),
      m_clock(options.clock ? options.clock : &Clock::system()),
      m_audioOutput(options.audioOutput),
      m_tvScreen(options.tvScreen)
{
    // Filled in here so that scheduleRetry can call retryDelay without testing it.
    if (!m_timings.retryDelay)
        m_timings.retryDelay = &PlaybackHealth::retryDelay;
    m_stopwatch->restart();
    // m_list is the working copy: its entries get replaced by fetched links, other sources and
    // catch-up programmes. m_page.playlist keeps the entries as given, for restoring them and for
    // finding the original channel by key.
    m_list = m_page.playlist;
    // Keeps the index inside the list: start index 7 with three entries becomes 2, and an empty
    // list gives 0, which the methods guard with their isEmpty tests.
    m_idx = std::clamp(m_page.startIndex, 0, int(std::max<qsizetype>(0, m_list.size() - 1)));
}

// dispose() returns at once on a second call, so closing the player before destroying it is fine.
PlayerCore::~PlayerCore()
{
    dispose();
}

PlayerCore::us PlayerCore::now() const
{
    return m_stopwatch->elapsed();
}

std::optional<MediaItem> PlayerCore::channel() const
{
    if (m_list.isEmpty())
        return std::nullopt;
    return m_state.catalogues().byKey(current().key);
}

void PlayerCore::start()
{
    if (m_list.isEmpty() || m_disposed)
        return;
    // The settings must be read before makePlayer, which takes buffer sizes, decoding and tuning
    // from them.
    m_settings = m_state.playables().playerStartSettings();
    m_ua = m_settings.playback.userAgent;
    const Playable &first = m_list[m_idx];
    // Direct mode is for live and catch-up entries. If a codec then fails to open,
    // fallbackFromDirect builds a second engine without it.
    makePlayer(first.isLive || isCatchupKey(first.key));
    // A programme watched from its start is opened live first and started over after the
    // first picture, at the position inside it.
    openAt(m_idx, m_page.programmeStart ? std::nullopt : m_page.startAt);
    m_saveTimer = new QTimer(this);
    m_saveTimer->setInterval(m_timings.save);
    connect(m_saveTimer, &QTimer::timeout, this, [this] { save(); });
    m_saveTimer->start();
}

// ---- Engine ----------------------------------------------------------------------------------

void PlayerCore::makePlayer(bool direct)
{
    // Called from start() and again from fallbackFromDirect, so whatever an engine needs to match
    // the current state has to be set up here.
    m_direct = direct;
    MediaEngineConfig config;
    config.title = QStringLiteral("Luro Player");
    config.logLevel = QStringLiteral("warn");
    config.bufferBytes = fullScreenBufferLimits(Device::budget(), m_settings.flatLook, false).aheadBytes;
    config.protocolWhitelist = {QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("tcp"),
                                QStringLiteral("tls"),  QStringLiteral("data"), QStringLiteral("file"),
                                QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
    config.audioOutput = m_audioOutput;
    m_engine = std::make_unique<MediaEngine>(config);
    connect(m_engine.get(), &MediaEngine::logLine, this, [this](const QString &, const QString &text) { noteWarning(text); });
    m_video = videoControllerFor(m_engine.get(), m_settings.playback.hardwareDecoding);
    m_video->setKeepAwakeWhilePlaying(true);
    connect(m_video.get(), &VideoController::frameRendered, this, [this] {
        // The flag belongs to the player, not to the engine, so a replacement engine does not
        // announce a first frame again or start the programme over a second time.
        if (!m_sawFirstFrame) {
            m_sawFirstFrame = true;
            Q_EMIT firstFrame();
            if (m_page.programmeStart)
                detach(startOver(m_page.startAt), QStringLiteral("Start over"));
        }
    });
    // When the volume is already known, this call gives it to the new engine, because loadVolume
    // then returns early. On the first run loadVolume reads the stored level and applies it again.
    applyVolume();
    loadVolume();
    applyFit();
    // Each engine gets a fresh outcome before its tuning starts. openEngine waits on it, so an
    // address is not opened on an engine that is still being set up.
    m_tuned = SharedOutcome<>();
    detach(tune(m_engine.get(), direct, m_tuned), QStringLiteral("Player tuning"));
    connectEngine(m_engine.get());
    Q_EMIT engineMade(m_engine.get());
}

QCoro::Task<void> PlayerCore::tune(MediaEngine *player, bool direct, SharedOutcome<> tuned)
{
    QPointer<PlayerCore> self(this);
    QPointer<MediaEngine> engine(player);
    // Rewind minutes are passed on only for a live entry; others ask for a plan of 0 minutes.
    const int minutes = (!m_list.isEmpty() && current().isLive) ? m_settings.playback.liveRewindMinutes : 0;
    std::optional<Timeshift> plan;
    try {
        auto planned = Timeshift::plan(minutes, m_tvScreen, m_settings.playback.recordFolder);
        // A failure while planning leaves the plan empty, and tuning carries on without a rewind
        // buffer plan.
        plan = co_await std::move(planned);
    } catch (...) {
    }
    bool on = false;
    // Both may have gone while the plan was awaited; the members read below need the player to be
    // alive.
    if (self && engine) {
        try {
            auto tuning = tunePlayer(engine.data(), TuneRequest::fullScreen(m_settings.playback, m_settings.flatLook,
                                                                           direct, std::move(plan), Device::budget()));
            on = co_await std::move(tuning);
        } catch (...) {
        }
    }
    // An engine replaced in the meantime must not set the flag for its successor, since openEngine
    // uses it to decide who sizes the buffer.
    if (self && engine && engine == m_engine.get())
        m_timeshiftOn = on;
    // Reached after failures too. Without it an opening waiting in openEngine would never go on.
    tuned.succeed();
}

void PlayerCore::connectEngine(MediaEngine *engine)
{
    // These connections use this object as receiver, so disconnect(this) on the engine cuts them
    // all when it is replaced or disposed of.
    connect(engine, &MediaEngine::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        Q_EMIT changed();
    });
    connect(engine, &MediaEngine::bufferingChanged, this, [this](bool buffering) {
        m_buffering = buffering;
        Q_EMIT changed();
    });
    connect(engine, &MediaEngine::positionChanged, this, &PlayerCore::onPosition);
    connect(engine, &MediaEngine::durationChanged, this, [this](ms d) {
        m_dur = d;
        Q_EMIT changed();
    });
    connect(engine, &MediaEngine::bufferedPositionChanged, this, [this](ms b) { m_buffered = b; });
    // An error of an earlier opening arriving late is not this opening's.
    connect(engine, &MediaEngine::errorOccurred, this, [this](const QString &text) {
        // m_engineGen catches up only when the engine's open has finished, so error signals during
        // an opening are ignored here. A failing open reaches onError through its exception
        // instead.
        if (m_engineGen == m_openGen)
            onError(text);
    });
    connect(engine, &MediaEngine::completedChanged, this, &PlayerCore::onCompleted);
}

void PlayerCore::noteWarning(const QString &line)
{
    // Lines without a known category leave the earlier cause in place, so ordinary log output does
    // not wipe it.
    if (const std::optional<QString> cause = playbackWarningCategory(line)) {
        m_lastWarning = cause;
        m_lastWarningAt = now();
    }
}

void PlayerCore::onPosition(ms p)
{
    // Small steps are left out to limit redraws. With m_pos at 1000 ms, a report of 1100 is
    // skipped and 1250 is taken; a jump back counts the same way.
    if (std::abs((p - m_pos).count()) >= 250) {
        m_pos = p;
        Q_EMIT changed();
    }
    // Only a position above zero that differs from the last report proves that the stream runs.
    // From then on save() may write a resume point and the requested start is no longer needed.
    if (p > 0ms && p != m_lastPos) {
        m_positionReported = true;
        m_requestedStart.reset();
        // One step forward is not enough to clear the count: the health tracker decides when
        // playback has recovered. Otherwise a stream that keeps dropping after a moment would be
        // retried without end.
        if (m_health.progress(p, now()))
            m_retries = 0;
        // The stream came back by itself while a retry was waiting, so the reopening is called
        // off. During buffering the retry stays, as the movement may not last.
        if (!m_buffering)
            stopTimer(m_retryTimer);
        m_progressed = true;
        m_lastProgressAt = now();
    }
    m_lastPos = p;
}

void PlayerCore::onCompleted(bool completed)
{
    if (!completed || m_disposed)
        return;
    // A live stream has no natural end, so completion is treated as a drop and retried instead of
    // moving to the next entry.
    if (currentLive()) {
        // A warning noted 12 seconds ago is given as the cause; one from 16 seconds ago is past
        // the 15-second limit and the general text is used.
        const bool recent = m_lastWarning && m_lastWarningAt && now() - *m_lastWarningAt <= kRecentWarning;
        m_lastInterruption = recent ? *m_lastWarning : QStringLiteral("Stream ended; the player did not report a cause");
        scheduleRetry(kDropped);
        return;
    }
    // Marks the entry as watched to its end, and must run before openAt moves on and clears the
    // position and length.
    save(true);
    if (hasNext())
        openAt(navigationIndex() + 1);
    else
        Q_EMIT closeRequested();
}

// ---- Opening ---------------------------------------------------------------------------------

void PlayerCore::openAt(int index, std::optional<ms> start, bool backup)
{
    // The backup flag means that the player reopens by itself, to retry or change source, and not
    // because the viewer chose an entry. It keeps the record of tried sources and skips the
    // history entry.
    if (m_disposed || !m_engine || index < 0 || index >= m_list.size())
        return;
    // A repeated request for the entry whose link is still being fetched changes nothing: it
    // would only restart the same resolution.
    if (!backup && m_resolving && m_pendingIdx == index)
        return;
    // Raising both counters at once outdates any link fetch and any opening still under way; their
    // coroutines see the difference and stop.
    const int gen = ++m_resolveGen;
    ++m_openGen;
    m_pendingIdx = index;
    m_resolving = false;
    stopTimer(m_retryTimer);
    stopTimer(m_watchdog);
    stopTimer(m_firstPictureTimer);
    stopTimer(m_resolveLimit);
    // A choice by the viewer starts afresh: old causes, the pause, the chosen source and the tried
    // sources are dropped. A reopening needs them to avoid going back to a source that has failed.
    if (!backup) {
        m_lastWarning.reset();
        m_lastWarningAt.reset();
        m_lastInterruption.reset();
        m_userPaused = false;
        m_backupItem.reset();
        m_triedSources.clear();
    }
    const Playable &entry = m_list[index];
    // A fresh link is fetched for another live entry and for the player's own reopening. When the
    // viewer reopens the current one, as in goLive(), the link already in m_list is used at once.
    if (entry.isLive && (index != m_idx || (backup && !m_startOverChannel))) {
        // A reopening stays with the source in use if there is one; otherwise the channel is
        // looked up by its original key. Without a catalogue entry the stored address is opened as
        // it is.
        std::optional<MediaItem> ch = (backup && m_backupItem) ? m_backupItem : m_state.catalogues().byKey(m_page.playlist[index].key);
        if (ch) {
            m_resolving = true;
            Q_EMIT changed();
            // The resolution's time limit: the entry that was playing goes on.
            m_resolveLimit = singleShot(m_timings.liveResolveLimit, [this, gen, backup] {
                m_resolveLimit = nullptr;
                liveResolveFailed(gen, Luro::tr("The channel took too long to answer."), backup);
            });
            detach(resolveLive(gen, index, *ch, start, backup), QStringLiteral("Live link"));
            return;
        }
    }
    // Films need a fetched link only when the viewer opens them. Retries, local files and catch-up
    // entries go straight to their address.
    if (!backup && !entry.isLive && !entry.localFile && !isCatchupKey(entry.key)) {
        m_resolving = true;
        Q_EMIT changed();
        detach(resolveVod(gen, index, entry, start), QStringLiteral("Film link"));
        return;
    }
    openResolvedAt(index, start, backup);
}

QCoro::Task<void> PlayerCore::resolveLive(int gen, int index, MediaItem ch, std::optional<ms> start, bool backup)
{
    QPointer<PlayerCore> self(this);
    Playable resolved;
    try {
        // A reopening asks for a refreshed link, a first opening for a resolved one.
        auto resolving = backup ? m_state.playables().refreshLivePlayable(ch) : m_state.playables().resolveLivePlayable(ch);
        resolved = co_await std::move(resolving);
    } catch (...) {
        const QString message = friendlyError(std::current_exception());
        if (self)
            liveResolveFailed(gen, message, backup);
        co_return;
    }
    // The counter alone does not cover the time limit: liveResolveFailed leaves it unchanged and
    // clears m_resolving, so a link arriving after the limit is refused by the last test.
    if (!self || m_disposed || gen != m_resolveGen || !m_resolving)
        co_return;
    stopTimer(m_resolveLimit);
    m_backupItem = ch;
    m_triedSources.insert(ch.key());
    // Only address and headers come from the new link. Title, key and picture stay, so the entry
    // keeps its identity through a reopening.
    if (backup) {
        const Playable &was = m_list[index];
        Playable rebuilt = was;
        rebuilt.url = resolved.url;
        rebuilt.headers = resolved.headers;
        rebuilt.isLive = true;
        resolved = rebuilt;
    }
    m_list[index] = resolved;
    m_resolving = false;
    openResolvedAt(index, start, backup);
}

void PlayerCore::liveResolveFailed(int gen, const QString &message, bool backup)
{
    // The time limit and the failing fetch can both end up here. The first clears m_resolving,
    // which turns the second away.
    if (m_disposed || gen != m_resolveGen || !m_resolving)
        return;
    stopTimer(m_resolveLimit);
    // Must be cleared before scheduleRetry below, which does nothing while a link is being
    // fetched.
    m_resolving = false;
    m_pendingIdx.reset();
    if (backup) {
        scheduleRetry(kConnection);
    } else {
        // The entry that was open stays current. openAt stopped its watchdog when the fetch began,
        // so it is started again.
        Q_EMIT toast(message);
        armWatchdog();
    }
    Q_EMIT changed();
}

QCoro::Task<void> PlayerCore::resolveVod(int gen, int index, Playable entry, std::optional<ms> start)
{
    QPointer<PlayerCore> self(this);
    Playable resolved;
    try {
        auto resolving = m_state.playables().resolveVodPlayable(entry);
        resolved = co_await std::move(resolving);
    } catch (...) {
        const QString message = friendlyError(std::current_exception());
        // A newer request owns m_resolving and m_pendingIdx by now, so an outdated failure must
        // not touch them or show its message.
        if (!self || m_disposed || gen != m_resolveGen)
            co_return;
        m_resolving = false;
        m_pendingIdx.reset();
        Q_EMIT toast(message);
        Q_EMIT changed();
        co_return;
    }
    if (!self || m_disposed || gen != m_resolveGen)
        co_return;
    // The headers the entry came with stay unless the source gives its own.
    for (auto it = entry.headers.cbegin(); it != entry.headers.cend(); ++it) {
        if (!resolved.headers.contains(it.key()))
            resolved.headers.insert(it.key(), it.value());
    }
    m_list[index] = resolved;
    m_resolving = false;
    openResolvedAt(index, start, false);
}

void PlayerCore::openResolvedAt(int index, std::optional<ms> start, bool backup)
{
    m_pendingIdx.reset();
    // Stores the resume point of what played until now, so it has to run before m_idx, m_pos and
    // m_dur change below.
    save();
    // Set only on a real change. Going from entry 4 to entry 9 stores 4; lastChannel() then opens
    // 4 and stores 9, so repeated use switches between the two.
    if (index != m_idx)
        m_prevIdx = m_idx;
    if (!backup) {
        // The entry being left gets its original form back, without the fetched link, other source
        // or catch-up programme put in its place.
        if (index != m_idx)
            m_list[m_idx] = m_page.playlist[m_idx];
        m_startOverChannel.reset();
        m_triedUrls.clear();
        m_progressed = false;
        stopTimer(m_retryTimer);
        m_retries = 0;
    }
    stopTimer(m_watchdog);
    // Health, progress and start position are reset together, so that movement of the previous
    // entry is not taken as a sign of life from this one.
    m_health.begin(now());
    m_lastProgressAt.reset();
    m_lastPos = 0ms;
    m_positionReported = false;
    m_requestedStart = start;
    stopTimer(m_firstPictureTimer);
    const bool live = m_list[index].isLive;
    // Covers a stream that opens but never moves, for films as well as live channels. It does
    // nothing once there is progress, an error is shown or the engine is not playing, for example
    // when paused.
    m_firstPictureTimer = singleShot(live ? m_timings.firstPictureLive : m_timings.firstPictureOther, [this] {
        m_firstPictureTimer = nullptr;
        if (m_lastProgressAt || m_error || !m_engine || !m_engine->playing())
            return;
        scheduleRetry(currentLive() ? kNotResponding : kStillLoading);
    });
    stopTimer(m_behindTimer);
    m_behindLive = false;
    m_behindSecs.reset();
    m_idx = index;
    m_error.reset();
    m_pos = 0ms;
    m_dur = 0ms;
    // Assumed until the engine says otherwise.
    m_buffering = true;
    Q_EMIT changed();

    const Playable &entry = m_list[index];
    // Retries and changes of source are not a new viewing, so they leave the history alone.
    if (!backup) {
        WatchHistoryEntry history;
        history.key = entry.key;
        history.title = entry.title;
        history.subtitle = entry.subtitle;
        history.image = entry.backdrop ? entry.backdrop : entry.image;
        history.updatedMs = m_clock->nowMs();
        m_state.viewers().markPlayed(history);
    }
    // Comes after m_idx is set, because the watchdog is armed only when the current entry is live.
    armWatchdog();
    // Remembered so that switchToBackup does not return to the same address under another name.
    m_triedUrls.insert(entry.url);

    const QList<QPair<QString, QString>> headers = streamRequestHeaders(entry.headers, m_ua);
    // A number of its own for this opening, taken after the one in openAt, so that only the newest
    // openEngine passes its checks.
    const int gen = ++m_openGen;
    detach(openEngine(gen, entry.url, headers, start, entry.isLive,
                      entry.localFile ? MediaOrigin::local : MediaOrigin::remote),
           QStringLiteral("Player open"));

    if (entry.isLive) {
        if (const std::optional<MediaItem> ch = m_state.catalogues().byKey(entry.key))
            m_state.playables().markWatched(*ch);
        showBanner();
    } else if (m_list.size() > 1) {
        Q_EMIT toast(entry.subtitle.value_or(entry.title));
    }
}

QCoro::Task<void> PlayerCore::openEngine(int gen, QString address, QList<QPair<QString, QString>> headers,
                                         std::optional<ms> start, bool live, MediaOrigin origin)
{
    QPointer<PlayerCore> self(this);
    auto tuned = m_tuned.wait();
    // The player may be closed or a newer entry chosen during this wait, so everything is tested
    // again before the engine is touched.
    co_await tuned;
    if (!self || m_disposed || gen != m_openGen || !m_engine)
        co_return;
    QPointer<MediaEngine> engine(m_engine.get());
    // The engine is reused from entry to entry, so subtitle track, delays and speed are put back
    // or the last entry's choices would carry over.
    fireAndForget(engine->setSubtitleTrack(QStringLiteral("no")), "Subtitle track");
    fireAndForget(engine->setProperty(QStringLiteral("sub-delay"), QStringLiteral("0")), "Subtitle delay");
    fireAndForget(engine->setRate(1), "Speed");
    fireAndForget(engine->setProperty(QStringLiteral("audio-delay"), QString::number(m_settings.audioDelay)),
                  "Sound delay");
    // The rewind buffer sets its own sizes on disk.
    if (!m_timeshiftOn) {
        // Worked out again for each opening because the limit depends on whether the entry is
        // live; makePlayer had to set one before that was considered.
        const qint64 ahead = fullScreenBufferLimits(Device::budget(), m_settings.flatLook, live).aheadBytes;
        fireAndForget(engine->setProperty(QStringLiteral("demuxer-max-bytes"), QString::number(ahead)), "Buffer size");
    }
    try {
        auto policy = applyPlaybackCertificatePolicy(engine.data(), address,
                                                     m_settings.playback.allowInvalidHomeCertificates);
        co_await std::move(policy);
    } catch (...) {
    }
    if (!self || m_disposed || gen != m_openGen || !engine)
        co_return;
    Q_EMIT opened(gen);
    // A receiver of opened() may have closed the player or chosen another entry, hence the same
    // test again straight after the signal.
    if (!self || m_disposed || gen != m_openGen || !engine)
        co_return;
    MediaOpenRequest request;
    request.address = address;
    request.headers = headers;
    request.start = start;
    request.origin = origin;
    try {
        // On a handed-over page the stream is opened without playing and started in a second step,
        // so a pause made in between is respected.
        if (m_page.handedOver) {
            request.play = false;
            auto open = engine->open(request);
            co_await std::move(open);
            // Set before play() so that errors from the start of playback already count as
            // belonging to this opening.
            if (self && gen == m_openGen)
                m_engineGen = gen;
            if (!self || m_disposed || gen != m_openGen || m_userPaused || !engine)
                co_return;
            auto play = engine->play();
            co_await std::move(play);
        } else {
            auto open = engine->open(request);
            co_await std::move(open);
        }
        if (self && gen == m_openGen)
            m_engineGen = gen;
    } catch (const std::exception &e) {
        if (self && !m_disposed && gen == m_openGen)
            onError(QString::fromUtf8(e.what()));
    }
}

// ---- Watching and retries --------------------------------------------------------------------

void PlayerCore::armWatchdog()
{
    // Ticks repeatedly and only for live entries. Others rely on the first-picture limit and the
    // check after an error.
    stopTimer(m_watchdog);
    if (m_list.isEmpty() || !currentLive())
        return;
    m_watchdog = new QTimer(this);
    m_watchdog->setInterval(m_timings.watchdog);
    connect(m_watchdog, &QTimer::timeout, this, &PlayerCore::watchdogTick);
    m_watchdog->start();
}

void PlayerCore::watchdogTick()
{
    // Standing still is expected in these states and must not lead to a reopening.
    if (m_disposed || m_resolving || m_error || m_userPaused || m_background)
        return;
    if (m_health.stalled(now(), m_userPaused, m_buffering))
        scheduleRetry(kStalled);
}

void PlayerCore::scheduleRetry(const QString &message)
{
    // The test for m_retryTimer joins reports of the same trouble: the watchdog, an error and the
    // end of a stream may all arrive, yet only one retry is counted.
    if (m_disposed || m_resolving || m_userPaused || m_error || m_background || m_retryTimer)
        return;
    const bool live = currentLive();
    // A source that has shown no progress is left at once. One that did play gets two reopenings
    // first, and the third failure looks for another source.
    if (live && (!m_progressed || m_retries >= 2) && switchToBackup())
        return;
    if (m_retries < kMaxRetries) {
        ++m_retries;
        Q_EMIT toast(message);
        // The count is raised first, so the delay function receives 1 for the first retry and 6
        // for the last.
        m_retryTimer = singleShot(m_timings.retryDelay(m_retries), [this] {
            m_retryTimer = nullptr;
            // Live goes back to the newest picture, so it has no start position; a film goes on
            // from where it was.
            openAt(m_idx, currentLive() ? std::nullopt : reopenStart(), true);
        });
        return;
    }
    m_error = kLost;
    stopTimer(m_firstPictureTimer);
    Q_EMIT changed();
}

std::optional<PlayerCore::ms> PlayerCore::reopenStart() const
{
    // openResolvedAt sets m_pos to 0. If a film asked to start at 40 minutes fails before any
    // movement, m_pos would restart it from the beginning, so the requested 40 minutes are used
    // again.
    if (!m_positionReported && m_requestedStart)
        return m_requestedStart;
    return m_pos;
}

bool PlayerCore::switchToBackup()
{
    if (!m_settings.autoBackup)
        return false;
    // Looked up by the original playlist key, so the search starts from the chosen channel even
    // when another source is playing in its place.
    const std::optional<MediaItem> ch = m_state.catalogues().byKey(m_page.playlist[m_idx].key);
    if (!ch)
        return false;
    m_triedSources.insert(m_backupItem ? m_backupItem->key() : ch->key());
    const QList<MediaItem> copies = m_state.sources().sourcesFor(*ch);
    // Copies of the same channel come first, then its backup streams with the 4K ones last.
    const QList<MediaItem> candidates = copies + backupOrder(m_state.playables().backupsFor(*ch));
    for (const MediaItem &candidate : candidates) {
        if (m_triedSources.contains(candidate.key()))
            continue;
        const QString url = m_state.playables().livePlayable(candidate).url;
        // Different items can lead to the same address, and a failed address is not worth a second
        // attempt under another key.
        if (m_triedUrls.contains(url) || url == current().url)
            continue;
        // The account is named only when the channel has more than one copy and the new source is
        // one of them. Other backups are announced by their own name.
        std::optional<QString> label;
        if (copies.size() > 1 && std::any_of(copies.cbegin(), copies.cend(),
                                             [&](const MediaItem &c) { return c.key() == candidate.key(); })) {
            const QString account = m_state.sources().accountOf(candidate);
            label = account.isEmpty() ? m_state.sources().displayName() : account;
        }
        useSource(*ch, candidate);
        Q_EMIT toast(label ? Luro::tr("Channel dropped — now playing from {0}", {*label})
                           : Luro::tr("Channel dropped — switched to backup: {0}", {candidate.name()}));
        return true;
    }
    return false;
}

void PlayerCore::useSource(const MediaItem &ch, const MediaItem &copy)
{
    m_backupItem = copy;
    m_triedSources.insert(copy.key());
    const Playable fresh = m_state.playables().livePlayable(copy);
    const QList<MediaItem> copies = m_state.sources().sourcesFor(ch);
    const bool accountCopy = std::any_of(copies.cbegin(), copies.cend(),
                                         [&](const MediaItem &c) { return c.key() == copy.key(); });
    Playable entry;
    entry.url = fresh.url;
    entry.image = fresh.image;
    entry.headers = fresh.headers;
    entry.title = ch.name();
    // A copy of the same channel keeps the channel's key, so favourites still match. A backup that
    // is another channel goes under its own key.
    entry.key = accountCopy ? ch.key() : copy.key();
    entry.isLive = true;
    m_list[m_idx] = entry;
    // The new source gets the full number of retries. With m_progressed cleared, it is also passed
    // over at once if it shows no progress.
    m_retries = 0;
    m_progressed = false;
    openAt(m_idx, std::nullopt, true);
}

void PlayerCore::forgetTriedSources()
{
    m_triedSources.clear();
    m_triedUrls.clear();
}

void PlayerCore::setUserPaused(bool paused)
{
    // Only records the wish and adjusts the retry and health state; the engine is not paused or
    // started here.
    m_userPaused = paused;
    if (paused)
        stopTimer(m_retryTimer);
    else
        m_health.resume(now());
    Q_EMIT changed();
}

void PlayerCore::onError(const QString &message)
{
    // A pause or a running link fetch makes errors of the present stream irrelevant.
    if (m_disposed || m_resolving || m_userPaused)
        return;
    noteWarning(message);
    // Reopening the same way would not help with a codec failure. In direct mode the engine is
    // replaced; otherwise the message goes no further than the noted warning.
    if (message.contains(QLatin1String("Could not open codec"))) {
        if (m_direct)
            fallbackFromDirect();
        return;
    }
    const bool quiet = !m_lastProgressAt || now() - *m_lastProgressAt >= kErrorQuiet;
    if (quiet) {
        // Live keeps retrying through scheduleRetry, which has its own limit. A film gets two
        // retries, then the message is shown as the error.
        if (currentLive() || m_retries < 2) {
            scheduleRetry(kConnection);
        } else if (!m_error) {
            m_error = message.isEmpty() ? QStringLiteral("This stream could not be played.") : friendlyError(message);
            Q_EMIT changed();
        }
        return;
    }
    // The picture was moving less than three seconds ago. For live the running watchdog will
    // notice if it stops.
    if (currentLive())
        return;
    stopTimer(m_watchdog);
    // Films have no repeating watchdog, so its timer slot is free for one later look. If the last
    // progress is then more than four seconds old, the error did stop playback and a retry
    // follows.
    m_watchdog = singleShot(m_timings.errorCheck, [this] {
        m_watchdog = nullptr;
        if (m_userPaused || m_error)
            return;
        if (!m_lastProgressAt || now() - *m_lastProgressAt > kErrorCheckQuiet)
            scheduleRetry(kConnection);
    });
}

void PlayerCore::fallbackFromDirect()
{
    std::shared_ptr<MediaEngine> old(m_engine.release());
    // Cut off before the new engine exists, so late signals from the old one cannot change the
    // state of its successor.
    old->disconnect(this);
    m_video.reset();
    makePlayer(false);
    Q_EMIT changed();
    detach(releaseEngine(std::move(old)), QStringLiteral("Engine release"));
    // Opened as a reopening, so the source and the list of tried ones survive the change of
    // engine.
    openAt(m_idx, currentLive() ? std::nullopt : reopenStart(), true);
}

void PlayerCore::tryAgain()
{
    m_retries = 0;
    // Without the backup flag this counts as a choice by the viewer: a film's link is fetched
    // again and the tried sources are forgotten. The error goes away once openResolvedAt runs.
    openAt(m_idx, currentLive() ? std::nullopt : reopenStart());
}

// ---- Resume points, lifecycle, closing -------------------------------------------------------

void PlayerCore::save(bool finished)
{
    if (m_list.isEmpty())
        return;
    const Playable &entry = current();
    // The length test also covers an unknown length, which is 0. A clip of 45 seconds gets no
    // resume point, one of 60 seconds does.
    if (entry.isLive || m_dur < 60s || entry.key.startsWith(QLatin1String("rec:")))
        return;
    // Until the engine reports a position of this opening, the stored point stays as it is.
    if (!finished && !m_positionReported)
        return;
    ResumeEntry r;
    r.key = entry.key;
    r.itemKey = isCatchupKey(entry.key) ? entry.key : Playables::itemKeyForResume(entry.key);
    if (isCatchupKey(entry.key))
        r.url = entry.url;
    r.title = entry.title;
    r.subtitle = entry.subtitle;
    r.image = entry.backdrop ? entry.backdrop : entry.image;
    // A finished entry is stored with its position equal to its length.
    r.positionMs = finished ? m_dur.count() : m_pos.count();
    r.durationMs = m_dur.count();
    r.updatedMs = m_clock->nowMs();
    m_state.viewers().saveResumePoint(r);
}

QCoro::Task<void> PlayerCore::flush()
{
    auto flushing = m_state.viewers().flushLibrary();
    co_await std::move(flushing);
}

void PlayerCore::applicationStateChanged(Qt::ApplicationState state)
{
    if (m_disposed)
        return;
    // Merely losing focus is not being away: playback goes on, though the position is still saved
    // below.
    const bool away = state == Qt::ApplicationSuspended || state == Qt::ApplicationHidden;
    // Pauses only on the change to the background, not on each further notice. m_userPaused stays
    // untouched, as the viewer did not ask for it.
    if (away && !m_background && m_engine)
        fireAndForget(m_engine->pause(), "Pause");
    m_background = away;
    if (state == Qt::ApplicationActive) {
        // The health tracker is told that time starts again, so that the pause is not taken for a
        // stall.
        m_health.resume(now());
        return;
    }
    save();
    detach(flush(), QStringLiteral("Library flush"));
}

void PlayerCore::carryOnPush()
{
    if (m_disposed || m_list.isEmpty())
        return;
    // Saved first so that the entry read back and sent on holds the present position.
    save();
    if (std::optional<ResumeEntry> entry = m_state.viewers().resumePoint(current().key))
        detach(CarryOn::of(m_state).push(std::move(*entry)), QStringLiteral("Continue watching"));
}

void PlayerCore::dispose()
{
    if (m_disposed)
        return;
    // Must come before the engine and its position are given up. Setting m_disposed next makes
    // waiting coroutines stop at their checks.
    save();
    m_disposed = true;
    detach(flush(), QStringLiteral("Library flush"));
    for (QTimer **timer : {&m_saveTimer, &m_watchdog, &m_firstPictureTimer, &m_retryTimer, &m_bannerTimer,
                           &m_behindTimer, &m_resolveLimit})
        stopTimer(*timer);
    m_state.kids().syncKidsLock();
    if (!m_engine)
        return;
    m_engine->disconnect(this);
    std::shared_ptr<MediaEngine> engine(m_engine.release());
    m_video.reset();
    // Starts the release now; the page's observer may wait for it to finish.
    detach(releaseEngine(engine), QStringLiteral("Engine release"));
    // The function handed over holds its own share of the engine, so it can be called after this
    // player has been destroyed.
    if (m_page.onDisposed)
        m_page.onDisposed([engine] { return releaseEngine(engine); });
}

// ---- Volume, play and pause, favourites ------------------------------------------------------

void PlayerCore::loadVolume()
{
    if (s_volumeLoaded)
        return;
    // Set before applying, and shared by all players: a later one uses the values in memory, not
    // the stored ones.
    s_volumeLoaded = true;
    const PlayerVolumePreferences stored = m_state.playables().playerVolume();
    s_volume = std::clamp(std::round(stored.playerVolume.value_or(100.0)), 0.0, 100.0);
    s_muted = stored.playerMuted.value_or(false);
    applyVolume();
    Q_EMIT changed();
}

void PlayerCore::applyVolume()
{
    // Muting sends 0 to the engine but keeps s_volume, so the former level returns when the sound
    // comes back.
    if (m_engine)
        fireAndForget(m_engine->setVolume(s_muted ? 0 : s_volume), "Volume");
}

void PlayerCore::setVolume(double volume, std::optional<bool> mute, bool showToast)
{
    s_volume = std::clamp(std::round(volume), 0.0, 100.0);
    // An explicit mute value wins. Otherwise a level above 0 turns the sound on, and level 0
    // leaves the mute state as it was: going to 30 while muted unmutes.
    s_muted = mute ? *mute : (s_volume > 0 ? false : s_muted);
    applyVolume();
    if (showToast)
        Q_EMIT toast(s_muted ? Luro::tr("Sound off") : Luro::tr("Volume {0}%", {int(s_volume)}));
    Q_EMIT activity();
    Q_EMIT changed();
    m_state.playables().storePlayerVolume(s_volume, s_muted);
}

void PlayerCore::toggle()
{
    if (!m_engine)
        return;
    // Read before the engine is asked to change, since m_playing follows its signal.
    const bool pausing = m_playing;
    m_userPaused = pausing;
    if (pausing) {
        stopTimer(m_retryTimer);
        // Pausing during a link fetch cancels the change of entry. The raised counter drops the
        // late link, and the watchdog stopped by openAt is armed again for the entry that stays.
        if (m_resolving) {
            ++m_resolveGen;
            m_pendingIdx.reset();
            m_resolving = false;
            stopTimer(m_resolveLimit);
            armWatchdog();
        }
        save();
        detach(flush(), QStringLiteral("Library flush"));
    } else {
        m_health.resume(now());
    }
    fireAndForget(m_engine->playOrPause(), "Play or pause");
    // The live stream moves on during a pause, so the distance behind it is measured from here.
    if (currentLive() && pausing) {
        m_behindLive = true;
        trackBehind();
    }
    Q_EMIT activity();
    Q_EMIT changed();
}

void PlayerCore::keepWatching()
{
    m_userPaused = false;
    m_health.resume(now());
    // Asks for play and does not toggle, so a stream that is already running is not paused.
    if (m_engine)
        fireAndForget(m_engine->play(), "Play");
    Q_EMIT activity();
    Q_EMIT changed();
}

bool PlayerCore::isFavourite() const
{
    return !m_list.isEmpty() && m_state.viewers().isFavouriteChannel(current().key);
}

void PlayerCore::toggleFavourite()
{
    const bool favourite = m_state.viewers().toggleFavouriteChannel(current().key);
    Q_EMIT toast(favourite ? Luro::tr("Added to Favourites") : Luro::tr("Removed from Favourites"));
    Q_EMIT changed();
    Q_EMIT activity();
}

void PlayerCore::lastChannel()
{
    if (m_prevIdx && *m_prevIdx >= 0 && *m_prevIdx < m_list.size())
        openAt(*m_prevIdx);
    else
        Q_EMIT toast(Luro::tr("No previous channel yet"));
}

void PlayerCore::showBanner()
{
    // A banner that is still showing gets its full time again.
    stopTimer(m_bannerTimer);
    m_bannerVisible = true;
    m_bannerTimer = singleShot(m_timings.banner, [this] {
        m_bannerTimer = nullptr;
        m_bannerVisible = false;
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void PlayerCore::hideBanner()
{
    stopTimer(m_bannerTimer);
    m_bannerVisible = false;
    Q_EMIT changed();
}

void PlayerCore::setPictureFit(const QString &fit)
{
    // Kept so that makePlayer can give a replacement engine the same picture size.
    m_fit = fit;
    applyFit();
}

void PlayerCore::applyFit()
{
    if (!m_engine)
        return;
    const PictureFit &fit = PictureFit::of(m_fit);
    // All three properties are written each time, so that nothing of the previous mode remains.
    // "fill" gives up the proportions, "cover" crops to fill the screen, and -1 leaves the
    // stream's own aspect; 16:9 is written as 1.777778.
    fireAndForget(m_engine->setProperty(QStringLiteral("keepaspect"),
                                        fit.mode == PictureFit::Mode::fill ? QStringLiteral("no") : QStringLiteral("yes")),
                  "Picture size");
    fireAndForget(m_engine->setProperty(QStringLiteral("panscan"),
                                        fit.mode == PictureFit::Mode::cover ? QStringLiteral("1.0") : QStringLiteral("0.0")),
                  "Picture size");
    fireAndForget(m_engine->setProperty(QStringLiteral("video-aspect-override"),
                                        fit.aspect ? QString::number(*fit.aspect, 'f', 6) : QStringLiteral("-1")),
                  "Picture size");
}

// ---- Live position ---------------------------------------------------------------------------

bool PlayerCore::canStartOver() const
{
    if (m_list.isEmpty() || !currentLive())
        return false;
    const std::optional<MediaItem> ch = channel();
    // Needs a channel with catch-up and a programme that the guide shows as running now.
    return ch && ch->hasCatchup() && m_state.guideAccess().programmeNow(*ch);
}

QCoro::Task<void> PlayerCore::startOver(std::optional<ms> at)
{
    QPointer<PlayerCore> self(this);
    const std::optional<MediaItem> ch = channel();
    const std::optional<EpgProgramme> programme = ch ? m_state.guideAccess().programmeNow(*ch) : std::nullopt;
    std::optional<Playable> entry;
    if (ch && programme) {
        try {
            auto resolving = m_state.playables().resolveCatchupPlayable(*ch, *programme);
            entry = co_await std::move(resolving);
        } catch (...) {
        }
    }
    if (!self || m_disposed)
        co_return;
    // Reached alike when the channel or programme is unknown and when fetching the address failed.
    if (!entry) {
        Q_EMIT toast(Luro::tr("This programme can't be started over"));
        co_return;
    }
    m_retries = 0;
    m_list[m_idx] = *entry;
    openAt(m_idx, at);
    // Set after openAt because openResolvedAt clears it for every opening that is not a reopening.
    m_startOverChannel = ch;
    Q_EMIT toast(Luro::tr("Watching {0} from the start", {entry->title}));
    Q_EMIT changed();
}

void PlayerCore::backToLive()
{
    // Puts the live entry back in place of the catch-up programme. goLive() leaves the entry alone
    // and only reopens it, so it stays on a source switched to earlier.
    m_list[m_idx] = m_page.playlist[m_idx];
    m_retries = 0;
    openAt(m_idx);
    Q_EMIT toast(Luro::tr(kBackToLive));
}

void PlayerCore::goLive()
{
    m_retries = 0;
    openAt(m_idx);
    Q_EMIT toast(Luro::tr(kBackToLive));
}

void PlayerCore::seekBy(int seconds)
{
    if (!m_engine || m_list.isEmpty())
        return;
    if (currentLive()) {
        detach(liveSeek(seconds), QStringLiteral("Live seek"));
        return;
    }
    // Without a known length there is no end to stay within.
    if (m_dur <= 0ms)
        return;
    // Kept inside the film: at 5 s, a step of -10 gives 0. At 95 s of 100, +10 would give 105, so
    // the target becomes 99 s, just short of the end.
    ms target = std::max(0ms, m_pos + std::chrono::seconds(seconds));
    if (target > m_dur)
        target = m_dur - 1s;
    fireAndForget(m_engine->seek(target), "Seek");
    // Set without waiting for the engine, so a second quick press counts from the new target: two
    // steps of +10 from 60 s lead to 80 s.
    m_pos = target;
    Q_EMIT toast(seconds > 0 ? QStringLiteral("+%1s").arg(seconds) : QStringLiteral("%1s").arg(seconds));
    Q_EMIT changed();
}

void PlayerCore::seekTo(ms position)
{
    if (!m_engine || m_dur <= 0ms)
        return;
    const ms target = std::clamp(position, 0ms, m_dur);
    fireAndForget(m_engine->seek(target), "Seek");
    m_pos = target;
    Q_EMIT changed();
}

QCoro::Task<void> PlayerCore::liveSeek(int seconds)
{
    QPointer<PlayerCore> self(this);
    // Nothing lies ahead of the live picture, so going forward makes sense only after a pause or a
    // rewind.
    if (seconds >= 1 && !m_behindLive) {
        Q_EMIT toast(Luro::tr("You're watching live"));
        co_return;
    }
    try {
        auto seek = runCommand(m_engine.get(), {QStringLiteral("seek"), QString::number(seconds), QStringLiteral("relative")});
        co_await std::move(seek);
    } catch (...) {
        co_return; // a failing seek says nothing
    }
    if (!self || m_disposed)
        co_return;
    // Marked only after the seek succeeded; a failed one leaves the live state as it was.
    m_behindLive = true;
    trackBehind();
    Q_EMIT toast(seconds < 0 ? Luro::tr("Rewind {0}s", {-seconds}) : Luro::tr("Forward {0}s", {seconds}));
    Q_EMIT changed();
}

void PlayerCore::trackBehind()
{
    stopTimer(m_behindTimer);
    m_behindTimer = new QTimer(this);
    m_behindTimer->setInterval(m_timings.behindTick);
    connect(m_behindTimer, &QTimer::timeout, this, [this] { detach(behindTick(), QStringLiteral("Behind live")); });
    m_behindTimer->start();
    // The first reading is taken at once, without waiting for the first interval.
    detach(behindTick(), QStringLiteral("Behind live"));
}

QCoro::Task<void> PlayerCore::behindTick()
{
    QPointer<PlayerCore> self(this);
    // The timer ends itself once the viewer is back at live or the engine has gone.
    if (m_disposed || !m_behindLive || !m_engine) {
        stopTimer(m_behindTimer);
        co_return;
    }
    QPointer<MediaEngine> engine(m_engine.get());
    std::optional<QString> cached;
    std::optional<QString> at;
    try {
        auto readCache = engine->property(QStringLiteral("demuxer-cache-time"));
        cached = co_await std::move(readCache);
        // The engine may be released while the first answer is awaited, so it is tested before the
        // second question.
        if (!engine)
            co_return;
        auto readPos = engine->property(QStringLiteral("time-pos"));
        at = co_await std::move(readPos);
    } catch (...) {
        co_return;
    }
    if (!self || m_disposed || !cached || !at)
        co_return;
    bool okCache = false;
    bool okAt = false;
    const double c = cached->toDouble(&okCache);
    const double p = at->toDouble(&okAt);
    if (!okCache || !okAt)
        co_return;
    // The newest buffered time minus the time on screen: 3605.4 and 3575.1 give 30.3, stored as
    // 30. A negative difference becomes 0.
    m_behindSecs = int(std::clamp<double>(std::round(c - p), 0, kMaxBehind));
    Q_EMIT changed();
}

QString PlayerCore::behindWords() const
{
    // Reads as 0 seconds until the first measurement has arrived.
    return Luro::tr("{0} behind", {PlayerText::behind(m_behindSecs.value_or(0))});
}

// ---- Timers ----------------------------------------------------------------------------------

void PlayerCore::stopTimer(QTimer *&timer)
{
    // Takes the member by reference and clears it, so a null pointer means that no timer is
    // pending. Deletion is deferred because the call may come from inside the timer's own timeout.
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
}

QTimer *PlayerCore::singleShot(ms after, std::function<void()> action)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(after);
    // The timer deletes itself after firing, so an action whose timer is kept in a member must
    // clear that member first. Otherwise stopTimer would later use a deleted object.
    connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        timer->deleteLater();
        action();
    });
    timer->start();
    return timer;
}
