#pragma once

#include "platform/async_wait.h"
#include "ui/kit/navigation/player_page.h"

#include <QString>

#include <optional>

class QWidget;

// The navigator the navigation operations push pages onto: the program's one page stack. A
// widget of the view tree is one (or has one above it). UI thread only.
class PageHost
{
public:
    virtual ~PageHost();

    // Pushes the player page in a fade route; completes once the route has been popped, its
    // closing transition has finished and the frame has ended.
    virtual QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute route) = 0;
    // Pushes the detail page of a film or series in a fade route, not waiting for it.
    virtual void pushDetail(MediaItem item, FadeRoute route) = 0;
    // A short message at the foot of the screen for the usual time.
    virtual void showMessage(QString text) = 0;

    // The host the widget is or lies under; none when it has left the view tree.
    static PageHost *of(const QWidget *view);

    // The full player opened through openPlayer that has not released its engine yet.
    std::optional<SharedOutcome<>> &openPlayer() { return m_openPlayer; }

private:
    std::optional<SharedOutcome<>> m_openPlayer;
};
