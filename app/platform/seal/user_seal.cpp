/*
 * Picks the seal at compile time: Windows builds leave the secure store unused, all others hand it
 * to the keyed seal with the associated text.
 */
#include "platform/seal/user_seal.h"

#include "platform/seal/dpapi_user_seal.h"
#include "platform/seal/keyed_user_seal.h"

std::unique_ptr<UserSeal> UserSeal::forThisUser([[maybe_unused]] std::shared_ptr<SecureStore> secure,
                                                QByteArray associatedText)
{
#if defined(Q_OS_WIN)
    return std::make_unique<DpapiUserSeal>(std::move(associatedText));
#else
    return std::make_unique<KeyedUserSeal>(std::move(secure), std::move(associatedText));
#endif
}
