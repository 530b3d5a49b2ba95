#pragma once

#include "luro_error.h"

// A Stalker portal refused this device: no token from the handshake, a second refusal after a
// fresh handshake, or a profile without an id.
class StalkerAuthException : public LuroError
{
public:
    StalkerAuthException() : LuroError(QStringLiteral("The Stalker portal did not accept this device.")) {}
};
