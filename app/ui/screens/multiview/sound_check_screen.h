#pragma once

#include "ui/screens/multiview/slot_player.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppState;
class PageButton;
class QLabel;

// What the page is made with; empty members take the program's own.
struct SoundCheckParts
{
    QString audioOutput;   // "null" in tests; empty: the system's
    QString clip;          // the test clip's file; empty: the one shipped with the program
    EngineWatch engineMade;
};

// "Match sound to picture": plays the test clip (a ball that clicks at each wall) in an endless
// loop on an engine of its own and moves the sound earlier or later in 0.05 s steps. Every
// change is stored at once as the device's audio delay and heard at once in the clip. A clip
// that cannot be played leaves the buttons working. Done or Back closes the page and lets go of
// the engine. UI thread only.
class SoundCheckScreen final : public QWidget
{
    Q_OBJECT
public:
    using Parts = SoundCheckParts;

    explicit SoundCheckScreen(AppState &state, Parts parts = {}, QWidget *parent = nullptr);
    ~SoundCheckScreen() override;

    // The clip shipped with the program.
    static QString shippedClip();

    // step: -0.05 (Earlier), 0.05 (Later) or 0 (Reset).
    void move(double step);

    double delay() const { return m_delay; }
    bool failed() const { return m_failed; }
    MediaEngine *player() const { return m_held ? m_held->player : nullptr; }
    bool hasVideo() const { return m_held && m_held->video; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> start();
    void refresh();
    void placeFrame();
    void leave();

    QPointer<AppState> m_state;
    Parts m_parts;
    std::shared_ptr<SlotPlayer> m_held;
    double m_delay = 0;
    bool m_failed = false;
    bool m_started = false;
    QString m_words;

    QWidget *m_content;
    QWidget *m_frame;
    QLabel *m_frameText;
    QLabel *m_wordsLabel;
    PageButton *m_earlier;
    PageButton *m_later;
    PageButton *m_reset;
    PageButton *m_done;
};
