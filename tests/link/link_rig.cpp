/*
 * Builds the pair of devices the link tests run on, pairs them, and seals and opens commands by
 * hand so that a test can send raw requests. Each side sets up its stores, points its platform at
 * the rig's shared clock, uptime and timers, and then makes its link. While pairing, the sender's
 * half runs as a task; the receiver's hook collects the request, and the rig compares the codes
 * and gives the answer.
 */
#include "link_rig.h"

#include "support/await.h"

#include "platform/json_read.h"
#include "services/link/link_seal.h"
#include "services/link/link_wire.h"

#include <QJsonDocument>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// Taking the command by value lets the coroutine own it; the side is a bare pointer and must
// outlive the call.
QCoro::Task<LinkReply> answerCommand(LinkSide *side, QJsonObject command)
{
    side->commands << command;
    co_return LinkReply{.ok = true,
                        .why = QStringLiteral("done"),
                        .data = QJsonObject{{QStringLiteral("seen"), command.value(QStringLiteral("do"))}}};
}

} // namespace

LinkSide::LinkSide(LinkRig &owner, QString address, QString name)
    : rig(owner), secure(std::make_shared<MemorySecureStore>()), m_address(std::move(address)), m_name(std::move(name))
{
    settings = std::make_unique<SettingsStore>(secure, rig.clock, m_dir.filePath(QStringLiteral("preferences.json")));
    awaitTask(settings->init());
    platform.clock = &rig.clock;
    platform.uptime = &rig.uptime;
    platform.timers = &rig.timers;
    platform.bindAddress = QHostAddress(m_address);
    platform.httpPort = 0;
    platform.discoveryPort = 0;
    make(Start::settled);
}

LinkSide::~LinkSide() = default;

void LinkSide::make(Start start)
{
    link = std::make_unique<LuroLink>(settings.get(), platform);
    // Of the link's hooks only this one is set here, so after restart() the caller has to call
    // receive() and answerCommands() again.
    link->onPairRequest = [this](std::shared_ptr<LinkPairRequest> request) { requests << request; };
    // The uptime belongs to the rig, so settling one side moves it for the other as well.
    if (start == Start::settled)
        rig.uptime.advance(std::chrono::milliseconds(LuroLink::kStartWindowMs + 1000));
}

void LinkSide::restart(Start start)
{
    // The old link goes first, so that two links never work over the same stores.
    link.reset();
    ManualTimers::settle();
    make(start);
}

bool LinkSide::receive()
{
    awaitTask(link->load(m_name));
    awaitTask(link->startReceiving());
    return link->receiving();
}

LinkDevice LinkSide::device() const
{
    return LinkDevice{link->id(), link->name(), m_address, link->httpPort()};
}

void LinkSide::answerCommands()
{
    link->onCommand = [this](LinkPeer, QJsonObject command) { return answerCommand(this, std::move(command)); };
}

QString LinkSide::storedPeers() const
{
    return secure->entries().value(QStringLiteral("link_peers"));
}

LinkRig::LinkRig()
{
    tv = std::make_unique<LinkSide>(*this, QStringLiteral("127.0.0.3"), QStringLiteral("Lounge TV"));
    phone = std::make_unique<LinkSide>(*this, QStringLiteral("127.0.0.2"), QStringLiteral("Ann's phone"));
    tv->receive();
    // The phone is loaded but does not receive; a test that sends to it has to call receive() on
    // it first.
    awaitTask(phone->link->load(QStringLiteral("Ann's phone")));
    tv->answerCommands();
}

LinkRig::~LinkRig()
{
    // The sides point into the rig's clock and timers, so they go while those still exist, and
    // settle() runs after both.
    phone.reset();
    tv.reset();
    ManualTimers::settle();
}

LinkReply LinkRig::pair(Approval approval)
{
    return pair(*phone, *tv, approval);
}

LinkReply LinkRig::pair(LinkSide &sender, LinkSide &receiver, Approval approval)
{
    // Requests of earlier pairings stay in the list, so a new one is recognised by the count.
    const qsizetype before = receiver.requests.size();
    const auto started = awaitTask(sender.link->pairStart(receiver.device()));
    if (!started.ok() || !*started.value)
        return LinkReply::refused(QStringLiteral("no pairing"));
    const LinkPairing pairing = **started.value;
    // Not awaited here: the receiver's answer is given further down on this same thread.
    auto finish = startTask(sender.link->pairFinish(pairing));
    [[maybe_unused]] const bool asked = QTest::qWaitFor([&] { return receiver.requests.size() > before; }, 5000);
    if (receiver.requests.size() > before) {
        const std::shared_ptr<LinkPairRequest> request = receiver.requests.last();
        if (request->code() != pairing.code)
            return LinkReply::refused(QStringLiteral("codes differ"));
        if (approval != Approval::none) {
            request->answer(approval == Approval::yes);
        } else {
            // Once the TV waits for its person (until the expiry), let the expiry pass.
            [[maybe_unused]] const bool expiring = QTest::qWaitFor([&] { return std::any_of(timers.asked.cbegin(), timers.asked.cend(), [](auto wait) { return wait > 100s; }); }, 5000);
            // Advancing before that wait exists would not end it, hence the check above.
            timers.advance(121s);
        }
    }
    [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return finish->finished; }, 10000);
    return finish->value.value_or(LinkReply::refused(QStringLiteral("unfinished")));
}

QByteArray sealFor(const LinkSide &from, const LinkSide &to, const QJsonObject &command)
{
    const LinkPeer *peer = nullptr;
    // The local copy keeps the peer that the pointer refers to alive until the seal is made.
    const QList<LinkPeer> peers = from.link->peers();
    for (const LinkPeer &p : peers)
        if (p.id == to.link->id())
            peer = &p;
    if (!peer)
        return {};
    return LinkSeal::seal(LinkSeal::wayKey(peer->token, LinkSeal::Way::request, from.link->id(), to.link->id()),
                          LinkWire::text(command), LinkSeal::commandLabel());
}

std::optional<QJsonObject> openReply(const LinkSide &from, const LinkSide &to, const QByteArray &request,
                                     const QByteArray &reply)
{
    for (const LinkPeer &peer : from.link->peers()) {
        if (peer.id != to.link->id())
            continue;
        // The key uses the reply's direction with the ids swapped, and the request's nonce ties
        // the reply to that request.
        const std::optional<QByteArray> opened = LinkSeal::unseal(
            LinkSeal::wayKey(peer.token, LinkSeal::Way::reply, to.link->id(), from.link->id()), reply,
            LinkSeal::nonceOf(request));
        if (opened)
            return JsonRead::object(*opened);
    }
    return std::nullopt;
}

QByteArray commandRequest(const QString &senderId, const QByteArray &envelope)
{
    return "POST /v2/cmd HTTP/1.1\r\nHost: 127.0.0.3\r\nx-luro-id: " + senderId.toUtf8()
        + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(envelope.size())
        + "\r\n\r\n" + envelope;
}
