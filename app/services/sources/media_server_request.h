#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// How this player introduces itself to a Jellyfin or Emby server and how it forms the server's
// addresses. Pure functions; any thread.
namespace MediaServerRequest {

using Headers = QList<QPair<QString, QString>>; // in the order they are sent
using Query = QList<QPair<QString, QString>>;

// The first 24 hexadecimal digits of SHA-256 over "luro|" address "|" user name: stable for one
// server and user without being stored.
QString deviceId(const QString &address, const QString &username);

// ' MediaBrowser Client="Luro", Device="Luro", DeviceId="…", Version="1"[, Token="…"]' without
// the leading blank; "Emby" in place of "MediaBrowser" for an Emby server.
QString identityText(bool emby, const QString &deviceId, const std::optional<QString> &token);

// "Accept", then "Authorization" (Jellyfin) or "X-Emby-Authorization" and, with a token,
// "X-Emby-Token" (Emby).
Headers headers(const QString &address, const QString &username, bool emby, const std::optional<QString> &token);

// The server address (with "http://" in front when it has no "://"), its path without trailing
// "/", then every segment percent-encoded as one path segment (a "/", "?", "#" or "%" in an id
// stays inside its segment), then the query, every
// name and value fully escaped, when there is one; without one a query of the server address
// stays.
QUrl address(const QString &server, const QStringList &segments, const Query &query = {});

// One path segment percent-encoded.
QString pathSegment(const QString &segment);

} // namespace MediaServerRequest
