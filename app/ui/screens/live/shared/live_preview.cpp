/*
 * Plays one live channel in a widget and chooses what stands there when there is no picture. A
 * channel change rests in schedule() and rest(); play() then passes the spoiler test, waits for
 * the last release, makes engine and view, and goes through lookup, tuning, volume, certificate
 * policy and open. stop() moves engine and view into releaseStep(), on which the next engine
 * waits. m_request tells a resumed play() whether it is still the latest, and m_restGeneration
 * does so for a rest. The outcome is kept in m_shown, m_failed and m_spoilerHidden, from which
 * face() picks what rebuild() and paintEvent() show.
 */
#include "ui/screens/live/shared/live_preview.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/media/video_controller.h"
#include "platform/timers.h"
#include "services/device.h"
#include "services/guide/epg_service.h"
#include "services/guide/no_spoilers.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/live_recovery.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <typeinfo>

namespace {

// The icon of a channel's kind, found from its name, for a channel without a logo.
QString kindGlyph(const QString &name)
{
    // The first match wins, so the order decides for mixed names: "Sports News" gets the football
    // and "Kids Movies" the child. Parts of words match as well.
    const QString n = name.toLower();
    if (n.contains(QLatin1String("sport")))
        return QStringLiteral("sports_soccer");
    if (n.contains(QLatin1String("news")))
        return QStringLiteral("newspaper");
    if (n.contains(QLatin1String("kid")) || n.contains(QLatin1String("cartoon")))
        return QStringLiteral("child_care");
    if (n.contains(QLatin1String("movie")) || n.contains(QLatin1String("cinema")) || n.contains(QLatin1String("film")))
        return QStringLiteral("movie");
    if (n.contains(QLatin1String("music")))
        return QStringLiteral("music_note");
    return QStringLiteral("live_tv");
}

// The tinted box with the kind's icon that stands where a logo is missing or still loading.
class KindBadge final : public QWidget
{
public:
    explicit KindBadge(QWidget *parent = nullptr) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }
    void setGlyph(const QString &glyph)
    {
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = std::min(width(), height());
        // The box is at most 70.4 units (44 × 1.6) and shrinks with a small widget. The icon is
        // the box divided by 1.6, so it is 44 units at full size and 25 in a box of 40.
        const double box = std::min(s, Ui::u(44) * 1.6);
        const QRectF r((width() - box) / 2, (height() - box) / 2, box, box);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::withOpacity(N3::accent(), 0.18));
        p.drawRoundedRect(r, Ui::u(12), Ui::u(12));
        const double icon = box / 1.6;
        IconGlyphs::paint(p, QRectF(r.center().x() - icon / 2, r.center().y() - icon / 2, icon, icon),
                          Glyph{m_glyph}, N3::accent());
    }

private:
    QString m_glyph = QStringLiteral("live_tv");
};

// The untranslated LIVE mark in the corner. sizeHint() and paintEvent() take the same font from
// markFont(), so the box fits the text. Mouse events pass through it to the preview.
class LiveMark final : public QWidget
{
public:
    explicit LiveMark(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("preview-live"));
    }
    QSize sizeHint() const override
    {
        // Leaves 7 units free on each side of the text and 3 above and below.
        QFont f = markFont();
        return QSize(qRound(QFontMetricsF(f).horizontalAdvance(QStringLiteral("LIVE")) + Ui::u(14)),
                     qRound(QFontMetricsF(f).height() + Ui::u(6)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::danger());
        p.drawRoundedRect(QRectF(rect()), Ui::u(5), Ui::u(5));
        p.setFont(markFont());
        p.setPen(Qt::white);
        p.drawText(QRectF(rect()), Qt::AlignCenter, QStringLiteral("LIVE"));
    }

private:
    QFont markFont() const
    {
        QFont f = font();
        f.setPixelSize(qRound(Ui::u(11)));
        f.setWeight(QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        return f;
    }
};

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Used for the watchdog when the parts bring no test of their own. An inactive application counts
// as in front, since its window can still be visible.
bool foreground()
{
    const Qt::ApplicationState s = QGuiApplication::applicationState();
    return s != Qt::ApplicationSuspended && s != Qt::ApplicationHidden;
}

} // namespace

LivePreview::LivePreview(AppState &state, MediaItem channel, std::function<void()> onTap, Parts parts, QWidget *parent)
    : QWidget(parent), m_state(state), m_channel(std::move(channel)), m_onTap(std::move(onTap)), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("live-preview"));
    // Promises Qt that each paint covers the whole widget, which paintEvent() keeps by filling the
    // full rectangle before the rounded one. Leaving out that fill would leave old pixels in the
    // corners.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Nothing has been released yet, so the first play() must find the release chain finished.
    m_release.succeed();
    m_logo = new NetImage(this);
    m_logo->setObjectName(QStringLiteral("preview-badge"));
    m_logo->setFit(NetImage::Fit::contain);
    m_logo->setPlaceholder(new KindBadge);
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_logo->hide();
    m_liveBadge = new LiveMark(this);
    m_liveBadge->raise();
}

LivePreview::~LivePreview()
{
    m_alive = false;
    // The coroutine runs at once up to its first wait, and by then the engine and the view have
    // been handed to releaseStep(). After that wait stop() touches no member, so the widget may
    // go.
    [[maybe_unused]] QCoro::Task<void> stopping = stop();
}

void LivePreview::trace(const QString &line) const
{
    if (m_parts.trace)
        m_parts.trace(line);
}

// Whether a resumed step may still act. The engine is kept across channel switches, so the request
// number is needed beside the pointer; a null engine, as after its deletion, is never current.
bool LivePreview::current(quint64 request, const MediaEngine *engine) const
{
    return m_alive && m_player == engine && engine != nullptr && m_request == request;
}

LivePreview::Face LivePreview::face() const
{
    // Comes first because the spoiler path has stopped the engine: without a view the next test
    // would give the plain badge.
    if (m_spoilerHidden && m_shown)
        return Face::spoilerCard;
    if (!m_video || m_failed)
        return m_shown ? Face::badge : Face::placeholder;
    return Face::picture;
}

void LivePreview::dependenciesChanged()
{
    const bool active = m_alive && isVisible();
    trace(QStringLiteral("preview dependencies active=%1 suspended=%2").arg(yesNo(active), yesNo(m_suspended)));
    // Show and hide events may repeat without a change; acting on them would restart or stop the
    // stream again.
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        // The channel last asked for comes first, even if it was asked for while hidden, then the
        // one last shown, then the widget's own.
        [[maybe_unused]] QCoro::Task<void> playing = play(m_pending ? *m_pending : m_shown ? *m_shown : m_channel);
    } else {
        [[maybe_unused]] QCoro::Task<void> stopping = stop();
    }
}

void LivePreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstShown) {
        dependenciesChanged();
        return;
    }
    m_firstShown = true;
    // The first channel plays once the first frame is drawn, without the rest.
    QPointer<LivePreview> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->dependenciesChanged();
        // If the call above has already started this channel, play() drops this request as a
        // duplicate.
        [[maybe_unused]] QCoro::Task<void> playing = self->play(self->m_channel);
    });
}

void LivePreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_firstShown)
        dependenciesChanged();
}

void LivePreview::setChannel(MediaItem channel)
{
    // Channels are compared by key, so a new object for the same channel does not disturb the
    // stream.
    if (channel.key() == m_channel.key())
        return;
    m_channel = channel;
    schedule(std::move(channel));
}

void LivePreview::schedule(MediaItem channel)
{
    // Noted before the rest ends, so a preview that becomes active meanwhile starts with this
    // channel and not the previous one.
    m_pending = channel;
    [[maybe_unused]] QCoro::Task<void> resting = rest(++m_restGeneration, std::move(channel));
}

QCoro::Task<void> LivePreview::rest(quint64 generation, MediaItem channel)
{
    QPointer<LivePreview> self(this);
    Timers &timers = m_parts.timers ? *m_parts.timers : Timers::system();
    co_await timers.sleep(kRest);
    // A newer schedule() or a stop() has raised the number, so this rest has lost its turn. With A
    // resting as 3 and B as 4, A ends here and B plays.
    if (!self || generation != self->m_restGeneration)
        co_return;
    co_await self->play(std::move(channel));
}

void LivePreview::makeEngine()
{
    MediaEngineConfig config;
    config.title = I18n::t(QStringLiteral("{0} preview"), {QStringLiteral("Luro Player")});
    config.bufferBytes = Device::budget().previewBufferBytes;
    config.audioOutput = m_parts.audioOutput;
    // The engine gets no parent: it must outlive the widget until its release has ended, and
    // releaseStep() deletes it.
    m_player = new MediaEngine(config);
    auto done = std::make_shared<SharedOutcome<void>>();
    // The running tune() holds its own share of the outcome, so stop() can drop this one while the
    // tuning is still under way.
    m_tuning = done;
    [[maybe_unused]] QCoro::Task<void> tuning = tune(QPointer<MediaEngine>(m_player), done);
}

// Reads the settings before its first wait and afterwards touches only its own arguments, so it
// can end after the widget has gone. A failure is kept in the outcome for play(), which waits on
// it inside its try block.
QCoro::Task<void> LivePreview::tune(QPointer<MediaEngine> engine, std::shared_ptr<SharedOutcome<void>> done)
{
    const PlaybackSettings settings = m_state.settings().playback().playbackSettings();
    try {
        if (!engine)
            throw MediaEngineError(QStringLiteral("The player has been closed."));
        QCoro::Task<bool> tuning = tunePlayer(engine.data(), TuneRequest::preview(settings));
        co_await std::move(tuning);
        done->succeed();
    } catch (...) {
        done->fail(std::current_exception());
    }
}

// Starts a channel, or with refresh reopens it on the engine in use. Other calls can run during
// each wait, so the request is tested again before the engine is used. It ends early without an
// error when inactive, suspended, overtaken or without a live source.
QCoro::Task<void> LivePreview::play(MediaItem channel, bool refresh)
{
    QPointer<LivePreview> self(this);
    const bool same = m_shown && m_shown->key() == channel.key();
    trace(QStringLiteral("preview play active=%1 suspended=%2 mounted=%3 player=%4 same=%5 refresh=%6")
              .arg(yesNo(m_active), yesNo(m_suspended), yesNo(m_alive), yesNo(m_player != nullptr), yesNo(same),
                   yesNo(refresh)));
    // Set ahead of the tests below, so that a request turned away while hidden is the one played
    // when the preview is shown again.
    m_pending = channel;
    if (!m_alive || !m_active || m_suspended)
        co_return;
    // A preview that failed tries again on the next request for its channel.
    if (!refresh && same && ((m_player && !m_failed) || m_spoilerHidden)) {
        trace(QStringLiteral("preview duplicate ignored spoiler=%1").arg(yesNo(m_spoilerHidden)));
        co_return;
    }
    if (!m_state.sources().live()) {
        trace(QStringLiteral("preview no live source"));
        co_return;
    }
    const std::optional<EpgProgramme> now = m_state.epg().nowOn(channel, m_state.clock().now());
    if (NoSpoilers::previewHidden(channel.name(), now ? now->description : std::nullopt,
                                  now ? std::optional(now->title) : std::nullopt)) {
        trace(QStringLiteral("preview hidden by no-spoilers"));
        // Not awaited: engine and view are gone from the members by the time the call returns, and
        // the card needs neither. stop() also raises the request number, which ends any earlier
        // play() still waiting.
        [[maybe_unused]] QCoro::Task<void> stopping = stop();
        m_shown = channel;
        m_spoilerHidden = true;
        rebuild();
        co_return;
    }
    m_spoilerHidden = false;
    // A refresh is run by the watchdog itself, which must go on watching after it.
    if (!refresh)
        dropRecovery();
    const quint64 request = ++m_request;
    // Waiting for the release chain here keeps a new engine from starting before the old one has
    // been released. An engine still in place is reused without a wait.
    if (!m_player) {
        auto released = m_release.wait();
        try {
            co_await released;
        } catch (...) {
            // The chain itself never fails; a cancelled one only means the preview is going.
        }
        if (!self)
            co_return;
        trace(QStringLiteral("preview previous disposal complete request=%1 current=%2").arg(request).arg(m_request));
        // Everything may have changed during the wait. If request 4 and then request 5 wait for
        // the same release, 4 ends here and 5 makes the engine.
        if (!m_alive || !m_active || m_suspended || m_request != request)
            co_return;
        makeEngine();
    }
    if (!m_video) {
        m_video = videoControllerFor(m_player, m_state.settings().playback().hardwareDecoding());
        QWidget *view = m_video->view();
        view->setParent(this);
        // The view covers the whole widget, so it lets clicks through to mouseReleaseEvent(). It
        // is put at the bottom to keep the logo and the LIVE mark above it.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        view->setGeometry(rect());
        view->lower();
    }
    if (!m_errors)
        m_errors = connect(m_player, &MediaEngine::errorOccurred, this, &LivePreview::onEngineError);
    // Set before the stream opens, so that a second request for this channel during the lookup
    // counts as a duplicate.
    m_shown = channel;
    m_failed = false;
    rebuild();

    // Guarded, because a stop() during one of the waits ends in the engine's deletion.
    QPointer<MediaEngine> engine(m_player);
    const SettingsStore &settings = m_state.settings();
    try {
        QCoro::Task<Playable> resolving =
            refresh ? m_state.playables().refreshLivePlayable(channel) : m_state.playables().resolveLivePlayable(channel);
        const Playable playable = co_await std::move(resolving);
        if (!self)
            co_return;
        trace(QStringLiteral("preview resolved request=%1 current=%2").arg(request).arg(m_request));
        std::shared_ptr<SharedOutcome<void>> tuning = m_tuning;
        // stop() clears the tuning, so a missing one means that the preview was stopped during the
        // lookup.
        if (!tuning)
            co_return;
        auto tuned = tuning->wait();
        co_await tuned;
        if (!self)
            co_return;
        trace(QStringLiteral("preview tuning complete request=%1 current=%2 samePlayer=%3")
                  .arg(request)
                  .arg(m_request)
                  .arg(yesNo(m_player == engine.data())));
        if (!current(request, engine.data()))
            co_return;
        QCoro::Task<void> volume = applyRememberedWindowsVolume(engine.data(), settings.playback().playerVolume());
        co_await std::move(volume);
        if (!self || !current(request, engine.data()))
            co_return;
        // The policy depends on the stream's address, so it can be set only after the lookup, and
        // it must be in force before the open.
        QCoro::Task<void> certificate = applyPlaybackCertificatePolicy(
            engine.data(), playable.url, settings.playback().allowInvalidHomeCertificates());
        co_await std::move(certificate);
        if (!self || !current(request, engine.data()))
            co_return;
        MediaOpenRequest open;
        open.address = playable.url;
        open.headers = streamRequestHeaders(playable.headers, settings.playback().userAgent());
        QCoro::Task<void> opening = engine->open(open);
        co_await std::move(opening);
        if (!self)
            co_return;
        if (engine)
            trace(QStringLiteral("preview opened playing=%1 buffering=%2 completed=%3")
                      .arg(yesNo(engine->playing()), yesNo(engine->buffering()), yesNo(engine->completed())));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        trace(QStringLiteral("preview open error type=%1").arg(QString::fromLatin1(typeid(error).name())));
        // A stale request fails quietly; the failed state belongs to the channel now on show.
        if (current(request, engine.data())) {
            m_failed = true;
            rebuild();
        }
    }
    if (!self)
        co_return;
    // An open that failed also gets here, so the watchdog can try it again. The newest request
    // alone starts one, and a refresh keeps the one it came from.
    if (!refresh && m_alive && m_request == request)
        startRecovery(channel);
}

QCoro::Task<void> LivePreview::restartStream(MediaItem channel)
{
    QPointer<LivePreview> self(this);
    if (!self)
        co_return;
    co_await play(std::move(channel), true);
}

void LivePreview::startRecovery(const MediaItem &channel)
{
    QPointer<LivePreview> self(this);
    LiveRecovery::Callbacks callbacks;
    std::function<bool()> appActive = m_parts.appActive ? m_parts.appActive : std::function<bool()>(foreground);
    callbacks.isActive = [self, appActive] {
        return self && self->m_alive && self->m_active && !self->m_suspended && appActive();
    };
    callbacks.position = [self]() -> std::chrono::microseconds {
        // Between stop() and a new engine there is no player, and the position is then given as
        // zero.
        if (!self || !self->m_player)
            return std::chrono::microseconds(0);
        return std::chrono::duration_cast<std::chrono::microseconds>(self->m_player->position());
    };
    // A plain function that returns a task, not a coroutine itself: nothing reads its captures
    // once restartStream() has its own copy of the channel. With the widget gone it returns a task
    // that has already finished.
    callbacks.restart = [self, channel]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->restartStream(channel);
    };
    callbacks.onGiveUp = [self] {
        if (!self)
            return;
        self->m_failed = true;
        self->rebuild();
    };
    // A stopwatch in the parts replaces the watchdog's own clock, and the period can be set only
    // along with it.
    if (m_parts.stopwatch)
        m_recovery = std::make_unique<LiveRecovery>(std::move(callbacks), m_parts.stopwatch(),
                                                    m_parts.recoveryPeriod.value_or(LiveRecovery::kPeriod));
    else
        m_recovery = std::make_unique<LiveRecovery>(std::move(callbacks));
    m_recovery->start();
}

void LivePreview::dropRecovery()
{
    if (m_recovery) {
        m_recovery->stop();
        // Deleted later, not here: a restart that meets the spoiler test reaches this line through
        // play() and stop() from inside the watchdog's own callback.
        m_recovery.release()->deleteLater();
    }
}

void LivePreview::onEngineError(const QString &)
{
    const bool picture = showingPicture(m_player);
    trace(QStringLiteral("preview engine error hasPicture=%1").arg(yesNo(picture)));
    // An error while a picture is showing is only traced, and the picture stays.
    if (m_alive && !picture) {
        m_failed = true;
        rebuild();
    }
}

// All the work on members is done before the single wait, so a caller that does not await it can
// go on at once with an empty preview. Repeated calls are allowed: without an engine the release
// step merely takes its place in the chain.
QCoro::Task<void> LivePreview::stop()
{
    trace(QStringLiteral("preview stop player=%1 request=%2").arg(yesNo(m_player != nullptr)).arg(m_request));
    dropRecovery();
    ++m_request;
    ++m_restGeneration;
    MediaEngine *engine = std::exchange(m_player, nullptr);
    std::unique_ptr<VideoController> video = std::move(m_video);
    if (video && video->view()) {
        // The controller deletes a view without a parent when it goes.
        video->view()->hide();
        // Without this the view, as a child, would be destroyed with the widget while the release
        // may still be waiting.
        video->view()->setParent(nullptr);
    }
    m_tuning.reset();
    const QMetaObject::Connection errors = std::exchange(m_errors, {});
    // Two outcomes with different duties: the chain succeeds in any case and lets the next release
    // or engine go on, while the result carries a failure to whoever awaits stop().
    SharedOutcome<void> chain;
    SharedOutcome<void> result;
    // Copied before the member is replaced, so this release waits for the one before it and not
    // for itself.
    const SharedOutcome<void> previous = m_release;
    m_release = chain;
    [[maybe_unused]] QCoro::Task<void> releasing =
        releaseStep(previous, engine, std::move(video), errors, chain, result, m_parts.trace);
    auto waiting = result.wait();
    co_await waiting;
}

QCoro::Task<void> LivePreview::suspend()
{
    trace(QStringLiteral("preview suspend"));
    // Set before the stop, so that play() turns down requests until resume(); showing the widget
    // again does not lift it.
    m_suspended = true;
    return stop();
}

QCoro::Task<void> LivePreview::resume(MediaItem channel)
{
    trace(QStringLiteral("preview resume"));
    // Must be cleared first, since play() returns at once while it is set.
    m_suspended = false;
    return play(std::move(channel));
}

// Works on its arguments alone, so it can run on after the widget is destroyed. The trace function
// is handed over for the same reason.
QCoro::Task<void> LivePreview::releaseStep(SharedOutcome<void> previous, MediaEngine *engine,
                                           std::unique_ptr<VideoController> video, QMetaObject::Connection errors,
                                           SharedOutcome<void> chain, SharedOutcome<void> result,
                                           std::function<void(const QString &)> trace)
{
    {
        auto before = previous.wait();
        try {
            co_await before;
        } catch (...) {
            // An earlier release that failed does not hold up this one.
        }
    }
    QObject::disconnect(errors);
    std::exception_ptr failure;
    if (engine) {
        try {
            QCoro::Task<void> releasing = engine->release();
            co_await std::move(releasing);
        } catch (...) {
            failure = std::current_exception();
        }
        // The controller was made for this engine, so it goes after the release but before the
        // engine. Both steps are taken after a failed release too.
        video.reset();
        engine->deleteLater();
        if (!failure && trace)
            trace(QStringLiteral("preview native disposed"));
    }
    // Succeeds even when the release failed; otherwise a play() waiting for its turn would not be
    // let through in the ordinary way.
    chain.succeed();
    if (failure)
        result.fail(failure);
    else
        result.succeed();
}

// Brings the child widgets into line with face() and must follow a change to the fields it reads.
// The view, the logo and the painted parts are switched together, so they do not overlap.
void LivePreview::rebuild()
{
    const Face f = face();
    if (m_video && m_video->view())
        m_video->view()->setVisible(f == Face::picture);
    const bool badge = f == Face::badge || f == Face::spoilerCard;
    m_logo->setVisible(badge);
    if (badge && m_shown) {
        // KindBadge has no Q_OBJECT macro, so it is looked up as a plain widget and then cast. If
        // the logo has no such child, the icon is left as it is.
        if (auto *kind = dynamic_cast<KindBadge *>(m_logo->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)))
            kind->setGlyph(kindGlyph(m_shown->name()));
        m_logo->setUrl(m_shown->icon().value_or(QString()));
    }
    // The logo's place depends on the face as well as on the size. The handler does not use its
    // event, which is why null can be passed; it must stay that way.
    resizeEvent(nullptr);
    m_liveBadge->raise();
    update();
}

void LivePreview::resizeEvent(QResizeEvent *)
{
    if (m_video && m_video->view())
        m_video->view()->setGeometry(rect());
    const double margin = Ui::u(30);
    if (face() == Face::spoilerCard) {
        // On the spoiler card the logo sits above the middle. At one pixel per unit in 400 × 240
        // it is 112 × 56 at (144, 44), ending at 100; the painted icon then runs from 108 to 128
        // and the text starts at 134.
        const double box = Ui::u(56);
        m_logo->setGeometry(QRectF((width() - box * 2) / 2, height() / 2 - box - Ui::u(20), box * 2, box).toRect());
    } else {
        m_logo->setGeometry(QRectF(rect()).adjusted(margin, margin, -margin, -margin).toRect());
    }
    const QSize mark = m_liveBadge->sizeHint();
    m_liveBadge->setGeometry(qRound(Ui::u(10)), qRound(Ui::u(10)), mark.width(), mark.height());
}

void LivePreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), N3::bg());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), Ui::u(12), Ui::u(12));
    p.fillPath(clip, Qt::black);
    // Badge and picture need no painting here, as the logo or the video view covers the black
    // ground.
    const Face f = face();
    if (f == Face::placeholder) {
        const double s = Ui::u(44);
        IconGlyphs::paint(p, QRectF((width() - s) / 2, (height() - s) / 2, s, s), Glyph{QStringLiteral("live_tv")},
                          N3::muted());
    } else if (f == Face::spoilerCard) {
        const double s = Ui::u(20);
        IconGlyphs::paint(p, QRectF((width() - s) / 2, height() / 2 - Ui::u(12), s, s),
                          Glyph{QStringLiteral("visibility_off")}, N3::muted());
        QString text;
        if (Ui::isTv())
            text = Luro::tr(QStringLiteral("Preview off: no-spoiler mode. Press OK to watch."));
        else if (Ui::isDesktop())
            text = Luro::tr(QStringLiteral("Preview off: no-spoiler mode. Click to watch."));
        else
            text = Luro::tr(QStringLiteral("Preview off: no-spoiler mode. Tap to watch."));
        QFont font = this->font();
        font.setPixelSize(qRound(Ui::u(13)));
        p.setFont(font);
        p.setPen(N3::muted());
        p.drawText(QRectF(Ui::u(16), height() / 2 + Ui::u(14), width() - Ui::u(32), height() / 2 - Ui::u(20)),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

void LivePreview::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the widget does nothing, so a press can be abandoned by dragging off. The
    // callback may be empty.
    if (rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}
