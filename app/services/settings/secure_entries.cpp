/*
 * Passes reads, writes and removals to the secure store, keeping each entry's last read outcome
 * and turning a refused write or removal into an exception.
 */
#include "services/settings/secure_entries.h"

#include "services/settings/settings_errors.h"

#include <QDebug>

QCoro::Task<SecureRead> SecureEntries::read(QString entry)
{
    auto reading = m_store->read(entry);
    SecureRead read = co_await std::move(reading);
    // Each finished read replaces the flag, so a success clears an earlier failure; writes and
    // removals leave it alone.
    m_readFailed.insert(entry, read.failed());
    if (read.failed())
        qWarning().noquote() << "SettingsStore: the secure entry" << entry << "could not be read:" << read.error;
    co_return read;
}

QCoro::Task<void> SecureEntries::write(QString entry, QString value)
{
    auto writing = m_store->write(entry, std::move(value));
    if (!co_await std::move(writing))
        throw SecureStoreError();
}

QCoro::Task<void> SecureEntries::remove(QString entry)
{
    auto removing = m_store->remove(entry);
    if (!co_await std::move(removing))
        throw SecureStoreError();
}
