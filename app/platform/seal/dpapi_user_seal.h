#pragma once

#include "platform/seal/user_seal.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)

// The Windows data protection of the user account (CryptProtectData with no prompt and no user
// interface); the fixed text is passed as the optional entropy. Always available on Windows.
// UI thread only.
class DpapiUserSeal final : public UserSeal
{
public:
    explicit DpapiUserSeal(QByteArray associatedText) : m_entropy(std::move(associatedText)) {}

    QCoro::Task<bool> available() override;
    QCoro::Task<std::optional<QByteArray>> seal(QByteArray plain) override;
    QCoro::Task<std::optional<QByteArray>> open(QByteArray sealed) override;

private:
    QByteArray m_entropy;
};

#endif
