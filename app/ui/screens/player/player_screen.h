#pragma once

#include "ui/kit/navigation/player_page.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppState;
class PlayerErrorView;
class PlayerExtras;
class PlayerKeys;
class PlayerMessages;
class PlayerOverlay;
class PlayerPip;
class StillWatchingPrompt;

// How a player page is made beyond its page value. Tests shorten the waits.
struct PlayerScreenOptions
{
    PlayerCoreOptions core;
    ChromeTimings chrome;
    std::shared_ptr<PlayerExtras> extras; // none: the page's calls to them do nothing
};

// The full-screen player page: the picture, the loading spinner, the controls overlay, the
// short messages, the number being typed, the error view and the still-watching prompt, laid
// over each other; its own focus carries the key map. It reads its core and chrome and calls
// their operations. UI thread only.
class PlayerScreen final : public QWidget
{
    Q_OBJECT
public:
    PlayerScreen(AppState &state, PlayerPage page, PlayerScreenOptions options = {}, QWidget *parent = nullptr);
    ~PlayerScreen() override;

    PlayerCore &core() const { return *m_core; }
    PlayerChrome &chrome() const { return *m_chrome; }
    PlayerOverlay *overlay() const { return m_overlay; }
    // The page's picture-in-picture side; none before the page has started.
    PlayerPip *pip() const { return m_pip; }
    // Leaves full screen when the page put the window there and disposes of the core. Later
    // calls do nothing; the destructor calls it.
    void dispose();
    // The narrow layout (under 600 wide in design units).
    bool compact() const;
    // The width of the mini guide panel along the left edge.
    int miniGuideWidth() const;
    // Asks to close the page at once (the back arrow, the end of the last entry).
    void requestClose();

Q_SIGNALS:
    // The page asks to be closed (Back, the back arrow, the end of the last entry).
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void refresh();
    void placeVideo();
    void focusPlayLater();
    void focusRootLater();

    PlayerCore *m_core;
    PlayerChrome *m_chrome;
    std::shared_ptr<PlayerExtras> m_extras;
    std::unique_ptr<PlayerKeys> m_keys;
    QPointer<QWidget> m_video;
    PlayerMessages *m_messages;
    PlayerOverlay *m_overlay;
    PlayerErrorView *m_error;
    StillWatchingPrompt *m_prompt;
    PlayerPip *m_pip = nullptr;
    bool m_errorShown = false;
    bool m_disposed = false;
};
