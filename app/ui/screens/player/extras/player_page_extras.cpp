/*
 * Puts the extras over one player page and takes them away again. attach() builds the session, the
 * loader, the menus and the track logic, then follows the core's and the controls' signals;
 * detach() undoes this and may be called at any time. The overlays are children of the page held
 * by guarded pointers, and place() lays out whichever exist. Menus run as detached coroutines, so
 * runMenu() checks on waking what is still there.
 */
#include "ui/screens/player/extras/player_page_extras.h"

#include "services/playback/pip.h"
#include "ui/screens/player/player_pip.h"

#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "platform/media/media_engine.h"
#include "services/playback/subtitle_loader.h"
#include "state/app_state.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/player/extras/now_next_banner.h"
#include "ui/screens/player/extras/page_session.h"
#include "ui/screens/player/extras/player_dialog.h"
#include "ui/screens/player/extras/player_menus.h"
#include "ui/screens/player/extras/player_mini_guide.h"
#include "ui/screens/player/extras/subtitle_line_view.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/link/available_content_search.h"
#include "ui/screens/link/tv_link.h"
#include "ui/screens/player/player_screen.h"

#include <QApplication>
#include <QEvent>

PlayerPageExtras::PlayerPageExtras(PlayerLinks links, PlayerTracks::FileChooser chooser)
    : m_links(std::move(links)), m_chooser(std::move(chooser))
{
    // An empty search hook is filled once here, so later pages get the same default.
    if (!m_links.searchContent)
        m_links.searchContent = openAvailableContentSearch;
}

PlayerPageExtras::~PlayerPageExtras()
{
    detach();
}

void PlayerPageExtras::attach(PlayerScreen &page)
{
    // A second attach() does nothing until detach() has run.
    if (m_page)
        return;
    m_page = &page;
    PlayerCore &core = page.core();
    AppState &state = core.state();
    // Built in order of need: each of these is handed references to ones made before it, and
    // detach() resets them the other way round.
    m_session = std::make_unique<PageSession>(page);
    m_http = std::make_unique<HttpClient>();
    m_loader = std::make_unique<SubtitleLoader>(*m_http, state.clock(), SubtitleLoader::defaultFolder());
    // A copy, so the hooks filled in below belong to this page and m_links stays as it was given.
    PlayerLinks links = m_links;
    // The device link's hooks are taken only when neither was given: one hook from outside keeps
    // the defaults out altogether. Inside, approveKidsHandoff and why still prefer what was given.
    if (!links.pickTv && !links.send) {
        const PlayerLinks tv = TvLink::playerLinks(state.link());
        links.pickTv = tv.pickTv;
        links.send = tv.send;
        links.approveKidsHandoff = links.approveKidsHandoff ? links.approveKidsHandoff : tv.approveKidsHandoff;
        links.why = links.why ? links.why : tv.why;
    }
    if (!links.pipSupported && !links.enterPip) {
        // The hook may be asked after the page has gone; it then answers false.
        QPointer<PlayerScreen> shown(&page);
        links.pipSupported = [shown] { return shown && shown->pip() && shown->pip()->supported(); };
        links.enterPip = []() -> QCoro::Task<void> {
            auto entering = Pip::enter();
            co_await std::move(entering);
        };
    }
    m_menus = std::make_unique<PlayerMenus>(state, *m_session, std::move(links));
    m_tracks = std::make_unique<PlayerTracks>(state, *m_session, *m_loader, m_chooser);

    m_line = new SubtitleLineView(&page);
    m_line->setLook(m_tracks->look());
    // Over the picture (which the page keeps lowest) and under every control.
    m_line->lower();
    m_line->show();

    connect(&core, &PlayerCore::engineMade, this, &PlayerPageExtras::followEngine);
    // The tracks reset themselves first; then the line reads its look again, so changed subtitle
    // settings show from the next opening.
    connect(&core, &PlayerCore::opened, this, [this](int generation) {
        if (!m_tracks)
            return;
        m_tracks->opened(generation);
        if (m_line)
            m_line->setLook(m_tracks->look());
    });
    connect(&page.chrome(), &PlayerChrome::keptWatching, this, [this] {
        if (m_menus)
            m_menus->keepWatching();
    });
    // An engine made before attach() sends no engineMade to this object, so it is picked up here;
    // nullptr is fine.
    followEngine(core.engine());
    page.installEventFilter(this);
    place();
}

void PlayerPageExtras::detach()
{
    // The page may have been deleted already, leaving m_page null while the session and its users
    // still have to be freed.
    if (!m_page && !m_session)
        return;
    // Forgotten first: a menu that ends now finds no page to give the focus back to.
    QPointer<PlayerScreen> page = m_page;
    m_page = nullptr;
    if (page) {
        page->removeEventFilter(this);
        page->core().disconnect(this);
        page->chrome().disconnect(this);
        // Dialogs go while the menus and tracks that opened them still exist.
        PlayerDialog::dismissOver(page);
    }
    disconnect(m_trackFollow);
    for (QWidget *w : {static_cast<QWidget *>(m_guide.data()), static_cast<QWidget *>(m_banner.data()),
                       static_cast<QWidget *>(m_line.data())}) {
        if (w) {
            w->hide();
            w->deleteLater();
        }
    }
    // Users go before what they use: PlayerTracks keeps references to the loader and the session,
    // so resetting those first would leave it with dangling ones.
    m_menus.reset();
    m_tracks.reset();
    m_loader.reset();
    m_http.reset();
    m_session.reset();
}

void PlayerPageExtras::followEngine(MediaEngine *engine)
{
    // One engine is followed at a time; without this a replaced engine would go on reporting its
    // tracks.
    disconnect(m_trackFollow);
    if (m_line)
        m_line->setEngine(engine);
    if (!engine)
        return;
    // A new track list during an opening may switch subtitles on by themselves.
    m_trackFollow = connect(engine, &MediaEngine::tracksChanged, this, [this] {
        if (m_tracks && m_page)
            m_tracks->tracksReported(m_page->core().openGeneration());
    });
}

PlayerMiniGuide *PlayerPageExtras::miniGuide() const
{
    return m_guide;
}

SubtitleLineView *PlayerPageExtras::subtitleLine() const
{
    return m_line;
}

NowNextBanner *PlayerPageExtras::banner() const
{
    // A hidden banner is kept for reuse but counts as not shown.
    return m_banner && m_banner->isVisible() ? m_banner.data() : nullptr;
}

void PlayerPageExtras::openMiniGuide(std::function<void(int)> onPick, std::function<void()> onClose)
{
    if (!m_page)
        return;
    closeMiniGuide();
    PlayerCore &core = m_page->core();
    // The panel gets the list and index as they are now and does not follow later changes; opening
    // again replaces it.
    m_guide = new PlayerMiniGuide(core.state(), core.list(), core.index(), std::move(onPick), std::move(onClose), m_page);
    place();
    m_guide->show();
    m_guide->raise();
}

void PlayerPageExtras::closeMiniGuide()
{
    if (!m_guide)
        return;
    // The panel may be in the middle of its own key handler (a pick).
    m_guide->hide();
    m_guide->deleteLater();
    // Cleared at once and not when the deletion happens, so miniGuide() answers nullptr and a new
    // panel can open straight away.
    m_guide = nullptr;
}

void PlayerPageExtras::setBannerShown(bool shown)
{
    if (!m_page)
        return;
    const std::optional<MediaItem> channel = shown ? m_page->core().channel() : std::nullopt;
    if (!channel) {
        if (m_banner)
            m_banner->hide();
        return;
    }
    const int number = m_page->core().index() + 1;
    // The same banner is shown again unless the channel or its number differs. The number counts
    // by itself because one channel can stand at two places in the list.
    if (!m_banner || m_banner->channel().key() != channel->key() || m_bannerNumber != number) {
        if (m_banner)
            m_banner->deleteLater();
        m_banner = new NowNextBanner(m_page->core().state(), *channel, number, m_page->core().behindLive(), m_page);
        m_bannerNumber = number;
    }
    m_banner->setPausedLive(m_page->core().behindLive());
    place();
    m_banner->show();
    m_banner->raise();
}

void PlayerPageExtras::openMore(bool compact)
{
    if (!m_menus)
        return;
    // Noted before the menu starts, since the menu takes the focus as it opens.
    QPointer<QWidget> before = QApplication::focusWidget();
    ::detach(runMenu(before, m_menus->more(compact)), QStringLiteral("Player menu"));
}

void PlayerPageExtras::openTracks()
{
    if (!m_tracks)
        return;
    QPointer<QWidget> before = QApplication::focusWidget();
    ::detach(runMenu(before, m_tracks->pickTracks()), QStringLiteral("Audio and subtitles"));
}

QCoro::Task<void> PlayerPageExtras::runMenu(QPointer<QWidget> before, QCoro::Task<void> menu)
{
    QPointer<PlayerPageExtras> self(this);
    co_await std::move(menu);
    // During the wait this object, the page or the old focus widget may have gone, so self is
    // tested before any member is read. A widget hidden meanwhile gets no focus either.
    if (!self || !self->m_page || !before || !self->m_page->isAncestorOf(before) || !before->isVisible())
        co_return;
    // A panel or prompt that opened meanwhile keeps the focus it took.
    QWidget *now = QApplication::focusWidget();
    // The focus is given back only when nobody on the page has claimed it: it is nowhere, outside
    // the page, or on the page itself.
    if (!now || !self->m_page->isAncestorOf(now) || now == self->m_page)
        before->setFocus(Qt::OtherFocusReason);
}

QString PlayerPageExtras::sleepWords() const
{
    return m_menus ? m_menus->sleepWords() : QString();
}

bool PlayerPageExtras::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && event->type() == QEvent::Resize)
        place();
    // The page still gets its resize event; this only listens.
    return QObject::eventFilter(watched, event);
}

// Safe to repeat: it runs on attach, on each resize and before the guide or banner is shown, so
// neither appears first at a wrong place.
void PlayerPageExtras::place()
{
    if (!m_page)
        return;
    const QRect area = m_page->rect();
    const bool compact = m_page->compact();
    if (m_line)
        m_line->setGeometry(area);
    if (m_guide) {
        // At the reading start: the right edge when right to left.
        const int w = m_page->miniGuideWidth();
        // Right to left, a guide 360 wide on a page 1000 wide starts at x = 640.
        m_guide->setGeometry(m_page->isRightToLeft() ? area.width() - w : 0, 0, w, area.height());
    }
    if (m_banner) {
        const int side = compact ? 12 : 36;
        const int bottom = compact ? 16 : 32;
        const int h = m_banner->sizeHint().height();
        // On a page of 1280 by 720 that is not compact, a banner 100 high gets x = 36, y = 720 -
        // 32 - 100 = 588 and width 1208. The width stops at 0 on a page narrower than its margins.
        m_banner->setGeometry(side, area.height() - bottom - h, std::max(0, area.width() - 2 * side), h);
    }
}
