#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

class AppState;
class LiveCascadeView;
class ShellServices;

// The actions of the cascade's workspace buttons: playing a channel full screen with its group
// as the playlist (one start at a time; the preview is suspended meanwhile and resumed after),
// the favourite mark with its notice, the guide and the multiview. They read the view's lists
// and selection; what they change in the view goes through the hooks. Owned by the view.
// UI thread only.
class CascadeWorkspaceActions final : public QObject
{
public:
    struct Hooks
    {
        // The group and channel about to play, for the next view.
        std::function<void(const QString &groupId, const QString &channelKey)> remember;
        // After the player: the group found again by id and the channel by position and key.
        std::function<void(const QString &groupId, const QString &channelKey, int index)> restore;
        // After a favourite change: the group selected before it, found again by id.
        std::function<void(const QString &groupId)> keepGroup;
        // Opens the multiview for one channel and completes when it is closed.
        std::function<QCoro::Task<void>(MediaItem channel)> openMultiview;
        std::function<void()> openGuide;
    };

    CascadeWorkspaceActions(LiveCascadeView *view, AppState *state, ShellServices &services, Hooks hooks);

    // From the start of a full-screen play until the selection is back after it.
    bool watching() const { return m_watching; }
    // The button at a row and column of the action grid, on the current channel.
    void run(int row, int column);
    // Plays the channel at a position of the selected group full screen.
    QCoro::Task<void> watch(int index);

private:
    QCoro::Task<void> toggleFav(MediaItem channel);
    QCoro::Task<void> multiview(MediaItem channel);

    LiveCascadeView *m_view;
    QPointer<AppState> m_state;
    ShellServices &m_services;
    Hooks m_hooks;
    bool m_watching = false;
};
