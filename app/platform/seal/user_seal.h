#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class SecureStore;

// Seals bytes to the current user account: what one user sealed only that user can open again,
// on this device (the secure store or the operating system keeps what makes the difference).
// A fixed text given at creation is bound to every seal as associated data, so a seal made for
// one purpose never opens for another. Failures are reported by empty results, never thrown.
//
// UI thread only.
class UserSeal
{
public:
    virtual ~UserSeal() = default;

    // Whether sealing can work on this device at all: false without a secure store.
    virtual QCoro::Task<bool> available() = 0;
    // The sealed bytes; nothing when sealing failed.
    virtual QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) = 0;
    // The bytes a seal of this user held; nothing for a seal of another user, another device or
    // purpose, or damaged bytes.
    virtual QCoro::Task<std::optional<QByteArray>> open(QByteArray sealed) = 0;

    // The seal of this platform: the Windows data protection of the user account on Windows,
    // elsewhere AES-256-GCM with a random key of the user kept in the secure store (a null
    // secure store gives a seal that is never available).
    static std::unique_ptr<UserSeal> forThisUser(std::shared_ptr<SecureStore> secure, QByteArray associatedText);
};
