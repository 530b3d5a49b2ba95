#pragma once

#include "ui/kit/navigation/page_host.h"
#include "ui/screens/player/player_screen.h"

#include <QWidget>

#include <functional>
#include <memory>

class Navigator;

// The program's page host: the window's page stack, on which pushing a player page opens the
// full-screen player and waits until it has closed; the control that had the focus before gets
// it back. Detail pages and messages go to the
// handlers the program gives. UI thread only.
class PlayerPageHost final : public QWidget, public PageHost
{
    Q_OBJECT
public:
    struct Handlers
    {
        std::function<void(QWidget *host, MediaItem item)> detail;
        std::function<void(QWidget *host, QString text)> message;
        // How player pages are made beyond their page value.
        std::function<PlayerScreenOptions()> playerOptions;
        // The extras of each new player page when its options name none; none: the program's
        // mini guide, banner, menus and tracks panel (PlayerPageExtras).
        std::function<std::shared_ptr<PlayerExtras>()> extras;
    };

    explicit PlayerPageHost(QWidget *parent = nullptr, Handlers handlers = {});

    Navigator *navigator() const { return m_navigator; }

    QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute route) override;
    void pushDetail(MediaItem item, FadeRoute route) override;
    void showMessage(QString text) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Navigator *m_navigator;
    Handlers m_handlers;
};
