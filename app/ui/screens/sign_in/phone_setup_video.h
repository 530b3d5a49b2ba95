#pragma once

#include "ui/screens/multiview/slot_player.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <memory>

class PageButton;
class QLabel;

// What the page is made with; empty members take the program's own.
struct PhoneSetupVideoParts
{
    QString audioOutput; // "null" in tests; empty: the system's
    QString video;       // the video's file; empty: the one shipped with the program
    EngineWatch engineMade;
};

// The phone set-up guide as a short video, played after the page's first frame on an engine of
// its own: a 16:9 black box with the video ("Loading video…" until its output exists, a note
// when it cannot play), Play / Pause / Replay (the first focus), "Start again" and "Written
// steps", which leaves the page. Closing the page lets go of the engine. UI thread only.
class PhoneSetupVideoScreen final : public QWidget
{
    Q_OBJECT
public:
    using Parts = PhoneSetupVideoParts;

    explicit PhoneSetupVideoScreen(QWidget *parent = nullptr, Parts parts = {});
    ~PhoneSetupVideoScreen() override;

    // The video shipped with the program.
    static QString shippedVideo();

    bool playing() const { return m_playing; }
    bool completed() const { return m_completed; }
    bool failed() const { return m_failed; }
    bool hasVideo() const { return m_held && m_held->video; }
    MediaEngine *player() const { return m_held ? m_held->player : nullptr; }

    // Replays after the end, else plays or pauses.
    void toggle();
    // From the start, playing.
    void restart();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> open();
    MediaOpenRequest videoRequest() const;
    void refresh();
    void placeBox();
    void leave();

    Parts m_parts;
    std::shared_ptr<SlotPlayer> m_held;
    bool m_playing = false;
    bool m_completed = false;
    bool m_failed = false;
    bool m_opened = false;
    bool m_playFocusOwed = false;

    QWidget *m_content;
    QWidget *m_box;
    QLabel *m_boxText;
    PageButton *m_play;
    PageButton *m_restart;
    PageButton *m_written;
};
