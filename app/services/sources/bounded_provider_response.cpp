/*
 * Fetches one HTTP body under a single deadline and a byte cap, and keeps a separate allowance for
 * listings spread over many replies. boundedProviderGet reads the head and then the chunks,
 * testing the time left before each wait and the size before each append. The client's own
 * time-out and size errors are turned into the ones these tests raise. The GET does not touch
 * PortalResponseBudget; charging it is up to the caller.
 */
#include "services/sources/bounded_provider_response.h"

#include "platform/http/http_client.h"
#include "services/sources/source_errors.h"

#include <QElapsedTimer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

QByteArray headerText(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    // A line break inside a name or value would end the header there and start another one.
    bytes.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return bytes;
}

// Time left of the limit; throws the time-out when less than a microsecond remains.
std::chrono::nanoseconds remainingOrFail(const QElapsedTimer &stopwatch, std::chrono::milliseconds limit)
{
    // A negative limit counts as zero, and the time already used is then taken off, so a zero
    // limit fails on the first call.
    const std::chrono::nanoseconds left = std::max(limit, 0ms) - std::chrono::nanoseconds(stopwatch.nsecsElapsed());
    if (left < 1us)
        throw ProviderTimeoutError(limit);
    return left;
}

} // namespace

namespace ProviderHttp {

QList<QPair<QByteArray, QByteArray>> requestHeaders(const QMap<QString, QString> &headers)
{
    QList<QPair<QByteArray, QByteArray>> out;
    out.reserve(headers.size());
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        out.append({headerText(it.key()), headerText(it.value())});
    return out;
}

} // namespace ProviderHttp

QCoro::Task<ProviderReply> boundedProviderGet(HttpClient &client, QUrl url, QMap<QString, QString> headers,
                                              qint64 maxBytes, std::chrono::milliseconds timeLimit,
                                              QString tooLargeMessage, CancelToken cancel)
{
    cancel.throwIfCancelled();
    QElapsedTimer stopwatch;
    stopwatch.start();
    const qint64 cap = std::max<qint64>(maxBytes, 0);

    HttpRequest request;
    request.url = std::move(url);
    request.headers = ProviderHttp::requestHeaders(headers);
    // The client takes 0 as "no cap"; its caps are only a second guard here, the deadline and the
    // byte count below are the ones that hold.
    request.limits.maxBytes = std::max<qint64>(cap, 1);
    request.limits.connectTimeout = 0ms;
    request.limits.headTimeout = 0ms;
    request.limits.idleTimeout = 0ms;
    request.limits.totalTimeout = std::max(timeLimit, 1ms);
    request.cancel = cancel;

    // Destroying the stream aborts the exchange and drops its connection.
    std::unique_ptr<HttpStream> stream = client.open(std::move(request));
    ProviderReply reply;
    try {
        remainingOrFail(stopwatch, timeLimit);
        const HttpHead head = co_await stream->head();
        if (head.status != 200) {
            // Returning destroys the stream, which drops the unread body; a cancelled caller must
            // get the error and not this reply.
            cancel.throwIfCancelled();
            reply.status = head.status;
            co_return reply;
        }
        if (head.contentLength > cap)
            throw LuroError(tooLargeMessage);
        if (head.contentLength > 0)
            reply.body.reserve(head.contentLength);
        for (;;) {
            remainingOrFail(stopwatch, timeLimit);
            std::optional<QByteArray> piece = co_await stream->nextChunk();
            if (!piece)
                break;
            // Tested before the append, so the body never grows past the cap: with a cap of 10, 6
            // + 4 bytes pass and 6 + 5 throw.
            if (reply.body.size() + piece->size() > cap)
                throw LuroError(tooLargeMessage);
            reply.body.append(*piece);
        }
    } catch (const HttpError &e) {
        // Cancellation is asked about first, so that an exchange it broke off is not reported as a
        // network failure. ProviderTimeoutError is an HttpError of kind TotalTimeout, so one
        // thrown in the loop also lands here and is raised anew with the same limit.
        if (cancel.cancelled())
            throw CancelledError();
        if (e.kind() == HttpError::Kind::TooLarge)
            throw LuroError(tooLargeMessage);
        if (e.kind() == HttpError::Kind::TotalTimeout)
            throw ProviderTimeoutError(timeLimit);
        throw;
    }
    cancel.throwIfCancelled();
    reply.status = 200;
    co_return reply;
}

void PortalResponseBudget::consume(qint64 bytes)
{
    // Compared before subtracting, so a refused charge leaves the allowance as it was.
    if (m_remaining < bytes)
        throw FormatError(QStringLiteral("Portal catalogue is larger than Luro can safely open."));
    m_remaining -= bytes;
}
