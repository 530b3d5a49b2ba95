/*
 * Tests the credential store by reading one fixed key; a missing entry still counts as an answer.
 */
#include "platform/secure/secure_store.h"

QString secureStorageUnavailableMessage()
{
    return QStringLiteral("Secure storage is not available: sign-ins will not be remembered on this device.");
}

QCoro::Task<bool> SecureStore::probe()
{
    auto check = read(QStringLiteral("luro-secure-store-probe"));
    const SecureRead answer = co_await std::move(check);
    co_return !answer.failed();
}
