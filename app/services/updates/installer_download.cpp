/*
 * Streams an installer into a file and hands the file back only when its size and SHA-256 match
 * the update's. run() drives the tries and the pauses between them; attempt() makes one request
 * and reports through Outcome whether there is a file and, if not, whether another try could help.
 * Ordinary failures end as an empty result, while cancellation leaves as an exception. Both are
 * coroutines that keep their own copy of the cancel token, because the object may be gone when a
 * wait ends.
 */
#include "services/updates/installer_download.h"

#include "luro_error.h"
#include "platform/seal/signature.h"
#include "platform/timers.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace {

constexpr int kTries = 3;
constexpr int kMaxErrorChars = 160;

// Holds the digest once the body is complete.
struct DigestSink
{
    std::optional<QString> value;
};

// Folds each run of white space, line breaks included, into one space so that an error takes a
// single log line of at most 160 characters.
QString oneLine(const QString &text)
{
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    QString line = text;
    line.replace(runs, QStringLiteral(" "));
    return line.left(kMaxErrorChars);
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LuroError &known) {
        return known.message();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

HttpRequest makerSiteRequest(QUrl url, const HttpLimits &limits, const QList<QSslCertificate> &authorities,
                             const CancelToken &alive)
{
    HttpRequest request;
    request.url = std::move(url);
    request.maxRedirects = 0;
    request.limits = limits;
    request.extraAuthorities = authorities;
    request.cancel = alive;
    return request;
}

HttpLimits installerDownloadLimits()
{
    HttpLimits limits;
    limits.maxBytes = 0;
    limits.headTimeout = std::chrono::seconds(30);
    limits.idleTimeout = std::chrono::seconds(60);
    limits.totalTimeout = std::chrono::milliseconds(0);
    return limits;
}

InstallerDownload::InstallerDownload(HttpClient &http, Timers &timers, Options options, CancelToken alive)
    : m_http(http), m_timers(timers), m_options(std::move(options)), m_alive(std::move(alive))
{
}

QCoro::Task<std::optional<QString>> InstallerDownload::run(UpdateInfo info, QString target, Progress onProgress)
{
    const CancelToken alive = m_alive;
    for (int tried = 1; tried <= kTries; ++tried) {
        auto once = attempt(info, target, onProgress);
        const Outcome outcome = co_await std::move(once);
        // The copied token is checked after each wait, before m_timers is touched again.
        alive.throwIfCancelled();
        if (outcome.file || !outcome.retry || tried == kTries)
            co_return outcome.file;
        // The pause grows with the tries: 2 s after the first, 4 s after the second. The third
        // returns above without waiting.
        auto pause = m_timers.sleep(std::chrono::seconds(2 * tried));
        co_await std::move(pause);
        alive.throwIfCancelled();
    }
    co_return std::nullopt;
}

QCoro::Task<InstallerDownload::Outcome> InstallerDownload::attempt(const UpdateInfo &info, const QString &target,
                                                                   const Progress &onProgress)
{
    // Members are read only before the first wait: the downloader may go while a try waits.
    const CancelToken alive = m_alive;
    const qint64 interval = m_options.progressInterval.count();
    // An update without a size counts as 0 bytes, so any data at all is too much and no file is
    // accepted.
    const qint64 size = info.size.value_or(0);
    QFile file(target);
    try {
        const std::unique_ptr<HttpStream> stream =
            m_http.open(makerSiteRequest(QUrl(info.url), m_options.limits, m_options.authorities, alive));
        const HttpHead head = co_await stream->head();
        alive.throwIfCancelled();
        if (head.status != 200) {
            qDebug().noquote() << QStringLiteral("luro-update: download refused (%1)").arg(head.status);
            // A server error such as 503 may pass and is tried again; a 404 ends the download at
            // once.
            co_return Outcome{std::nullopt, head.status >= 500};
        }
        // A negative length is treated like 0, meaning not declared: the early check and the
        // progress calls are then skipped.
        const qint64 declared = qMax<qint64>(head.contentLength, 0);
        if (declared >= 1 && declared != size)
            co_return Outcome{};

        // Opened only after the reply head has passed, so a refused reply does not truncate a file
        // already at the target.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw LuroError(file.errorString());
        Sha256 digest;
        DigestSink sink;
        qint64 count = 0;
        QElapsedTimer sinceReport;
        sinceReport.start();
        while (std::optional<QByteArray> chunk = co_await stream->nextChunk()) {
            alive.throwIfCancelled();
            // Checked before writing, so the file never grows past the signed size: with 900 of
            // 1000 bytes written, a piece of 101 throws.
            if (count + chunk->size() > size)
                throw LuroError(QStringLiteral("Update exceeds signed size"));
            if (file.write(*chunk) != chunk->size())
                throw LuroError(file.errorString());
            digest.add(*chunk);
            count += chunk->size();
            // Progress is limited by the interval, but the last piece is reported regardless, so a
            // complete download ends on 1.0.
            if (declared > 0 && onProgress
                && (count == declared || sinceReport.elapsed() >= interval)) {
                onProgress(double(count) / double(declared));
                sinceReport.restart();
            }
        }
        sink.value = digest.finish();
        // Flushing here brings out a late write error, such as a full disk, before the file is
        // accepted.
        if (!file.flush())
            throw LuroError(file.errorString());
        file.close();
        if (sink.value == info.sha256 && count == size)
            co_return Outcome{target, false};
        qDebug().noquote() << QStringLiteral("luro-update: SHA-256 mismatch after %1 of %2 bytes; not installed")
                                  .arg(count)
                                  .arg(declared);
        QFile::remove(target);
        // Fewer bytes than declared means the transfer was cut short and is worth repeating. A
        // full-length file with the wrong digest is not fetched again.
        co_return Outcome{std::nullopt, declared >= 1 && count < declared};
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        // Cancellation must not become a retry: the partial file is closed and deleted, and the
        // exception goes on to the caller.
        if (alive.cancelled()) {
            file.close();
            QFile::remove(target);
            std::rethrow_exception(error);
        }
        qDebug().noquote() << QStringLiteral("luro-update: download failed: ") + oneLine(describe(error));
        file.close();
        if (QFile::exists(target))
            QFile::remove(target);
        // Errors thrown in the try, whether from network, disk or an oversized body, allow another
        // try.
        co_return Outcome{std::nullopt, true};
    }
}
