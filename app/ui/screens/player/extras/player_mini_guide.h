#pragma once

#include "models/media.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>

class AppState;
class MiniGuideList;
class QLabel;

// The player's channel panel along the left edge: the playlist's entries with their number,
// name and the programme on now. Up and Down move a highlight (no wrap-around), OK picks it;
// the player closes the panel and switches. While it is open it holds the keyboard focus; keys
// it does not handle go on to the player page. Only rows in or near view watch their
// channel's programme list. UI thread only.
class PlayerMiniGuide final : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kRowHeight = 64;

    PlayerMiniGuide(AppState &state, QList<Playable> playlist, int current, std::function<void(int)> onPick,
                    std::function<void()> onClose, QWidget *parent = nullptr);
    ~PlayerMiniGuide() override;

    int selected() const { return m_selected; }
    int current() const { return m_current; }
    double scrollOffset() const;
    // The panel's key handler: true when it handled the key.
    bool guideKey(QKeyEvent *event);
    // The row that has the focus (after Tab), or -1.
    int focusedRow() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class MiniGuideList;
    void updateClock();

    AppState &m_state;
    QList<Playable> m_playlist;
    int m_current;
    int m_selected;
    std::function<void(int)> m_onPick;
    std::function<void()> m_onClose;
    QLabel *m_clock;
    MiniGuideList *m_list;
};
