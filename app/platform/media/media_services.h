#pragma once

#include "platform/platform_services.h"

class QWidget;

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

    // Readies a top-level window for the video views its pages will hold: where they draw with
    // OpenGL, the window composes through OpenGL from the start. Qt gives a native window its
    // surface type when it makes it; an OpenGL view joining a window made for plain painting
    // makes Qt destroy and make the native window again, under a new id and without the
    // keyboard focus. Call before the window's native window exists. UI thread only.
    void prepareWindow(QWidget *window) const;
};
