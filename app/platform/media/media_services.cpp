#include "platform/media/media_services.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"

#include <mpv/client.h>

QString MediaEngineService::name() const
{
    const unsigned long version = mpv_client_api_version();
    return QStringLiteral("Media engine (libmpv, client API %1.%2)").arg(version >> 16).arg(version & 0xffff);
}

QString VideoOutputService::name() const
{
    return VideoController::openGlAvailable() ? QStringLiteral("Video output (OpenGL)")
                                              : QStringLiteral("Video output (software)");
}
