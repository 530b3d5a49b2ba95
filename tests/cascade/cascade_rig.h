#pragma once

#include "support/await.h"
#include "support/kit_test.h"
#include "support/live_test_source.h"
#include "support/manual_timers.h"

#include "platform/async_wait.h"
#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/root/program_shell_services.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A live source of fixed groups and channels. Links resolve to `url` (a refused loopback port
// unless given), none for the ids in noLink; while holdResolve is set, resolving waits for
// openGate(). It notes every link asked ("live:<id>"). UI thread only.
class CascadeSource final : public LiveTestSource
{
public:
    CascadeSource() : LiveTestSource(QStringLiteral("cascade-test")) {}

    QSet<QString> noLink;
    QString url; // every channel's address when set
    bool holdResolve = false;
    QStringList asked;

    void openGate();

    QString liveUrl(const MediaItem &c) const override;
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;

private:
    std::shared_ptr<WaitList> m_gate = std::make_shared<WaitList>();
};

// The page stack's host: notices go into `messages`.
class CascadeHost final : public QWidget, public PageHost
{
public:
    QStringList messages;
    QCoro::Task<void> pushPlayer(PlayerPage, FadeRoute) override { co_return; }
    void pushDetail(MediaItem, FadeRoute) override {}
    void showMessage(QString text) override { messages << text; }
};

// The shell's services with the player recorded: each opened playlist, and what `onPlayer`
// saw while the player was "open". The player marks its start channel watched, as the real
// one does. UI thread only.
class CascadePlayer final : public ProgramShellServices
{
public:
    AppState *state = nullptr;
    QList<LivePlaylist> played;
    std::function<void()> onPlayer;
    QCoro::Task<void> openPlayer(QWidget *context, LivePlaylist playlist) override;
};

// A state object over fresh settings with an in-memory secure store, a manual clock and
// timers, an AppScope holding the host with its page stack, and the cascade view on its first
// page. UI thread only.
struct CascadeRig
{
    KitTest::Environment kit;
    QTemporaryDir preferences;
    ManualClock clock{QDateTime(QDate(2026, 6, 15), QTime(20, 15))};
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> state;
    CascadePlayer services;
    std::unique_ptr<AppScope> scope;
    CascadeHost *host = nullptr;
    Navigator *nav = nullptr;
    QWidget *root = nullptr;
    LiveCascadeView *view = nullptr;
    QStringList actions; // "back", "guide", "view"

    explicit CascadeRig(QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::desktop);
    ~CascadeRig();

    // A catalogue in the state without a source (no preview plays).
    void apply(const QList<Category> &groups, const QList<MediaItem> &channels);
    // A source of these, active with its channels loaded.
    std::shared_ptr<CascadeSource> activate(const QList<Category> &groups, const QList<MediaItem> &channels,
                                            QString url = {});
    void setPin(const QString &pin);
    void lockGroups(const QStringList &ids);
    // Makes the view, shows the window and lets the start run.
    LiveCascadeView *open(std::optional<QString> group = std::nullopt, LiveCascadeView::Parts parts = {});
    void settle();
    // A key press on the focused widget.
    void key(int key);
    // The object name of the focused row or button (the nearest named widget around the focus).
    QString focused() const;
};

MediaItem cascadeChannel(const QString &id, const QString &name, std::optional<QString> group, bool catchup = false);
// News (3 channels), Sport (2), Late (1): six channels in all.
QList<Category> cascadeGroups();
QList<MediaItem> cascadeChannels();
// Answers the open PIN question: types the PIN and unlocks, or cancels when none.
void answerPin(CascadeRig &rig, std::optional<QString> typed);
