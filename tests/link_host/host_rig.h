#pragma once

#include "content_rig.h"

#include "support/kit_test.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/link/luro_link.h"
#include "services/settings/settings_store.h"
#include "ui/kit/navigation/player_page.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class AppScope;
class LinkHost;
class Navigator;
class RecordingRemoteHands;
class FakeFamilyPush;

// The other device of a two-device test: its own preferences, secure store and link on
// 127.0.0.2, on the host rig's clocks, receiving with its discovery on the port given and noting
// the pairing requests it is asked. UI thread only.
struct PeerSide
{
    PeerSide(ManualClock &clock, ManualTimers &timers, ManualMonotonicClock &uptime, const QString &name,
             quint16 discoveryPort);
    ~PeerSide();
    LinkDevice device() const;

    QTemporaryDir dir;
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LuroLink> link;
    QList<std::shared_ptr<LinkPairRequest>> requests;
};

// The link host as the root puts it: around a page stack with one page, under the state's scope,
// over the content rig's state (generated catalogue, Kids channel "live:k1", locked group
// "late", PIN "1234") whose link is bound to 127.0.0.3 with ports the system picks. The player
// opener, the PIN question, the remote's hands and the family registration record what they are
// asked. UI thread only.
class HostRig
{
public:
    explicit HostRig(QSize size = QSize(1280, 720));
    ~HostRig();

    AppState &state() const { return *content->state; }
    ManualTimers &timers() const { return content->timers; }
    // Runs a command as the phone "phone1" would, moving the manual timers until it ends.
    LinkReply run(const QJsonObject &command);
    LinkReply run(const QString &what, QJsonObject fields = {});
    // The command with the device's "profile" and "account".
    QJsonObject request(const QString &what, QJsonObject fields = {}) const;
    // Moves the manual timers in steps of 100 ms until the condition holds (at most `limit`).
    bool drive(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The other device, receiving on 127.0.0.2, which this device's discovery asks; made on
    // first use.
    PeerSide &peer();
    // The TV as discovery would give it.
    LinkDevice tvDevice() const;
    void setLocked(bool locked);
    // Kids mode on or off, told to the state's listeners as entering it does.
    void setKids(bool on);

    KitTest::Environment kit;
    ManualMonotonicClock uptime;
    QTemporaryDir linkDir;
    std::shared_ptr<MemorySecureStore> linkSecure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<SettingsStore> linkSettings;
    std::unique_ptr<ContentRig> content;
    AppScope *scope = nullptr;
    Navigator *pages = nullptr;
    LinkHost *host = nullptr;

    std::shared_ptr<RecordingRemoteHands> hands;
    QList<PlayerPage> opened;
    QStringList pinLabels;
    bool pinAnswer = true;
    QStringList browsed;
    bool browserOpens = true;

private:
    quint16 m_peerDiscovery = 0;
    std::unique_ptr<PeerSide> m_peer;
};
