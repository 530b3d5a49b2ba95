/*
 * Applies a RestorePlan so that it takes effect as a whole or is undone. run records the old
 * values in an Undo, stages the store files, then changes secure entries, preferences and store
 * files, noting its progress in the Undo as it goes. A failure in that sequence surfaces as an
 * exception, which run catches in one place and answers with rollBack. rollBack works from the
 * notes in the opposite order, and its outcome picks the message of the final BackupException.
 */
#include "services/backup/backup_restore.h"

#include "platform/background.h"
#include "platform/secure/secure_store.h"
#include "services/backup/backup_content.h"
#include "services/backup/backup_exception.h"
#include "services/storage/kv_backend_io.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <vector>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

namespace {

const QString kNotRestored = QStringLiteral("The backup couldn't be restored. Nothing on this device was changed.");
const QString kNotUndone = QStringLiteral(
    "The backup couldn't be restored, and part of the earlier set-up couldn't be put back. Restart Luro and "
    "restore the backup again.");
const QString kSecureUnreadable
    = QStringLiteral("The backup couldn't be restored because the secure storage didn't answer. Nothing was changed.");

constexpr QFileDevice::Permissions kRestoredFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The staged file sits in the same folder as its target, so the later move stays on one volume and
// can replace the target in a single step.
QString stagedPath(const QString &name)
{
    return storeFilePath(name) + QStringLiteral(".restore");
}

class RestoreStepError : public std::exception
{
};

// The whole file written to its path at once; false on any error.
bool writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(kRestoredFile);
    // After a short write commit is not reached, and QSaveFile drops its temporary file and leaves
    // the old one in place.
    return file.write(bytes) == bytes.size() && file.commit();
}

// Replaces the file at to by the file at from in one step.
bool moveOver(const QString &from, const QString &to)
{
#if defined(Q_OS_WIN)
    // Named strings, because utf16() points into them and they must live until the call returns.
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    return MoveFileExW(reinterpret_cast<LPCWSTR>(source.utf16()), reinterpret_cast<LPCWSTR>(target.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
        != 0;
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// The store file's bytes now (nothing when there is none) after staging its new bytes.
std::optional<QByteArray> keepAndStage(const QString &name, const QByteArray &bytes)
{
    // Stays empty when there is no file, which differs from a file of 0 bytes: putBack removes the
    // store in the first case and writes an empty file in the second.
    std::optional<QByteArray> old;
    QFile file(storeFilePath(name));
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw RestoreStepError();
        // readAll gives what it got even after an error, so the error state is checked before
        // these bytes count as the copy to put back.
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw RestoreStepError();
    }
    if (!writeWhole(stagedPath(name), bytes))
        throw RestoreStepError();
    return old;
}

void commitStaged(const QString &name)
{
    if (!moveOver(stagedPath(name), storeFilePath(name)))
        throw RestoreStepError();
}

// Puts a store file back as it was; false when that failed.
bool putBack(const QString &name, const std::optional<QByteArray> &old)
{
    const QString path = storeFilePath(name);
    if (old)
        return writeWhole(path, *old);
    return !QFile::exists(path) || QFile::remove(path);
}

} // namespace

// What a failed restore must put back.
struct BackupRestore::Undo
{
    QMap<QString, std::optional<QString>> secureBefore; // every entry of the plan
    QStringList secureChanged;                          // in the order they were written
    QMap<QString, PreferenceValue> preferencesBefore;   // the keys a restore may change
    bool preferencesChanged = false;
    QMap<QString, std::optional<QByteArray>> storesBefore;
    QStringList staged;
    QStringList committed;
};

BackupRestore::BackupRestore(std::shared_ptr<SecureStore> secure, std::shared_ptr<PreferencesStore> preferences,
                             WriteGate gate)
    : m_secure(std::move(secure)), m_preferences(std::move(preferences)), m_gate(std::move(gate))
{
}

BackupRestore::~BackupRestore() = default;

bool BackupRestore::allowed(const QString &step) const
{
    return !m_gate || m_gate(step);
}

QCoro::Task<void> BackupRestore::run(RestorePlan plan)
{
    if (!m_secure || !m_preferences)
        throw BackupException(kNotRestored);
    Undo undo;

    // Keep aside what the restore replaces.
    for (const auto &entry : std::as_const(plan.secure)) {
        // Without the old value nothing could be put back, so a failed read ends the restore while
        // the device is still untouched.
        auto reading = m_secure->read(entry.first);
        const SecureRead read = co_await std::move(reading);
        if (read.failed())
            throw BackupException(kSecureUnreadable);
        undo.secureBefore.insert(entry.first, read.found() ? std::optional<QString>(read.value) : std::nullopt);
    }
    for (const QString &key : m_preferences->keys()) {
        if (!BackupContent::isExcludedPreference(key))
            undo.preferencesBefore.insert(key, *m_preferences->value(key));
    }

    // co_await is not allowed inside a catch handler, so the handler only sets this flag and the
    // undoing waits below.
    bool failed = false;
    try {
        // Stage every store file before the first change.
        for (const auto &store : std::as_const(plan.stores)) {
            if (!allowed(QStringLiteral("stage:") + store.first))
                throw RestoreStepError();
            auto job = [store] { return keepAndStage(store.first, store.second); };
            auto staging = runInBackground(std::move(job));
            // Listed before the outcome is known, so that rollBack also removes what a failing
            // stage may have left.
            undo.staged.append(store.first);
            std::optional<QByteArray> before = co_await std::move(staging);
            undo.storesBefore.insert(store.first, std::move(before));
        }

        auto secureWrites = writeSecure(plan, undo);
        co_await std::move(secureWrites);

        // Set ahead of the writes because some of them may succeed before one fails. If none did,
        // undoing finds equal values and writes nothing.
        undo.preferencesChanged = true;
        if (!allowed(QStringLiteral("preferences")))
            throw RestoreStepError();
        auto preferenceWrites = writePreferences(plan.preferences);
        if (!co_await std::move(preferenceWrites))
            throw RestoreStepError();

        // The moves come last. With stores a, b and c and a failing move of b, committed is [a]:
        // rollBack rewrites a and deletes the staged files of b and c.
        for (const auto &store : std::as_const(plan.stores)) {
            if (!allowed(QStringLiteral("store:") + store.first))
                throw RestoreStepError();
            auto job = [name = store.first] { commitStaged(name); };
            auto committing = runInBackground(std::move(job));
            co_await std::move(committing);
            undo.committed.append(store.first);
        }
    } catch (const std::exception &) {
        failed = true;
    }
    if (failed) {
        bool undone = true;
        try {
            auto undoing = rollBack(undo);
            co_await std::move(undoing);
        } catch (const std::exception &) {
            undone = false;
        }
        // The exception of rollBack serves only as a signal; the message is chosen here.
        throw BackupException(undone ? kNotRestored : kNotUndone);
    }
}

QCoro::Task<void> BackupRestore::writeSecure(const RestorePlan &plan, Undo &undo)
{
    for (const auto &entry : plan.secure) {
        const QString &name = entry.first;
        const std::optional<QString> &value = entry.second;
        // An entry that already has the wanted value, or is absent and wanted absent, is neither
        // written nor listed for undoing.
        if (undo.secureBefore.value(name) == value)
            continue;
        if (!allowed(QStringLiteral("secure:") + name))
            throw RestoreStepError();
        auto writing = value ? m_secure->write(name, *value) : m_secure->remove(name);
        if (!co_await std::move(writing))
            throw RestoreStepError(); // the secure store keeps the entry as it was
        undo.secureChanged.append(name);
    }
}

// Makes the preferences that are not device-local equal to wanted, and serves both the restore and
// its undoing. With {a: 1, b: 2, d: 4} stored and {b: 3, c: 5, d: 4} wanted, it removes a, sets b
// and c and leaves d alone. Only the removals skip device-local keys here, so wanted must come
// without them.
QCoro::Task<bool> BackupRestore::writePreferences(const QMap<QString, PreferenceValue> &wanted)
{
    // Started together, the writes share file writes; each answers for itself.
    std::vector<QCoro::Task<bool>> writes;
    for (const QString &key : m_preferences->keys()) {
        if (!BackupContent::isExcludedPreference(key) && !wanted.contains(key))
            writes.push_back(m_preferences->remove(key));
    }
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        if (m_preferences->value(it.key()) != it.value())
            writes.push_back(m_preferences->setValue(it.key(), it.value()));
    }
    // Each write is awaited even after one has failed, so none is still running when the caller
    // goes on to undo; co_await stands left of && so that it is not skipped.
    bool stored = true;
    for (QCoro::Task<bool> &write : writes)
        stored = (co_await std::move(write)) && stored;
    co_return stored;
}

// Carries on after a step that reports failure, to put back as much as possible, and throws at the
// end.
QCoro::Task<void> BackupRestore::rollBack(Undo &undo)
{
    bool whole = true;
    for (auto it = undo.committed.crbegin(); it != undo.committed.crend(); ++it) {
        auto job = [name = *it, old = undo.storesBefore.value(*it)] { return putBack(name, old); };
        auto puttingBack = runInBackground(std::move(job));
        whole = (co_await std::move(puttingBack)) && whole;
    }
    // The list includes committed stores, whose staged files have already been moved away;
    // removing those finds nothing, so the results are ignored.
    auto cleanJob = [staged = undo.staged] {
        for (const QString &name : staged)
            QFile::remove(stagedPath(name));
    };
    auto cleaning = runInBackground(std::move(cleanJob));
    co_await std::move(cleaning);

    if (undo.preferencesChanged) {
        auto preferences = writePreferences(undo.preferencesBefore);
        whole = (co_await std::move(preferences)) && whole;
    }
    for (auto it = undo.secureChanged.crbegin(); it != undo.secureChanged.crend(); ++it) {
        // Empty means the entry did not exist before, so it is removed instead of written back.
        const std::optional<QString> old = undo.secureBefore.value(*it);
        auto writing = old ? m_secure->write(*it, *old) : m_secure->remove(*it);
        whole = (co_await std::move(writing)) && whole;
    }
    if (!whole)
        throw BackupException(kNotUndone);
}
