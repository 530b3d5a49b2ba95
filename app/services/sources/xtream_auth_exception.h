#pragma once

#include "luro_error.h"

// An Xtream portal refused the user name or password.
class XtreamAuthException : public LuroError
{
public:
    XtreamAuthException() : LuroError(QStringLiteral("Username or password was rejected by the provider")) {}
};
