#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The outcome of reading one secure entry. A missing entry and a failed read are different
// answers: only Missing means "nothing is stored under this key".
struct SecureRead
{
    enum class Status { Found, Missing, Failed };

    Status status = Status::Missing;
    QString value; // the entry's text when Found, empty otherwise
    QString error; // what went wrong when Failed (never the entry's text)

    bool found() const { return status == Status::Found; }
    bool failed() const { return status == Status::Failed; }

    static SecureRead foundValue(QString text) { return {Status::Found, std::move(text), {}}; }
    static SecureRead missing() { return {Status::Missing, {}, {}}; }
    static SecureRead failure(QString why) { return {Status::Failed, {}, std::move(why)}; }
};

// Text entries by key, kept by the operating system's credential store. Entries are secrets:
// implementations never log or show a value. Every operation is asynchronous.
//
// UI thread only.
class SecureStore
{
public:
    virtual ~SecureStore() = default;

    virtual QCoro::Task<SecureRead> read(QString key) = 0;
    // Creates or replaces the entry; true once it is stored.
    virtual QCoro::Task<bool> write(QString key, QString value) = 0;
    // true once no entry is left under the key (also when there was none).
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // Whether the store answers at all: false when reading an entry that is never written
    // fails instead of coming back Missing. Used once at start-up.
    QCoro::Task<bool> probe();
};

// The sentence shown when the device has no working secure storage.
QString secureStorageUnavailableMessage();
