/*
 * Trades a typed PIN for a time-limited grant and later tells whether that grant still counts.
 * unlock() notes the generation and joins the PIN queue; check() runs there, compares the PIN and
 * stores the grant. lock() and clear() raise the generation, so a check begun before them stores
 * nothing.
 */
#include "services/link/remote_content_access.h"

#include "platform/clock.h"
#include "services/settings/grown_ups_pin.h"

bool pinLockedOut(const GrownUpsPin &pin, const Clock &clock)
{
    const std::optional<QDateTime> until = pin.pinLockedUntil();
    return until && until->toMSecsSinceEpoch() > clock.nowMs();
}

RemoteContentAccess::RemoteContentAccess(GrownUpsPin &pin, const Clock &clock) : m_pin(pin), m_clock(clock) {}

QCoro::Task<QString> RemoteContentAccess::unlock(QString caller, QString scope, QString storedPin, QString typedPin,
                                                 StillCurrent stillCurrent, bool grantAccess)
{
    // The generation is read before the wait in the queue, so a lock() or clear() during that wait
    // is noticed.
    Unlock request{std::move(caller), std::move(scope), std::move(storedPin), std::move(typedPin),
                   std::move(stillCurrent), grantAccess, m_generation, m_life.token()};
    auto queued = m_pin.serialisePinCheck([this, request]() {
        request.alive.throwIfCancelled();
        return check(request);
    });
    co_return co_await std::move(queued);
}

QCoro::Task<QString> RemoteContentAccess::check(Unlock request)
{
    request.alive.throwIfCancelled();
    if (!request.stillCurrent() || m_generation != request.generation)
        co_return QStringLiteral("expired");
    if (request.storedPin.isEmpty())
        co_return QStringLiteral("no_pin");
    auto checking = m_pin.checkPinAgainst(request.storedPin, request.typedPin);
    const PinCheckResult result = co_await std::move(checking);
    request.alive.throwIfCancelled();
    switch (result.outcome) {
    case PinCheckResult::Outcome::noPin:
        co_return QStringLiteral("no_pin");
    case PinCheckResult::Outcome::locked:
        co_return QStringLiteral("locked");
    case PinCheckResult::Outcome::wrong:
        co_return QStringLiteral("wrong_pin");
    case PinCheckResult::Outcome::right:
        break;
    }
    // Asked a second time because lock() or clear() may run while the PIN is compared; without
    // this a grant they removed would come back.
    if (!request.stillCurrent() || m_generation != request.generation)
        co_return QStringLiteral("expired");
    if (request.grantAccess)
        m_grants.put(request.caller, Grant{request.scope, request.storedPin, m_clock.nowMs() + kGrantMs});
    co_return QStringLiteral("ok");
}

bool RemoteContentAccess::allowed(const QString &caller, const QString &scope, const QString &storedPin) const
{
    if (pinLockedOut(m_pin, m_clock))
        return false;
    const std::optional<Grant> grant = m_grants.of(caller);
    // The PIN is part of the match, so a changed household PIN voids the grant; one made at 1,000
    // ms is void from 301,000 ms on.
    return grant && grant->scope == scope && grant->pin == storedPin && grant->expiresMs > m_clock.nowMs();
}

void RemoteContentAccess::lock(const QString &caller)
{
    // One counter serves every caller: locking one also expires the others' unlocks in flight,
    // though their grants stay.
    ++m_generation;
    m_grants.remove(caller);
}

void RemoteContentAccess::clear()
{
    ++m_generation;
    m_grants.clear();
}
