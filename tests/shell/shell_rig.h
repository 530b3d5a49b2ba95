#pragma once

#include "support/await.h"
#include "support/kit_test.h"
#include "support/live_test_source.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/root/program_shell_services.h"
#include "ui/screens/shell/shell.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A live source of a few channels whose play links are resolved on play, as a portal's are:
// the plain address is a placeholder the player cannot open. UI thread only.
class PortalSource final : public LiveTestSource
{
public:
    PortalSource() : LiveTestSource(QStringLiteral("portal")) {}

    int resolved = 0;

    QString liveUrl(const MediaItem &c) const override { return QStringLiteral("portal://unresolved/") + c.id(); }
    QCoro::Task<QString> resolveLiveUrl(MediaItem c) override
    {
        ++resolved;
        co_return QStringLiteral("http://127.0.0.1:9/play/") + c.id();
    }
};

// The program's shell services with what a test wants to see and steer: the guide offer, the
// answers, the player's playlists, the pages' Back answers and the program's exit.
class RecordingServices final : public ProgramShellServices
{
public:
    std::optional<int> offer;
    QList<int> accepted;
    QList<int> declined;
    QList<LivePlaylist> played;
    int exits = 0;
    int vodLogins = 0;
    bool settingsOpen = false;
    bool groupOpen = false;
    QSet<QString> hidden; // channel keys left out of the visible list

    QList<MediaItem> liveChannels(AppState &state) override
    {
        QList<MediaItem> all = ProgramShellServices::liveChannels(state);
        all.removeIf([&](const MediaItem &c) { return hidden.contains(c.key()) || isLockedGroup(state, c.categoryId()); });
        return all;
    }

    std::optional<int> guideTimeOffer(AppState &) override { return offer; }
    QCoro::Task<void> acceptGuideTimeOffer(AppState &, int m) override { accepted << m; co_return; }
    QCoro::Task<void> declineGuideTimeOffer(AppState &, int m) override { declined << m; co_return; }
    QCoro::Task<void> openPlayer(QWidget *, LivePlaylist playlist) override { played << playlist; co_return; }
    QCoro::Task<bool> vodLogin(QWidget *) override { ++vodLogins; co_return false; }
    bool settingsBack() override { return std::exchange(settingsOpen, false); }
    bool liveGroupOpen() override { return groupOpen; }
    void exitProgram() override { ++exits; }
};

// A state object over a fresh HOME with manual timers, an AppScope and a Navigator whose first
// page is the shell, in a window of the given size.
struct ShellRig
{
    KitTest::Environment kit;
    QTemporaryDir preferences; // each rig starts from no settings
    ManualClock clock;
    ManualTimers timers{clock};
    std::unique_ptr<AppState> state;
    RecordingServices services;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    Shell *shell = nullptr;

    ShellRig(FormFactor form, QSizeF window);
    ~ShellRig();

    // Activates the source (no account check) and loads its channels.
    void activate(std::shared_ptr<CatalogProvider> source);
    // Makes the shell (after the settings a test has set) and runs its first frame.
    void open();
    void settle();
    void pressBack();
};
