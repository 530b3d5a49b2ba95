/*
 * Turns one key press into a call on the player core or the page chrome and tells the caller what
 * is left to do. The checks run in a fixed order and the first match wins: keys that work
 * everywhere, live-only keys, full screen and Escape, the open mini guide, visible controls, then
 * hidden controls. A key that one block doesn't take falls on to the next, so moving a block
 * changes what the same key does.
 */
#include "ui/screens/player/player_keys.h"

#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"

#include <QKeyEvent>

namespace {

bool isDigit(int key)
{
    return key >= Qt::Key_0 && key <= Qt::Key_9;
}

} // namespace

PlayerKeys::Outcome PlayerKeys::handle(const QKeyEvent &event, bool rightToLeft)
{
    if (event.type() != QEvent::KeyPress)
        return Outcome::passed;
    // Right to left the page is mirrored, the mini guide at the right and the bar running
    // leftwards: Left and Right are read the other way round.
    int key = event.key();
    if (rightToLeft && (key == Qt::Key_Left || key == Qt::Key_Right))
        key = key == Qt::Key_Left ? Qt::Key_Right : Qt::Key_Left;
    // The empty test must come first, because currentLive() indexes the list.
    const bool live = !m_core.list().isEmpty() && m_core.currentLive();
    // Counts from an opening still pending, not from the current entry: with entry 4 current and 5
    // pending, Channel Down asks for 6 instead of 5 again.
    const int n = m_core.navigationIndex();
    const double volume = PlayerCore::volume();

    // Everywhere: sound, play and pause, seeking, channel keys, full screen.
    switch (key) {
    case Qt::Key_VolumeUp:
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        m_core.setVolume(volume + 5, false, true);
        return Outcome::handled;
    case Qt::Key_VolumeDown:
        m_core.setVolume(volume - 5, false, true);
        return Outcome::handled;
    case Qt::Key_Minus:
        // Gives no mute choice, which leaves muting to setVolume's own rule; the VolumeDown key
        // above forces unmuted.
        m_core.setVolume(volume - 5, std::nullopt, true);
        return Outcome::handled;
    case Qt::Key_VolumeMute:
    case Qt::Key_M:
        m_core.setVolume(volume, !PlayerCore::muted(), true);
        return Outcome::handled;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
        m_core.toggle();
        return Outcome::handled;
    case Qt::Key_AudioForward:
    case Qt::Key_AudioRewind: {
        const int step = (live && m_core.timeshiftOn()) ? 60 : 30;
        m_core.seekBy(key == Qt::Key_AudioForward ? step : -step);
        return Outcome::handled;
    }
    case Qt::Key_ChannelUp:
        // Up means a lower index. At the first entry the key isn't taken here and runs on through
        // the checks below.
        if (n > 0) {
            m_core.openAt(n - 1);
            return Outcome::handled;
        }
        break;
    case Qt::Key_ChannelDown:
        if (n < m_core.list().size() - 1) {
            m_core.openAt(n + 1);
            return Outcome::handled;
        }
        break;
    default:
        break;
    }

    // Live entries in every state: number entry, last channel, banner, mini guide.
    if (live) {
        if (isDigit(key)) {
            m_chrome.digit(key - Qt::Key_0);
            return Outcome::handled;
        }
        if (key == Qt::Key_L || key == Qt::Key_Backspace) {
            m_core.lastChannel();
            return Outcome::handled;
        }
        if (key == Qt::Key_Info || key == Qt::Key_I) {
            m_core.showBanner();
            return Outcome::handled;
        }
        if (key == Qt::Key_Guide || key == Qt::Key_G) {
            if (m_chrome.guideOpen())
                m_chrome.closeGuide();
            else
                m_chrome.openGuide();
            return Outcome::handled;
        }
    }
    if (key == Qt::Key_F) {
        m_chrome.toggleFullscreen();
        return Outcome::handled;
    }
    // Undoes one layer a press: the guide, then full screen, then backRequest() decides. The page
    // closes when that returns true; otherwise the press counts as taken.
    if (key == Qt::Key_Escape) {
        if (m_chrome.guideOpen())
            m_chrome.closeGuide();
        else if (m_chrome.fullscreen())
            m_chrome.toggleFullscreen();
        else if (m_chrome.backRequest())
            return Outcome::close;
        return Outcome::handled;
    }

    // The mini guide keeps what it takes; Back and Right close it.
    if (m_chrome.guideOpen()) {
        // The key is already mirrored here, so right to left this Right is the physical Left key.
        if (key == Qt::Key_Back || key == Qt::Key_Right) {
            m_chrome.closeGuide();
            return Outcome::handled;
        }
        return Outcome::passed;
    }
    if (key == Qt::Key_Back && m_chrome.fullscreen()) {
        m_chrome.toggleFullscreen();
        return Outcome::handled;
    }
    if (m_chrome.controlsVisible()) {
        m_chrome.bumpControls();
        if (key == Qt::Key_Back) {
            m_chrome.hideControls();
            return Outcome::handled;
        }
        // Arrows and OK pass on to the application's keys, so while the controls show they neither
        // zap nor seek.
        return Outcome::passed;
    }

    // Controls hidden.
    if (TvKeys::isOkOrSpace(key)) {
        m_core.toggle();
        return Outcome::focusPlay;
    }
    switch (key) {
    case Qt::Key_Left:
        if (live)
            m_chrome.openGuide();
        else
            m_core.seekBy(-10);
        return Outcome::handled;
    case Qt::Key_Right:
        if (live)
            m_core.showBanner();
        else
            m_core.seekBy(10);
        return Outcome::handled;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool up = key == Qt::Key_Up;
        // At the end of the list, or on a film, the arrow brings up the controls instead: among 10
        // live entries with n = 9, hasNext() is false and Down reaches bumpControls().
        if (live && (up ? m_core.hasPrevious() : m_core.hasNext())) {
            m_core.openAt(up ? n - 1 : n + 1);
            return Outcome::handled;
        }
        m_chrome.bumpControls();
        return Outcome::focusPlay;
    }
    default:
        return Outcome::passed;
    }
}
