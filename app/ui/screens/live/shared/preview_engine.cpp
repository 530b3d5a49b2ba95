/*
 * Wraps a media engine and its video controller as one small preview player. The factory builds
 * the shared preview configuration and hands it to a new wrapper, whose calls are forwarded to the
 * engine. The picture widget is made lazily, and must go before the video controller, which in
 * turn goes before the engine.
 */
#include "ui/screens/live/shared/preview_engine.h"

#include "i18n.h"
#include "platform/media/video_controller.h"
#include "services/player_budget.h"

#include <QPointer>
#include <QWidget>

namespace {

class MpvPreviewEngine final : public PreviewEngine
{
public:
    // The engine is a QObject child of this wrapper, so it outlives the destructor body and the
    // members. m_engine is declared before m_video because the controller is built from it.
    MpvPreviewEngine(MediaEngineConfig config, bool hwdec)
        : m_engine(new MediaEngine(std::move(config), this)), m_video(videoControllerFor(m_engine, hwdec))
    {
        connect(m_engine, &MediaEngine::errorOccurred, this, &PreviewEngine::errorOccurred);
    }
    ~MpvPreviewEngine() override
    {
        // m_view is a QPointer, so if the widget was already destroyed elsewhere this deletes
        // null, which does nothing.
        delete m_view.data();
        m_video.reset();
    }

    QCoro::Task<void> tune(TuneRequest request) override
    {
        auto tuning = tunePlayer(m_engine, std::move(request));
        co_await std::move(tuning);
    }
    QCoro::Task<void> applyVolume(PlayerVolumePreferences preferences) override
    {
        return applyRememberedWindowsVolume(m_engine, preferences);
    }
    QCoro::Task<void> applyCertificatePolicy(QString url, bool allow) override
    {
        return applyPlaybackCertificatePolicy(m_engine, std::move(url), allow);
    }
    QCoro::Task<void> open(MediaOpenRequest request) override { return m_engine->open(std::move(request)); }
    QCoro::Task<void> release() override
    {
        // This is a plain function, not a coroutine: the widget is gone as soon as release() is
        // called, before the returned task is awaited.
        delete m_view.data();
        return m_engine->release();
    }
    bool showingPicture() const override { return ::showingPicture(m_engine); }
    std::chrono::microseconds position() const override { return m_engine->position(); }
    QWidget *view() override
    {
        // Once the engine reports itself released no new widget is made, and the QPointer cleared
        // by release() yields null.
        if (!m_view && m_video && !m_engine->isReleased())
            m_view = m_video->view();
        return m_view;
    }

private:
    MediaEngine *m_engine;
    std::unique_ptr<VideoController> m_video;
    QPointer<QWidget> m_view;
};

} // namespace

MediaEngineConfig MpvPreviewEngineFactory::previewConfig(QString audioOutput)
{
    MediaEngineConfig config;
    config.title = Luro::tr(QStringLiteral("{0} preview"), {QStringLiteral("Luro Player")});
    config.logLevel = QStringLiteral("error");
    config.bufferBytes = PlayerBudget{}.previewBufferBytes;
    config.protocolWhitelist = {QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("tcp"),
                                QStringLiteral("tls"),  QStringLiteral("data"), QStringLiteral("file"),
                                QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
    config.audioOutput = std::move(audioOutput);
    return config;
}

std::unique_ptr<PreviewEngine> MpvPreviewEngineFactory::make()
{
    return std::make_unique<MpvPreviewEngine>(previewConfig(m_audioOutput), m_hwdec);
}
