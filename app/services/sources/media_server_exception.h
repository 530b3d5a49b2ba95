#pragma once

#include "luro_error.h"

// A Jellyfin or Emby server failed in a way the user is told about: the message is the sentence
// shown unchanged ("Your media server asked you to sign in again.", ...).
class MediaServerException : public LuroError
{
public:
    using LuroError::LuroError;
};
