#pragma once

#include "luro_error.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The caps of one exchange. A zero duration means "no cap" for that phase.
struct HttpLimits
{
    qint64 maxBytes = 8 * 1024 * 1024;                 // body bytes; abort past it
    std::chrono::milliseconds connectTimeout{10'000};  // until the connection stands
    std::chrono::milliseconds headTimeout{15'000};     // until the reply head has arrived
    std::chrono::milliseconds idleTimeout{15'000};     // longest gap between body chunks
    std::chrono::milliseconds totalTimeout{60'000};    // the whole exchange
};

struct HttpRequest
{
    QUrl url;
    HttpHeaders headers;
    HttpLimits limits;
    // Asked when the TLS certificate does not verify; true lets the exchange go on.
    std::function<bool(const QUrl &)> acceptBadCertificate;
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

// One GET in flight: the head first, then the body piece by piece. Every failure (each cap,
// network errors, abort) is raised as HttpError from the awaits. UI thread only.
class HttpStream : public QObject
{
    Q_OBJECT
public:
    ~HttpStream() override;

    // Completes when the reply head has arrived.
    QCoro::Task<HttpHead> head();
    // The next piece of the body; std::nullopt at the end of the body.
    QCoro::Task<std::optional<QByteArray>> nextChunk();
    // Stops the exchange; pending and later awaits raise HttpError(Aborted).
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

    // Starts a GET and hands back its stream.
    std::unique_ptr<HttpStream> open(HttpRequest request);

    // A whole GET: the head and the body, the body read under the caps. Any status is returned;
    // the caller decides what a 404 means.
    QCoro::Task<HttpResponse> get(HttpRequest request);

    QNetworkAccessManager *manager() const;

private:
    std::unique_ptr<QNetworkAccessManager> m_own;
    QPointer<QNetworkAccessManager> m_manager;
};
