#pragma once

#include "platform/async_wait.h"
#include "services/link/luro_link.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <functional>
#include <optional>

// Where a test's link receives when something starts it: loopback, on ports the system picks,
// and its discovery asks nobody, so no test listens on or sends to the home network. Clock and
// timers: none takes the system's.
LinkPlatform quietLinkPlatform(const Clock *clock = nullptr, Timers *timers = nullptr);

// A device of the home network as a test scripts it: its name and link id, whether it is paired
// (or has dropped the pairing, or was never paired), whether it is offline, and how it answers a
// command. Commands and replies cross as JSON text, as they would over the link.
struct ScriptedPeer
{
    enum class Pairing { paired, lapsed, never };
    using Answer = std::function<LinkReply(const QJsonObject &command)>;

    LinkDevice device;
    Pairing pairing = Pairing::paired;
    bool offline = false;
    Answer answer;

    // Answers every command with the same reply, given as its JSON text
    // ({"ok": ..., "why": ..., "data": {...}}).
    static Answer replying(const QByteArray &json);
};

// The device link over scripted peers. Sends to a peer that is offline answer "offline", to one
// that is not paired "unpaired". It notes every command sent and every discovery; while held,
// discovery waits for release(). It opens nothing of the real link. UI thread only.
class FakeLink final : public LuroLink
{
public:
    FakeLink() : LuroLink(nullptr, quietLinkPlatform()) {}

    QList<ScriptedPeer> devices;
    QList<QPair<QString, QJsonObject>> sent; // peer id, command as the peer read it
    int discoveries = 0;

    ScriptedPeer &add(const QString &id, const QString &name, ScriptedPeer::Answer answer,
                      ScriptedPeer::Pairing pairing = ScriptedPeer::Pairing::paired);
    void holdDiscovery() { m_gate.emplace(); }
    void release();
    // The "do" fields sent to a peer, in order.
    QStringList commandsTo(const QString &peerId) const;

    QCoro::Task<QList<LinkDevice>> discover() override;
    bool isPaired(const QString &id) const override;
    QList<LinkPeer> peers() const override;
    QCoro::Task<LinkReply> send(LinkDevice device, QJsonObject command, bool remote = false) override;

private:
    const ScriptedPeer *find(const QString &id) const;
    std::optional<SharedOutcome<>> m_gate;
};
