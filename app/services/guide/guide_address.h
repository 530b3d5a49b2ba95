#pragma once

#include <QString>
#include <QUrl>

// Guide addresses of Xtream sources carry the login (in the query, the path or the user info),
// so neither an address nor a text that quotes one may reach a log. Pure; any thread.

// The address with only its scheme, host and port: "http://panel.example:8080/…".
QString guideAddressForLog(const QUrl &address);

// `message` when it gives away nothing of `address` beyond its scheme, host and port (no
// address at all, no user name, password, path or query text of it); `fallback` otherwise.
QString withoutGuideAddress(const QString &message, const QUrl &address, const QString &fallback);
