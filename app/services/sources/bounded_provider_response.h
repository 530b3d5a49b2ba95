#pragma once

#include "platform/http/http_client.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>

// The deadline of a bounded GET passed: one of the HTTP client's time-out kinds, with the
// message "Provider request timed out" and the time limit that passed.
class ProviderTimeoutError : public HttpError
{
public:
    explicit ProviderTimeoutError(std::chrono::milliseconds limit)
        : HttpError(Kind::TotalTimeout, QStringLiteral("Provider request timed out")), m_limit(limit) {}
    std::chrono::milliseconds duration() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

// The status and body of one bounded GET; the body is empty for every status but 200.
struct ProviderReply
{
    int status = 0;
    QByteArray body{};
};

// One GET under a single deadline that covers the whole exchange (connecting, the reply head and
// the body; never reset while data arrives) and a cap on the body: exactly maxBytes bytes pass.
//
// Raises ProviderTimeoutError when the deadline passes
// (at once, before waiting for the head, for a zero time limit), LuroError(tooLargeMessage) for
// a declared or read body over the cap, and the client's HttpError for a failed connection. A
// status other than 200 is no error: it comes back with an empty body and the exchange is
// dropped without reading it. On every failure the request is aborted and nothing is kept.
//
// Cancelling the token (a source passes its CatalogProvider::cancelToken()) aborts the exchange
// and raises CancelledError; the call touches nothing of the caller's once the token is cancelled.
//
// Headers with line breaks in their names or values have those characters removed.
// The client is the caller's and must outlive the call; several calls may share it.
// UI thread only.
QCoro::Task<ProviderReply> boundedProviderGet(HttpClient &client, QUrl url, QMap<QString, QString> headers,
                                              qint64 maxBytes, std::chrono::milliseconds timeLimit,
                                              QString tooLargeMessage, CancelToken cancel = {});

// The running byte allowance of one catalogue listing made of many portal requests, so that a
// portal cannot pass the listing cap by spreading a catalogue over many pages. It belongs to
// the one listing whose requests run one after another. UI thread only.
class PortalResponseBudget
{
public:
    static constexpr qint64 kListingBytes = 67'108'864; // 64 MiB

    explicit PortalResponseBudget(qint64 allowance = kListingBytes) : m_remaining(allowance) {}

    qint64 remaining() const { return m_remaining; }
    // Charges one accepted reply. Throws FormatError "Portal catalogue is larger than Luro can
    // safely open." when the allowance is smaller than bytes; using it up exactly succeeds.
    void consume(qint64 bytes);

private:
    qint64 m_remaining;
};

namespace ProviderHttp {

// Request headers for the HTTP client from a text map, line breaks and NULs removed.
QList<QPair<QByteArray, QByteArray>> requestHeaders(const QMap<QString, QString> &headers);

} // namespace ProviderHttp
