/*
 * Holds one open parent request at a time and lets a caller allow it from afar after typing the
 * parent PIN. begin() opens the request, a correct PIN through unlock() gives the caller a timed
 * grant, and answer() checks that grant before passing an approval on. Both answer() and unlock()
 * take the request id, so a call meant for a replaced request comes back as "expired". A counter
 * per caller lets lock() also defeat a PIN check that is still running.
 */
#include "services/link/parent_remote_requests.h"

#include "luro_error.h"
#include "platform/clock.h"
#include "platform/seal/seal_crypto.h"
#include "services/link/remote_content_access.h"
#include "services/settings/grown_ups_pin.h"

#include <QCryptographicHash>

ParentRemoteRequests::ParentRemoteRequests(GrownUpsPin &pin, const Clock &clock, Random random)
    : m_pin(pin), m_clock(clock), m_random(random ? std::move(random) : Random(&SealCrypto::randomBytes))
{
}

QString ParentRemoteRequests::begin(OnAnswer onAnswer, QString label, QString pin, const QString &accountAndProfile)
{
    const QByteArray bytes = m_random(24);
    if (bytes.size() != 24)
        throw LuroError(QStringLiteral("The parent request could not be opened"));
    auto request = std::make_shared<ParentRequest>();
    request->id = QString::fromLatin1(bytes.toHex());
    // The hash covers account, profile and PIN, so a grant stops fitting when a later request
    // differs in one of them.
    request->pinHash = QString::fromLatin1(
        QCryptographicHash::hash((accountAndProfile + QLatin1Char(':') + pin).toUtf8(), QCryptographicHash::Sha256).toHex());
    request->pin = std::move(pin);
    request->label = std::move(label);
    request->onAnswer = std::move(onAnswer);
    // Replaces a request that is still open; its onAnswer is not called.
    m_open = request;
    const QString id = request->id;
    if (m_onBegin)
        m_onBegin(id);
    return id;
}

QString ParentRemoteRequests::answer(const QString &caller, const QString &id, bool allow)
{
    const std::shared_ptr<const ParentRequest> request = m_open;
    if (!request || request->id != id)
        return QStringLiteral("expired");
    // Only allowing needs an unlock; a refusal is accepted from a caller without a grant.
    if (allow && !allowedFor(caller, *request))
        return QStringLiteral("parent_locked");
    if (request->onAnswer && request->onAnswer(allow)) {
        end(id);
        return QStringLiteral("ok");
    }
    return QStringLiteral("expired");
}

void ParentRemoteRequests::end(const QString &id)
{
    if (m_open && m_open->id == id)
        m_open.reset();
}

QCoro::Task<QString> ParentRemoteRequests::unlock(QString caller, QString id, QString typedPin)
{
    // Read before queueing, so that a lock() during the wait in the queue also outdates this
    // check.
    const quint64 generation = m_generations.value(caller);
    const CancelToken alive = m_life.token();
    auto queued = m_pin.serialisePinCheck([this, caller, id, typedPin, generation, alive]() {
        alive.throwIfCancelled();
        return check(caller, id, typedPin, generation, alive);
    });
    co_return co_await std::move(queued);
}

QCoro::Task<QString> ParentRemoteRequests::check(QString caller, QString id, QString typedPin, quint64 generation,
                                                 CancelToken alive)
{
    const std::shared_ptr<const ParentRequest> request = m_open;
    if (!request || request->id != id)
        co_return QStringLiteral("expired");
    if (lockedOut())
        co_return QStringLiteral("locked");
    auto checking = m_pin.checkPinAgainst(request->pin, typedPin);
    const PinCheckResult result = co_await std::move(checking);
    alive.throwIfCancelled();
    switch (result.outcome) {
    case PinCheckResult::Outcome::locked:
        co_return QStringLiteral("locked");
    case PinCheckResult::Outcome::wrong:
        co_return QStringLiteral("wrong_pin");
    case PinCheckResult::Outcome::noPin:
    case PinCheckResult::Outcome::right:
        break;
    }
    // Both can change while the PIN is checked, and a right PIN must not unlock a replaced request
    // or undo a lock().
    if (m_open != request || m_generations.value(caller) != generation)
        co_return QStringLiteral("expired");
    const qint64 now = m_clock.nowMs();
    // A grant ends exactly at its limit: with expiresMs equal to now it is removed here and
    // refused by allowedFor().
    m_grants.removeIf([now](const Grant &grant) { return grant.expiresMs <= now; });
    m_grants.put(caller, Grant{request->pinHash, now + kGrantMs});
    co_return QStringLiteral("ok");
}

void ParentRemoteRequests::lock(const QString &caller)
{
    // Removing the grant is not enough, because a check under way would put a new one in.
    m_generations[caller] = m_generations.value(caller) + 1;
    m_grants.remove(caller);
}

QJsonObject ParentRemoteRequests::status(const QString &caller) const
{
    QJsonObject out;
    out.insert(QStringLiteral("request"), m_open ? QJsonValue(m_open->id) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("label"), m_open ? QJsonValue(m_open->label) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("unlocked"), m_open && allowedFor(caller, *m_open));
    out.insert(QStringLiteral("locked"), lockedOut());
    return out;
}

std::optional<QString> ParentRemoteRequests::openId() const
{
    if (!m_open)
        return std::nullopt;
    return m_open->id;
}

bool ParentRemoteRequests::allowedFor(const QString &caller, const ParentRequest &request) const
{
    // A lockout suspends grants already given without removing them.
    if (lockedOut())
        return false;
    const std::optional<Grant> grant = m_grants.of(caller);
    return grant && grant->pinHash == request.pinHash && grant->expiresMs > m_clock.nowMs();
}

bool ParentRemoteRequests::lockedOut() const
{
    return pinLockedOut(m_pin, m_clock);
}
