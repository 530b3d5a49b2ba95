/*
 * Connects libmpv's render API to Qt in two ways: GlVideoView draws straight into an OpenGL
 * widget, while SoftwareVideoRenderer draws into an image that SoftwareVideoView paints. In both,
 * mpv's update callback only posts work to the UI thread, where the waiting frame is fetched and
 * drawn. Each renderer attaches itself to the engine once its render context exists, and detaches
 * when it gives that context up, with the callback cleared first.
 */
#include "platform/media/video_views.h"

#include "platform/media/video_controller.h"

#include "platform/media/mpv_api.h"

#include <mpv/render_gl.h>

#include <QLoggingCategory>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>

Q_LOGGING_CATEGORY(lcVideo, "luro.media.video")

namespace {

// Lets mpv look up OpenGL functions. The lookup needs a current context, which Qt provides while
// initializeGL() runs; without one the answer is null.
void *glProcAddress(void *, const char *name)
{
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

GlVideoView::GlVideoView(MediaEngine *engine, QWidget *parent) : QOpenGLWidget(parent), m_engine(engine)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

GlVideoView::~GlVideoView()
{
    // The base class destroys the GL context after this destructor has run. Cutting the connection
    // keeps that signal from reaching a half-destroyed view; freeContext() is called here instead.
    // There is no context if the widget was never initialized.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    freeContext();
}

void GlVideoView::initializeGL()
{
    // The connection is direct because the render context must be freed while the GL context still
    // exists. Qt calls initializeGL() again when the widget gets a new GL context, and the render
    // context is then made anew.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &GlVideoView::freeContext, Qt::DirectConnection);
    if (!m_engine || !m_engine->handle() || m_render)
        return;
    mpv_opengl_init_params gl{&glProcAddress, nullptr};
    int advanced = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (Mpv::render_context_create(&m_render, m_engine->handle(), params) < 0) {
        qCWarning(lcVideo) << "the OpenGL picture output could not be made";
        m_render = nullptr;
        return;
    }
    Mpv::render_context_set_update_callback(m_render, &GlVideoView::onUpdate, this);
    m_engine->attachRenderer(this);
    m_engine->rendererReady();
}

void GlVideoView::onUpdate(void *self)
{
    // An engine thread: only queue a repaint.
    auto *view = static_cast<GlVideoView *>(self);
    // Being queued on the view, the call is dropped by Qt if the view is destroyed before it runs.
    QMetaObject::invokeMethod(view, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void GlVideoView::paintGL()
{
    if (!m_render) {
        QOpenGLContext::currentContext()->functions()->glClearColor(0, 0, 0, 1);
        QOpenGLContext::currentContext()->functions()->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    // A new picture is waiting exactly when the engine has a video frame queued for drawing.
    const bool picture = Mpv::render_context_update(m_render) & MPV_RENDER_UPDATE_FRAME;
    const qreal dpr = devicePixelRatioF();
    // QOpenGLWidget draws into a framebuffer of its own, not number 0, and may replace it on a
    // resize, so the id is asked for at each paint. The size is in device pixels: 640 by 360 at
    // ratio 1.5 gives 960 by 540.
    mpv_opengl_fbo fbo{static_cast<int>(defaultFramebufferObject()), static_cast<int>(width() * dpr),
                       static_cast<int>(height() * dpr), 0};
    // OpenGL counts rows from the bottom, so mpv has to turn the picture over for it to stand
    // upright.
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // A repaint for another reason, such as a resize, draws the current picture again but is not
    // reported as a new one.
    if (Mpv::render_context_render(m_render, params) >= 0 && picture)
        Q_EMIT frameDrawn();
}

mpv_render_context *GlVideoView::releaseRenderContext()
{
    // OpenGL objects go with the widget's GL context current: here, on the UI thread.
    freeContext();
    // The context is already freed, so the caller gets nothing to free. The software renderer
    // instead hands its context over.
    return nullptr;
}

void GlVideoView::freeContext()
{
    if (!m_render)
        return;
    // The member is cleared first, so a nested or repeated call finds null and returns at once.
    mpv_render_context *render = std::exchange(m_render, nullptr);
    Mpv::render_context_set_update_callback(render, nullptr, nullptr);
    const bool current = context() && context()->isValid();
    // mpv deletes its OpenGL objects while freeing, and that works only with their GL context
    // current.
    if (current)
        makeCurrent();
    Mpv::render_context_free(render);
    if (current)
        doneCurrent();
    if (m_engine)
        m_engine->detachRenderer(this);
}

SoftwareVideoView::SoftwareVideoView(VideoController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(controller, &VideoController::frameRendered, this, qOverload<>(&QWidget::update));
}

void SoftwareVideoView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_controller)
        return;
    const QImage frame = m_controller->frame();
    if (frame.isNull())
        return;
    // Scales to fit and centers: a 320 by 180 frame in an 800 by 600 view becomes 800 by 450, with
    // 75 black rows above and below.
    QSizeF size = frame.size() / frame.devicePixelRatio();
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.drawImage(target, frame);
}

void SoftwareVideoView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The target size follows the view, so the picture is drawn again at the new size instead of
    // only being stretched until the next frame.
    if (m_controller && m_controller->m_software)
        m_controller->m_software->redraw();
}

SoftwareVideoRenderer::SoftwareVideoRenderer(MediaEngine *engine, VideoController *controller)
    : m_engine(engine), m_controller(controller)
{
    // Without an engine handle m_render stays null, and render() then returns without drawing.
    if (!engine || !engine->handle())
        return;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (Mpv::render_context_create(&m_render, engine->handle(), params) < 0) {
        qCWarning(lcVideo) << "the software picture output could not be made";
        m_render = nullptr;
        return;
    }
    Mpv::render_context_set_update_callback(m_render, &SoftwareVideoRenderer::onUpdate, this);
    engine->attachRenderer(this);
    engine->rendererReady();
}

SoftwareVideoRenderer::~SoftwareVideoRenderer()
{
    // The engine stays: its picture goes now.
    Mpv::render_context_free(releaseRenderContext());
}

mpv_render_context *SoftwareVideoRenderer::releaseRenderContext()
{
    if (!m_render)
        return nullptr;
    // Ownership passes to the caller, who must free the context. A second call returns null, which
    // mpv accepts as nothing to free.
    mpv_render_context *render = std::exchange(m_render, nullptr);
    Mpv::render_context_set_update_callback(render, nullptr, nullptr);
    if (m_engine)
        m_engine->detachRenderer(this);
    return render;
}

void SoftwareVideoRenderer::onUpdate(void *self)
{
    // An engine thread: only queue the drawing onto the UI thread.
    auto *renderer = static_cast<SoftwareVideoRenderer *>(self);
    // Joins bursts of updates: if three arrive before the UI thread gets to run, only the first
    // posts a drawing.
    if (renderer->m_updateQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(renderer, [renderer] {
        // Cleared before drawing, so an update that arrives during the drawing posts another one
        // and is not lost.
        renderer->m_updateQueued.store(false);
        renderer->render(false);
    }, Qt::QueuedConnection);
}

void SoftwareVideoRenderer::redraw()
{
    render(true);
}

void SoftwareVideoRenderer::render(bool force)
{
    if (!m_render)
        return;
    const uint64_t flags = Mpv::render_context_update(m_render);
    // An update may carry no new frame; then only a forced redraw goes on.
    if (!force && !(flags & MPV_RENDER_UPDATE_FRAME))
        return;
    const QSize size = m_controller->softwareTargetSize();
    if (size.isEmpty())
        return;
    // The image is kept between frames and made anew only when the target size changes.
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGBX8888);
    int dims[2] = {size.width(), size.height()};
    // Bytes from one row to the next, taken from the image itself: at four bytes a pixel, a width
    // of 320 gives 1280.
    size_t stride = static_cast<size_t>(m_frame.bytesPerLine());
    char format[] = "rgb0";
    // bits() detaches the image from copies that share its data, so a picture handed out earlier
    // through frame() is not drawn over. The format string must match the image's layout of red,
    // green, blue and one unused byte.
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, dims},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, m_frame.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    // After a failed drawing nothing is announced, so the view is not asked to repaint.
    if (Mpv::render_context_render(m_render, params) < 0)
        return;
    Q_EMIT m_controller->frameRendered();
}
