#pragma once

#include "platform/secure/secure_store.h"

// The secure store over QtKeychain: the Secret Service on Linux, the Credential Manager on
// Windows. There is no plain-file fallback: without a working credential store every operation
// fails (reads give Failed), and the player runs on without remembered secrets.
//
// UI thread only.
class KeychainSecureStore final : public SecureStore
{
public:
    // The service name the entries are filed under.
    static QString defaultServiceName() { return QStringLiteral("Luro Player"); }

    explicit KeychainSecureStore(QString serviceName = defaultServiceName());

    QCoro::Task<SecureRead> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;


private:
    QString m_service;
};
