#pragma once

#include "platform/media/media_engine.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class VideoController;

// An engine a page owns together with its picture output and the view that shows it; made
// together and released together. UI thread only.
struct SlotPlayer
{
    MediaEngine *player = nullptr; // owned: released and deleted by releaseSlotPlayer
    std::unique_ptr<VideoController> video;
    QPointer<QWidget> view;

    ~SlotPlayer();
    // The view of the picture, made on first use; the caller places it.
    QWidget *videoView();
};

// The protocols the small engines of these pages let the demuxer open for nested resources.
QStringList smallEngineProtocols();

// Tells a test of every engine made (to count them and watch their release); none in the program.
using EngineWatch = std::function<void(MediaEngine *)>;

// How these pages' engines are made: the binding's default title, the buffer and the protocols
// above, no picture output yet; decoderThreads 0 lets the engine choose.
MediaEngineConfig smallEngineConfig(qint64 bufferBytes, QString audioOutput, int decoderThreads = 0);

// Makes an engine of smallEngineConfig at once.
MediaEngine *makeSmallEngine(qint64 bufferBytes, QString audioOutput, const EngineWatch &watch);

// Lets go of the view and the picture output, releases the engine and deletes it; completes when
// the engine is released (its failure reaches the caller).
QCoro::Task<void> releaseSlotPlayer(std::shared_ptr<SlotPlayer> held);

// The task with its failure dropped (a release at closing, a property set that may fail).
QCoro::Task<void> withoutFailure(QCoro::Task<void> task);
