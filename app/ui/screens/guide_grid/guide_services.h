#pragma once

#include "models/media.h"
#include "ui/screens/shell/shell_services.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>

class PreviewEngineFactory;
class QWidget;

// Recording to a file as the guide uses it: the recorder's own questions and messages, and
// whether a programme is scheduled. UI thread only.
class GuideRecorder
{
public:
    virtual ~GuideRecorder() = default;
    // Asks what it needs and schedules the programme (every matching episode for a series);
    // true when it confirmed the recording.
    virtual QCoro::Task<bool> recordToFile(QWidget *context, MediaItem channel, EpgProgramme programme,
                                           bool series) = 0;
    virtual bool isScheduled(const QString &channelKey, const QDateTime &start) const = 0;
};

// What the guide grid is given by the page that hosts it. Any member may be empty; the guide
// then leaves out what it serves (no player, no PIN, no recording to a file). UI thread only.
struct GuideGridServices
{
    // Opens the player page on the playlist; completes when the page has closed.
    std::function<QCoro::Task<void>(QWidget *context, LivePlaylist playlist)> openPlayer;
    // The parental PIN question; true when the right PIN was given.
    std::function<QCoro::Task<bool>(QWidget *context)> askPin;
    // The offer to add a source, shown when nothing has been added yet.
    std::function<QWidget *(QWidget *parent)> addSourceOffer;
    GuideRecorder *recorder = nullptr;
    // The preview's engines; none: the program's libmpv engines.
    PreviewEngineFactory *engines = nullptr;
};
