#pragma once

#include "support/fake_services.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/async_wait.h"
#include "platform/clock.h"
#include "platform/haptics.h"
#include "platform/secure/memory_secure_store.h"
#include "services/link/family_services.h"
#include "services/link/luro_link.h"

#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class AppScope;
class AppState;
class Navigator;
class RemoteScreen;

// A link whose commands wait until the test answers them, one by one, in the order sent; every
// command is noted with its connection kind. UI thread only.
class HeldLink final : public LuroLink
{
public:
    struct Sent
    {
        QJsonObject command;
        bool remote = false;
        SharedOutcome<LinkReply> reply;
    };

    HeldLink();

    QList<std::shared_ptr<Sent>> sent;
    // Answers at once instead of holding, when set.
    std::function<std::optional<LinkReply>(const QJsonObject &)> autoAnswer;

    QCoro::Task<LinkReply> send(LinkDevice device, QJsonObject command, bool remote = false) override;
    bool isPaired(const QString &) const override { return true; }
    // The "do" of every command sent, in order.
    QStringList whats() const;
    // Answers the oldest command still waiting.
    void answer(LinkReply reply);
    int waiting() const;
};

// The family view as a test scripts it: its devices and their statuses; refresh() notes the call.
class ScriptedFamily final : public FamilyRemote
{
public:
    QList<LinkDevice> list;
    QHash<QString, QJsonObject> status;
    int refreshes = 0;
    QList<QString> remembered;

    QList<LinkDevice> devices() const override { return list; }
    QHash<QString, QJsonObject> statuses() const override { return status; }
    QHash<QString, QString> openRequests() const override { return {}; }
    bool enabled() const override { return false; }
    QCoro::Task<void> refresh() override;
    void remember(const LinkDevice &device) override { remembered << device.id; }
    QCoro::Task<bool> setEnabled(bool) override;
    QCoro::Task<void> restore() override;
    QCoro::Task<void> openNotification() override;
    void dispose() override {}
};

class CountingHaptics final : public Haptics
{
public:
    int clicks = 0;
    void selectionClick() override { ++clicks; }
};

// A phone showing the remote page for the TV "tv1" over a held link, on manual timers, in a
// window of the size given. UI thread only.
struct RemoteRig
{
    explicit RemoteRig(QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::phone);
    ~RemoteRig();

    // Opens the page; openParents as given.
    RemoteScreen *open(bool openParents = false);
    // Lets the page run its first frame and answers its first status with `status`.
    void answerStatus(const QJsonObject &status);
    LinkDevice tv() const;

    KitTest::Environment kit;
    ManualClock clock{QDateTime::fromMSecsSinceEpoch(1'800'000'000'000)};
    ManualTimers timers{clock};
    QTemporaryDir preferences;
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    HeldLink *link = nullptr;
    ScriptedFamily *family = nullptr;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    RemoteScreen *page = nullptr;
    std::shared_ptr<CountingHaptics> haptics = std::make_shared<CountingHaptics>();
};
