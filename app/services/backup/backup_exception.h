#pragma once

#include "luro_error.h"

// A failure of the whole-profile backup that the screens show unchanged.
class BackupException : public LuroError
{
public:
    using LuroError::LuroError;
};
