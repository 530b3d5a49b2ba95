#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QWidget>

#include <functional>

class QPushButton;

// The page shown in place of the Kids shell's frame once the day's time or bedtime is reached,
// "kids-time-finished": the look's scene under a dark veil and a dark glass panel (at most 520
// wide, scrolling when short) with the buddy, "All done for today", the look's good-night line,
// "Ask a grown-up if you need more time." and the "Grown-ups" button, which has the focus and
// runs the action given. Back does not leave it. UI thread only.
class KidsTimeFinished final : public QWidget
{
    Q_OBJECT
public:
    KidsTimeFinished(const KidsSkin &skin, std::function<void()> onParent, QWidget *parent = nullptr);

    void setSkin(const KidsSkin &skin);
    QPushButton *grownUps() const { return m_grownUps; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class Panel;
    void fill();

    KidsSkin m_skin;
    std::function<void()> m_onParent;
    class QScrollArea *m_scroll;
    Panel *m_panel;
    class QLabel *m_buddy;
    class QLabel *m_goodNight;
    QPushButton *m_grownUps;
};
