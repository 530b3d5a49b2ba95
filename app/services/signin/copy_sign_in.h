#pragma once

#include "services/sources/xtream_credentials.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class HttpClient;

// One sign-in of this device that may be copied to another: the login and the saved account's
// display name (empty for the device's main sign-in). An immutable value.
struct CopyLogin
{
    XtreamCredentials credentials;
    QString name;

    // "server", "username", "password", then "name" when the trimmed name is not empty.
    QJsonObject toJson() const;
};

// Where copied sign-ins go: the other device's local set-up page ("http://host:port/token" on
// the home network) or its relay session (code and 32-byte key). Exactly one of the two is set.
// An immutable value.
struct CopyTarget
{
    std::optional<QString> url;
    QString code;
    QByteArray key;

    bool isLocal() const { return url.has_value(); }
    // The host of a local target, empty for a relay target.
    QString host() const;
};

enum class CopyResult { sent, expired, alreadyFilled, refused, unreachable };

// How a send went; taken: how many sign-ins the other device said it took (a local send whose
// reply said so), none otherwise. An immutable value.
struct CopyOutcome
{
    CopyResult result = CopyResult::unreachable;
    std::optional<int> taken;
};

// Copying this device's sign-ins to another device that shows a set-up code: reading the code,
// the sign-in body, the sealed box for the relay and the send. Nothing throws. UI thread only.
namespace CopySignIn {

constexpr int kMaxSignIns = 10;
constexpr qsizetype kMaxCodeLength = 300;
constexpr qsizetype kMaxBoxLength = 4096;
constexpr qsizetype kMaxReplyBytes = 4096;
constexpr std::chrono::milliseconds kWait{12'000};

// The JSON text of the sign-in body: "v" when a version is given, the first sign-in's fields,
// then "more" with the second to the tenth when there are two or more.
QByteArray body(const QList<CopyLogin> &logins, std::optional<int> version = std::nullopt);

// Whether the host is a home IPv4 address (10/8, 172.16/12, 192.168/16, 169.254/16); names and
// 127/8 never are.
bool isHomeAddress(const QString &host);

// The target a scanned or photographed code names, or none: a relay link under the built-in
// relay base, or a local set-up address on a home address.
std::optional<CopyTarget> parseCopyTarget(const QString &text);

// The sealed box of the sign-ins for a relay session, with a fresh nonce; none when no random
// bytes could be drawn.
std::optional<QString> sealSignIn(const QString &code, const QByteArray &key, const QList<CopyLogin> &logins);

// Sends the sign-ins to the target: at most ten, and to a relay as few as keep the box within
// 4096 characters (one at least). No redirects; each wait (the reply's head, each piece of its
// body) at most wait; 4096 bytes of the reply kept. client: one to use (left open), or null for
// one of this call's own. relayBase: the relay's base address, the built-in one when empty.
QCoro::Task<CopyOutcome> sendSignIns(CopyTarget target, QList<CopyLogin> logins, HttpClient *client = nullptr,
                                     QString relayBase = {}, std::chrono::milliseconds wait = kWait);

} // namespace CopySignIn
