#pragma once

#include "live_rig.h"

#include "ui/screens/home/dashboard_screen.h"

#include <QStringList>

// The program's shell services with the played lists, the Multiview pages and the Kids starts
// kept.
class HomeServices final : public ProgramShellServices
{
public:
    QList<LivePlaylist> played;
    QList<QList<MediaItem>> multiviews;
    int kidsStarts = 0;

    QCoro::Task<void> openPlayer(QWidget *, LivePlaylist playlist) override
    {
        played << playlist;
        co_return;
    }
    QCoro::Task<void> openMultiview(QWidget *, QList<MediaItem> channels) override
    {
        multiviews << channels;
        co_return;
    }
    QCoro::Task<void> startKidsMode(QWidget *) override
    {
        ++kidsStarts;
        co_return;
    }
};

// A live rig with the home screen as its first page, its callbacks written into `calls`
// ("live:<view>:<group>", "app:<name>", "settings", "sport", "films", "browse:<kind>", "search").
struct HomeRig
{
    LiveRig live;
    HomeServices services;
    QStringList calls;
    DashboardScreen *home = nullptr;

    explicit HomeRig(QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::desktop);

    AppState &state() { return *live.state; }
    bool ok(QCoro::Task<bool> task) { return live.ok(std::move(task)); }
    // Makes and shows the screen, and lets its first frames and measurements run.
    DashboardScreen *open();
    void settle();
};
