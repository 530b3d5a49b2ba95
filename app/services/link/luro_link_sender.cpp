// The sending side of the link: sealed commands, their transport and discovery.
#include "services/link/luro_link.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "platform/json_read.h"
#include "platform/timers.h"
#include "services/link/link_discovery.h"
#include "services/link/link_seal.h"
#include "services/link/link_wire.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QUrl>

namespace {

const QString kOffline = QStringLiteral("offline");
const QString kSenderNotPaired = QStringLiteral("not_paired");
constexpr std::chrono::milliseconds kRemoteConnect{3'000};
constexpr std::chrono::milliseconds kRemoteIdle{15'000};
constexpr std::chrono::milliseconds kOneShotConnect{4'000};

// An epoch worth keeping: a text of 24 to 64 characters.
std::optional<QString> epochOf(const LinkReply &hello)
{
    const QJsonValue epoch = hello.data.value(QStringLiteral("epoch"));
    // Both ends are included: 24 and 64 pass, 23 and 65 do not. A rejected epoch leaves the reply
    // itself valid; negotiate() just stores nothing.
    if (!hello.ok || !epoch.isString() || epoch.toString().size() < 24 || epoch.toString().size() > 64)
        return std::nullopt;
    return epoch.toString();
}

// Reads strictly: only a JSON true counts as success, so 1 or the text "true" is a failure. A
// missing reason becomes empty text, and data that is no object becomes an empty one.
LinkReply replyOf(const QJsonObject &o)
{
    const QJsonValue data = o.value(QStringLiteral("data"));
    return LinkReply{.ok = o.value(QStringLiteral("ok")) == QJsonValue(true),
                     .why = o.value(QStringLiteral("why")).toString(),
                     .data = data.isObject() ? data.toObject() : QJsonObject()};
}

} // namespace

// Sends a command under the receiver's epoch, asking for it with a hello first when none is
// stored. Two rounds are the limit. Say the stored epoch is outdated: round 1 is answered "epoch"
// and the entry is removed, round 2 greets, stores the new one and sends again, and its reply is
// returned whatever it says.
QCoro::Task<LinkReply> LuroLink::send(LinkDevice device, QJsonObject command, bool remote)
{
    const CancelToken alive = m_life.token();
    // A hello carries no epoch and must not trigger another hello, so it skips the loop.
    if (command.value(QStringLiteral("do")) == QJsonValue(QStringLiteral("hello"))) {
        auto once = sendOnce(device, command, remote);
        co_return co_await std::move(once);
    }
    const QString key = device.key();
    // The second round follows an "epoch" answer: the receiver has restarted since its hello.
    for (int round = 1;; ++round) {
        if (!m_theirEpochs.contains(key)) {
            auto hello = negotiate(device, remote);
            const LinkReply greeted = co_await std::move(hello);
            if (alive.cancelled())
                co_return LinkReply::refused(kOffline);
            if (!greeted.ok)
                co_return greeted;
        }
        QJsonObject copy = command;
        // May be missing even after a good hello, when the epoch was rejected; the command then
        // goes out without one, and the receiver accepts that only after its start window.
        if (const auto epoch = m_theirEpochs.constFind(key); epoch != m_theirEpochs.cend())
            copy.insert(QStringLiteral("epoch"), *epoch);
        auto sending = sendOnce(device, copy, remote);
        const LinkReply reply = co_await std::move(sending);
        if (alive.cancelled())
            co_return LinkReply::refused(kOffline);
        if (reply.why != QStringLiteral("epoch") || round == 2)
            co_return reply;
        m_theirEpochs.remove(key);
    }
}

QCoro::Task<LinkReply> LuroLink::negotiate(LinkDevice device, bool remote)
{
    auto hello = sendOnce(device, QJsonObject{{QStringLiteral("do"), QStringLiteral("hello")}}, remote);
    const LinkReply reply = co_await std::move(hello);
    if (const std::optional<QString> epoch = epochOf(reply))
        m_theirEpochs.insert(device.key(), *epoch);
    co_return reply;
}

// One sealed exchange over /v2/cmd. Failures in sealing, transport or reading come back as
// "offline" refusals, so callers tell them from a device that no longer knows this one by the
// reason alone.
QCoro::Task<LinkReply> LuroLink::sendOnce(LinkDevice device, QJsonObject command, bool keep)
{
    const CancelToken alive = m_life.token();
    if (!findPeer(device.id)) {
        auto reading = ensurePeersRead();
        co_await std::move(reading);
        if (alive.cancelled())
            co_return LinkReply::refused(kOffline);
    }
    const LinkPeer *known = findPeer(device.id);
    if (!known)
        co_return LinkReply::refused(kSenderNotPaired);
    // Copied because the token is needed again after the post, when the peer list may have
    // changed.
    const LinkPeer peer = *known;
    command.insert(QStringLiteral("ts"), clock().nowMs());
    const QByteArray sealed = LinkSeal::seal(LinkSeal::wayKey(peer.token, LinkSeal::Way::request, m_id, device.id),
                                             LinkWire::text(command), LinkSeal::commandLabel());
    QByteArray answer;
    try {
        if (sealed.isEmpty())
            throw LuroError(QStringLiteral("The command could not be sealed."));
        auto posting = postBytes(device, QStringLiteral("/v2/cmd"), sealed, keep ? kRemoteTimeout : kCommandTimeout,
                                 {{"x-luro-id", m_id.toUtf8()}}, keep);
        answer = co_await std::move(posting);
    } catch (...) {
        if (alive.cancelled())
            co_return LinkReply::refused(kOffline);
        // A kept connection that failed is dropped, so the next remote command starts with a new
        // client.
        if (keep)
            closeRemote();
        co_return LinkReply::refused(kOffline);
    }
    if (alive.cancelled())
        co_return LinkReply::refused(kOffline);
    // The key has the two ids swapped and the reply way, mirroring sealedReply(), and the nonce
    // sent must fit as well.
    const std::optional<QByteArray> opened = LinkSeal::unseal(
        LinkSeal::wayKey(peer.token, LinkSeal::Way::reply, device.id, m_id), answer, LinkSeal::nonceOf(sealed));
    if (!opened) {
        // A receiver that cannot open the command has no key to answer with, so its refusal
        // arrives as plain JSON. Other unsealed answers count as offline and leave the forgotten
        // mark as it was.
        const std::optional<QJsonObject> refusal = JsonRead::object(answer);
        if (refusal && refusal->value(QStringLiteral("why")).toString() == kSenderNotPaired) {
            setForgotten(device.id, true);
            co_return LinkReply::refused(kSenderNotPaired);
        }
        co_return LinkReply::refused(kOffline);
    }
    const std::optional<QJsonObject> reply = JsonRead::object(*opened);
    if (!reply) {
        if (keep)
            closeRemote();
        co_return LinkReply::refused(kOffline);
    }
    // A reply that opened shows the pairing still holds, even when the command itself was refused,
    // so the mark is cleared.
    setForgotten(device.id, false);
    co_return replyOf(*reply);
}

QCoro::Task<QByteArray> LuroLink::postBytes(LinkDevice device, QString path, QByteArray bytes,
                                            std::chrono::milliseconds timeout,
                                            QList<QPair<QByteArray, QByteArray>> headers, bool keep)
{
    HttpRequest request;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(device.address);
    url.setPort(device.port);
    url.setPath(path);
    request.url = url;
    request.method = "POST";
    request.body = bytes;
    request.maxRedirects = 0;
    request.headers = {{"Content-Type", path == QStringLiteral("/v2/cmd") ? QByteArray("application/octet-stream")
                                                                          : QByteArray("application/json; charset=utf-8")}};
    request.headers += headers;
    request.limits.maxBytes = kMaxReply;
    request.limits.connectTimeout = keep ? kRemoteConnect : kOneShotConnect;
    request.limits.headTimeout = timeout;
    request.limits.idleTimeout = timeout;
    request.limits.totalTimeout = 2 * timeout;
    if (!keep) {
        // A client of its own, closed with its connection once the exchange ends either way.
        HttpClient client;
        auto exchange = client.get(std::move(request));
        const HttpResponse response = co_await std::move(exchange);
        co_return response.body;
    }
    const CancelToken alive = m_life.token();
    ++m_remoteInFlight;
    // Counts the exchange down on every way out, exceptions included, and the last one to finish
    // starts the idle wait. The guarded pointer covers a link that is gone by then.
    struct InFlight
    {
        QPointer<LuroLink> link;
        ~InFlight()
        {
            if (link && --link->m_remoteInFlight == 0)
                link->armRemoteIdle();
        }
    } inFlight{this};
    auto exchange = remoteClient().get(std::move(request));
    const HttpResponse response = co_await std::move(exchange);
    alive.throwIfCancelled();
    co_return response.body;
}

// Serves unsealed JSON steps with a one-shot client. Unlike sendOnce() it throws on failure, so
// callers must handle transport errors and an answer that is no JSON object.
QCoro::Task<QJsonObject> LuroLink::post(LinkDevice device, QString path, QJsonObject object,
                                        std::chrono::milliseconds timeout)
{
    auto posting = postBytes(device, path, LinkWire::text(object), timeout, {}, false);
    const QByteArray answer = co_await std::move(posting);
    const std::optional<QJsonObject> reply = JsonRead::object(answer);
    if (!reply)
        throw LuroError(QStringLiteral("The device sent no JSON object."));
    co_return *reply;
}

HttpClient &LuroLink::remoteClient()
{
    if (!m_remoteClient)
        m_remoteClient = std::make_unique<HttpClient>();
    return *m_remoteClient;
}

// Each finished use only moves the starting point on; a wait already running picks it up. If uses
// end at 100,000 and 109,000, the wait wakes at 115,000, finds 109,000 + 15,000 - 115,000 = 9,000
// left and sleeps that long before closing.
void LuroLink::armRemoteIdle()
{
    m_remoteIdleFrom = uptimeMs();
    if (m_remoteIdleArmed)
        return;
    m_remoteIdleArmed = true;
    // One wait at a time: when it ends early for a later use, it waits for the rest.
    auto idle = [](QPointer<LuroLink> self, std::chrono::milliseconds wait, Timers &timers) -> QCoro::Task<void> {
        while (true) {
            auto sleeping = timers.sleep(wait);
            co_await std::move(sleeping);
            if (!self)
                co_return;
            const qint64 left = self->m_remoteIdleFrom + kRemoteIdle.count() - self->uptimeMs();
            if (self->m_remoteInFlight == 0 && left > 0) {
                wait = std::chrono::milliseconds(left);
                continue;
            }
            // With a request in flight the wait ends without closing; the flag is cleared so that
            // the end of that request can arm a new one.
            self->m_remoteIdleArmed = false;
            if (self->m_remoteInFlight == 0)
                self->closeRemote();
            co_return;
        }
    };
    detach(idle(this, kRemoteIdle, timers()), QStringLiteral("Remote connection"));
}

void LuroLink::closeRemote()
{
    m_remoteClient.reset();
}

// ---- Discovery ------------------------------------------------------------------------------

QCoro::Task<QList<LinkDevice>> LuroLink::discover()
{
    const CancelToken alive = m_life.token();
    auto socket = std::make_shared<QUdpSocket>();
    // Port 0 lets the system choose, so asking does not clash with the receiver's own discovery
    // port; a failed bind looks like finding nothing.
    if (!socket->bind(m_platform.bindAddress, 0))
        co_return {};
    auto found = std::make_shared<QMap<QString, LinkDevice>>();
    const QString ownId = m_id;
    const auto judge = m_platform.callerAddress;
    // The handler captures no link, and holds the socket as a plain pointer because a shared one
    // inside the socket's own connection would keep it alive for good.
    QObject::connect(socket.get(), &QUdpSocket::readyRead, socket.get(), [socket = socket.get(), found, ownId, judge] {
        while (socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket->receiveDatagram();
            const QHostAddress source = judge ? judge(datagram.senderAddress()) : datagram.senderAddress();
            // Keyed by id, so a device that answers several passes is listed once, with its latest
            // answer.
            if (std::optional<LinkDevice> device = LinkDiscovery::deviceFrom(datagram.data(), source, ownId))
                found->insert(device->id, *device);
        }
    });
    const QByteArray query = LinkDiscovery::query(ownId);
    QList<QPair<QHostAddress, quint16>> targets;
    QList<QPair<QHostAddress, quint16>> lastPass;
    if (m_platform.discoveryTargets) {
        targets = *m_platform.discoveryTargets;
        lastPass = targets;
    } else {
        const QList<QHostAddress> own = LinkDiscovery::ownAddresses();
        for (const QHostAddress &address : LinkDiscovery::askTargets(own))
            targets.append({address, kDiscoveryPort});
        lastPass = targets;
        // The sweep joins only the third pass, after the usual targets were asked twice.
        for (const QHostAddress &address : LinkDiscovery::sweep(LinkDiscovery::ownAddresses()))
            lastPass.append({address, kDiscoveryPort});
    }
    Timers &pauses = timers();
    for (int pass = 1; pass <= 3; ++pass) {
        for (const auto &[address, port] : pass < 3 ? targets : lastPass)
            socket->writeDatagram(query, address, port);
        // Answers are collected by the handler during these pauses, so the last pass needs its
        // pause as well.
        auto pause = pauses.sleep(kPassPause);
        co_await std::move(pause);
        if (alive.cancelled())
            co_return {};
    }
    socket->close();
    QList<LinkDevice> devices = found->values();
    LinkDiscovery::sortByName(devices);
    co_return devices;
}
