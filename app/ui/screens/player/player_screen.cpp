/*
 * Builds the player page from its parts and keeps them in step. Changes in the core or the chrome
 * lead to refresh(), which works out again from their current state what is visible, what lies on
 * top and, in some cases, what has the focus. Input takes the opposite path: keys go through
 * PlayerKeys first, while mouse and wheel act on the chrome or the core directly. Closing is only
 * requested here; the owner removes the page, and dispose() shuts its parts down once, in a fixed
 * order.
 */
#include "ui/screens/player/player_screen.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/player/player_extras.h"
#include "ui/screens/player/player_keys.h"
#include "ui/screens/player/player_layers.h"
#include "ui/screens/player/player_overlay.h"
#include "ui/screens/player/player_pip.h"
#include "ui/screens/player/player_text.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

PlayerScreen::PlayerScreen(AppState &state, PlayerPage page, PlayerScreenOptions options, QWidget *parent)
    : QWidget(parent), m_extras(options.extras ? options.extras : std::make_shared<PlayerExtras>())
{
    setObjectName(QStringLiteral("player-root"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    // The page paints itself black, so nothing of what lies behind it shows while there is no
    // video view.
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    TvFocusPolicy::markScope(this);

    // False counts as "not stated" and leaves the decision to Ui::isTv(); only true in the options
    // overrides it.
    if (options.core.tvScreen == false)
        options.core.tvScreen = Ui::isTv();
    // Copied now because options.core is moved into the core on the next line, while PlayerPip
    // needs the value further down.
    const bool tvScreen = options.core.tvScreen;
    m_core = new PlayerCore(state, std::move(page), std::move(options.core), this);
    m_chrome = new PlayerChrome(*m_core, state.playables().playerStartSettings().videoFit, options.chrome, this);
    m_keys = std::make_unique<PlayerKeys>(*m_core, *m_chrome);

    m_messages = new PlayerMessages(*m_core, *m_chrome, this);
    PlayerOverlay::Actions actions;
    actions.close = [this] { requestClose(); };
    actions.openMore = [this] { m_extras->openMore(compact()); };
    actions.openTracks = [this] { m_extras->openTracks(); };
    actions.sleepWords = [this] { return m_extras->sleepWords(); };
    m_overlay = new PlayerOverlay(*m_core, *m_chrome, std::move(actions), this);
    m_overlay->setMouseTracking(true);
    m_error = new PlayerErrorView(*m_core, [this] { requestClose(); }, this);
    m_error->hide();
    m_prompt = new StillWatchingPrompt(*m_chrome, this);
    m_prompt->hide();

    connect(m_core, &PlayerCore::changed, this, &PlayerScreen::refresh);
    connect(m_chrome, &PlayerChrome::changed, this, &PlayerScreen::refresh);
    connect(m_core, &PlayerCore::closeRequested, this, &PlayerScreen::requestClose);
    connect(m_core, &PlayerCore::firstFrame, this, &PlayerScreen::focusPlayLater);
    // The chrome has no focus of its own to give; the page takes it back so that key presses reach
    // keyPressEvent() again.
    connect(m_chrome, &PlayerChrome::focusRoot, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(m_chrome, &PlayerChrome::fitChanged, m_core, &PlayerCore::setPictureFit);
    connect(m_chrome, &PlayerChrome::fullscreenChanged, this, [this](bool on) {
        if (VideoController *video = m_core->video())
            on ? video->enterNativeFullscreen() : video->exitNativeFullscreen();
    });
    // The chrome holds the open state and the extras hold the panel. Picking an entry or
    // dismissing the panel therefore goes through closeGuide(), so both sides stay in agreement.
    connect(m_chrome, &PlayerChrome::guideChanged, this, [this](bool open) {
        if (!open) {
            m_extras->closeMiniGuide();
            return;
        }
        m_extras->openMiniGuide(
            [this](int i) {
                m_chrome->closeGuide();
                // Choosing the entry that is already playing only closes the guide and does not
                // open it again.
                if (i != m_core->index())
                    m_core->openAt(i);
            },
            [this] { m_chrome->closeGuide(); });
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, m_core, &PlayerCore::applicationStateChanged);

    // fitChanged tells only of later changes, so the fit the chrome starts with is handed over
    // once by hand, before the core starts.
    m_core->setPictureFit(m_chrome->fit());
    // The extras are attached before the core starts, when every layer exists but m_pip is still
    // null. Signals sent during these steps can already reach refresh(), which is why it checks
    // m_pip.
    m_extras->attach(*this);
    m_core->start();
    m_pip = new PlayerPip(*this, tvScreen);
    connect(m_pip, &PlayerPip::changed, this, &PlayerScreen::refresh);
    placeVideo();
    m_chrome->bumpControls();
    refresh();
}

PlayerScreen::~PlayerScreen()
{
    dispose();
}

void PlayerScreen::dispose()
{
    if (m_disposed)
        return;
    // Set first, because the steps below can make the core or the chrome signal a change, and
    // refresh() must then leave the page alone.
    m_disposed = true;
    m_core->carryOnPush();
    if (m_pip)
        m_pip->end();
    // Full screen is left while the core still has its video controller, so this has to come
    // before the core's dispose().
    if (m_chrome->fullscreen()) {
        if (VideoController *video = m_core->video())
            video->exitNativeFullscreen();
    }
    m_extras->setBannerShown(false);
    m_extras->detach();
    m_core->dispose();
}

bool PlayerScreen::compact() const
{
    // Divides by the interface scale to compare in design units: 900 pixels at scale 1.5 are 600
    // and not compact, 899 are just under and compact. The lower bound of 0.01 prevents a division
    // by zero.
    return width() / std::max(0.01, Ui::scale()) < 600;
}

int PlayerScreen::miniGuideWidth() const
{
    // A compact page 400 wide gets a panel of 344; a wider layout gets 460, or the page's whole
    // width if that is less.
    return compact() ? qRound(width() * 0.86) : std::min(width(), 460);
}

// Nothing is torn down here. PlayerPageHost answers the signal by popping the page if it is on
// top, and disposes of it when the push completes.
void PlayerScreen::requestClose()
{
    Q_EMIT closeRequested();
}

void PlayerScreen::placeVideo()
{
    VideoController *video = m_core->video();
    QWidget *view = video ? video->view() : nullptr;
    // The core can come up with another view, or none, at any refresh. The page adopts a view only
    // when it differs from the current one, so repeated calls merely set the geometry.
    if (view != m_video) {
        if (m_video)
            m_video->deleteLater();
        m_video = view;
        if (view) {
            // Setting a parent hides a widget in Qt, hence the show() at the end. The view ignores
            // the mouse and takes no focus so that clicks, wheel and keys reach the page, and it
            // is lowered to stay beneath the other layers.
            view->setParent(this);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->setFocusPolicy(Qt::NoFocus);
            view->lower();
            view->show();
        }
    }
    if (m_video)
        m_video->setGeometry(rect());
}

void PlayerScreen::refresh()
{
    if (m_disposed)
        return;
    placeVideo();
    const bool error = m_core->error().has_value();
    // In picture-in-picture the page shows the picture alone.
    m_overlay->setVisible(m_chrome->controlsVisible() && !(m_pip && m_pip->inPip()));
    m_overlay->refresh();
    m_error->setVisible(error);
    if (error) {
        m_error->refresh();
        m_error->raise();
        // Focus moves to the button only when the error first appears. Later refreshes during the
        // same error leave it where the user has moved it. The zero timer waits for the event
        // loop, and the button may be gone by then.
        if (!m_errorShown)
            QTimer::singleShot(0, m_error->tryAgain(), [b = QPointer<QPushButton>(m_error->tryAgain())] {
                if (b)
                    b->setFocus(Qt::OtherFocusReason);
            });
    }
    m_errorShown = error;
    m_prompt->setVisible(m_chrome->askingStillWatching());
    if (m_prompt->isVisible()) {
        m_prompt->raise();
        // Repeated on every refresh while the question is open, so the focus returns to this
        // button.
        m_prompt->keepWatching()->setFocus(Qt::OtherFocusReason);
    }
    // The banner is for live channels only and gives way to the controls and to the mini guide.
    const bool banner = m_core->currentLive() && m_core->channel() && m_core->bannerVisible()
        && !m_chrome->controlsVisible() && !m_chrome->guideOpen();
    m_extras->setBannerShown(banner);
    setCursor(m_chrome->controlsVisible() ? Qt::ArrowCursor : Qt::BlankCursor);
    // Raised in this order, the messages lie over the controls, an error over the messages, and
    // the still-watching prompt over everything.
    m_messages->raise();
    if (error)
        m_error->raise();
    if (m_prompt->isVisible())
        m_prompt->raise();
    m_messages->update();
}

void PlayerScreen::focusPlayLater()
{
    // The conditions are tested when the timer fires, not when it is set, since the controls may
    // have been hidden or an error may have appeared in between.
    QTimer::singleShot(0, this, [this] {
        if (m_chrome->controlsVisible() && !m_core->error())
            m_overlay->playButton()->setFocus(Qt::OtherFocusReason);
    });
}

void PlayerScreen::focusRootLater()
{
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void PlayerScreen::keyPressEvent(QKeyEvent *event)
{
    using Outcome = PlayerKeys::Outcome;
    // The key map decides first; only what it passes on gets to the Back and arrow handling below.
    switch (m_keys->handle(*event, isRightToLeft())) {
    case Outcome::handled:
        event->accept();
        return;
    case Outcome::focusPlay:
        event->accept();
        focusPlayLater();
        return;
    case Outcome::close:
        event->accept();
        requestClose();
        return;
    case Outcome::passed:
        break;
    }
    // What the map passes on: the application's keys, bound to this page.
    if (event->type() == QEvent::KeyPress) {
        if (event->key() == Qt::Key_Back) {
            event->accept();
            // The chrome gets the first say on Back, and the page closes only if it returns true.
            // The key is accepted either way, so it does not travel on to a parent.
            if (m_chrome->backRequest())
                requestClose();
            return;
        }
        if (const std::optional<TvDirection> direction = TvFocusPolicy::directionOf(event->key())) {
            // Movement starts at the focused child. If the page itself has the focus, there is no
            // starting point, so with the controls visible the first arrow press just lands on the
            // play button and the next one moves from there.
            QWidget *from = focusWidget() && focusWidget() != this ? focusWidget() : m_overlay->playButton();
            if (from == m_overlay->playButton() && !m_overlay->playButton()->hasFocus() && m_chrome->controlsVisible())
                m_overlay->playButton()->setFocus(Qt::OtherFocusReason);
            else
                TvFocusPolicy::inDirection(from, *direction);
            event->accept();
            return;
        }
    }
    event->ignore();
}

void PlayerScreen::mousePressEvent(QMouseEvent *event)
{
    if (m_chrome->controlsVisible())
        m_chrome->hideControls();
    else
        m_chrome->bumpControls();
    event->accept();
}

void PlayerScreen::mouseMoveEvent(QMouseEvent *event)
{
    m_chrome->bumpControls();
    QWidget::mouseMoveEvent(event);
}

void PlayerScreen::wheelEvent(QWheelEvent *event)
{
    const int dy = event->angleDelta().y();
    // The wheel over the open mini guide belongs to the guide.
    const double x = isRightToLeft() ? width() - event->position().x() : event->position().x();
    const bool overGuide = m_chrome->guideOpen() && x < miniGuideWidth();
    // A purely sideways scroll has a dy of 0, which the test below would count as upwards and turn
    // into 5 more volume.
    if (dy == 0 || overGuide) {
        event->ignore();
        return;
    }
    // A step towards the user (downwards) lowers the volume.
    m_core->setVolume(PlayerCore::volume() + (dy < 0 ? -5 : 5), false, true);
    event->accept();
}

bool PlayerScreen::event(QEvent *event)
{
    // Tab must not leave the page's keys to Qt's focus chain.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override makes Qt deliver Escape as an ordinary key press, so it reaches
        // keyPressEvent() instead of triggering a shortcut.
        if (key->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PlayerScreen::resizeEvent(QResizeEvent *)
{
    // The layers are placed by hand, without a layout, so each one has to be given the full page
    // again. The closing refresh() lets them adapt to the new size.
    placeVideo();
    m_messages->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_error->setGeometry(rect());
    m_prompt->setGeometry(rect());
    refresh();
}
