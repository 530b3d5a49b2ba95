#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <memory>

class MediaEngine;
class QWidget;
class KeepAwakeLock;
class SoftwareVideoRenderer;

struct VideoControllerConfig
{
    bool hardwareAcceleration = true;
    double scale = 1.0;
};

// The picture output of one engine and the view that shows it: the render API into an OpenGL
// widget where OpenGL exists, else the software renderer into an image painted by a plain
// widget (the headless case). Also native full screen for the view's window and keeping the
// display awake. Create it before the engine opens its media. UI thread only.
class VideoController final : public QObject
{
    Q_OBJECT
public:
    explicit VideoController(MediaEngine *engine, VideoControllerConfig config = {}, QObject *parent = nullptr);
    ~VideoController() override;

    MediaEngine *engine() const { return m_engine; }
    const VideoControllerConfig &config() const { return m_config; }
    // Whether pictures go through OpenGL on this machine.
    static bool openGlAvailable();
    bool usesOpenGl() const { return m_openGl; }

    // The widget showing the picture, made on the first call; the caller places and owns it.
    QWidget *view();

    // Software output: the last picture drawn, and the size to draw at while no view is shown
    // (default: the video's own size).
    QImage frame() const;
    void setFrameSize(QSize size) { m_frameSize = size; }

    void enterNativeFullscreen();
    void exitNativeFullscreen();
    bool isFullscreen() const;

    // Keeps the display awake while the engine plays.
    void setKeepAwakeWhilePlaying(bool on);
    bool keepingAwake() const { return m_awake != nullptr; }

Q_SIGNALS:
    // A picture of the video was drawn, by the software renderer or by the OpenGL view.
    void frameRendered();

private:
    void updateAwake();
    QSize softwareTargetSize() const;

    QPointer<MediaEngine> m_engine;
    VideoControllerConfig m_config;
    bool m_openGl = false;
    std::unique_ptr<SoftwareVideoRenderer> m_software;
    QPointer<QWidget> m_view;
    QSize m_frameSize;
    bool m_wasMaximized = false;
    bool m_fullscreen = false;
    bool m_keepAwakeWhilePlaying = false;
    std::unique_ptr<KeepAwakeLock> m_awake;
    friend class SoftwareVideoRenderer;
    friend class SoftwareVideoView;
};
