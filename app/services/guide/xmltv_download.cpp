#include "services/guide/xmltv_download.h"

#include "platform/background.h"
#include "platform/http/http_client.h"
#include "services/guide/guide_address.h"
#include "platform/http/home_certificate.h"

#include <QTimer>
#include <QUrl>

namespace {

// Bytes gathered on the UI thread before they go to the worker in one job.
constexpr qsizetype kBatchBytes = 256 * 1024;

QCoro::Task<XmltvGuide> fetchGuide(QUrl address, QString userAgent, QSet<QString> channelFilter, qint64 windowStart,
                                   qint64 windowEnd, GuideNames names, bool allowInvalidHomeCertificates,
                                   XmltvDownloadLimits limits, CancelToken cancel)
{
    HttpRequest request;
    request.url = address;
    request.headers.append({QByteArrayLiteral("User-Agent"), userAgent.toUtf8()});
    // The decoded-text cap ends the read long before this: every decoded character comes from at
    // most three bytes.
    request.limits.maxBytes = 4 * limits.caps.maxChars + kBatchBytes;
    request.limits.connectTimeout = limits.connect;
    request.limits.headTimeout = limits.head;
    request.limits.idleTimeout = limits.idle;
    request.limits.totalTimeout = std::chrono::milliseconds(0); // the body has its own cap below
    request.acceptBadCertificate = [allowInvalidHomeCertificates](const QUrl &connection) {
        return mayAcceptBadHomeCertificate(connection, allowInvalidHomeCertificates);
    };
    request.cancel = cancel;

    // The client has a manager of its own: destroying it drops every connection it made.
    auto client = std::make_unique<HttpClient>();
    std::unique_ptr<HttpStream> stream = client->open(std::move(request));
    const HttpHead head = co_await stream->head();
    if (head.status != 200)
        throw GuideDownloadError(QStringLiteral("Guide download failed (%1)").arg(head.status));

    bool bodyTimedOut = false;
    QTimer bodyTimer;
    bodyTimer.setSingleShot(true);
    QObject::connect(&bodyTimer, &QTimer::timeout, [&bodyTimedOut, &stream] {
        bodyTimedOut = true;
        if (stream)
            stream->abort();
    });
    if (limits.body.count() > 0)
        bodyTimer.start(limits.body);

    auto ingest = std::make_shared<XmltvIngest>(windowStart, windowEnd, std::move(channelFilter), limits.caps);
    // While the worker parses one batch, the next one gathers here: at most two batches are held.
    std::optional<QCoro::Task<bool>> inflight;
    QByteArray pending;
    std::exception_ptr failure;
    bool goOn = true;
    try {
        while (goOn) {
            std::optional<QByteArray> piece = co_await stream->nextChunk();
            if (!piece)
                break;
            pending += *piece;
            if (pending.size() < kBatchBytes)
                continue;
            if (inflight) {
                goOn = co_await std::move(*inflight);
                inflight.reset();
                if (!goOn)
                    break;
            }
            auto parse = [ingest, bytes = std::exchange(pending, {})] { return ingest->add(bytes); };
            inflight.emplace(runInBackground(std::move(parse)));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    bodyTimer.stop();
    // A job in flight ends before the download does, whatever happened meanwhile.
    if (inflight) {
        const bool inflightGoOn = co_await std::move(*inflight);
        goOn = goOn && inflightGoOn;
        inflight.reset();
    }
    // The body is read, cut short by a cap, or failed: the connection is no longer needed.
    stream.reset();
    client.reset();
    if (failure) {
        if (bodyTimedOut)
            throw HttpError(HttpError::Kind::TotalTimeout, QStringLiteral("The guide download took too long"));
        std::rethrow_exception(failure);
    }
    // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice.
    auto finish = [ingest, bytes = std::move(pending), names = std::move(names), goOn] {
        if (goOn && !bytes.isEmpty())
            ingest->add(bytes);
        return ingest->finishClassified(names);
    };
    QCoro::Task<XmltvGuide> finishing = runInBackground(std::move(finish));
    co_return co_await std::move(finishing);
}

} // namespace

QCoro::Task<XmltvGuide> downloadXmltv(QString url, QString userAgent, QSet<QString> channelFilter,
                                      qint64 windowStart, qint64 windowEnd, GuideNames names,
                                      bool allowInvalidHomeCertificates, XmltvDownloadLimits limits,
                                      CancelToken cancel)
{
    cancel.throwIfCancelled();
    const QUrl address(url);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        throw GuideDownloadError(QStringLiteral("Invalid guide address"));
    QCoro::Task<XmltvGuide> job = fetchGuide(address, std::move(userAgent), std::move(channelFilter), windowStart,
                                             windowEnd, std::move(names), allowInvalidHomeCertificates, limits,
                                             cancel);
    try {
        XmltvGuide guide = co_await std::move(job);
        cancel.throwIfCancelled();
        co_return guide;
    } catch (const HttpError &error) {
        if (cancel.cancelled())
            throw CancelledError();
        // The network layer's own texts may quote the address, and with it the login.
        throw HttpError(error.kind(), withoutGuideAddress(error.message(), address,
                                                          QStringLiteral("Guide download failed (network error)")));
    }
}
