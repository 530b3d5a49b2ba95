#pragma once

#include "platform/seal/user_seal.h"

#include <QString>

// AES-256-GCM under a random 32-byte key of the user, created on the first seal and kept in the
// secure store (the key never leaves it but for the sealing itself). A seal holds a format byte,
// the 12-byte random nonce, the cipher text and the tag; the fixed text is the associated data.
// Without a secure store, or when it does not answer, nothing seals or opens.
//
// Seals must not overlap before the key exists (two first seals would each create a key); the
// backup's save queue runs them one at a time. UI thread only.
class KeyedUserSeal final : public UserSeal
{
public:
    // The secure entry that holds the key.
    static QString keyEntryName() { return QStringLiteral("user_seal_key"); }

    KeyedUserSeal(std::shared_ptr<SecureStore> secure, QByteArray associatedText);

    QCoro::Task<bool> available() override;
    QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) override;
    QCoro::Task<std::optional<QByteArray>> open(QByteArray sealed) override;

private:
    // The stored key; with create, a new one is made and stored when there is none yet.
    QCoro::Task<std::optional<QByteArray>> key(bool create);

    std::shared_ptr<SecureStore> m_secure;
    QByteArray m_associated;
    std::optional<QByteArray> m_key; // known once read or created
};
