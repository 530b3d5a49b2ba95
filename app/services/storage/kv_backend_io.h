#pragma once

#include "luro_error.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QIODevice;

// The file backend of the named stores: one file per store name ("<name>.json") in the store
// folder, read and written whole. Writes of one name run one at a time in call order, each
// atomic (writeLocalFileAtomically): a reader sees the old or the new whole file, and a
// temporary file left by an interrupted write is never read. The folder is private to the user
// (0700) and so is every file (0600): caches keep stream addresses that carry logins.
//
// Store names must match ^[a-z0-9_]+$; any other name is refused with StoreNameError before
// any path is formed. The coroutines are started and awaited on the UI thread; the file work
// runs on background workers.

class StoreNameError : public LuroError
{
public:
    explicit StoreNameError(const QString &name) : LuroError(QStringLiteral("Invalid store name: ") + name) {}
};

// The largest store file read; a larger one is reported as unreadable and left as it is.
inline constexpr qint64 kStoreFileMaxBytes = 134'217'728; // 128 MiB

// A write asked for while the backend is closed.
class StoreClosedError : public LuroError
{
public:
    StoreClosedError() : LuroError(QStringLiteral("The stores are closed while a backup is restored")) {}
};

// Whether a store name (or a name prefix) is one the backend accepts.
bool isValidStoreName(const QString &name);

// The path of a store's file; creates the store folder (private to the user) when missing.
// Throws StoreNameError for a refused name. Any thread.
QString storeFilePath(const QString &name);

// The file's text decoded as UTF-8, or nullopt when the file does not exist. Read errors, a file
// over kStoreFileMaxBytes and malformed UTF-8 are thrown.
QCoro::Task<std::optional<QString>> readBackend(QString name);
// The file's bytes as they are, or nullopt when the file does not exist; for readers that check
// the UTF-8 themselves. Read errors and a file over kStoreFileMaxBytes are thrown.
QCoro::Task<std::optional<QByteArray>> readBackendBytes(QString name);

// Queues a write of the whole text (UTF-8); completes when this write has finished and fails
// with this write's own error.
QCoro::Task<void> writeBackend(QString name, QString text);
QCoro::Task<void> writeBackendBytes(QString name, QByteArray bytes);
// Content written piece by piece into the file (on a background worker), for large files not
// held whole in memory; queued and failing as writeBackendBytes.
using StoreWriter = std::function<void(QIODevice &file)>;
QCoro::Task<void> writeBackendStream(QString name, StoreWriter write);

// Completes once the writes of the name queued before the call have ended, whatever their
// outcome.
QCoro::Task<void> backendWritesDone(QString name);

// Writes at once on the calling thread, overtaking every write of the name still queued or
// running (their content is older). For the last writes when the program quits.
void writeBackendNow(const QString &name, const QByteArray &bytes);

// Deletes every plain file directly in the store folder whose file name starts with the
// prefix; a file that cannot be deleted is skipped. Nothing happens when the folder is absent.
QCoro::Task<void> deleteBackendsWithPrefix(QString prefix);

// Closes the backend to every writer before a restore replaces store files: from now on
// writeBackend, writeBackendBytes and writeBackendNow fail with StoreClosedError, and the quit
// flush of the named stores writes nothing. Completes once the writes queued before have ended.
// Reads go on. The restore itself writes the files directly.
QCoro::Task<void> closeBackend();
// Lets writers in again (after a restore that failed and was undone).
void reopenBackend();
bool backendClosed();
