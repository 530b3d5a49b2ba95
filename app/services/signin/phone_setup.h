#pragma once

#include "services/signin/setup_code.h"
#include "services/sources/xtream_credentials.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class HttpClient;

// One relay session: the code the relay gave, the key this device drew (never sent to the
// relay) and the phone page address, which carries both in its fragment. An immutable value.
struct PairSession
{
    QString code;
    QByteArray key;
    QString url;

    bool operator==(const PairSession &other) const = default;
};

// The outcome of one poll of a session.
enum class PairState { waiting, done, expired, failed };

// A login received through the relay: the Xtream login, the display name the phone sent (at
// most 60 characters) and at most nine further logins. An immutable value.
struct SentLogin : XtreamCredentials
{
    QString name;
    QList<ExtraLogin> more;
};

// The TV side of the set-up relay: opens a session at the relay, polls it for the sealed box and
// opens the box (AES-256-GCM under the session key, the code as associated data). Nothing is
// stored; no call throws. UI thread only.
class PhoneSetup
{
public:
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;

    // The relay base of the maker's web service.
    static QString defaultRelayBase();

    static constexpr std::chrono::milliseconds kRelayWait{15'000};

    // client: the shared one, or null for one of its own; wait: how long one relay answer may take.
    explicit PhoneSetup(HttpClient *client = nullptr, QString relayBase = defaultRelayBase(),
                        std::chrono::milliseconds wait = kRelayWait);
    ~PhoneSetup();

    const QString &relayBase() const { return m_relayBase; }

    // A new session, or none when the relay cannot be reached or answers otherwise.
    QCoro::Task<std::optional<PairSession>> start();
    // One poll: waiting, done with the login, expired (the relay no longer knows the session) or
    // failed (a box that does not open).
    QCoro::Task<std::pair<PairState, std::optional<SentLogin>>> poll(PairSession session);

    // The login sealed in a box, or none.
    static std::optional<SentLogin> open(const QString &code, const QByteArray &key, const QString &box);
    // A box of a login for a session: the writer side, as another device posts it.
    static std::optional<QString> seal(const QString &code, const QByteArray &key, const SentLogin &login);
    // A box of any plain text (a JSON text of the box's keys) under a fresh nonce; none when no
    // random bytes could be drawn.
    static std::optional<QString> sealText(const QString &code, const QByteArray &key, const QByteArray &plain);

private:
    std::unique_ptr<HttpClient> m_own;
    HttpClient *m_client;
    QString m_relayBase;
    std::chrono::milliseconds m_wait;
};
