#pragma once

#include <QWidget>

#include <functional>

class CtlButton;
class PlayerChrome;
class PlayerCore;
class QLabel;
class QPushButton;

// The layer over the picture that takes no input: the loading spinner, the short message and
// the channel number being typed. UI thread only.
class PlayerMessages final : public QWidget
{
    Q_OBJECT
public:
    PlayerMessages(PlayerCore &core, PlayerChrome &chrome, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    PlayerCore &m_core;
    PlayerChrome &m_chrome;
    int m_spin = 0;
    int m_spinTimer = 0;
};

// The error view over the whole page: the error text, a tip, "Try again" and "Back".
class PlayerErrorView final : public QWidget
{
    Q_OBJECT
public:
    PlayerErrorView(PlayerCore &core, std::function<void()> close, QWidget *parent = nullptr);
    void refresh();
    QPushButton *tryAgain() const { return m_tryAgain; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PlayerCore &m_core;
    QLabel *m_text;
    QLabel *m_tip;
    QPushButton *m_tryAgain;
    QPushButton *m_back;
};

// The sleep timer's still-watching prompt over everything.
class StillWatchingPrompt final : public QWidget
{
    Q_OBJECT
public:
    StillWatchingPrompt(PlayerChrome &chrome, QWidget *parent = nullptr);
    QPushButton *keepWatching() const { return m_keep; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *m_keep;
    QLabel *m_title;
    QLabel *m_text;
};
