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
#include "ui/kit/navigation/page_host.h"
#include "ui/screens/root/program_shell_services.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A live source of fixed groups and channels whose links resolve on play. UI thread only.
class FixedLiveSource final : public LiveTestSource
{
public:
    FixedLiveSource() : LiveTestSource(QStringLiteral("fixed")) {}

    bool fail = false; // every listing fails as an unanswered server's does

    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
};

// The page stack's host: it writes what it is asked into `calls` ("player:<start>:<keys>",
// "message:<text>"); a player page closes at once.
class RecordingHost final : public QWidget, public PageHost
{
public:
    QStringList calls;
    QList<PlayerPage> players; // every player page asked for, in order
    std::function<void()> whilePlaying; // runs while a player page is "open"

    QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute route) override;
    void pushDetail(MediaItem item, FadeRoute route) override;
    void showMessage(QString text) override { calls << QStringLiteral("message:") + text; }
    QStringList messages() const;
    // The newest message, or nothing before the first: safe to poll while a write is under way.
    QString lastMessage() const;
};

// The program's shell services with the played lists kept.
class PlayRecorder final : public ProgramShellServices
{
public:
    QList<LivePlaylist> played;
    QCoro::Task<void> openPlayer(QWidget *, LivePlaylist playlist) override
    {
        played << playlist;
        co_return;
    }
};

MediaItem liveChannel(const QString &id, const QString &name, std::optional<QString> group, bool catchup = false,
                      std::optional<QString> icon = std::nullopt);
Category liveGroup(const QString &id, const QString &name);

// A state object over fresh settings with an in-memory secure store, a manual clock and
// timers, under an AppScope holding the host and its page stack, in a window of the given size.
struct LiveRig
{
    KitTest::Environment kit;
    QTemporaryDir preferences;
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> state;
    PlayRecorder services;
    std::unique_ptr<AppScope> scope;
    RecordingHost *host = nullptr;
    Navigator *nav = nullptr;
    QWidget *root = nullptr; // the first page

    explicit LiveRig(QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::desktop);
    ~LiveRig();

    // Puts a catalogue into the state without a source.
    void apply(const QList<Category> &groups, const QList<MediaItem> &channels);
    // Activates a source of these (no account check) and loads its channels.
    std::shared_ptr<FixedLiveSource> activate(const QList<Category> &groups, const QList<MediaItem> &channels);
    void setPin(const QString &pin);
    bool ok(QCoro::Task<bool> task) { return awaitTask(std::move(task)).ok(); }
    void show();
    void settle();
};

// News (two channels, one with catch-up), Sport (two), Late (one, to be locked), and one
// channel without a group.
QList<Category> sampleGroups();
QList<MediaItem> sampleChannels();
