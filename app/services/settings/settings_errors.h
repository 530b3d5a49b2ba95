#pragma once

#include "luro_error.h"
#include "platform/secure/secure_store.h"

// The secure store did not take a write or a removal, or could not be read where the caller
// must know (the PIN, the movie-database key). The message is the one sentence shown for a
// device without working secure storage.
class SecureStoreError : public LuroError
{
public:
    SecureStoreError() : LuroError(secureStorageUnavailableMessage()) {}
};

// A list of saved sign-ins was not saved because the list stored now has not been read
// successfully: saving would replace logins the caller never saw. Reading the list again
// (once secure storage answers) allows the save.
class SecureEntryUnreadError : public LuroError
{
public:
    explicit SecureEntryUnreadError(QString entry)
        : LuroError(QStringLiteral("Your saved sign-ins could not be read just now, so they were left unchanged. "
                                   "Please try again.")),
          m_entry(std::move(entry))
    {
    }
    // The secure entry's name ("accounts" or "live_more").
    const QString &entry() const { return m_entry; }

private:
    QString m_entry;
};

// A setter was given a value outside what its preference takes; nothing was written.
class SettingsArgumentError : public LuroError
{
public:
    using LuroError::LuroError;
};
