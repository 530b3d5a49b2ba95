#pragma once

#include <QCoro/QCoroTask>
#include <QUrl>

#include <chrono>

// How the server of an https address answers at the transport level, before any HTTP request:
// whether it speaks TLS there and whether its certificate holds. Tells a server that offers no
// secure link apart from one whose link cannot be trusted (a bad certificate, an interception).
enum class TlsAnswer {
    secure,              // the handshake completed with a trusted certificate
    certificateRejected, // the server speaks TLS, but its certificate does not verify
    refused,             // nothing accepts connections at the address's port
    plainHttp,           // the port answers plain HTTP instead of TLS
    other,               // no answer in time, an unknown host, or a handshake that failed otherwise
};

// Connects to the address's host and port (443 when none is given) and tries a TLS handshake;
// when that fails without a certificate, asks the port for plain HTTP. Never throws; at most
// `limit` for each of the two steps. UI thread only.
QCoro::Task<TlsAnswer> probeTls(QUrl url, std::chrono::milliseconds limit);
