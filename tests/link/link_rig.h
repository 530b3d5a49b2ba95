#pragma once

#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/link/luro_link.h"
#include "services/settings/settings_store.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class LinkRig;

// One device of a link test: its own preferences file and secure store, a link bound to its own
// loopback address with ports the system picks, and the commands its hook was given.
class LinkSide
{
public:
    LinkSide(LinkRig &rig, QString address, QString name);
    ~LinkSide();

    // A new link over the same stores (a restart of the program: a new epoch, no replay table),
    // by default with its uptime past the start window.
    enum class Start { settled, fresh };
    void restart(Start start = Start::settled);
    // Loads the link and starts receiving; false when the server did not bind.
    bool receive();
    // The device as discovery would give it.
    LinkDevice device() const;
    QHostAddress host() const { return QHostAddress(m_address); }
    // Answers every command {"ok": true, "why": "done", "data": {"seen": <its "do">}}.
    void answerCommands();
    // The stored "link_peers" text, empty when none.
    QString storedPeers() const;

    LinkRig &rig;
    std::shared_ptr<MemorySecureStore> secure;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<LuroLink> link;
    QList<QJsonObject> commands;
    QList<std::shared_ptr<LinkPairRequest>> requests;
    LinkPlatform platform;

private:
    void make(Start start);

    QTemporaryDir m_dir;
    QString m_address;
    QString m_name;
};

// A TV on 127.0.0.3 that receives and a phone on 127.0.0.2 that sends, on one manual clock and
// manual timers, each with an uptime past the start window. UI thread only.
class LinkRig
{
public:
    enum class Approval { yes, no, none };

    LinkRig();
    ~LinkRig();

    // The phone (or sender) pairs with the TV (or receiver), whose person answers as told; the
    // sender's outcome.
    LinkReply pair(Approval approval = Approval::yes);
    LinkReply pair(LinkSide &sender, LinkSide &receiver, Approval approval = Approval::yes);

    ManualClock clock;
    ManualTimers timers{clock};
    ManualMonotonicClock uptime;
    std::unique_ptr<LinkSide> tv;
    std::unique_ptr<LinkSide> phone;
};

// Seals a command as the phone would for the TV.
QByteArray sealFor(const LinkSide &from, const LinkSide &to, const QJsonObject &command);
// Opens a sealed reply to the request.
std::optional<QJsonObject> openReply(const LinkSide &from, const LinkSide &to, const QByteArray &request,
                                     const QByteArray &reply);
// The POST of a command of the sender to "/v2/cmd".
QByteArray commandRequest(const QString &senderId, const QByteArray &envelope);
