/*
 * Reads, writes and deletes the store files, one per name, mostly on background workers. A queued
 * write takes a sequence number, then a turn in its name's AsyncLane, and ends in writeFile(),
 * which holds the name's mutex while it writes. The quit write runs on the calling thread without
 * a lane and relies on the number and the mutex alone. The closed flag and the lane table have no
 * lock, so they belong to the UI thread.
 */
#include "services/storage/kv_backend_io.h"

#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/local_file.h"
#include "services/async_lane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <atomic>
#include <memory>
#include <stdexcept>


namespace {

constexpr QFileDevice::Permissions kStoreFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kStoreFolder = kStoreFile | QFileDevice::ExeOwner | QFileDevice::ExeUser;

class StoreIoError : public LuroError
{
public:
    using LuroError::LuroError;
};

QString privateStoreFolder()
{
    const QString folder = AppPaths::storeFolder();
    QFile::setPermissions(folder, kStoreFolder);
    return folder;
}

// Serialises the file work of one name across threads, so that a write made at quit on the UI
// thread cannot be overtaken by an older write still running on a worker.
struct NameGuard
{
    QMutex mutex;
    // Highest sequence number that reached the disk for this name, used under the mutex; 0 is
    // below every issued number because the counter is incremented before use.
    quint64 newestWritten = 0;
};

std::shared_ptr<NameGuard> guardFor(const QString &name)
{
    static QMutex tableMutex;
    static QHash<QString, std::shared_ptr<NameGuard>> table;
    QMutexLocker lock(&tableMutex);
    // The reference points into the hash, where an insert for another name can move entries, so
    // the pointer is copied out while tableMutex is still held.
    std::shared_ptr<NameGuard> &guard = table[name];
    if (!guard)
        guard = std::make_shared<NameGuard>();
    return guard;
}

std::atomic<quint64> &writeSequence()
{
    static std::atomic<quint64> sequence{0};
    return sequence;
}

// One whole write, atomic (see writeLocalFileAtomically). A write older than the newest one
// already on disk is dropped.
void writeFile(const QString &name, const StoreWriter &write, quint64 sequence)
{
    const QString path = storeFilePath(name);
    const std::shared_ptr<NameGuard> guard = guardFor(name);
    QMutexLocker lock(&guard->mutex);
    // Example: a queued write holds number 5 when the quit write takes 6 and finishes first.
    // newestWritten is then 6, so when 5 gets the mutex it returns without touching the file or
    // reporting an error.
    if (sequence < guard->newestWritten)
        return;
    try {
        writeLocalFileAtomically(path, write, FileAccess::Private);
    } catch (const LocalFileError &e) {
        throw StoreIoError(e.message());
    }
    // The temporary file of the write routine of earlier versions, left by an interrupted write.
    QFile::remove(path + QStringLiteral(".tmp"));
    // Set only after success: a failed write leaves the mark where it was, so an older write still
    // waiting can go through.
    guard->newestWritten = sequence;
}

std::optional<QByteArray> readFileBytes(const QString &name)
{
    const QString path = storeFilePath(name);
    if (!QFile::exists(path))
        return std::nullopt;
    try {
        return readLocalFile(path, kStoreFileMaxBytes);
    } catch (const LocalFileError &e) {
        throw StoreIoError(e.message());
    }
}

std::optional<QString> readFile(const QString &name)
{
    const std::optional<QByteArray> bytes = readFileBytes(name);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a character cut off at the end of the file count as an error. The decoding
    // happens in the conversion to QString, so hasError() must come after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(*bytes);
    if (decoder.hasError())
        throw StoreIoError(QStringLiteral("Malformed UTF-8 in ") + name);
    return text;
}

void deleteWithPrefix(const QString &prefix)
{
    QDir dir(AppPaths::applicationSupport() + QStringLiteral("/luro"));
    if (!dir.exists())
        return;
    // An unreadable folder would give an empty listing, which looks the same as nothing to delete.
    if (!dir.isReadable())
        throw StoreIoError(QStringLiteral("Cannot list the store folder"));
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue;
        if (entry.fileName().startsWith(prefix))
            QFile::remove(entry.absoluteFilePath());
    }
}

bool &closedFlag()
{
    static bool closed = false;
    return closed;
}

// The tail of the write queue of every name with writes in flight.
QHash<QString, std::shared_ptr<AsyncLane>> &writeLanes()
{
    static QHash<QString, std::shared_ptr<AsyncLane>> lanes;
    return lanes;
}

} // namespace

bool isValidStoreName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // With neither dots nor slashes a name cannot lead out of the store folder: catalog_1f is
        // accepted, Catalog and a/b are not.
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

QString storeFilePath(const QString &name)
{
    if (!isValidStoreName(name))
        throw StoreNameError(name);
    return privateStoreFolder() + u'/' + name + QStringLiteral(".json");
}

QCoro::Task<std::optional<QString>> readBackend(QString name)
{
    if (!isValidStoreName(name))
        throw StoreNameError(name);
    auto job = [name] { return readFile(name); };
    co_return co_await runInBackground(std::move(job));
}

QCoro::Task<std::optional<QByteArray>> readBackendBytes(QString name)
{
    if (!isValidStoreName(name))
        throw StoreNameError(name);
    auto job = [name] { return readFileBytes(name); };
    co_return co_await runInBackground(std::move(job));
}

QCoro::Task<void> writeBackend(QString name, QString text)
{
    QByteArray bytes = text.toUtf8();
    co_await writeBackendBytes(std::move(name), std::move(bytes));
}

namespace {

QCoro::Task<void> writeInBackground(QString name, StoreWriter write, quint64 sequence)
{
    // Jobs are named before they are awaited: GCC 12 mishandles lambda temporaries inside co_await.
    auto job = [name, write = std::move(write), sequence] { writeFile(name, write, sequence); };
    co_await runInBackground(std::move(job));
}

StoreWriter bytesWriter(QByteArray bytes)
{
    return [bytes](QIODevice &file) { file.write(bytes); };
}

} // namespace

QCoro::Task<void> writeBackendBytes(QString name, QByteArray bytes)
{
    co_await writeBackendStream(std::move(name), bytesWriter(std::move(bytes)));
}

QCoro::Task<void> writeBackendStream(QString name, StoreWriter write)
{
    if (!isValidStoreName(name))
        throw StoreNameError(name);
    if (closedFlag())
        throw StoreClosedError();
    // Taken before the first suspension, so the numbers follow the order of the calls.
    const quint64 sequence = ++writeSequence();
    auto &lanes = writeLanes();
    std::shared_ptr<AsyncLane> lane = lanes.value(name);
    if (!lane) {
        lane = std::make_shared<AsyncLane>();
        lanes.insert(name, lane);
    }
    std::exception_ptr failure;
    AsyncLane::Turn turn = co_await lane->enter();
    try {
        co_await writeInBackground(name, std::move(write), sequence);
    } catch (...) {
        // Kept until the turn is released and the lane tidied up, so a failure does not block the
        // next write and still reaches its own caller.
        failure = std::current_exception();
    }
    turn.release();
    // Removing a lane that still has waiters would let a new write start a second lane beside
    // them.
    if (lane->idle() && lanes.value(name) == lane)
        lanes.remove(name);
    if (failure)
        std::rethrow_exception(failure);
}

void writeBackendNow(const QString &name, const QByteArray &bytes)
{
    if (closedFlag())
        throw StoreClosedError();
    // Its higher number makes older queued writes drop out later; one already running is waited
    // for on the name's mutex.
    writeFile(name, bytesWriter(bytes), ++writeSequence());
}

QCoro::Task<void> deleteBackendsWithPrefix(QString prefix)
{
    // This also refuses an empty prefix, which would match every file in the folder.
    if (!isValidStoreName(prefix))
        throw StoreNameError(prefix);
    auto job = [prefix] { deleteWithPrefix(prefix); };
    co_await runInBackground(std::move(job));
}

namespace {

// Entering a lane waits behind the writes already queued on it.
QCoro::Task<void> passLane(std::shared_ptr<AsyncLane> lane)
{
    AsyncLane::Turn turn = co_await lane->enter();
    turn.release();
}

} // namespace

QCoro::Task<void> backendWritesDone(QString name)
{
    if (const std::shared_ptr<AsyncLane> lane = writeLanes().value(name)) {
        auto pass = passLane(lane);
        co_await std::move(pass);
    }
}

QCoro::Task<void> closeBackend()
{
    closedFlag() = true;
    // The flag is already set, so no lane gains a write during the waits. The list is a copy
    // because finishing writes remove their lanes from the table while this loop is suspended.
    const QList<std::shared_ptr<AsyncLane>> lanes = writeLanes().values();
    for (const std::shared_ptr<AsyncLane> &lane : lanes) {
        auto pass = passLane(lane);
        co_await std::move(pass);
    }
}

void reopenBackend()
{
    closedFlag() = false;
}

bool backendClosed()
{
    return closedFlag();
}
