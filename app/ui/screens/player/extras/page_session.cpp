/*
 * Passes the calls of panels and menus on to the player page, playback matters to its core and
 * controls, messages and window matters to its chrome. Each call checks the page first; without
 * it, questions are answered with an empty, zero or false value. A few calls add a rule of their
 * own, above all closeAsBack(), which finishes its work after the caller has returned.
 */
#include "ui/screens/player/extras/page_session.h"

#include "ui/kit/navigation/page_host.h"
#include "ui/screens/player/player_screen.h"

#include <QTimer>

PageSession::PageSession(PlayerScreen &page) : m_page(&page) {}

QWidget *PageSession::page() const
{
    return m_page;
}

QList<Playable> PageSession::playlist() const
{
    return m_page ? m_page->core().list() : QList<Playable>();
}

// The 0 given without a page is also a valid index, so it does not tell a caller that the page has
// gone.
int PageSession::currentIndex() const
{
    return m_page ? m_page->core().index() : 0;
}

// Takes the core's current index but looks it up in the list the page was opened with, not in the
// one playlist() returns. The bounds check covers an index outside that list: with 3 entries,
// index 5 gives an empty key.
QString PageSession::openingKey() const
{
    if (!m_page)
        return {};
    const QList<Playable> &opened = m_page->core().page().playlist;
    const int i = m_page->core().index();
    return i >= 0 && i < opened.size() ? opened.at(i).key : QString();
}

std::optional<MediaItem> PageSession::startOverChannel() const
{
    return m_page ? m_page->core().startOverChannel() : std::nullopt;
}

MediaEngine *PageSession::engine() const
{
    return m_page ? m_page->core().engine() : nullptr;
}

std::chrono::milliseconds PageSession::position() const
{
    return m_page ? m_page->core().position() : std::chrono::milliseconds(0);
}

std::optional<QString> PageSession::lastInterruption() const
{
    return m_page ? m_page->core().lastInterruption() : std::nullopt;
}

bool PageSession::fullscreen() const
{
    return m_page && m_page->chrome().fullscreen();
}

void PageSession::openAt(int index, std::optional<std::chrono::milliseconds> start, bool backup)
{
    if (m_page)
        m_page->core().openAt(index, start, backup);
}

void PageSession::useSource(const MediaItem &item, const MediaItem &copy)
{
    if (!m_page)
        return;
    // Forgetting comes first, so the chosen source starts without any record of earlier attempts.
    m_page->core().forgetTriedSources();
    m_page->core().useSource(item, copy);
}

void PageSession::showToast(const QString &text)
{
    if (m_page)
        m_page->chrome().showToast(text);
}

// Falls back to the page's own toast when no page host is found.
void PageSession::showSnackBar(const QString &text)
{
    if (!m_page)
        return;
    // The page is about to close: the message goes to the page stack under it.
    if (PageHost *host = PageHost::of(m_page))
        host->showMessage(text);
    else
        m_page->chrome().showToast(text);
}

void PageSession::holdControls()
{
    if (m_page)
        m_page->chrome().holdControls();
}

void PageSession::bumpControls()
{
    if (m_page)
        m_page->chrome().bumpControls();
}

void PageSession::redrawControls()
{
    // Hidden controls are left alone.
    if (m_page && m_page->chrome().controlsVisible())
        m_page->chrome().redraw();
}

void PageSession::cycleFit()
{
    if (m_page)
        m_page->chrome().cycleFit();
}

void PageSession::toggleFullscreen()
{
    if (m_page)
        m_page->chrome().toggleFullscreen();
}

void PageSession::setUserPaused(bool paused)
{
    if (m_page)
        m_page->core().setUserPaused(paused);
}

void PageSession::setAskingStillWatching(bool asking)
{
    if (m_page)
        m_page->chrome().setAskingStillWatching(asking);
}

bool PageSession::askingStillWatching() const
{
    return m_page && m_page->chrome().askingStillWatching();
}

// Clears the guide and the controls away, then asks for the close as the Back key would, so the
// chrome still has its say through backRequest().
void PageSession::closeAsBack()
{
    if (!m_page)
        return;
    PlayerChrome &chrome = m_page->chrome();
    chrome.holdControls();
    if (chrome.guideOpen())
        chrome.closeGuide();
    chrome.hideControls();
    // The lambda holds the page and not this session, which may be gone by the time it runs.
    QPointer<PlayerScreen> page = m_page;
    // Waiting for the event loop lets the calling panel return before the page may close under it.
    QTimer::singleShot(0, page, [page] {
        if (page && page->chrome().backRequest())
            page->requestClose();
    });
}
