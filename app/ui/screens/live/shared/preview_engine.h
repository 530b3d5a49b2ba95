#pragma once

#include "platform/media/media_engine.h"
#include "services/playback/engine_tuning.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QWidget;

// The small player behind the guide's preview tile: one engine with its picture output. The
// guide makes it through a factory, so that tests can count what it opens. UI thread only.
class PreviewEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~PreviewEngine() override = default;

    // The preview tuning (small buffers, no reconnects).
    virtual QCoro::Task<void> tune(TuneRequest request) = 0;
    virtual QCoro::Task<void> applyVolume(PlayerVolumePreferences preferences) = 0;
    virtual QCoro::Task<void> applyCertificatePolicy(QString url, bool allowInvalidHomeCertificates) = 0;
    // Opens an address from outside input (the scheme rule applies).
    virtual QCoro::Task<void> open(MediaOpenRequest request) = 0;
    // Lets go of the engine; completes when it is gone.
    virtual QCoro::Task<void> release() = 0;

    virtual bool showingPicture() const = 0;
    virtual std::chrono::microseconds position() const = 0;
    // The widget showing the picture, made on first use and owned by the engine; none when the
    // engine has no picture output.
    virtual QWidget *view() = 0;

Q_SIGNALS:
    void errorOccurred(const QString &text);
};

class PreviewEngineFactory
{
public:
    virtual ~PreviewEngineFactory() = default;
    virtual std::unique_ptr<PreviewEngine> make() = 0;
};

// The engine of the program: a libmpv engine with the preview settings and a video controller.
class MpvPreviewEngineFactory final : public PreviewEngineFactory
{
public:
    // audioOutput: empty for the system's, "null" in tests. hwdec: the picture output's setting.
    explicit MpvPreviewEngineFactory(QString audioOutput = {}, bool hwdec = true)
        : m_audioOutput(std::move(audioOutput)), m_hwdec(hwdec) {}
    std::unique_ptr<PreviewEngine> make() override;

    // The engine settings of every live preview.
    static MediaEngineConfig previewConfig(QString audioOutput = {});

private:
    QString m_audioOutput;
    bool m_hwdec;
};
