// The link's identity, its paired devices and their stored list.
#include "services/link/luro_link.h"

#include "platform/clock.h"
#include "platform/http/http_client.h"
#include "platform/server/http_server.h"
#include "platform/timers.h"
#include "services/link/link_pending.h"
#include "services/link/link_seal.h"
#include "services/settings/settings_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QUdpSocket>

namespace {

Q_LOGGING_CATEGORY(lcLinkPeers, "luro.link")

const QString kLinkPeersEntry = QStringLiteral("link_peers");

} // namespace

// m_uptimeStartMs is read through uptimeClock(), which looks at m_platform, so m_platform must
// stay declared before it in the class.
LuroLink::LuroLink(SettingsStore *settings, LinkPlatform platform, QObject *parent)
    : QObject(parent), m_settings(settings), m_platform(std::move(platform)), m_epoch(LinkSeal::randomEpoch()),
      m_uptimeStartMs(std::chrono::duration_cast<std::chrono::milliseconds>(uptimeClock().now()).count())
{
}

LuroLink::~LuroLink()
{
    // Cancelling comes first: a coroutine resumed from here on throws at its next
    // throwIfCancelled() instead of using a link that is going away.
    m_life.cancel();
    if (m_pending && m_pending->request)
        m_pending->request->answer(false);
    delete m_udp;
    delete m_server;
}

const Clock &LuroLink::clock() const
{
    return m_platform.clock ? *m_platform.clock : Clock::system();
}

const MonotonicClock &LuroLink::uptimeClock() const
{
    return m_platform.uptime ? *m_platform.uptime : MonotonicClock::system();
}

Timers &LuroLink::timers() const
{
    return m_platform.timers ? *m_platform.timers : Timers::system();
}

qint64 LuroLink::uptimeMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(uptimeClock().now()).count() - m_uptimeStartMs;
}

QHostAddress LuroLink::judged(const QHostAddress &address) const
{
    return m_platform.callerAddress ? m_platform.callerAddress(address) : address;
}

bool LuroLink::privateAddress(const QHostAddress &given)
{
    QHostAddress address = given;
    bool mapped = false;
    const quint32 v4 = given.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    if (address.isNull())
        return false;
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 a = address.toIPv4Address();
        return (a >> 24) == 10 || (a >> 20) == ((172U << 4) | 1U) || (a >> 16) == ((192U << 8) | 168U);
    }
    // The mask drops the lowest bit of the first byte, so both fc and fd pass.
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        return (address.toIPv6Address()[0] & 0xfe) == 0xfc;
    return false;
}

QString LuroLink::codeFor(const QByteArray &secret)
{
    return LinkSeal::codeFor(secret);
}

// ---- Identity and peers ---------------------------------------------------------------------

QCoro::Task<void> LuroLink::load(QString name)
{
    if (m_loaded)
        co_return;
    // A call that comes while the first is suspended shares its outcome, so two callers can't each
    // make an id.
    if (m_loading) {
        auto waiting = m_loading->wait();
        co_await waiting;
        co_return;
    }
    SharedOutcome<> outcome;
    m_loading = outcome;
    const CancelToken alive = m_life.token();
    if (m_settings) {
        m_id = m_settings->setup().linkId();
        if (m_id.isEmpty()) {
            m_id = LinkSeal::randomId();
            auto storing = m_settings->setup().setLinkId(m_id);
            co_await std::move(storing);
            alive.throwIfCancelled();
        }
    }
    m_name = name;
    auto reading = readPeers();
    co_await std::move(reading);
    alive.throwIfCancelled();
    // This is set even when the keyring read failed, since readPeers() then returns normally;
    // m_peersRead stays false and ensurePeersRead() tries again later.
    m_loaded = true;
    m_loading.reset();
    outcome.succeed();
}

QCoro::Task<void> LuroLink::readPeers()
{
    if (!m_settings)
        co_return;
    const CancelToken alive = m_life.token();
    auto reading = m_settings->secureStore().read(kLinkPeersEntry);
    const SecureRead read = co_await std::move(reading);
    alive.throwIfCancelled();
    if (read.failed()) {
        // A locked keyring: the stored list stays as it is until a read succeeds.
        qCWarning(lcLinkPeers) << "The paired devices could not be read";
        co_return;
    }
    // A missing entry counts as read too, which lets changePeers() write the first list.
    m_peersRead = true;
    m_peers.clear();
    if (!read.found())
        co_return;
    const QJsonArray stored = QJsonDocument::fromJson(read.value.toUtf8()).array();
    for (const QJsonValue &element : stored) {
        std::optional<LinkPeer> peer = LinkPeer::fromJson(element);
        if (!peer)
            break;
        // For a repeated id the later entry wins and takes the later place: A, B, A becomes B, A.
        m_peers.removeIf([&](const LinkPeer &p) { return p.id == peer->id; });
        m_peers << *peer;
    }
}

QCoro::Task<void> LuroLink::ensurePeersRead()
{
    // Before load() has finished this does nothing, and a failed read isn't reported, so a caller
    // that needs the list must check m_peersRead afterwards.
    if (m_peersRead || !m_loaded)
        co_return;
    auto reading = readPeers();
    co_await std::move(reading);
}

// The pointer leads into m_peers: don't keep it across a co_await, as changePeers() may replace
// the list meanwhile.
const LinkPeer *LuroLink::findPeer(const QString &id) const
{
    for (const LinkPeer &peer : m_peers)
        if (peer.id == id)
            return &peer;
    return nullptr;
}

// Changes a copy, stores it and then replaces m_peers, so a failed write throws without the change
// showing in memory.
QCoro::Task<void> LuroLink::changePeers(std::function<void(QList<LinkPeer> &)> change)
{
    const CancelToken alive = m_life.token();
    auto entering = m_peerWrites.enter();
    // The turn is held to the end of the coroutine. Without it two overlapping changes could copy
    // the same list, and the later write would undo the earlier one.
    AsyncLane::Turn turn = co_await entering;
    alive.throwIfCancelled();
    auto reading = ensurePeersRead();
    co_await std::move(reading);
    alive.throwIfCancelled();
    // Writing without having read the list would replace the stored devices with just the outcome
    // of this change.
    if (!m_settings || !m_peersRead)
        throw LuroError(QStringLiteral("The paired devices could not be read."));
    QList<LinkPeer> copy = m_peers;
    change(copy);
    QJsonArray stored;
    for (const LinkPeer &peer : copy)
        stored.append(peer.toJson());
    const QString text = QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    auto writing = m_settings->secureStore().write(kLinkPeersEntry, text);
    const bool written = co_await std::move(writing);
    alive.throwIfCancelled();
    if (!written)
        throw LuroError(QStringLiteral("The paired devices could not be stored."));
    m_peers = std::move(copy);
}

void LuroLink::setForgotten(const QString &id, bool forgotten)
{
    const bool was = m_forgottenBy.contains(id);
    if (was == forgotten)
        return;
    if (forgotten)
        m_forgottenBy.insert(id);
    else
        m_forgottenBy.remove(id);
    Q_EMIT changed();
}

bool LuroLink::isPaired(const QString &id) const
{
    return findPeer(id) && !m_forgottenBy.contains(id);
}

QCoro::Task<void> LuroLink::forget(QString id)
{
    const CancelToken alive = m_life.token();
    // The id is captured by value because the change runs after suspensions. When the list can't
    // be read or stored, the exception skips changed().
    auto changing = changePeers([id](QList<LinkPeer> &peers) { peers.removeIf([&](const LinkPeer &p) { return p.id == id; }); });
    co_await std::move(changing);
    alive.throwIfCancelled();
    Q_EMIT changed();
}
