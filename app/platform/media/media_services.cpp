/*
 * Gives the two media services their display names and does their slow setup early. The engine
 * service hands preloading to MpvLibrary, while the output service asks VideoController whether
 * OpenGL works before it gives a window a hidden OpenGL child. Neither service keeps state here.
 */
#include "platform/media/media_services.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"

#include "platform/media/mpv_api.h"
#include "platform/media/mpv_library.h"

#include <QOpenGLWidget>

QString MediaEngineService::name() const
{
    if (!MpvLibrary::isLoaded())
        return QStringLiteral("Media engine (libmpv)");
    const unsigned long version = Mpv::client_api_version();
    // The version holds the major number in its upper 16 bits and the minor in the lower 16:
    // 0x20001 reads as 2.1.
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

void VideoOutputService::prepareWindow(QWidget *window) const
{
    if (!window || !window->isWindow() || !VideoController::openGlAvailable())
        return;
    const QString name = QStringLiteral("videoSurfaceAnchor");
    // A second call for the same window finds the first anchor by its name and adds no other.
    if (window->findChild<QOpenGLWidget *>(name, Qt::FindDirectChildrenOnly))
        return;
    // Qt composes a window through OpenGL as long as it holds an OpenGL view, shown or not. This
    // one is never shown, so it never draws.
    auto *anchor = new QOpenGLWidget(window);
    anchor->setObjectName(name);
    anchor->setFocusPolicy(Qt::NoFocus);
    anchor->setGeometry(0, 0, 0, 0);
    anchor->hide();
}
