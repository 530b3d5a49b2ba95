#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// A request to show Live TV: "saved" (the view chosen in the settings), "guide" (the guide grid)
// or "list" (a channel list in the saved look), at an optional channel group ("fav", "recent",
// "catchup", "*" or a provider category id).
struct LiveRequest
{
    QString view;
    std::optional<QString> group;
};

using LiveRequestPtr = std::shared_ptr<const LiveRequest>;

// Holds the newest request to show Live TV until the Live TV page takes it. Requests are compared
// by identity: every newly made one notifies, setting the pending one again does nothing.
// changed() is emitted inside set(). UI thread only.
class LiveRequestNotifier final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    const LiveRequestPtr &value() const { return m_value; }
    void set(LiveRequestPtr request);
    // Makes a new request and sets it.
    void post(QString view, std::optional<QString> group = std::nullopt);
    void clear() { set(nullptr); }

Q_SIGNALS:
    void changed();

private:
    LiveRequestPtr m_value;
};

// The one request notifier of the process, made empty on first use.
LiveRequestNotifier &liveRequest();
