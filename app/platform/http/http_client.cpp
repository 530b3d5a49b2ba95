/*
 * Runs one HTTP exchange over a QNetworkReply and turns its signals into awaitable results.
 * HttpClient::open() builds the request and hands the reply to an HttpStream, whose Private arms
 * the timers, listens to the reply and records head, error or end in a State shared with the
 * awaits. A change there wakes the waiters, which look at the State again; nextChunk() then pulls
 * the bytes out of the reply itself. The first error recorded stays, and recording it lets go of
 * the reply, so nothing arriving later can alter the result.
 */
#include "platform/http/http_client.h"

#include "platform/async_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>


namespace {

// Qt's own buffer of a reply is kept this small so that a reader that does not keep up holds
// the server back instead of filling the memory.
constexpr qint64 kReadBufferBytes = 256 * 1024;

// 300 and 304 are not in the list, so onHead() hands them over as the reply even while redirects
// are followed.
bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// Errors QNetworkReply reports for an HTTP status (4xx, 5xx): the reply itself went through.
// Qt reports 400 as an invalid operation of the protocol.
bool isStatusError(QNetworkReply::NetworkError error)
{
    // These are values of Qt's NetworkError enum, not HTTP statuses: a 404 arrives as
    // ContentNotFoundError, which is 203, and a 500 as InternalServerError, which is 401.
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
        || error == QNetworkReply::ProtocolInvalidOperationError;
}

} // namespace

QByteArray HttpHead::header(const QByteArray &name) const
{
    // When a name occurs more than once, the first entry in the list wins.
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

class HttpStream::Private
{
public:
    // What the awaits of a stream share with it. It outlives the stream while an await is pending,
    // so a pending await can still be ended after the stream has gone.
    struct State
    {
        // Set once by onHead() and kept after a later failure, which is why head() can still
        // return it.
        std::optional<HttpHead> head;
        // The first failure. nextChunk() looks here before anything else, so it keeps throwing the
        // same error.
        std::optional<HttpError> error;
        bool finished = false; // the reply has ended well; what is left to read is in its buffer
        int bodyReaders = 0;   // nextChunk() calls waiting now
        WaitList waiters;      // resumed from the event loop, so they may destroy the stream freely
        Private *owner = nullptr; // null once the stream is gone

        void wake() { waiters.wakeAll(); }
    };

    Private(HttpStream *q, QNetworkReply *reply, HttpRequest request)
        : m_q(q), m_reply(reply), m_limits(request.limits), m_followRedirects(request.maxRedirects > 0),
          m_acceptBadCertificate(std::move(request.acceptBadCertificate)), m_state(std::make_shared<State>())
    {
        // The timers must exist before the check of the reply below, because fail() stops all four
        // of them without a null check.
        m_state->owner = this;
        m_connectTimer = makeTimer(HttpError::Kind::ConnectTimeout, QStringLiteral("Connection timed out"));
        m_headTimer = makeTimer(HttpError::Kind::HeadTimeout, QStringLiteral("The server did not answer in time"));
        m_idleTimer = makeTimer(HttpError::Kind::IdleTimeout, QStringLiteral("The download stalled"));
        m_totalTimer = makeTimer(HttpError::Kind::TotalTimeout, QStringLiteral("The request took too long"));
        // open() passes null when the token was already cancelled or the manager is gone. The
        // error is only recorded here; the awaits raise it.
        if (!m_reply) {
            fail(HttpError::Kind::Aborted, QStringLiteral("The request was cancelled"));
            return;
        }
        // A cap below the usual buffer shrinks the buffer to one byte more than the cap: a cap of
        // 1000 gives 1001, enough room for the byte that proves the body too large.
        const bool smallCap = m_limits.maxBytes > 0 && m_limits.maxBytes < kReadBufferBytes;
        m_reply->setReadBufferSize(smallCap ? m_limits.maxBytes + 1 : kReadBufferBytes);
        connectReply();
        m_cancelled = request.cancel.onCancel([this] {
            fail(HttpError::Kind::Aborted, QStringLiteral("The request was cancelled"));
        });
        start(m_totalTimer, m_limits.totalTimeout);
        // Started here as well as on socketStartedConnecting, so the connect cap also covers the
        // time before that signal.
        start(m_connectTimer, m_limits.connectTimeout);
    }

    // Runs while the stream's QObject part still exists, so the timers, its children, can still be
    // stopped. The subscription goes first because its callback uses this object. The owner is
    // cleared and an error is set before the waiters wake: a resumed await finds the error and
    // never reaches for the stream.
    ~Private()
    {
        m_cancelled.reset();
        m_state->owner = nullptr;
        stopTimers();
        if (!m_state->error)
            m_state->error.emplace(HttpError::Kind::Aborted, QStringLiteral("The request was cancelled"));
        releaseReply();
        m_state->wake();
    }

    const std::shared_ptr<State> &state() const { return m_state; }

    void fail(HttpError::Kind kind, const QString &message)
    {
        // Keeps the first failure. A good end is no failure, so abort() after it still records
        // Aborted and the unread rest of the body is given up.
        if (m_state->error)
            return;
        m_state->error.emplace(kind, message);
        stopTimers();
        releaseReply();
        m_state->wake();
    }

    // What has arrived of the body, counted against the byte cap; empty when nothing waits.
    QByteArray take()
    {
        // After a failure m_reply is null, so bytes that were still in its buffer are not handed
        // out.
        if (!m_reply || m_state->error || m_reply->bytesAvailable() <= 0)
            return {};
        // Emptying Qt's buffer is also what lets the reply fetch more from the server once the
        // buffer has filled up.
        QByteArray piece = m_reply->readAll();
        m_received += piece.size();
        // The cap applies to the running total. With a cap of 1000, pieces of 600 and 400 pass;
        // one more byte fails the exchange and the piece that holds it is dropped.
        if (m_limits.maxBytes > 0 && m_received > m_limits.maxBytes) {
            fail(HttpError::Kind::TooLarge, QStringLiteral("The response is too large"));
            return {};
        }
        return piece;
    }

    // The idle cap runs only while a reader waits for a piece that has not arrived.
    void updateIdleTimer()
    {
        const bool waiting = m_reply && !m_state->error && m_state->head && !m_state->finished
            && m_state->bodyReaders > 0 && m_reply->bytesAvailable() <= 0;
        // A timer already running is left alone, so repeated calls during one wait do not extend
        // it. Arriving data stops it, and the next wait starts with the full cap.
        if (!waiting)
            m_idleTimer->stop();
        else if (!m_idleTimer->isActive())
            start(m_idleTimer, m_limits.idleTimeout);
    }

private:
    QTimer *makeTimer(HttpError::Kind kind, const QString &message)
    {
        auto *timer = new QTimer(m_q);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, m_q, [this, kind, message] { fail(kind, message); });
        return timer;
    }

    static void start(QTimer *timer, std::chrono::milliseconds cap)
    {
        // Starting a running timer restarts it with the full cap. A cap of zero leaves the timer
        // as it was.
        if (cap.count() > 0)
            timer->start(cap);
    }

    void stopTimers()
    {
        m_connectTimer->stop();
        m_headTimer->stop();
        m_idleTimer->stop();
        m_totalTimer->stop();
    }

    void connectReply()
    {
        QNetworkReply *reply = m_reply;
        // A followed redirect may need a new connection. Connecting then gets its full cap again
        // and the head's cap is held until that connection stands; the total timer runs on, so it
        // bounds all hops together.
        QObject::connect(reply, &QNetworkReply::socketStartedConnecting, m_q, [this] {
            if (m_state->head)
                return;
            m_headTimer->stop();
            start(m_connectTimer, m_limits.connectTimeout);
        });
        // The connection stands once it is encrypted (TLS) or the request went out, whichever
        // Qt reports first; the head's cap runs from there.
        const auto connected = [this] {
            if (m_state->head)
                return;
            m_connectTimer->stop();
            // Over TLS both signals arrive for one connection; the second must not give the server
            // extra time.
            if (!m_headTimer->isActive())
                start(m_headTimer, m_limits.headTimeout);
        };
        QObject::connect(reply, &QNetworkReply::requestSent, m_q, connected);
        QObject::connect(reply, &QNetworkReply::encrypted, m_q, connected);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, m_q, [this] { onHead(); });
        QObject::connect(reply, &QNetworkReply::readyRead, m_q, [this] { onData(); });
        QObject::connect(reply, &QNetworkReply::finished, m_q, [this] { onFinished(); });
        QObject::connect(reply, &QNetworkReply::sslErrors, m_q, [this](const QList<QSslError> &) {
            // Qt goes on past the errors only if they are ignored from within this signal.
            // Otherwise the handshake fails and onFinished() raises it as Network.
            if (m_reply && m_acceptBadCertificate && m_acceptBadCertificate(m_reply->url()))
                m_reply->ignoreSslErrors();
        });
        // The reply belongs to the manager and dies with it. QPointer is already null when
        // destroyed is emitted, so fail() does not touch the dying reply.
        QObject::connect(reply, &QObject::destroyed, m_q, [this] {
            fail(HttpError::Kind::Aborted, QStringLiteral("The request was cancelled"));
        });
    }

    // Reached from three signals (metaDataChanged, readyRead and finished), whichever first finds
    // a status; once the head is set, further calls do nothing.
    void onHead()
    {
        if (m_state->head || m_state->error || !m_reply)
            return;
        const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!statusValue.isValid())
            return;
        const int status = statusValue.toInt();
        // A redirect being followed is not the reply; the next hop brings its own head.
        if (m_followRedirects && isFollowedRedirect(status) && m_reply->hasRawHeader("Location"))
            return;
        HttpHead head;
        head.status = status;
        for (const auto &pair : m_reply->rawHeaderPairs())
            head.headers.append(pair);
        bool ok = false;
        // A missing header gives an invalid QVariant, for which ok is false, and the length stays
        // at -1.
        const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        head.contentLength = ok ? length : -1;
        head.finalUrl = m_reply->url();
        m_state->head = std::move(head);
        m_connectTimer->stop();
        m_headTimer->stop();
        // The head is stored before this check, so head() still returns it while nextChunk()
        // throws TooLarge. A length equal to the cap passes, and so does -1, which leaves the
        // limit to the count in take().
        if (m_limits.maxBytes > 0 && m_state->head->contentLength > m_limits.maxBytes) {
            fail(HttpError::Kind::TooLarge, QStringLiteral("The response is too large"));
            return;
        }
        // A reader may have been waiting since before the head came; its idle cap begins now.
        updateIdleTimer();
        m_state->wake();
    }

    void onData()
    {
        onHead();
        if (m_state->error)
            return;
        updateIdleTimer();
        m_state->wake();
    }

    void onFinished()
    {
        if (m_state->error || !m_reply)
            return;
        onHead();
        if (m_state->error)
            return;
        const QNetworkReply::NetworkError error = m_reply->error();
        // With a head, a 404 or 500 ends like any other reply. A connection cut in mid-body also
        // has a head, but its error is not a status error, so it is raised as Network. Running out
        // of redirects ends here too, since no head was recorded for the last 3xx.
        if (error != QNetworkReply::NoError && !(m_state->head && isStatusError(error))) {
            fail(HttpError::Kind::Network, m_reply->errorString());
            return;
        }
        if (!m_state->head) {
            fail(HttpError::Kind::Network, QStringLiteral("The server sent no reply"));
            return;
        }
        // The reply is kept, because take() still reads the rest from its buffer. With the timers
        // stopped, a slow reader can no longer run into the total cap.
        m_state->finished = true;
        stopTimers();
        m_state->wake();
    }

    // Ends the exchange with the server: no signal of the reply reaches this stream any more.
    void releaseReply()
    {
        // The pointer is cleared and the signals are cut before abort(), which emits finished at
        // once and would otherwise lead back into onFinished(). deleteLater() is needed because
        // this can run inside one of the reply's own signals.
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        if (!reply)
            return;
        QObject::disconnect(reply, nullptr, m_q, nullptr);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }

    HttpStream *m_q;
    QPointer<QNetworkReply> m_reply;
    const HttpLimits m_limits;
    const bool m_followRedirects;
    const std::function<bool(const QUrl &)> m_acceptBadCertificate;
    std::shared_ptr<State> m_state;
    // Bytes handed to take() so far; what still waits in Qt's buffer is not counted.
    qint64 m_received = 0;
    QTimer *m_connectTimer = nullptr;
    QTimer *m_headTimer = nullptr;
    QTimer *m_idleTimer = nullptr;
    QTimer *m_totalTimer = nullptr;
    CancelToken::Subscription m_cancelled;
};

HttpStream::HttpStream(QNetworkReply *reply, HttpRequest request)
    : d(std::make_unique<Private>(this, reply, std::move(request)))
{
}

HttpStream::~HttpStream() = default;

QCoro::Task<HttpHead> HttpStream::head()
{
    // Only the shared state is touched after the first suspension: the stream may be gone.
    const std::shared_ptr<Private::State> state = d->state();
    // Waiters wake on any change of the state, so both conditions are tested again after each
    // wait.
    while (!state->head && !state->error) {
        auto change = state->waiters.wait();
        co_await change;
    }
    // The head is looked at before the error: one that arrived is returned even if the exchange
    // has failed since.
    if (!state->head)
        throw *state->error;
    co_return *state->head;
}

QCoro::Task<std::optional<QByteArray>> HttpStream::nextChunk()
{
    const std::shared_ptr<Private::State> state = d->state();
    for (;;) {
        if (state->error)
            throw *state->error;
        if (state->head && state->owner) {
            // take() can itself run into the byte cap. It then returns an empty piece and sets the
            // error, which the next turn of the loop throws.
            QByteArray piece = state->owner->take();
            if (!piece.isEmpty())
                co_return piece;
            if (state->error)
                continue;
            // Tested only after take() came back empty, so the last bytes are delivered before the
            // end is reported.
            if (state->finished)
                co_return std::nullopt;
        }
        // Counted before the call below, since updateIdleTimer() starts the timer only when a
        // reader is waiting.
        ++state->bodyReaders;
        if (state->owner)
            state->owner->updateIdleTimer();
        auto change = state->waiters.wait();
        co_await change;
        --state->bodyReaders;
    }
}

void HttpStream::abort()
{
    d->fail(HttpError::Kind::Aborted, QStringLiteral("The request was cancelled"));
}

HttpClient::HttpClient(QNetworkAccessManager *manager)
{
    if (!manager) {
        m_own = std::make_unique<QNetworkAccessManager>();
        manager = m_own.get();
    }
    // A manager passed in stays the caller's. If it is destroyed first, the QPointer turns null
    // and open() returns a stream that raises Aborted.
    m_manager = manager;
}

HttpClient::~HttpClient() = default;

std::unique_ptr<HttpStream> HttpClient::open(HttpRequest request)
{
    QNetworkReply *reply = nullptr;
    if (m_manager && !request.cancel.cancelled()) {
        QNetworkRequest netRequest(request.url);
        for (const auto &[name, value] : request.headers)
            netRequest.setRawHeader(name, value);
        if (!request.extraAuthorities.isEmpty()) {
            QSslConfiguration tls = netRequest.sslConfiguration();
            tls.addCaCertificates(request.extraAuthorities);
            netRequest.setSslConfiguration(tls);
        }
        // Private derives m_followRedirects from the same test. The two must agree: if onHead()
        // skipped a 3xx that Qt does not follow, no head would ever be recorded.
        if (request.maxRedirects > 0) {
            netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            netRequest.setMaximumRedirectsAllowed(request.maxRedirects);
        } else {
            // Has to be set explicitly, since Qt 6 follows redirects by default.
            netRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        }
        // A GET is sent without request.body. The comparison is case-sensitive, so a lower-case
        // "get" goes out as a custom request.
        reply = request.method == "GET" ? m_manager->get(netRequest)
                                        : m_manager->sendCustomRequest(netRequest, request.method, request.body);
    }
    // The constructor is private and open to HttpClient only as a friend, which rules out
    // std::make_unique.
    return std::unique_ptr<HttpStream>(new HttpStream(reply, std::move(request)));
}

QCoro::Task<HttpResponse> HttpClient::get(HttpRequest request)
{
    // Copied out first, because the request is moved into open() on the next line.
    const qint64 maxBytes = request.limits.maxBytes;
    const std::unique_ptr<HttpStream> stream = open(std::move(request));
    HttpResponse response;
    response.head = co_await stream->head();
    // Reserves only for a declared length within the cap, so a server cannot make the client
    // allocate more by a header alone. With no cap (zero or less) nothing is reserved and the body
    // grows as it arrives.
    if (response.head.contentLength > 0 && response.head.contentLength <= maxBytes)
        response.body.reserve(response.head.contentLength);
    while (std::optional<QByteArray> piece = co_await stream->nextChunk())
        response.body.append(*piece);
    co_return response;
}

QNetworkAccessManager *HttpClient::manager() const
{
    return m_manager;
}
