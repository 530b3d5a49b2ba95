#pragma once

#include "ui/screens/live/cascade/cascade_selection.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

class LiveCascadeView;
class QKeyEvent;
class QWidget;

// How the live cascade's focus and selection move: the reports of its rows and buttons
// (choosing a group, with the PIN for a locked one; highlighting a channel, current after it
// has rested; opening the workspace), the arrow and Back keys (as moves of the view's
// selection), pointer scrolling of the channel list, where a new view lands and where the
// selection comes back to after the player. It works on its view's selection and widgets and
// is owned by the view. UI thread only.
class CascadeFocus final : public QObject
{
public:
    explicit CascadeFocus(LiveCascadeView &view);

    bool pointerScrolling() const { return m_pointerScrolling; }

    void groupFocused(int index);
    QCoro::Task<void> groupActivated(int index);
    void channelFocused(int index);
    void channelActivated(int index);
    void buttonFocused(int row, int column);
    // Selects a group (asks the PIN for a locked one).
    QCoro::Task<void> setGroup(int index);

    // The first selection and focus of a new view.
    QCoro::Task<void> start();
    // After the player: the group by id and the channel by position and key again.
    void restoreAfterWatch(const QString &groupId, const QString &key, int index);
    // A channel resting now never becomes current.
    void cancelRest() { ++m_restGeneration; }

protected:
    // Keys reaching the focused widget inside the view; a wheel over the channels, a press on
    // the groups.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setChannel(int index, bool immediate = false);
    QCoro::Task<void> channelRest(quint64 generation, int index);
    void openWorkspace();
    void focusGroupRow(int index);
    void focusChannelRow(int index);
    void focusButton(int row, int column);
    bool onKey(QKeyEvent *event);
    void perform(const CascadeSelection::Move &move);
    void goRight();
    QCoro::Task<void> openLockedThenRight(int index);
    void ownChannelScroll();
    void stopChannelScroll();
    static bool touch();
    void returnFocusAfterPin(QPointer<QWidget> row);

    LiveCascadeView &m_view;
    bool m_pointerScrolling = false;
    bool m_askingPin = false;
    quint64 m_restGeneration = 0;
};
