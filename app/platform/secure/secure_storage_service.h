#pragma once

#include "platform/platform_services.h"
#include "platform/secure/secure_store.h"

#include <memory>

// The secure credential store as the program registers it with the library.
class SecureStorageService final : public PlatformService
{
public:
    explicit SecureStorageService(std::shared_ptr<SecureStore> store) : m_store(std::move(store)) {}
    QString name() const override { return QStringLiteral("Secure storage (system keyring)"); }
    std::shared_ptr<SecureStore> store() const { return m_store; }

private:
    std::shared_ptr<SecureStore> m_store;
};
