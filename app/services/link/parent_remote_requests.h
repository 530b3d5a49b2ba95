#pragma once

#include "platform/cancel_token.h"
#include "services/link/caller_grants.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class GrownUpsPin;

// The one open parent request of Kids mode: a PIN prompt shown on this device that a paired
// phone may see, unlock with the PIN and then approve, or refuse. Grants, one per caller for
// 300 s and at most 16, are bound to the hash of account, profile and PIN, so a grant also
// covers later requests of the same three. Nothing is stored; PIN checks go through the
// settings store's one queue and count in the shared lock-out. UI thread only.
class ParentRemoteRequests final
{
public:
    static constexpr int kMaxGrants = 16;
    static constexpr qint64 kGrantMs = 300'000;
    // Closes the prompt with the parent's decision while it still shows; true when it did.
    using OnAnswer = std::function<bool(bool allow)>;
    using OnBegin = std::function<void(const QString &requestId)>;
    // count bytes from a secure random source.
    using Random = std::function<QByteArray(int count)>;

    // Random: none takes the system's secure source.
    ParentRemoteRequests(GrownUpsPin &pin, const Clock &clock, Random random = {});

    // Called with the id of every new request.
    void setOnBegin(OnBegin hook) { m_onBegin = std::move(hook); }
    // Opens a request in place of any open one: 48 lower-case hex digits. accountAndProfile is
    // the active account id, ":" and the current profile id. Throws LuroError when the random
    // source fails.
    QString begin(OnAnswer onAnswer, QString label, QString pin, const QString &accountAndProfile);
    // "ok", "expired" or "parent_locked" (an approval without a fitting grant).
    QString answer(const QString &caller, const QString &id, bool allow);
    // Closes the open request when it has this id.
    void end(const QString &id);
    // "ok", "expired", "locked" or "wrong_pin". A failure of the preference writes reaches the
    // caller.
    QCoro::Task<QString> unlock(QString caller, QString id, QString typedPin);
    // Ends the caller's grant; its unlocks in flight end "expired".
    void lock(const QString &caller);
    // {"request", "label", "unlocked", "locked"}, nulls without an open request.
    QJsonObject status(const QString &caller) const;
    // The open request's id, or none.
    std::optional<QString> openId() const;

private:
    struct ParentRequest
    {
        QString id;
        QString pin;
        QString pinHash;
        QString label;
        OnAnswer onAnswer;
    };
    struct Grant
    {
        QString pinHash;
        qint64 expiresMs = 0;
    };

    QCoro::Task<QString> check(QString caller, QString id, QString typedPin, quint64 generation, CancelToken alive);
    bool allowedFor(const QString &caller, const ParentRequest &request) const;
    bool lockedOut() const;

    GrownUpsPin &m_pin;
    const Clock &m_clock;
    Random m_random;
    CallerGrants<Grant> m_grants{kMaxGrants};
    QHash<QString, quint64> m_generations;
    std::shared_ptr<const ParentRequest> m_open;
    OnBegin m_onBegin;
    CancelSource m_life;
};
