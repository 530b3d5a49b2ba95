#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QAbstractButton>
#include <QWidget>

#include <chrono>
#include <functional>

class PlayerChrome;
class PlayerCore;
class QHBoxLayout;
class QLabel;
class QSlider;
class SleepCountdown;

// A control of the player's bottom bar: an icon, and with the caption flag its label under it.
// The label is always its tooltip. OK, Enter and Space press it; other keys go to the page.
// UI thread only.
class CtlButton final : public QAbstractButton
{
    Q_OBJECT
public:
    CtlButton(Glyph icon, QString label, bool large, QWidget *parent = nullptr);

    void setIcon(Glyph icon);
    void setLabel(QString label);
    void setCaption(bool on);
    // A filled button with its label beside a record dot ("Go live", "Back to live").
    void setFilled(bool on);
    QString label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Glyph m_icon;
    QString m_label;
    bool m_large;
    bool m_caption = false;
    bool m_filled = false;
    bool m_hover = false;
};

// The sleep countdown of the bottom bar: a moon and the time left in words, muted. No input.
class SleepCountdown final : public QWidget
{
    Q_OBJECT
public:
    explicit SleepCountdown(QWidget *parent = nullptr);
    void setWords(const QString &words);
    QString words() const { return m_words; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_words;
};

// The progress row of a film: elapsed time, a track with the buffered part, the time left.
// The track takes no keyboard focus; dragging moves the shown position and releasing seeks.
class ProgressTrack final : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressTrack(QWidget *parent = nullptr);
    void setValues(std::chrono::milliseconds position, std::chrono::milliseconds duration,
                   std::chrono::milliseconds buffered);
    bool dragging() const { return m_dragging; }

Q_SIGNALS:
    void dragStarted();
    void dragged(std::chrono::milliseconds position);
    void released(std::chrono::milliseconds position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::chrono::milliseconds at(double x) const;

    qint64 m_pos = 0;
    qint64 m_dur = 0;
    qint64 m_buffered = 0;
    bool m_dragging = false;
};

// The controls overlay of the player page: the shade, the top bar with the title, the
// programme line and the live badge, and the bottom bar with the progress row and the
// controls, one arrow-key group. It reads the core and the chrome and calls their operations.
// UI thread only.
class PlayerOverlay final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<void()> openMore;
        std::function<void()> openTracks;
        // The sleep time left in words; empty while none is set.
        std::function<QString()> sleepWords;
    };

    PlayerOverlay(PlayerCore &core, PlayerChrome &chrome, Actions actions, QWidget *parent = nullptr);

    void refresh();
    CtlButton *playButton() const { return m_play; }
    // The sleep countdown beside "More"; hidden while no sleep time is set.
    QWidget *sleepCountdown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CtlButton *button(const char *name, const char *icon, const QString &label, bool large,
                      std::function<void()> action);
    void layoutBars();
    QString programmeLine() const;

    PlayerCore &m_core;
    PlayerChrome &m_chrome;
    Actions m_actions;

    CtlButton *m_back;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_badge;
    QLabel *m_behind;
    QWidget *m_bottom;
    QWidget *m_progressRow;
    QLabel *m_elapsed;
    ProgressTrack *m_track;
    QLabel *m_left;

    CtlButton *m_prevChannel;
    CtlButton *m_rewind;
    CtlButton *m_play;
    CtlButton *m_forward;
    CtlButton *m_nextChannel;
    CtlButton *m_goLive;
    CtlButton *m_backToLive;
    CtlButton *m_nextEpisode;
    CtlButton *m_startOver;
    CtlButton *m_guide;
    CtlButton *m_lastChannel;
    CtlButton *m_favourite;
    CtlButton *m_mute;
    QSlider *m_volume;
    CtlButton *m_fit;
    CtlButton *m_tracks;
    SleepCountdown *m_sleep;
    CtlButton *m_more;
    QHBoxLayout *m_row;
    bool m_wasLive = false;
    bool m_built = false;
};
