#pragma once

#include "platform/secure/secure_store.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <memory>

// The settings store's way into the secure store: reads that remember whether the entry's last
// read failed in the secure store itself (as opposed to the entry being missing), and writes and
// removals that throw SecureStoreError when the secure store does not take them. Secrets never
// reach a log. UI thread only.
class SecureEntries
{
public:
    explicit SecureEntries(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}
    SecureEntries(const SecureEntries &) = delete;
    SecureEntries &operator=(const SecureEntries &) = delete;

    SecureStore &store() const { return *m_store; }

    QCoro::Task<SecureRead> read(QString entry);
    QCoro::Task<void> write(QString entry, QString value);
    QCoro::Task<void> remove(QString entry);

    // Whether the last read of the entry failed in the secure store (the entry may exist).
    bool lastReadFailed(const QString &entry) const { return m_readFailed.value(entry, false); }

private:
    std::shared_ptr<SecureStore> m_store;
    QMap<QString, bool> m_readFailed; // entry -> its last read failed
};
