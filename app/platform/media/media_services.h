#pragma once

#include "platform/platform_services.h"

// The media engine (libmpv) as the program registers it with the library.
class MediaEngineService final : public PlatformService
{
public:
    QString name() const override; // "Media engine (libmpv, client API x.y)" once loaded

    // Loads the engine's library on a worker; the first engine loads it itself if this has not
    // finished by then.
    void preload();
};

// The video output: OpenGL rendering where OpenGL exists, the software renderer elsewhere.
class VideoOutputService final : public PlatformService
{
public:
    QString name() const override;
};
