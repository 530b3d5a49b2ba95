#pragma once

#include "models/media.h"
#include "services/updates/app_launcher.h"
#include "ui/screens/shell/destinations.h"

#include <QCoro/QCoroTask>
#include <QList>

#include <functional>
#include <optional>

class AppState;
class QWidget;

// The operations a destination page is given by the shell.
struct ShellPageOps
{
    std::function<void(int position)> select;
    std::function<void()> goHome;
    std::function<void(QString view, std::optional<QString> group)> openLive;
    std::function<void(MediaKind kind)> browse;
    std::function<void(QString mode)> switchMode;
    std::function<void(ExternalApp app)> openApp;
    std::function<void()> showSettings;
    std::function<void()> showSport;
    std::function<void()> showSearch;
};

// A playlist to open: the playables and the start position.
struct LivePlaylist
{
    QList<Playable> items;
    int index = 0;
};

// What the shell uses of the application state beyond its own reads, and of the subsystems
// whose pages and flows live elsewhere. The program's one implementation (ProgramShellServices)
// forwards to them. UI thread only.
class ShellServices
{
public:
    virtual ~ShellServices() = default;

    // ---- Application state ----
    // The visible live channels.
    virtual QList<MediaItem> liveChannels(AppState &state) = 0;
    virtual bool isLockedGroup(AppState &state, const std::optional<QString> &groupId) = 0;
    // One playable per channel, the one at the channel's position with its resolved link.
    virtual QCoro::Task<LivePlaylist> resolveLivePlaylist(AppState &state, QList<MediaItem> channels,
                                                          MediaItem channel) = 0;
    virtual std::optional<int> guideTimeOffer(AppState &state) = 0;
    virtual QCoro::Task<void> acceptGuideTimeOffer(AppState &state, int minutes) = 0;
    virtual QCoro::Task<void> declineGuideTimeOffer(AppState &state, int minutes) = 0;
    virtual QCoro::Task<bool> dropGuideCorrectionIfMended(AppState &state) = 0;
    virtual QCoro::Task<void> exitKidsMode(AppState &state) = 0;

    // ---- Pages and flows of other subsystems ----
    virtual QWidget *makePage(DestPage page, const ShellPageOps &ops) = 0;
    virtual QWidget *makeKidsShell(std::function<void()> leave) = 0;
    // Completes when the player page has closed.
    virtual QCoro::Task<void> openPlayer(QWidget *context, LivePlaylist playlist) = 0;
    // The film-and-series set-up; true when a film source was set up.
    virtual QCoro::Task<bool> vodLogin(QWidget *context) = 0;
    virtual QCoro::Task<void> startKidsMode(QWidget *context) = 0;
    // The Multiview page over the channels, with the fade route.
    virtual QCoro::Task<void> openMultiview(QWidget *context, QList<MediaItem> channels) = 0;
    virtual QCoro::Task<bool> confirmExitKids(QWidget *context) = 0;
    virtual QCoro::Task<void> openRemote(QWidget *context) = 0;
    // The pages' answers to Back.
    virtual bool settingsBack() = 0;
    virtual bool liveGroupOpen() = 0;
    virtual bool cascadeBack(MediaKind kind) = 0;
    // Ends the program at once.
    virtual void exitProgram() = 0;
};
