/*
 * Stores one relay route per paired phone and posts a wake-up through each usable route when a
 * parent request opens. registerRoute loads the table, waits for its turn in m_registers and hands
 * over to registerQueued, which edits a copy of the records and writes it back. request starts
 * wake detached, and wake walks a snapshot, checking each record against the present pairing
 * before posting it. Both paths share m_routes and test a token of m_life after waiting, before
 * they use members again.
 */
#include "services/link/link_family_push.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/json_read.h"
#include "platform/seal/seal_crypto.h"
#include "services/link/luro_link.h"
#include "services/settings/settings_errors.h"

#include <QRegularExpression>

namespace {

const QString kPushRoutesEntry = QStringLiteral("family_push_routes");

bool isRouteHex(const QJsonValue &value)
{
    static const QRegularExpression pattern(QStringLiteral("^[a-f0-9]{64}$"));
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

} // namespace

LinkFamilyPush::LinkFamilyPush(LuroLink &link, SecureStore &store, const Clock &clock, FamilyRelay relay)
    : m_link(link), m_clock(clock), m_relay(std::move(relay)), m_routes(store, kPushRoutesEntry)
{
}

QString LinkFamilyPush::hexHash(const QByteArray &bytes)
{
    return QString::fromLatin1(SealCrypto::sha256(bytes).toHex());
}

// An empty result stands for an unpaired peer, so callers have to test for it before comparing: a
// record without "peerKey" also reads as an empty text.
QString LinkFamilyPush::peerKeyOf(const QString &peerId) const
{
    if (!m_link.isPaired(peerId))
        return {};
    const QList<LinkPeer> peers = m_link.peers();
    for (const LinkPeer &peer : peers)
        if (peer.id == peerId)
            return hexHash(peer.token);
    return {};
}

QCoro::Task<bool> LinkFamilyPush::registerRoute(QString peerId, QJsonObject command)
{
    const CancelToken life = m_life.token();
    auto loading = m_routes.load();
    const bool loaded = co_await std::move(loading);
    life.throwIfCancelled();
    // Unread, the table would be written over the routes of every other phone.
    if (!loaded)
        throw SecureStoreError();
    // Refuses early, before queueing; registerQueued asks again because the pairing can end while
    // this call waits for its turn.
    if (!m_link.isPaired(peerId))
        co_return false;
    // The turn is a local, held until this coroutine ends, so copy, edit and write run as one
    // step. Without it two phones could copy the same table, and the later write would lose the
    // earlier phone's route.
    auto turning = m_registers.enter();
    AsyncLane::Turn turn = co_await turning;
    life.throwIfCancelled();
    auto registering = registerQueued(std::move(peerId), std::move(command));
    const bool changed = co_await std::move(registering);
    co_return changed;
}

QCoro::Task<bool> LinkFamilyPush::registerQueued(QString peerId, QJsonObject command)
{
    if (!m_link.isPaired(peerId))
        co_return false;
    FamilyRouteTable::Records copy = m_routes.records();
    const qsizetype at = m_routes.indexOf(peerId);
    const QJsonValue off = command.value(QLatin1String("off"));
    // Only a boolean true switches off; any other "off" falls through to the registration checks.
    // Switching off a peer that has no record still writes the table and returns true.
    if (off.isBool() && off.toBool()) {
        if (at >= 0)
            copy.removeAt(at);
    } else {
        const QJsonValue route = command.value(QLatin1String("route"));
        const QJsonValue secret = command.value(QLatin1String("secret"));
        const std::optional<qint64> expires = JsonRead::wholeNumber(command.value(QLatin1String("expires")));
        const qint64 now = m_clock.nowMs();
        const QString peerKey = peerKeyOf(peerId);
        // The expiry must lie after now and at most kMaxAheadMs (2,678,400,000 ms) ahead: with now
        // at 1,000, the values 1,001 to 2,678,401,000 pass. A full table refuses new peers only,
        // since a known peer's record is replaced in place.
        if (!isRouteHex(route) || !isRouteHex(secret) || !expires || now >= *expires || *expires > now + kMaxAheadMs
            || (at < 0 && copy.size() >= FamilyRouteTable::kMaxRecords) || peerKey.isEmpty())
            co_return false;
        const QJsonObject record{{QStringLiteral("route"), route},
                                 {QStringLiteral("secret"), secret},
                                 {QStringLiteral("expires"), command.value(QLatin1String("expires"))},
                                 {QStringLiteral("peerKey"), peerKey}};
        if (at >= 0)
            copy[at].second = record;
        else
            copy.append({peerId, record});
    }
    const CancelToken life = m_life.token();
    auto writing = m_routes.replace(std::move(copy));
    const bool written = co_await std::move(writing);
    life.throwIfCancelled();
    if (!written)
        throw SecureStoreError();
    co_return true;
}

void LinkFamilyPush::request(const QString &requestId)
{
    detach(wake(requestId), QStringLiteral("Parent alerts"));
}

QCoro::Task<void> LinkFamilyPush::wake(QString requestId)
{
    try {
        const CancelToken life = m_life.token();
        auto loading = m_routes.load();
        const bool loaded = co_await std::move(loading);
        if (life.cancelled() || !loaded)
            co_return;
        // A copy, because a registration may replace the table while a post below is awaited.
        const FamilyRouteTable::Records snapshot = m_routes.records();
        // The relay receives only the hash of the request id, not the id itself.
        const QString hashedRequest = hexHash(requestId.toUtf8());
        for (const auto &[peerId, record] : snapshot) {
            if (life.cancelled())
                co_return;
            const std::optional<qint64> expires = JsonRead::wholeNumber(record.value(QLatin1String("expires")));
            const QString peerKey = peerKeyOf(peerId);
            // A missing or malformed expiry counts as 0 and so as expired. A phone that has paired
            // again has a new token, so its hash no longer matches the stored "peerKey" and the
            // old route is skipped.
            if (expires.value_or(0) <= m_clock.nowMs() || peerKey.isEmpty()
                || record.value(QLatin1String("peerKey")).toString() != peerKey)
                continue;
            try {
                auto posting = m_relay.familyPost(
                    QStringLiteral("wake"), QJsonObject{{QStringLiteral("route"), record.value(QLatin1String("route"))},
                                                        {QStringLiteral("secret"), record.value(QLatin1String("secret"))},
                                                        {QStringLiteral("request"), hashedRequest}});
                co_await std::move(posting);
            } catch (const std::exception &) {
                // A failed wake is dropped; the other phones are still woken.
            }
        }
    } catch (const std::exception &) {
        // Waking never fails towards its caller.
    }
}

// The id and the command are taken by value, as the coroutine may outlive the caller's arguments;
// push is a reference and must live until the task ends. A registration turned down by its checks
// gives ok false with an empty reason.
QCoro::Task<LinkReply> answerFamilyRegister(FamilyPush &push, bool householdLocked, QString peerId,
                                            QJsonObject command)
{
    if (householdLocked)
        co_return LinkReply::refused(QStringLiteral("not_ready"));
    try {
        auto registering = push.registerRoute(std::move(peerId), std::move(command));
        const bool ok = co_await std::move(registering);
        co_return LinkReply{.ok = ok, .why = QString(), .data = {}};
    } catch (const CancelledError &) {
        // This handler stands before the general one so that a cancellation reaches the caller
        // instead of becoming an "unavailable" reply.
        throw;
    } catch (const std::exception &) {
        co_return LinkReply::refused(QStringLiteral("unavailable"));
    }
}
