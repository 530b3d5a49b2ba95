/*
 * Registers the dashboard page under its destination, with a factory that passes the shell's page
 * operations on as the dashboard's callbacks.
 */
#include "ui/screens/home/dashboard_screen.h"
#include "ui/screens/screen_registry.h"
#include "ui/screens/shell/shell_services.h"

namespace {

QWidget *dashboardPage(ShellServices &services, const ShellPageOps &ops)
{
    DashboardCallbacks callbacks;
    callbacks.onOpenLive = ops.openLive;
    callbacks.onOpenApp = ops.openApp;
    callbacks.onSettings = ops.showSettings;
    callbacks.onSport = ops.showSport;
    // Captures a copy of this one operation, since `ops` is only a reference; an empty one makes
    // the action do nothing.
    callbacks.onMoviesAndShows = [switchMode = ops.switchMode] {
        if (switchMode)
            switchMode(QStringLiteral("vod"));
    };
    callbacks.onBrowse = ops.browse;
    callbacks.onSearch = ops.showSearch;
    return new DashboardScreen(services, std::move(callbacks));
}

} // namespace

void registerHomeScreens(ScreenRegistry &screens)
{
    screens.add(DestPage::dashboard, dashboardPage);
}
