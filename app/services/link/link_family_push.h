#pragma once

#include "platform/cancel_token.h"
#include "services/async_lane.h"
#include "services/link/family_relay.h"
#include "services/link/family_routes.h"
#include "services/link/family_services.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

class Clock;
class LuroLink;
class SecureStore;
struct LinkReply;

// The device side of parent alerts: the relay routes that paired parent phones left here, in the
// secure entry "family_push_routes", and the wake-ups sent through them for a new parent
// request. A route record is {"route", "secret", "expires", "peerKey"}: the relay's channel and
// secret (64 lower-case hex digits each), its end in epoch ms and the SHA-256 of the token of
// the pairing that left it, so a later pairing of the same phone never uses it. Registrations run
// one after another. UI thread only.
class LinkFamilyPush final : public FamilyPush
{
public:
    static constexpr qint64 kMaxAheadMs = 31LL * 24 * 3600 * 1000;

    LinkFamilyPush(LuroLink &link, SecureStore &store, const Clock &clock, FamilyRelay relay = FamilyRelay());

    // Throws SecureStoreError when the table cannot be read or written.
    QCoro::Task<bool> registerRoute(QString peerId, QJsonObject command) override;
    void request(const QString &requestId) override;
    // The wake-ups of request(), awaited: one phone after another, failures dropped.
    QCoro::Task<void> wake(QString requestId);

    // Lower-case hex SHA-256 of the bytes.
    static QString hexHash(const QByteArray &bytes);

private:
    QCoro::Task<bool> registerQueued(QString peerId, QJsonObject command);
    // The peer's token hash when it is paired, else an empty text.
    QString peerKeyOf(const QString &peerId) const;

    LuroLink &m_link;
    const Clock &m_clock;
    const FamilyRelay m_relay;
    FamilyRouteTable m_routes;
    AsyncLane m_registers;
    CancelSource m_life;
};

// The link host's answer to "family-register" from peerId: "not_ready" under the household lock
// (the table untouched), else ok as the registration gave it with an empty reason, or
// "unavailable" when the table could not be read or written.
QCoro::Task<LinkReply> answerFamilyRegister(FamilyPush &push, bool householdLocked, QString peerId,
                                            QJsonObject command);
