/*
 * Stands in for the device link with a list of scripted devices. send() turns the command into
 * JSON text and back, notes it in sent, finds the device by id and lets its answer function build
 * the reply, which crosses as text too. discover() reads the same list, so a change to a device
 * shows in the next call. holdDiscovery() and release() work as a pair around a discovery that
 * should stay pending.
 */
#include "support/fake_link.h"

#include <QJsonDocument>
#include <QStringList>

namespace {

// Writes the object as text and parses it again, so the peer sees only what JSON can carry: a NaN,
// for example, arrives as null.
QJsonObject acrossTheWire(const QJsonObject &object)
{
    return QJsonDocument::fromJson(QJsonDocument(object).toJson(QJsonDocument::Compact)).object();
}

LinkReply replyFromText(const QByteArray &json)
{
    // Text that does not parse to an object gives an empty one, which reads as ok false, an empty
    // why and empty data. Missing fields get the same defaults.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    return LinkReply{.ok = o.value(QStringLiteral("ok")).toBool(),
                     .why = o.value(QStringLiteral("why")).toString(),
                     .data = o.value(QStringLiteral("data")).toObject()};
}

QByteArray replyText(const LinkReply &reply)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), reply.ok},
                                     {QStringLiteral("why"), reply.why},
                                     {QStringLiteral("data"), reply.data}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

LinkPlatform quietLinkPlatform(const Clock *clock, Timers *timers)
{
    LinkPlatform platform;
    platform.clock = clock;
    platform.timers = timers;
    platform.bindAddress = QHostAddress(QHostAddress::LocalHost);
    platform.httpPort = 0;
    platform.discoveryPort = 0;
    platform.discoveryTargets = QList<QPair<QHostAddress, quint16>>{};
    return platform;
}

ScriptedPeer::Answer ScriptedPeer::replying(const QByteArray &json)
{
    return [json](const QJsonObject &) { return replyFromText(json); };
}

// The reference points into devices, so a later add() can move the list and leave it dangling.
// Change the device through it before adding the next.
ScriptedPeer &FakeLink::add(const QString &id, const QString &name, ScriptedPeer::Answer answer,
                            ScriptedPeer::Pairing pairing)
{
    devices << ScriptedPeer{.device = LinkDevice{id, name, QStringLiteral("192.168.1.40"), kHttpPort}, .pairing = pairing, .offline = false, .answer = std::move(answer)};
    return devices.last();
}

void FakeLink::release()
{
    if (!m_gate)
        return;
    // The gate is copied out and the member cleared before it succeeds, so code that runs from
    // succeed() finds no gate and may hold discovery anew.
    SharedOutcome<> gate = *m_gate;
    m_gate.reset();
    gate.succeed();
}

QStringList FakeLink::commandsTo(const QString &peerId) const
{
    QStringList out;
    for (const auto &[id, command] : sent) {
        if (id == peerId)
            out << command.value(QStringLiteral("do")).toString();
    }
    return out;
}

const ScriptedPeer *FakeLink::find(const QString &id) const
{
    for (const ScriptedPeer &device : devices) {
        if (device.device.id == id)
            return &device;
    }
    return nullptr;
}

QCoro::Task<QList<LinkDevice>> FakeLink::discover()
{
    ++discoveries;
    if (m_gate) {
        auto waiting = m_gate->wait();
        co_await waiting;
    }
    // Read after the wait, so devices changed while discovery was held are reported as they are
    // now.
    QList<LinkDevice> found;
    for (const ScriptedPeer &device : devices) {
        if (!device.offline)
            found << device.device;
    }
    co_return found;
}

bool FakeLink::isPaired(const QString &id) const
{
    const ScriptedPeer *device = find(id);
    return device && device->pairing == ScriptedPeer::Pairing::paired;
}

QList<LinkPeer> FakeLink::peers() const
{
    QList<LinkPeer> out;
    for (const ScriptedPeer &device : devices) {
        // A lapsed device stays listed although isPaired() denies it.
        if (device.pairing != ScriptedPeer::Pairing::never)
            out << LinkPeer{device.device.id, device.device.name, QByteArray(32, 'k')};
    }
    return out;
}

QCoro::Task<LinkReply> FakeLink::send(LinkDevice target, QJsonObject command, bool)
{
    const QJsonObject read = acrossTheWire(command);
    // Noted before the checks, so commands to offline, unpaired or unknown devices count as sent
    // too.
    sent << qMakePair(target.id, read);
    const ScriptedPeer *device = find(target.id);
    if (!device || device->offline)
        co_return LinkReply{.ok = false, .why = QStringLiteral("offline"), .data = {}};
    if (device->pairing != ScriptedPeer::Pairing::paired)
        co_return LinkReply{.ok = false, .why = QStringLiteral("unpaired"), .data = {}};
    co_return replyFromText(replyText(device->answer(read)));
}
