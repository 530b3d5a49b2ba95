#include "platform/media/media_services.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"

#include "platform/media/mpv_api.h"
#include "platform/media/mpv_library.h"

QString MediaEngineService::name() const
{
    if (!MpvLibrary::isLoaded())
        return QStringLiteral("Media engine (libmpv)");
    const unsigned long version = Mpv::client_api_version();
    return QStringLiteral("Media engine (libmpv, client API %1.%2)").arg(version >> 16).arg(version & 0xffff);
}

void MediaEngineService::preload()
{
    MpvLibrary::preloadInBackground();
}

QString VideoOutputService::name() const
{
    return VideoController::openGlAvailable() ? QStringLiteral("Video output (OpenGL)")
                                              : QStringLiteral("Video output (software)");
}
