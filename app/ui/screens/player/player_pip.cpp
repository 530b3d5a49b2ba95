/*
 * Ties one player page to the static Pip bridge, whose handler slots are shared by the pages.
 * Registration waits for the platform's answer; until it is yes, m_supported stays false and
 * report() sends nothing. After that, the bridge calls back into the page's core and chrome, while
 * engine signals flow the other way through report(). end() closes both directions, and m_ended
 * makes callbacks that still arrive do nothing.
 */
#include "ui/screens/player/player_pip.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/playback/pip.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/screens/player/player_screen.h"

PlayerPip::PlayerPip(PlayerScreen &page, bool tvScreen) : QObject(&page), m_page(page), m_id(Pip::newOwner())
{
    if (!tvScreen)
        detach(registerPage(), QStringLiteral("Picture-in-picture"));
}

// end() uses only this object's own fields and the bridge, not m_page, so it also works while the
// page itself is being destroyed. After an earlier end() it does nothing.
PlayerPip::~PlayerPip()
{
    end();
}

bool PlayerPip::shown() const
{
    return !m_ended;
}

QCoro::Task<void> PlayerPip::registerPage()
{
    // The page can end or be deleted during the wait below, so the object is reached through this
    // pointer and checked before any member is used.
    QPointer<PlayerPip> self(this);
    auto asking = Pip::supported();
    const bool supported = co_await std::move(asking);
    if (!self || !supported || !self->shown())
        co_return;
    m_supported = true;
    // Each slot is filled together with m_id, so end() can later tell whether the slots still
    // belong to this page. The three are set without a wait between them and therefore change
    // owner together.
    Pip::onToggle() = {m_id, [self] {
                           if (self && self->shown())
                               self->m_page.core().toggle();
                       }};
    Pip::onClosed() = {m_id, [self] {
                           if (self)
                               self->closed();
                       }};
    Pip::onExpanded() = {m_id, [self] {
                             if (self)
                                 self->expanded();
                         }};
    m_following = connect(&Pip::inPip(), &PipFlag::changed, this, &PlayerPip::pipChanged);
    connect(&m_page.core(), &PlayerCore::engineMade, this, &PlayerPip::followEngine);
    // The core may have made its engine before the platform answered, and that engineMade signal
    // was missed. A null engine is fine here: followEngine() then only resets its state.
    followEngine(m_page.core().engine());
    Q_EMIT changed();
    report();
}

void PlayerPip::followEngine(MediaEngine *engine)
{
    // Without this, a replaced engine that is still alive would keep triggering reports for a
    // picture no longer shown.
    if (m_engine)
        m_engine->disconnect(this);
    m_engine = engine;
    m_size = engine ? QSize(engine->videoWidth(), engine->videoHeight()) : QSize(-1, -1);
    if (!engine)
        return;
    connect(engine, &MediaEngine::playingChanged, this, &PlayerPip::report);
    // The engine reports the width and the height one at a time: the platform hears of each.
    connect(engine, &MediaEngine::videoSizeChanged, this, [this](int width, int height) {
        // Reports only real changes: after 1920 by 1080, a second signal with the same pair sends
        // nothing.
        if (QSize(width, height) == m_size)
            return;
        m_size = QSize(width, height);
        report();
    });
}

void PlayerPip::report()
{
    if (!m_supported || !shown())
        return;
    const MediaEngine *engine = m_page.core().engine();
    // With no engine, or before it knows its picture size, the platform is given 16 by 9, so
    // neither number is ever zero or negative.
    const int width = engine && engine->videoWidth() > 0 ? engine->videoWidth() : 16;
    const int height = engine && engine->videoHeight() > 0 ? engine->videoHeight() : 9;
    const bool on = m_page.core().state().settings().playback().pipOnLeave();
    detach(Pip::ready(on, Luro::tr(QStringLiteral("Pause")), Luro::tr(QStringLiteral("Play")), m_page.core().playing(),
                      width, height),
           QStringLiteral("Picture-in-picture"));
}

void PlayerPip::pipChanged(bool inPip)
{
    if (!shown())
        return;
    m_inPip = inPip;
    if (inPip)
        m_page.chrome().hideControls();
    Q_EMIT changed();
}

void PlayerPip::expanded()
{
    // A page that was not in full screen needs nothing more when the small window is expanded.
    if (!shown() || !m_page.chrome().fullscreen())
        return;
    if (VideoController *video = m_page.core().video())
        video->enterNativeFullscreen();
}

void PlayerPip::closed()
{
    if (shown())
        m_page.requestClose();
}

void PlayerPip::end()
{
    if (m_ended)
        return;
    // Set before the clean-up, so that a second call returns at once and shown() is already false
    // for everything that follows.
    m_ended = true;
    if (!m_supported)
        return;
    disconnect(m_following);
    if (m_engine)
        m_engine->disconnect(this);
    // A newer page may have registered in the meantime. Its handlers must survive, and the "not
    // ready" message below would switch off picture-in-picture for that page. Checking one slot is
    // enough because registerPage() fills all three together.
    if (!Pip::onClosed().heldBy(m_id))
        return;
    Pip::onToggle().clear();
    Pip::onClosed().clear();
    Pip::onExpanded().clear();
    detach(Pip::ready(false, Luro::tr(QStringLiteral("Pause")), Luro::tr(QStringLiteral("Play"))),
           QStringLiteral("Picture-in-picture"));
}
