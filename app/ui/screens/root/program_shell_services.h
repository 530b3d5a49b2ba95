#pragma once

#include "ui/screens/settings/settings_areas.h"
#include "ui/screens/shell/shell_services.h"

// The shell's services of the program: the state operations are the application state's own;
// a destination's page comes from the screen registry; a channel opens the full-screen player on
// the page stack above the shell; Kids mode is the Kids shell with its entry and exit question.
// UI thread only.
class ProgramShellServices : public ShellServices
{
public:
    QList<MediaItem> liveChannels(AppState &state) override;
    bool isLockedGroup(AppState &state, const std::optional<QString> &groupId) override;
    QCoro::Task<LivePlaylist> resolveLivePlaylist(AppState &state, QList<MediaItem> channels,
                                                  MediaItem channel) override;
    std::optional<int> guideTimeOffer(AppState &state) override;
    QCoro::Task<void> acceptGuideTimeOffer(AppState &state, int minutes) override;
    QCoro::Task<void> declineGuideTimeOffer(AppState &state, int minutes) override;
    QCoro::Task<bool> dropGuideCorrectionIfMended(AppState &state) override;
    QCoro::Task<void> exitKidsMode(AppState &state) override;

    QWidget *makePage(DestPage page, const ShellPageOps &ops) override;
    QWidget *makeKidsShell(std::function<void()> leave) override;
    // Completes once the player page has closed and released its engine; an empty playlist
    // opens nothing.
    QCoro::Task<void> openPlayer(QWidget *context, LivePlaylist playlist) override;
    QCoro::Task<bool> vodLogin(QWidget *context) override;
    QCoro::Task<void> startKidsMode(QWidget *context) override;
    QCoro::Task<void> openMultiview(QWidget *context, QList<MediaItem> channels) override;
    QCoro::Task<bool> confirmExitKids(QWidget *context) override;
    QCoro::Task<void> openRemote(QWidget *context) override;
    // The settings page's step back inside itself (a section, then an area).
    bool settingsBack() override { return m_settingsBack.handleBack(); }
    bool liveGroupOpen() override { return false; }
    // The Zodovad view of the kind steps back one column.
    bool cascadeBack(MediaKind kind) override;
    void exitProgram() override;

private:
    SettingsBackController m_settingsBack;
};
