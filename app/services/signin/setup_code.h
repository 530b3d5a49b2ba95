#pragma once

#include "services/sources/provider_config.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <optional>

// One extra TV login sent by a phone with the details: an Xtream source and its display name
// (at most 60 characters, may be empty). An immutable value.
struct ExtraLogin
{
    ProviderConfig config;
    QString name;
};

// What a set-up code gives: a whole source description or a link without login values, and
// what a phone sent with it (a display name and extra logins). An immutable value.
struct SetupCode
{
    std::optional<ProviderConfig> config;
    std::optional<QString> link;
    QString name;
    QList<ExtraLogin> more;
};

namespace SetupCodes {

// The longest set-up code, after trimming.
constexpr qsizetype kMaxCodeLength = 8192;
// The most extra logins one list yields, and the most characters of one login's three values.
constexpr int kMaxExtraLogins = 9;
constexpr qsizetype kMaxExtraLoginLength = 1024;
// The longest display name.
constexpr qsizetype kMaxNameLength = 60;

// The decoded query parameters of a link, the first value of each name; none when an escaped
// byte sequence is not UTF-8. A link without a query gives an empty map.
std::optional<QMap<QString, QString>> decodedQuery(const QUrl &url);
// scheme "://" host, and ":" and the port when the link names one (withDefaultPort) or names
// one other than the scheme's default (!withDefaultPort).
QString origin(const QUrl &url, bool withDefaultPort);

} // namespace SetupCodes

// Reads a set-up code: a JSON login file (its first source, of any kind), an http or https link
// with "username" and "password" in its query (an Xtream login at the link's scheme, host and
// port), or any other http or https link (link only). None for an empty text, one over 8192
// characters after trimming, and anything else. Raises FormatError for a JSON login file that
// the login-file reader rejects (its own message) and for a query that cannot be decoded.
// Pure; any thread.
std::optional<SetupCode> parseSetupCode(const QString &text);

// The extra logins of a phone's "more" value: at most 9, each with an http or https server, a
// user name and a password (1024 characters together at most); malformed entries are skipped.
// Never fails.
QList<ExtraLogin> parseExtraLogins(const QJsonValue &value);

// The display name of a phone's "name" value: control characters made spaces, trimmed, cut to
// 60 characters; empty for anything but a text. Never fails.
QString sentUserName(const QJsonValue &value);
