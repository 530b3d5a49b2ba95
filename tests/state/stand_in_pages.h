#pragma once

#include "ui/kit/navigation/page_host.h"

#include <QStringList>
#include <QWidget>

// A page stack that opens nothing: it writes each push into `calls` ("player:<start index>:
// <start ms or ->:<keys>", "detail:<key>", "message:<text>") and keeps player pages open until
// closePlayer(). UI thread only.
class StandInPageHost final : public QWidget, public PageHost
{
public:
    QStringList calls;
    QList<PlayerPage> players; // every player page pushed, in order
    QList<FadeRoute> routes;

    QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute route) override;
    void pushDetail(MediaItem item, FadeRoute route) override;
    void showMessage(QString text) override;

    // Player pages pushed and not closed.
    int openPlayers() const { return int(m_open.size()); }
    // Closes the newest player page: it hands release to its disposal observer, then its route
    // is gone.
    void closePlayer(EngineRelease release = {});

private:
    struct Open
    {
        PlayerPage page;
        SharedOutcome<> closed;
    };
    QList<Open> m_open;
};

// An engine release that completes when the outcome does.
EngineRelease releaseWhen(SharedOutcome<> released);
