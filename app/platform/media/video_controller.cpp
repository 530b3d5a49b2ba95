/*
 * Picks how an engine's video is drawn and keeps the state around it: the view, full screen and
 * the display lock. With OpenGL the view itself draws; without it a SoftwareVideoRenderer, made in
 * the constructor, draws into an image that the view paints. Both paths end in frameRendered().
 * The software renderer asks softwareTargetSize() before it draws, so its picture follows the size
 * of a visible view.
 */
#include "platform/media/video_controller.h"

#include "platform/media/keep_awake.h"
#include "platform/media/media_engine.h"
#include "platform/media/video_views.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QWidget>

namespace {
constexpr QSize kFallbackFrameSize(320, 180);
} // namespace

VideoController::VideoController(MediaEngine *engine, VideoControllerConfig config, QObject *parent)
    : QObject(parent), m_engine(engine), m_config(config), m_openGl(openGlAvailable())
{
    if (!m_openGl)
        m_software = std::make_unique<SoftwareVideoRenderer>(engine, this);
    if (engine) {
        connect(engine, &MediaEngine::playingChanged, this, &VideoController::updateAwake);
        connect(engine, &MediaEngine::released, this, &VideoController::updateAwake);
    }
}

VideoController::~VideoController()
{
    // The renderer holds a plain pointer to this object and reads its members through it, so it
    // goes while they all still exist.
    m_software.reset();
    // A view placed in a parent belongs to that parent; one that was never placed has no other
    // owner.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

bool VideoController::openGlAvailable()
{
    // The answer is kept for the whole process, so the first call must come after the application
    // object exists.
    static const bool available = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            return false;
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        const bool ok = surface.isValid() && context.makeCurrent(&surface);
        if (ok)
            context.doneCurrent();
        return ok;
    }();
    return available;
}

QWidget *VideoController::view()
{
    // The pointer clears itself when the widget is deleted, so a later call makes a new view.
    if (m_view)
        return m_view;
    if (m_openGl) {
        auto *gl = new GlVideoView(m_engine);
        // Told after the paint, so what listens never runs inside the widget's drawing.
        connect(gl, &GlVideoView::frameDrawn, this, &VideoController::frameRendered, Qt::QueuedConnection);
        m_view = gl;
    } else
        m_view = new SoftwareVideoView(this);
    m_view->setObjectName(QStringLiteral("videoView"));
    return m_view;
}

QImage VideoController::frame() const
{
    return m_software ? m_software->frame() : QImage();
}

QSize VideoController::softwareTargetSize() const
{
    // Counted in device pixels, to stay sharp on scaled displays: a 640 by 360 view at ratio 1.5
    // asks for 960 by 540.
    if (m_view && m_view->isVisible() && !m_view->size().isEmpty())
        return m_view->size() * m_view->devicePixelRatioF();
    if (!m_frameSize.isEmpty())
        return m_frameSize;
    if (m_engine && m_engine->videoWidth() > 0 && m_engine->videoHeight() > 0)
        return QSize(m_engine->videoWidth(), m_engine->videoHeight());
    // A frame may come before its size is reported. It is drawn all the same, at the size the
    // stream announced or the last one: the engine waits for every frame it hands over.
    if (m_engine) {
        for (const MediaTrack &track : m_engine->tracks().video) {
            if (track.selected && track.width > 0 && track.height > 0)
                return QSize(track.width, track.height);
        }
    }
    if (m_software && !m_software->frame().isNull())
        return m_software->frame().size();
    return kFallbackFrameSize;
}

void VideoController::enterNativeFullscreen()
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (!window || m_fullscreen)
        return;
    // Read before the switch, since showFullScreen() drops the maximized state that leaving must
    // restore.
    m_wasMaximized = window->isMaximized();
    window->showFullScreen();
    m_fullscreen = true;
}

void VideoController::exitNativeFullscreen()
{
    QWidget *window = m_view ? m_view->window() : nullptr;
    if (!window || !m_fullscreen)
        return;
    if (m_wasMaximized)
        window->showMaximized();
    else
        window->showNormal();
    m_fullscreen = false;
}

bool VideoController::isFullscreen() const
{
    return m_fullscreen;
}

void VideoController::setKeepAwakeWhilePlaying(bool on)
{
    m_keepAwakeWhilePlaying = on;
    updateAwake();
}

void VideoController::updateAwake()
{
    const bool want = m_keepAwakeWhilePlaying && m_engine && !m_engine->isReleased() && m_engine->playing();
    // A lock already held is kept, so repeated playing signals do not make a second one.
    if (want && !m_awake)
        m_awake = std::make_unique<KeepAwakeLock>();
    else if (!want)
        m_awake.reset();
}
