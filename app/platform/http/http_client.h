#pragma once

#include "luro_error.h"
#include "platform/cancel_token.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The caps of one exchange. A zero duration means "no cap" for that phase; so does a maxBytes of
// zero or less (only for bodies written straight to disk, such as recordings).
struct HttpLimits
{
    qint64 maxBytes = 8 * 1024 * 1024;                 // body bytes; exactly this many pass, abort past it
    std::chrono::milliseconds connectTimeout{10'000};  // from the start until the request is sent
    std::chrono::milliseconds headTimeout{15'000};     // from the request sent until the reply head
    std::chrono::milliseconds idleTimeout{15'000};     // longest wait of nextChunk() for the next piece
    std::chrono::milliseconds totalTimeout{60'000};    // the whole exchange
};

struct HttpRequest
{
    QUrl url;
    HttpHeaders headers;
    QByteArray method = "GET"; // any other method sends body
    QByteArray body;
    HttpLimits limits;
    int maxRedirects = 5; // followed when no less safe (never https to http); 0: the 3xx is the reply
    // Asked when the TLS certificate does not verify; true lets the exchange go on.
    std::function<bool(const QUrl &)> acceptBadCertificate;
    // Certificate authorities trusted for this request besides the system's (a test's own).
    QList<QSslCertificate> extraAuthorities;
    // Cancelling it aborts the exchange as abort() does (HttpError(Aborted)); a token cancelled
    // already sends no request at all.
    CancelToken cancel;
};

struct HttpHead
{
    int status = 0;
    HttpHeaders headers;
    qint64 contentLength = -1; // -1 when the reply declares none
    QUrl finalUrl;             // after redirects

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
};

struct HttpResponse
{
    HttpHead head;
    QByteArray body;
};

class HttpError : public LuroError
{
public:
    enum class Kind {
        ConnectTimeout,  // no connection within the connect cap
        HeadTimeout,     // connected, but no reply head within its cap
        IdleTimeout,     // the body stalled longer than the idle cap
        TotalTimeout,    // the whole exchange took longer than its cap
        TooLarge,        // the body (declared or read) is over the byte cap
        Network,         // refused, reset, unknown host, TLS failure, ...
        Aborted,         // abort() was called
    };
    HttpError(Kind kind, QString message) : LuroError(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    bool isTimeout() const
    {
        return m_kind == Kind::ConnectTimeout || m_kind == Kind::HeadTimeout || m_kind == Kind::IdleTimeout
            || m_kind == Kind::TotalTimeout;
    }

private:
    Kind m_kind;
};

// One request in flight: the head first, then the body piece by piece. Every failure (each cap,
// network errors, abort) is raised as HttpError from the awaits, and every await after it raises
// it again. The stream may be destroyed at any time: that aborts the exchange, and awaits still
// pending then end with HttpError(Aborted) from the event loop. UI thread only.
class HttpStream : public QObject
{
    Q_OBJECT
public:
    ~HttpStream() override;

    // Completes when the reply head has arrived; raises the failure that came before it. Once the
    // head is there it stays available: a declared Content-Length over the cap aborts the
    // exchange at once, but the head is still handed over and the body reads raise TooLarge.
    QCoro::Task<HttpHead> head();
    // What has arrived of the body since the last call (waiting for the head first, then for a
    // piece); std::nullopt at the end of the body.
    QCoro::Task<std::optional<QByteArray>> nextChunk();
    // Stops the exchange; pending and later body reads raise HttpError(Aborted). Has no effect
    // after another failure, whose error stays the one raised.
    void abort();

private:
    friend class HttpClient;
    explicit HttpStream(QNetworkReply *reply, HttpRequest request);
    class Private;
    std::unique_ptr<Private> d;
};

// The project's HTTP client over QNetworkAccessManager. Every read of outside data goes
// through it so that its byte and time caps always hold. UI thread only.
class HttpClient
{
public:
    explicit HttpClient(QNetworkAccessManager *manager = nullptr); // nullptr: a manager of its own
    ~HttpClient();

    // Starts the request (a GET unless it names another method) and hands back its stream.
    std::unique_ptr<HttpStream> open(HttpRequest request);

    // A whole GET: the head and the body, the body read under the caps. Any status is returned;
    // the caller decides what a 404 means.
    QCoro::Task<HttpResponse> get(HttpRequest request);

    QNetworkAccessManager *manager() const;

private:
    std::unique_ptr<QNetworkAccessManager> m_own;
    QPointer<QNetworkAccessManager> m_manager;
};
