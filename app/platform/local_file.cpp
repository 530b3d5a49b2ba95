/*
 * Reads small files whole under a size cap and replaces files through QSaveFile. Failures are
 * raised as LocalFileError with the bare file name in the message. The byte version of the writer
 * wraps its bytes in a callback and shares the path of the callback version: make the folder, open
 * the temporary file, restrict it, fill it, commit. writeLocalFileOrLog() turns the exception into
 * a log line and a result.
 */
#include "platform/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtDebug>

#include <algorithm>

namespace {

constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser;
// Without the execute right the owner could not enter the folder.
constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;

[[noreturn]] void fail(const QString &what, const QString &path, const QString &why)
{
    throw LocalFileError(what + QFileInfo(path).fileName() + QStringLiteral(": ") + why);
}

// Creates every missing folder of the path; with private access each new one is the user's alone.
bool ensureFolder(const QString &folder, FileAccess access)
{
    const QDir dir(folder);
    if (dir.exists())
        return true;
    // mkpath gives new folders the default permissions, so the private case climbs the path
    // itself.
    if (access == FileAccess::Shared)
        return QDir().mkpath(dir.absolutePath());
    const QString parent = QFileInfo(dir.absolutePath()).path();
    // A root is its own parent, which ends the climb. For /a/b/c where only /a exists, b is made
    // first, then c.
    if (parent == dir.absolutePath() || !ensureFolder(parent, access))
        return false;
    // The second exists() accepts a folder that another process made in the meantime.
    return QDir().mkdir(dir.absolutePath(), kPrivateFolder) || dir.exists();
}

} // namespace

QByteArray readLocalFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read "), path, file.errorString());
    // A negative cap counts as 0, which lets only an empty file through.
    const qint64 cap = std::max<qint64>(maxBytes, 0);
    const QString tooLarge = QStringLiteral("The file is larger than %1 bytes").arg(cap);
    // A sequential file such as a pipe has no size to compare, so for it the cap is applied while
    // reading.
    if (!file.isSequential() && file.size() > cap)
        throw LocalFileTooLargeError(QStringLiteral("Cannot read ") + QFileInfo(path).fileName() + QStringLiteral(": ")
                                     + tooLarge);
    // One byte past the cap tells a file that grew meanwhile. QIODevice::read(n) allocates n bytes
    // up front, so the first read asks for the size the file has and the rest comes in pieces.
    constexpr qint64 kPiece = 64 * 1024;
    // A 300-byte file under a cap of 1000 asks for 301 bytes here.
    QByteArray bytes = file.read(std::min(file.isSequential() ? kPiece : file.size(), cap) + 1);
    // The loop also serves files that report size 0 yet have content, and stops at cap + 1 bytes
    // at the latest.
    while (bytes.size() <= cap && file.error() == QFileDevice::NoError) {
        const QByteArray piece = file.read(std::min(kPiece, cap + 1 - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Cannot read "), path, file.errorString());
    if (bytes.size() > cap)
        throw LocalFileTooLargeError(QStringLiteral("Cannot read ") + QFileInfo(path).fileName() + QStringLiteral(": ")
                                     + tooLarge);
    return bytes;
}

void writeLocalFileAtomically(const QString &path, QByteArrayView bytes, FileAccess access)
{
    writeLocalFileAtomically(path, [bytes](QIODevice &file) { file.write(bytes.data(), bytes.size()); }, access);
}

void writeLocalFileAtomically(const QString &path, const std::function<void(QIODevice &)> &write, FileAccess access)
{
    if (!ensureFolder(QFileInfo(path).absolutePath(), access))
        fail(QStringLiteral("Cannot write "), path, QStringLiteral("its folder cannot be made"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot write "), path, file.errorString());
    // The temporary file takes the target's permissions when it exists: make it private first.
    if (access == FileAccess::Private && !file.setPermissions(kPrivateFile)) {
        file.cancelWriting();
        fail(QStringLiteral("Cannot write "), path, file.errorString());
    }
    // The callback may throw anything; the temporary file is dropped and the exception passes on
    // unchanged.
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (file.error() != QFileDevice::NoError) {
        // The reason is copied before cancelWriting(), so the message tells of the failed write.
        const QString why = file.errorString();
        file.cancelWriting();
        fail(QStringLiteral("Cannot write "), path, why);
    }
    // commit() also fails after any write that failed.
    if (!file.commit())
        fail(QStringLiteral("Cannot save "), path, file.errorString());
}

bool writeLocalFileOrLog(const QString &path, QByteArrayView bytes, FileAccess access, const char *owner)
{
    try {
        writeLocalFileAtomically(path, bytes, access);
        return true;
    } catch (const LocalFileError &e) {
        // Only LocalFileError is turned into a log line; other exceptions still reach the caller.
        qWarning("%s: %s", owner, qPrintable(e.message()));
        return false;
    }
}
