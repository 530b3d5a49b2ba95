#pragma once

#include "platform/media/media_engine.h"

#include <QOpenGLWidget>
#include <QPointer>
#include <QWidget>

struct mpv_render_context;
class VideoController;

// Draws one engine's picture through the OpenGL render API. The render context is made when
// the widget's GL context exists and freed with it (or when the engine goes). UI thread only.
class GlVideoView final : public QOpenGLWidget, public VideoRenderAttachment
{
    Q_OBJECT
public:
    explicit GlVideoView(MediaEngine *engine, QWidget *parent = nullptr);
    ~GlVideoView() override;

    mpv_render_context *releaseRenderContext() override;

Q_SIGNALS:
    // A picture of the video was drawn (not only the black ground before it).
    void frameDrawn();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    static void onUpdate(void *self);
    void freeContext();

    QPointer<MediaEngine> m_engine;
    mpv_render_context *m_render = nullptr;
};

// Paints the software renderer's last picture, scaled to fit on black. UI thread only.
class SoftwareVideoView final : public QWidget
{
    Q_OBJECT
public:
    explicit SoftwareVideoView(VideoController *controller, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<VideoController> m_controller;
};

// The software render context of one engine, drawing into an image on the UI thread.
class SoftwareVideoRenderer final : public QObject, public VideoRenderAttachment
{
    Q_OBJECT
public:
    SoftwareVideoRenderer(MediaEngine *engine, VideoController *controller);
    ~SoftwareVideoRenderer() override;

    mpv_render_context *releaseRenderContext() override;
    const QImage &frame() const { return m_frame; }
    // Draws the current picture again (after the target size changed).
    void redraw();

private:
    static void onUpdate(void *self);
    void render(bool force);

    QPointer<MediaEngine> m_engine;
    VideoController *m_controller;
    mpv_render_context *m_render = nullptr;
    std::atomic<bool> m_updateQueued{false};
    QImage m_frame;
};
