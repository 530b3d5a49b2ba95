#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

class YouTubeQueueSession;

// The app-wide notifier of the active video queue. This platform plays no video queue, so
// nothing sets it and its value stays none. UI thread only.
class ActiveYouTubeQueue final : public QObject
{
    Q_OBJECT
public:
    YouTubeQueueSession *value() const { return nullptr; }

Q_SIGNALS:
    void changed();
};

// The one notifier of the process.
ActiveYouTubeQueue &activeYouTubeQueue();

// Whether the active video queue took a remote key: none ("not handled"), because no queue is
// ever active here.
inline QCoro::Task<std::optional<bool>> handleActiveYouTubeRemoteKey()
{
    co_return std::nullopt;
}
