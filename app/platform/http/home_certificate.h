#pragma once

#include <QString>
#include <QUrl>

// Whether a TLS certificate that does not verify may be accepted from this host: only when the
// user allows it and the host is plainly on the home network (localhost, 127/8, 10/8,
// 192.168/16, 172.16/12, or a single-label name under .local, .lan or .home). Any thread.
bool mayAcceptBadHomeCertificate(const QString &host, bool allow);

// The same rule for the host of an address, as a URL parser reads it (so user info, paths and
// queries can never pass for the host).
bool mayAcceptBadHomeCertificate(const QUrl &url, bool allow);
