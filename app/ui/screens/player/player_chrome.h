#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class PlayerCore;
class QTimer;

// The waits of the page's controls. Tests shorten them.
struct ChromeTimings
{
    std::chrono::milliseconds hide{5000};
    std::chrono::milliseconds toast{3000};
    std::chrono::milliseconds digits{1800};
};

// What the player page shows around the picture and how long: the controls, the short
// messages, the channel number being typed, the mini guide flag, full screen, the picture size
// and the still-watching prompt. It reads and calls the page's core. UI thread only.
class PlayerChrome final : public QObject
{
    Q_OBJECT
public:
    PlayerChrome(PlayerCore &core, QString fit, ChromeTimings timings = {}, QObject *parent = nullptr);

    bool controlsVisible() const { return m_controlsVisible; }
    bool fullscreen() const { return m_fullscreen; }
    const std::optional<QString> &toast() const { return m_toast; }
    const QString &digits() const { return m_digits; }
    bool guideOpen() const { return m_guideOpen; }
    bool askingStillWatching() const { return m_askingStillWatching; }
    const QString &fit() const { return m_fit; }
    // The title of the entry the typed number names, or "No channel".
    QString digitsTitle() const;

    void bumpControls();
    // Keeps the controls shown until the next bumpControls() (a menu is open over them).
    void holdControls();
    void hideControls();
    // Asks the page to draw again (a countdown beside the controls moved on).
    void redraw();
    void showToast(const QString &text);
    void openGuide();
    void closeGuide();
    void toggleFullscreen();
    void cycleFit();
    void digit(int d);
    void jumpToNumber();
    void setAskingStillWatching(bool asking);
    // "Keep watching" of the prompt: clears it and plays again.
    void keepWatching();
    // A Back request: true when the page may close; otherwise the guide closes or the controls
    // hide.
    bool backRequest();

Q_SIGNALS:
    void changed();
    // The page's own focus takes the focus.
    void focusRoot();
    // The mini guide opened or closed.
    void guideChanged(bool open);
    void fullscreenChanged(bool on);
    void fitChanged(const QString &fit);
    // "Keep watching" was chosen on the still-watching prompt.
    void keptWatching();

private:
    PlayerCore &m_core;
    ChromeTimings m_timings;
    bool m_controlsVisible = true;
    bool m_fullscreen = false;
    std::optional<QString> m_toast;
    QString m_digits;
    bool m_guideOpen = false;
    bool m_askingStillWatching = false;
    QString m_fit;
    QTimer *m_hideTimer;
    QTimer *m_toastTimer;
    QTimer *m_digitTimer;
};
