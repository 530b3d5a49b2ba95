/*
 * Holds what is shown over the picture: controls, toast, typed channel number, guide, fullscreen,
 * picture fit and the "still watching" question. Key presses and signals from PlayerCore change
 * these fields, and changed() tells listeners to read them again. Three single-shot timers undo or
 * complete things later: they hide the controls, clear the toast and act on the typed number.
 * focusRoot() goes out when the controls or the guide close.
 */
#include "ui/screens/player/player_chrome.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_text.h"

#include <QTimer>

namespace {

QTimer *oneShot(QObject *owner, std::chrono::milliseconds after)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(after);
    return timer;
}

} // namespace

PlayerChrome::PlayerChrome(PlayerCore &core, QString fit, ChromeTimings timings, QObject *parent)
    : QObject(parent),
      m_core(core),
      m_timings(timings),
      m_fit(std::move(fit)),
      m_hideTimer(oneShot(this, timings.hide)),
      m_toastTimer(oneShot(this, timings.toast)),
      m_digitTimer(oneShot(this, timings.digits))
{
    connect(m_hideTimer, &QTimer::timeout, this, [this] {
        // Paused, loading or in error the controls stay until the next activity.
        if (!m_core.playing() || m_core.error())
            return;
        m_controlsVisible = false;
        Q_EMIT changed();
        Q_EMIT focusRoot();
    });
    connect(m_toastTimer, &QTimer::timeout, this, [this] {
        m_toast.reset();
        Q_EMIT changed();
    });
    connect(m_digitTimer, &QTimer::timeout, this, &PlayerChrome::jumpToNumber);
    connect(&m_core, &PlayerCore::toast, this, &PlayerChrome::showToast);
    connect(&m_core, &PlayerCore::activity, this, &PlayerChrome::bumpControls);
}

// Each call restarts the full countdown, but changed() is sent only when the controls were hidden,
// so steady activity causes no needless redraws.
void PlayerChrome::bumpControls()
{
    const bool was = m_controlsVisible;
    m_controlsVisible = true;
    m_hideTimer->start();
    if (!was)
        Q_EMIT changed();
}

// Keeps the controls in their present state with no countdown, until the next bumpControls().
void PlayerChrome::holdControls()
{
    m_hideTimer->stop();
}

void PlayerChrome::redraw()
{
    Q_EMIT changed();
}

void PlayerChrome::hideControls()
{
    // Stopped so that a pending timeout does not send the same signals a second time.
    m_hideTimer->stop();
    m_controlsVisible = false;
    Q_EMIT changed();
    Q_EMIT focusRoot();
}

// A new text replaces the one showing and gets the full display time, since start() restarts a
// running timer.
void PlayerChrome::showToast(const QString &text)
{
    m_toast = text;
    m_toastTimer->start();
    Q_EMIT changed();
}

void PlayerChrome::openGuide()
{
    // A countdown still running would otherwise send focusRoot() while the guide is open.
    m_hideTimer->stop();
    m_guideOpen = true;
    m_controlsVisible = false;
    m_core.hideBanner();
    Q_EMIT guideChanged(true);
    Q_EMIT changed();
}

void PlayerChrome::closeGuide()
{
    m_guideOpen = false;
    Q_EMIT guideChanged(false);
    Q_EMIT changed();
    Q_EMIT focusRoot();
}

void PlayerChrome::toggleFullscreen()
{
    m_fullscreen = !m_fullscreen;
    Q_EMIT fullscreenChanged(m_fullscreen);
    Q_EMIT changed();
}

// The new fit is stored before it is announced, and the toast names it by its translated label.
void PlayerChrome::cycleFit()
{
    m_fit = PictureFit::next(m_fit);
    m_core.state().playables().storeVideoFit(m_fit);
    Q_EMIT fitChanged(m_fit);
    showToast(Luro::tr("Picture: {0}", {Luro::tr(PictureFit::of(m_fit).label)}));
    bumpControls();
}

// Gives the title for the number typed so far. Numbers count from 1 and the list from 0, so "12"
// reads entry 11; empty input, 0 or a number past the end gives "No channel".
QString PlayerChrome::digitsTitle() const
{
    bool ok = false;
    const int n = m_digits.toInt(&ok);
    if (!ok || n < 1 || n > m_core.list().size())
        return Luro::tr("No channel");
    return m_core.list()[n - 1].title;
}

void PlayerChrome::digit(int d)
{
    m_digitTimer->stop();
    // At most four digits are kept and the oldest drops out: after "1234", typing 5 leaves "2345".
    if (m_digits.size() >= 4)
        m_digits.remove(0, 1);
    m_digits += QString::number(d);
    m_digitTimer->start();
    Q_EMIT changed();
}

// Runs when the digit timer ends. The number is read before the digits are cleared, so the display
// is already empty when the channel opens.
void PlayerChrome::jumpToNumber()
{
    m_digitTimer->stop();
    bool ok = false;
    int n = m_digits.toInt(&ok);
    if (!ok)
        n = 0;
    m_digits.clear();
    Q_EMIT changed();
    if (n >= 1 && n <= m_core.list().size()) {
        // Typing the number of the current channel does not open it again.
        if (n - 1 != m_core.index())
            m_core.openAt(n - 1);
        return;
    }
    showToast(Luro::tr("No channel {0}", {n}));
}

void PlayerChrome::setAskingStillWatching(bool asking)
{
    if (asking == m_askingStillWatching)
        return;
    m_askingStillWatching = asking;
    Q_EMIT changed();
}

// Clears the flag directly rather than through the setter, so changed() goes out once, after the
// core and the keptWatching() listeners have been told.
void PlayerChrome::keepWatching()
{
    m_askingStillWatching = false;
    m_core.keepWatching();
    Q_EMIT keptWatching();
    Q_EMIT changed();
}

// Returns false when the request was used up here by closing something, and true when nothing was
// open or the core is in error. An open guide goes first; the controls are hidden only when it is
// closed.
bool PlayerChrome::backRequest()
{
    if ((!m_controlsVisible && !m_guideOpen) || m_core.error())
        return true;
    if (m_guideOpen)
        closeGuide();
    else
        hideControls();
    return false;
}
