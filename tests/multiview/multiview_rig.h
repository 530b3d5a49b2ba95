#pragma once

#include "live_rig.h"

#include "support/fake_player_server.h"

#include "platform/media/media_engine.h"

#include <QPointer>

#include <functional>
#include <memory>

// Live channels served by the loopback player server: channel "bad" has no link (its resolution
// fails), every other id plays "/live/<id>.ts". UI thread only.
class ServedLiveSource final : public LiveTestSource
{
public:
    explicit ServedLiveSource(FakePlayerServer &server) : LiveTestSource(QStringLiteral("served")), m_server(server) {}

    QString liveUrl(const MediaItem &c) const override;
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    int resolved = 0;

private:
    FakePlayerServer &m_server;
};

// Counts the engines a page makes and lets go of.
struct EngineCount
{
    int made = 0;
    int released = 0;
    int alive() const { return made - released; }
    std::function<void(MediaEngine *)> watch();
};

// The live rig with loopback channels: "1".."5" play a live stream, "stall" stops after a few
// packets, "deny" answers 403, "bad" fails to resolve.
struct MultiviewRig
{
    LiveRig live;
    FakePlayerServer server;
    std::shared_ptr<ServedLiveSource> source;
    EngineCount engines;

    explicit MultiviewRig(QSizeF window = QSizeF(1280, 720));
    ~MultiviewRig();

    AppState &state() { return *live.state; }
    Navigator *nav() { return live.nav; }
    RecordingHost *host() { return live.host; }
    QWidget *window() { return live.scope.get(); }
    MediaItem channel(const QString &id) const;
    QList<MediaItem> channels(const QStringList &ids) const;
    void show() { live.show(); }
    void settle() { live.settle(); }
    // Waits (real time, polling) until the condition holds; false after the limit.
    bool waitFor(const std::function<bool()> &condition, int ms = 8000);
    // Waits until every engine let go of has been released and deleted.
    void finishReleases();
};

// An engine property as text ("<no engine>" without one).
QString readProperty(MediaEngine *engine, const char *name);

// The channel names: "Channel <id>".
QString channelName(const QString &id);
