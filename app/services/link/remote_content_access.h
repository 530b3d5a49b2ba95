#pragma once

#include "platform/cancel_token.h"
#include "services/link/caller_grants.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class Clock;
class GrownUpsPin;

// Short grants, one per caller (a phone's link id or "local-parent"), that let the caller browse
// and change what a child may watch while Kids mode is on. A grant holds the scope and the
// household PIN it was given for and lasts 300 s; at most 16 exist. Every PIN check goes through
// the settings store's one queue and counts in the shared lock-out. UI thread only.
class RemoteContentAccess final
{
public:
    static constexpr int kMaxGrants = 16;
    static constexpr qint64 kGrantMs = 300'000;
    // Whether the request that asked is still valid.
    using StillCurrent = std::function<bool()>;

    RemoteContentAccess(GrownUpsPin &pin, const Clock &clock);

    // The reason: "ok", "expired", "no_pin", "locked" or "wrong_pin". Without grantAccess the
    // PIN is checked and counted the same way but no grant is left. A failure of the
    // preference writes reaches the caller.
    QCoro::Task<QString> unlock(QString caller, QString scope, QString storedPin, QString typedPin,
                                StillCurrent stillCurrent, bool grantAccess = true);
    // The caller holds a live grant for this scope and household PIN, and no lock-out runs.
    bool allowed(const QString &caller, const QString &scope, const QString &storedPin) const;
    // Ends the caller's grant; unlocks in flight end "expired".
    void lock(const QString &caller);
    // Ends every grant; unlocks in flight end "expired".
    void clear();
    quint64 generation() const { return m_generation; }
    QStringList grantedCallers() const { return m_grants.callers(); }

private:
    struct Grant
    {
        QString scope;
        QString pin;
        qint64 expiresMs = 0;
    };

    struct Unlock
    {
        QString caller;
        QString scope;
        QString storedPin;
        QString typedPin;
        StillCurrent stillCurrent;
        bool grantAccess = true;
        quint64 generation = 0;
        CancelToken alive;
    };
    // The check once its turn in the queue has come.
    QCoro::Task<QString> check(Unlock request);

    GrownUpsPin &m_pin;
    const Clock &m_clock;
    CallerGrants<Grant> m_grants{kMaxGrants};
    quint64 m_generation = 0;
    CancelSource m_life;
};

// Whether the shared PIN lock-out runs now.
bool pinLockedOut(const GrownUpsPin &pin, const Clock &clock);
