// The receiving side of the link: the server and the discovery socket, requests and sealed
// commands.
#include "services/link/luro_link.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/json_read.h"
#include "platform/server/http_server.h"
#include "platform/timers.h"
#include "services/link/link_discovery.h"
#include "services/link/link_pending.h"
#include "services/link/link_seal.h"
#include "services/link/link_wire.h"

#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QUdpSocket>


namespace {

// Malformed, misrouted and disallowed requests all carry this one reason, so only the status tells
// them apart.
const QString kReceiverBad = QStringLiteral("bad");

} // namespace

LuroLink::Answer LuroLink::plain(int status, const QJsonObject &object)
{
    return Answer{status, LinkWire::text(object), false};
}

LuroLink::Answer LuroLink::plainWhy(int status, const QString &why)
{
    return plain(status, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("why"), why}});
}

// Only the HTTP server counts here: losing the discovery socket alone leaves this true.
bool LuroLink::receiving() const
{
    return m_server && m_server->isListening();
}

// Zero stands for no server; answerDatagrams() relies on that to fall back to the configured port.
quint16 LuroLink::httpPort() const
{
    return m_server ? m_server->port() : 0;
}

quint16 LuroLink::discoveryPort() const
{
    return m_udp ? m_udp->localPort() : 0;
}

// ---- Start and stop -------------------------------------------------------------------------

QCoro::Task<void> LuroLink::startReceiving()
{
    const CancelToken alive = m_life.token();
    m_wantReceiving = true;
    m_retryPending = false;
    // Moving the retry count on retires a retry that is still sleeping, since this start does its
    // work.
    ++m_retryGen;
    // A newer start or a stop outdates this one. If this call takes generation 4 and waits while
    // another takes 5, startStep(4) sees 5 and returns without opening anything.
    const quint64 generation = ++m_receiverGen;
    auto entering = m_receiverQueue.enter();
    AsyncLane::Turn turn = co_await entering;
    alive.throwIfCancelled();
    try {
        auto step = startStep(generation);
        co_await std::move(step);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        // A failed step leaves the queue running; the retry below tries again.
    }
    alive.throwIfCancelled();
    turn.release();
    if (m_receiverGen == generation)
        retryReceiver();
}

// Opens only what is missing, so it serves a first start as well as a repair after one half was
// lost. If the server cannot listen, the discovery socket is not tried in this step and the retry
// begins with the server again.
QCoro::Task<void> LuroLink::startStep(quint64 generation)
{
    if (m_receiverGen != generation)
        co_return;
    // The mark never moves backwards here: command() refuses what it has opened while the clock
    // reads earlier than this.
    m_lastNowMs = std::max(m_lastNowMs, clock().nowMs());
    if (!m_server) {
        HttpServerCaps caps;
        caps.idleTimeout = kServerIdle;
        caps.bodyWait = kBodyDeadline;
        // A request can arrive through the server's handler after the link is gone, so it holds a
        // guarded pointer that serve() checks.
        QPointer<LuroLink> self(this);
        auto *server = new HttpServer(caps, timers(), [self](std::shared_ptr<HttpExchange> exchange) {
            return serve(self, std::move(exchange));
        });
        if (!server->listen(m_platform.bindAddress, m_platform.httpPort)) {
            delete server;
            co_return;
        }
        // A server stored after a stop has emptied m_server would escape that stop's cleanup, so
        // an outdated start deletes its own.
        if (m_receiverGen != generation) {
            delete server;
            co_return;
        }
        m_server = server;
        ++m_serverRun;
        connect(server, &HttpServer::failed, this, [this, server] { lostServer(server); });
    }
    if (!m_udp) {
        auto *socket = new QUdpSocket;
        if (!socket->bind(m_platform.bindAddress, m_platform.discoveryPort)) {
            delete socket;
        } else if (m_receiverGen != generation) {
            delete socket;
        } else {
            m_udp = socket;
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { answerDatagrams(socket); });
            connect(socket, &QUdpSocket::errorOccurred, this, [this, socket] { lostDiscovery(socket); });
            connect(socket, &QUdpSocket::disconnected, this, [this, socket] { lostDiscovery(socket); });
        }
    }
    if (m_receiverGen == generation)
        Q_EMIT changed();
}

// Keeps at most one retry waiting, and only while receiving is wanted and a half is missing. A
// further failure plans the next one through startReceiving().
void LuroLink::retryReceiver()
{
    if (!m_wantReceiving || m_retryPending || (m_server && m_udp))
        return;
    m_retryPending = true;
    const quint64 retry = ++m_retryGen;
    QPointer<LuroLink> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame while captures end with the lambda object.
    auto wait = [](QPointer<LuroLink> self, quint64 retry, Timers &timers) -> QCoro::Task<void> {
        auto sleeping = timers.sleep(kRetryDelay);
        co_await std::move(sleeping);
        // The count differs when a start or stop came during the sleep; m_retryPending then
        // belongs to that later call.
        if (!self || self->m_retryGen != retry)
            co_return;
        self->m_retryPending = false;
        if (self->m_wantReceiving)
            detach(self->startReceiving(), QStringLiteral("Link receiving"));
    };
    detach(wait(self, retry, timers()), QStringLiteral("Link retry"));
}

void LuroLink::lostServer(HttpServer *server)
{
    if (m_server != server)
        return;
    // Emptied before close(), so a further signal raised by closing fails the check above. The
    // deletion is deferred because this runs inside a signal of the server itself.
    m_server = nullptr;
    server->close();
    server->deleteLater();
    retryReceiver();
}

void LuroLink::lostDiscovery(QUdpSocket *socket)
{
    if (m_udp != socket)
        return;
    m_udp = nullptr;
    socket->close();
    socket->deleteLater();
    retryReceiver();
}

QCoro::Task<void> LuroLink::stopReceiving()
{
    const CancelToken alive = m_life.token();
    m_wantReceiving = false;
    m_retryPending = false;
    ++m_retryGen;
    // The counts move before the wait for the queue, so a start already queued finds itself
    // outdated and does not reopen what is closed here.
    ++m_receiverGen;
    endPairing();
    HttpServer *server = std::exchange(m_server, nullptr);
    QUdpSocket *socket = std::exchange(m_udp, nullptr);
    if (socket) {
        socket->close();
        socket->deleteLater();
    }
    if (server) {
        server->close();
        server->deleteLater();
    }
    auto entering = m_receiverQueue.enter();
    AsyncLane::Turn turn = co_await entering;
    alive.throwIfCancelled();
    Q_EMIT changed();
}

void LuroLink::endPairing()
{
    ++m_pairGen;
    m_startLock.reset();
    // Taken out before the refusal is sent, so code run by that answer no longer finds this
    // pairing open.
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    if (pending && pending->request)
        pending->request->answer(false);
}

// ---- Discovery answers ----------------------------------------------------------------------

void LuroLink::answerDatagrams(QUdpSocket *socket)
{
    while (m_udp == socket && socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        const std::optional<QByteArray> answer =
            LinkDiscovery::answerTo(datagram.data(), judged(datagram.senderAddress()), m_id, m_name,
                                    httpPort() ? httpPort() : m_platform.httpPort);
        if (answer)
            socket->writeDatagram(*answer, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

// ---- Requests -------------------------------------------------------------------------------

QCoro::Task<void> LuroLink::serve(QPointer<LuroLink> self, std::shared_ptr<HttpExchange> exchange)
{
    if (!self) {
        exchange->respond(503, "application/json; charset=utf-8", LinkWire::text(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("why"), kReceiverBad}}));
        co_return;
    }
    auto handling = self->handle(exchange);
    co_await std::move(handling);
}

QCoro::Task<void> LuroLink::handle(std::shared_ptr<HttpExchange> exchange)
{
    const CancelToken alive = m_life.token();
    const QHostAddress caller = judged(exchange->peer());
    Answer answer = plainWhy(400, kReceiverBad);
    if (caller.isNull() || !privateAddress(caller)) {
        answer = plainWhy(403, kReceiverBad);
    } else if (exchange->request().method != "POST" || exchange->declaredLength() > kMaxBody) {
        answer = plainWhy(405, kReceiverBad);
    } else {
        try {
            auto reading = exchange->readBody(kMaxBody, kBodyDeadline);
            const std::optional<QByteArray> body = co_await std::move(reading);
            alive.throwIfCancelled();
            if (!body)
                throw LuroError(QStringLiteral("too big"));
            const QByteArray path = exchange->request().path;
            if (path == "/v2/cmd") {
                auto running = command(QString::fromUtf8(exchange->request().header("x-luro-id")), *body);
                answer = co_await std::move(running);
            } else {
                const std::optional<QJsonObject> o = JsonRead::object(*body);
                if (!o)
                    throw LuroError(QStringLiteral("not a JSON object"));
                bool v4 = false;
                // An IPv4 caller reaching an IPv6 socket shows up in mapped form; turning it back
                // gives the pairing steps one spelling for the same device.
                const quint32 address = caller.toIPv4Address(&v4);
                const QString from = v4 ? QHostAddress(address).toString() : caller.toString();
                if (path == "/v2/pair/start") {
                    auto step = answerPairStart(*o, from);
                    answer = co_await std::move(step);
                } else if (path == "/v2/pair/reveal") {
                    auto step = answerPairReveal(*o, from);
                    answer = co_await std::move(step);
                } else if (path == "/v2/pair/finish") {
                    auto step = answerPairFinish(*o, from);
                    answer = co_await std::move(step);
                } else if (path == "/v2/pair/cancel") {
                    answer = answerPairCancel(*o, from);
                } else {
                    answer = plainWhy(404, kReceiverBad);
                }
            }
            alive.throwIfCancelled();
        } catch (const CancelledError &) {
            throw;
        } catch (...) {
            // An oversized body, text that is not a JSON object and a step that throws all end as
            // the same 400.
            answer = plainWhy(400, kReceiverBad);
        }
    }
    try {
        exchange->respond(answer.status,
                          answer.sealed ? QByteArray("application/octet-stream") : QByteArray("application/json; charset=utf-8"),
                          answer.body);
    } catch (...) {
    }
}

// Seals with the key of the reply direction and binds the text to the request's nonce. sendOnce()
// opens it with the nonce it sent, so a reply to another request does not open.
LuroLink::Answer LuroLink::sealedReply(const LinkPeer &peer, const QByteArray &nonce, int status,
                                       const QJsonObject &reply) const
{
    const QByteArray key = LinkSeal::wayKey(peer.token, LinkSeal::Way::reply, m_id, peer.id);
    const QByteArray sealed = LinkSeal::seal(key, LinkWire::text(reply), nonce);
    if (sealed.isEmpty())
        throw LuroError(QStringLiteral("The reply could not be sealed."));
    return Answer{status, sealed, true};
}

QCoro::Task<LuroLink::Answer> LuroLink::command(QString senderId, QByteArray body)
{
    const CancelToken alive = m_life.token();
    // Sent unsealed, since without a known peer and a working key there is nothing to seal with.
    // Unknown sender, short body and failed opening give the same answer.
    const auto notPaired = [] { return plainWhy(403, QStringLiteral("not_paired")); };
    if (!findPeer(senderId)) {
        auto reading = ensurePeersRead();
        co_await std::move(reading);
        alive.throwIfCancelled();
    }
    const LinkPeer *known = findPeer(senderId);
    if (!known || body.size() < LinkSeal::kMinEnvelope)
        co_return notPaired();
    // A copy, because the peer list may change while onCommand runs.
    const LinkPeer peer = *known;
    const QByteArray key = LinkSeal::wayKey(peer.token, LinkSeal::Way::request, senderId, m_id);
    const std::optional<QByteArray> opened = LinkSeal::unseal(key, body, LinkSeal::commandLabel());
    if (!opened)
        co_return notPaired();
    const QByteArray nonce = LinkSeal::nonceOf(body);
    const auto reply = [&](int status, const QString &why) {
        return sealedReply(peer, nonce, status, QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("why"), why}});
    };

    const std::optional<QJsonObject> object = JsonRead::object(*opened);
    if (!object)
        co_return reply(400, kReceiverBad);
    const qint64 now = clock().nowMs();
    // With a mark of 10,000 a reading of 9,000 is refused, and so is each later one until the
    // clock reaches 10,000 again. A clock set back would otherwise make old commands look fresh.
    if (now < m_lastNowMs)
        co_return reply(403, QStringLiteral("clock"));
    m_lastNowMs = now;
    const qint64 ts = LinkWire::timestamp(*object);
    const qint64 up = uptimeMs();
    m_seen.prune(up);
    // The distance counts both ways, so a sender's clock may run ahead or behind by up to
    // kFreshMs, that value included.
    if (std::abs(now - ts) > kFreshMs || m_seen.seen(senderId, nonce))
        co_return reply(403, QStringLiteral("stale"));
    // A full memory refuses new commands instead of running one whose nonce could not be
    // remembered.
    if (m_seen.full(senderId))
        co_return reply(429, QStringLiteral("busy"));
    // Recorded before the command runs or is refused below, so the same envelope is stale the
    // second time in either case.
    m_seen.record(senderId, nonce, up);

    // Answered ahead of the epoch checks because this is how a sender learns the epoch in the
    // first place.
    if (object->value(QStringLiteral("do")) == QJsonValue(QStringLiteral("hello"))) {
        co_return sealedReply(peer, nonce, 200,
                              QJsonObject{{QStringLiteral("ok"), true},
                                          {QStringLiteral("name"), m_name},
                                          {QStringLiteral("data"), QJsonObject{{QStringLiteral("epoch"), m_epoch}}}});
    }
    const QJsonValue epoch = object->value(QStringLiteral("epoch"));
    const bool noEpoch = epoch.isUndefined() || epoch.isNull();
    // A wrong epoch means the sender greeted an earlier run; send() reacts to this reason by
    // greeting again.
    if (!noEpoch && epoch != QJsonValue(m_epoch))
        co_return reply(409, QStringLiteral("epoch"));
    // Without an epoch nothing ties a command to this run, so such commands are refused until the
    // start window has passed.
    if (noEpoch && up < kStartWindowMs)
        co_return reply(409, QStringLiteral("starting"));
    if (!onCommand)
        co_return reply(503, QStringLiteral("off"));

    auto running = onCommand(peer, *object);
    const LinkReply answer = co_await std::move(running);
    alive.throwIfCancelled();
    QJsonObject wire{{QStringLiteral("ok"), answer.ok}, {QStringLiteral("why"), answer.why}};
    if (!answer.data.isEmpty())
        wire.insert(QStringLiteral("data"), answer.data);
    co_return sealedReply(peer, nonce, answer.ok ? 200 : 409, wire);
}
