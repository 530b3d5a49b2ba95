/*
 * Makes small media engines from one configuration and takes them apart in a fixed order. The view
 * is created on demand from the controller. releaseSlotPlayer deletes it, waits for the engine's
 * release, then drops the controller and schedules the engine's deletion; the destructor does what
 * it can without waiting.
 */
#include "ui/screens/multiview/slot_player.h"

#include "platform/media/video_controller.h"

#include <QWidget>

SlotPlayer::~SlotPlayer()
{
    delete view.data();
    video.reset();
    // After releaseSlotPlayer has finished the pointer is null, so the engine is not deleted
    // twice.
    if (player && player->isReleased())
        player->deleteLater();
}

QWidget *SlotPlayer::videoView()
{
    if (!view && video && player && !player->isReleased())
        view = video->view();
    return view;
}

QStringList smallEngineProtocols()
{
    return {QStringLiteral("udp"),  QStringLiteral("rtp"),  QStringLiteral("tcp"),
            QStringLiteral("tls"),  QStringLiteral("data"), QStringLiteral("file"),
            QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("crypto")};
}

MediaEngineConfig smallEngineConfig(qint64 bufferBytes, QString audioOutput, int decoderThreads)
{
    MediaEngineConfig config;
    config.bufferBytes = bufferBytes;
    config.protocolWhitelist = smallEngineProtocols();
    config.audioOutput = std::move(audioOutput);
    config.decoderThreads = decoderThreads;
    return config;
}

MediaEngine *makeSmallEngine(qint64 bufferBytes, QString audioOutput, const EngineWatch &watch)
{
    auto *engine = new MediaEngine(smallEngineConfig(bufferBytes, std::move(audioOutput)));
    // Calling an empty std::function would throw.
    if (watch)
        watch(engine);
    return engine;
}

QCoro::Task<void> releaseSlotPlayer(std::shared_ptr<SlotPlayer> held)
{
    if (!held)
        co_return;
    delete held->view.data();
    MediaEngine *engine = held->player;
    if (!engine)
        co_return;
    // The picture output goes with the engine's release; the controller only after it.
    QCoro::Task<void> releasing = engine->release();
    // If the release throws, the lines below are skipped and the holder keeps its controller and
    // engine pointer.
    co_await std::move(releasing);
    held->video.reset();
    held->player = nullptr;
    engine->deleteLater();
}

QCoro::Task<void> withoutFailure(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
