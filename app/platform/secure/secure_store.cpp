#include "platform/secure/secure_store.h"

QString secureStorageUnavailableMessage()
{
    return QStringLiteral("Secure storage is not available: sign-ins will not be remembered on this device.");
}
