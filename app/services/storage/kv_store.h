#pragma once

#include "luro_error.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class Timers;

// A store file that could not be read (read error, malformed UTF-8, bad JSON, not an object).
class StorageReadException : public LuroError
{
public:
    StorageReadException()
        : LuroError(QStringLiteral(
            "Saved data couldn't be read. Your files were left unchanged. Restart Luro to try again."))
    {
    }
};

// An in-memory JSON object bound to one store name: loaded once, written back whole a short
// while after its last change (through StorageHealth, which records failed writes). Keys keep
// insertion order. Only a loaded store writes; a write asked for before the load finished is
// made once the load has finished. When the application quits, every live store writes its
// unsaved changes at once. UI thread only.
class KvStore
{
public:
    static constexpr std::chrono::milliseconds kWriteBackDelay{2000};

    struct Options
    {
        bool recoverUnreadable = false; // an unreadable file opens as an empty store
        std::chrono::milliseconds writeBackDelay = kWriteBackDelay;
        // The write-back wait on these timers (tests move them by hand); none: a timer of the
        // store's own.
        Timers *timers = nullptr;
    };

    explicit KvStore(QString name, Options options);
    explicit KvStore(QString name) : KvStore(std::move(name), Options{}) {}
    // A store dropped with a write still pending writes it now.
    ~KvStore();
    KvStore(const KvStore &) = delete;
    KvStore &operator=(const KvStore &) = delete;

    const QString &name() const;
    bool isLoaded() const;

    // Reads the file once; concurrent callers share one load. Throws StorageReadException
    // (unless recoverUnreadable) and leaves the store unloaded.
    QCoro::Task<void> load();

    // The value under the key, or null.
    QJsonValue get(const QString &key) const;
    // The keys in insertion order.
    const QStringList &keys() const;
    bool contains(const QString &key) const;
    // Change the data and restart the write-back wait.
    void put(const QString &key, const QJsonValue &value);
    void remove(const QString &key);

    // Cancels the wait and writes the whole store now when loaded (else remembers to write
    // once loaded). Never throws: a failed write is recorded by StorageHealth.
    QCoro::Task<void> flush();
    // Writes the store now so that every change made before the call is on disk when it
    // completes. Calls made while such a write runs wait for the one write after it, which all
    // of them share. Fails with the write's error (which StorageHealth records as well), and
    // with the read error when the store cannot be loaded.
    QCoro::Task<void> commit();
    // Marks the store loaded without reading, empties it and writes it at once.
    QCoro::Task<void> clear();

    // Writes the unsaved changes of every live loaded store now, on the calling thread. Runs
    // when the application is about to quit; writes nothing while the backend is closed
    // (closeBackend), so a program ending after a restore leaves the restored files alone.
    static void flushAllNow();

    // The compact JSON text of an ordered object (keys in the given order).
    static QByteArray encodeOrdered(const QStringList &keys, const QHash<QString, QJsonValue> &values);
    // The top-level keys of a valid JSON object text, in the order they are written.
    static QStringList orderedKeys(const QByteArray &json);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};
