/*
 * Loads playlist text over HTTP or from a local file, under a byte limit. loadSourceText passes
 * default time limits to loadSourceTextPlatform, which picks by scheme between download, a
 * coroutine on the caller's side, and readLocalText on a background worker. readLocalSourcePieces
 * instead feeds a local file piece by piece to a consumer, on the thread that calls it. Both local
 * readers open the file through openLocalFile, and too much data ends in the same LuroError on
 * each path.
 */
#include "services/sources/source_loader.h"

#include "platform/background.h"
#include "platform/http/http_client.h"
#include "services/sources/bounded_provider_response.h"
#include "services/sources/source_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

const QString kPlaylistTooLarge = QStringLiteral("Playlist is larger than Luro can safely open.");

// Opens a local playlist file with the checks of loadSourceText.
void openLocalFile(QFile &file, const QString &path, qint64 maxBytes)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw SourceFileError(QStringLiteral("The playlist file does not exist."), path);
    // A FIFO or device reports no length and may never end: only regular files are read.
    if (!info.isFile())
        throw SourceFileError(QStringLiteral("The playlist is not a regular file."), path);
    if (info.size() > maxBytes)
        throw LuroError(kPlaylistTooLarge);
    // Opened only after the checks above, because opening a FIFO can block until something writes
    // to it.
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceFileError(QStringLiteral("The playlist file cannot be read: ") + file.errorString(), path);
    // Asks the opened file itself, since the path may name something else than it did when it was
    // checked.
    if (file.isSequential())
        throw SourceFileError(QStringLiteral("The playlist is not a regular file."), path);
}

// A read into a QByteArray cannot report failure by its result, so error() has to tell a failed
// read from the end of the file.
void checkRead(const QFile &file, const QString &path)
{
    if (file.error() != QFileDevice::NoError)
        throw SourceFileError(QStringLiteral("The playlist file cannot be read: ") + file.errorString(), path);
}

[[noreturn]] void notUtf8(const QString &path)
{
    throw SourceFileError(QStringLiteral("The playlist file is not valid UTF-8."), path);
}

// Runs on a background worker: copies in, one whole text out.
QString readLocalText(const QString &path, qint64 maxBytes)
{
    QFile file;
    openLocalFile(file, path, maxBytes);
    // The file may have grown since its length was read: one byte past the cap is enough to know.
    const QByteArray bytes = file.read(maxBytes + 1);
    checkRead(file, path);
    if (bytes.size() > maxBytes)
        throw LuroError(kPlaylistTooLarge);
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        notUtf8(path);
    return text;
}

QCoro::Task<QString> download(QUrl url, QMap<QString, QString> headers, qint64 maxBytes, SourceLoadLimits limits,
                              CancelToken cancel)
{
    // A negative limit counts as 0, which admits only an empty body: the client is given a cap of
    // 1, and the size test in the loop refuses that one byte.
    const qint64 cap = std::max<qint64>(maxBytes, 0);
    HttpRequest request;
    request.url = url;
    request.headers = ProviderHttp::requestHeaders(headers);
    request.limits.maxBytes = std::max<qint64>(cap, 1); // the client takes 0 as "no cap"
    request.limits.connectTimeout = limits.open;
    request.limits.headTimeout = limits.head;
    request.limits.idleTimeout = limits.betweenPieces;
    request.limits.totalTimeout = 0ms; // the body's own limit runs below, from its start
    request.cancel = cancel;

    // The client is this load's alone; it goes after the stream, dropping every connection.
    HttpClient client;
    std::unique_ptr<HttpStream> stream = client.open(std::move(request));
    bool bodyTimedOut = false;
    // Declared after the stream and the flag its handler refers to, so it is destroyed before them
    // and cannot fire into dead objects.
    QTimer bodyTimer;
    bodyTimer.setSingleShot(true);
    bodyTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&bodyTimer, &QTimer::timeout, &bodyTimer, [&] {
        // Set before the abort, so that the catch below can tell this time-out from other
        // failures.
        bodyTimedOut = true;
        stream->abort();
    });

    QByteArray body;
    try {
        const HttpHead head = co_await stream->head();
        if (head.status != 200)
            throw HttpStatusError(QStringLiteral("Playlist returned %1.").arg(head.status), head.status, url);
        // Fails early on a declared length over the cap. The loop still counts, because the length
        // may be missing or differ from what arrives.
        if (head.contentLength > cap)
            throw LuroError(kPlaylistTooLarge);
        if (head.contentLength > 0)
            body.reserve(head.contentLength);
        // Started only after the head has arrived, so waiting for the server does not use up the
        // body's time. A limit of 0 means none.
        if (limits.body > 0ms)
            bodyTimer.start(limits.body);
        while (std::optional<QByteArray> piece = co_await stream->nextChunk()) {
            // Tested before appending, so the body never exceeds the cap: with a cap of 10 and 8
            // bytes held, a piece of 2 fits and a piece of 3 throws.
            if (body.size() + piece->size() > cap)
                throw LuroError(kPlaylistTooLarge);
            body.append(*piece);
        }
    } catch (const HttpError &e) {
        // Asked first, whatever the error's kind, so a caller that cancelled gets CancelledError
        // even if the timer fired too.
        if (cancel.cancelled())
            throw CancelledError();
        if (e.kind() == HttpError::Kind::TooLarge)
            throw LuroError(kPlaylistTooLarge);
        if (bodyTimedOut)
            throw HttpError(HttpError::Kind::TotalTimeout, QStringLiteral("The playlist download took too long"));
        throw;
    }
    bodyTimer.stop();
    cancel.throwIfCancelled();
    // Invalid bytes become replacement characters here; a local file with such bytes is refused
    // instead.
    co_return QStringDecoder(QStringConverter::Utf8).decode(body);
}

} // namespace

QCoro::Task<QString> loadSourceText(QString address, QMap<QString, QString> headers, qint64 maxBytes,
                                    CancelToken cancel)
{
    // Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<QString> load = loadSourceTextPlatform(std::move(address), std::move(headers), maxBytes, {}, cancel);
    co_return co_await std::move(load);
}

QCoro::Task<QString> loadSourceTextPlatform(QString address, QMap<QString, QString> headers, qint64 maxBytes,
                                            SourceLoadLimits limits, CancelToken cancel)
{
    cancel.throwIfCancelled();
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") {
        QCoro::Task<QString> fetch = download(url, std::move(headers), maxBytes, limits, cancel);
        co_return co_await std::move(fetch);
    }
    if (!scheme.isEmpty() && scheme != u"file")
        throw UnsupportedOperationError(QStringLiteral("Luro supports HTTP, HTTPS and local playlist files."));
    // Text without a scheme is used as typed, so "#" or "%20" in a file name keeps its plain
    // meaning; a file address is decoded by toLocalFile.
    const QString path = scheme.isEmpty() ? address : url.toLocalFile();
    const qint64 cap = std::max<qint64>(maxBytes, 0);
    // Captures copies, so the worker never reaches into this coroutine's frame.
    auto job = [path, cap] { return readLocalText(path, cap); };
    QCoro::Task<QString> read = runInBackground(std::move(job));
    QString text = co_await std::move(read);
    // The worker is not given the token: a read under way runs to its end, and a cancellation then
    // discards the text.
    cancel.throwIfCancelled();
    co_return text;
}

void readLocalSourcePieces(const QString &path, qint64 maxBytes, const SourcePieceConsumer &consume)
{
    const qint64 cap = std::max<qint64>(maxBytes, 0);
    QFile file;
    openLocalFile(file, path, cap);
    constexpr qint64 kPiece = 1 << 18;
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 total = 0;
    bool valid = true;
    for (;;) {
        // Up to one byte past the cap, as the whole read does.
        const qint64 want = std::min(kPiece, cap + 1 - total);
        // With a cap of 300000, a first read of 262144 leaves 37857 to ask for, one more than
        // allowed; getting them all makes the total 300001 and throws below.
        const qint64 got = want > 0 ? file.read(piece.data(), want) : 0;
        checkRead(file, path);
        if (got < 0)
            throw SourceFileError(QStringLiteral("The playlist file cannot be read: ") + file.errorString(), path);
        total += got;
        if (total > cap)
            throw LuroError(kPlaylistTooLarge);
        const bool last = got == 0;
        // The end is reported by a separate call with an empty piece, for an empty file too.
        // consume stands before "&& valid" so that it still runs after it has once returned false.
        // The buffer is reused, so the consumer must copy what it keeps.
        valid = consume(QByteArrayView(piece.constData(), got), last) && valid;
        if (last)
            break;
    }
    // Raised only after the whole file has been handed over, so on this error the consumer's
    // results have to be thrown away.
    if (!valid)
        notUtf8(path);
}
