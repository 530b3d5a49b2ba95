#pragma once

#include "support/await.h"
#include "support/fake_player_server.h"
#include "support/kit_test.h"
#include "support/manual_stopwatch.h"
#include "support/manual_timers.h"
#include "support/test_env.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "services/sources/catalog_provider.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/screens/player/player_screen.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Streams made by ffmpeg once per process: a 20 s live transport stream (and the same with
// sound), a 10 s live one of about 7 MB (320x240 noise, more than the live buffer ahead), a
// 70 s film (MP4), a
// 20 s film (Matroska) with two sound tracks and two SubRip tracks (English and German, each
// line on for the whole film) and a 3 s HLS playlist, all 160x120.
namespace PlayerFixtures {
struct Files
{
    bool ready = false;
    QString missing;
    QByteArray live;
    QByteArray liveSound;
    QByteArray liveHeavy;
    QByteArray film;
    QByteArray tracks;
    QString hlsFolder;
};
const Files &files();
} // namespace PlayerFixtures

#define LURO_REQUIRE_PLAYER_FIXTURES()                                                                                 \
    do {                                                                                                               \
        if (!PlayerFixtures::files().ready)                                                                            \
            LURO_SKIP_UNLESS_CI(qPrintable(PlayerFixtures::files().missing));                                          \
    } while (false)

// A live source over the fake server: channel id "n" plays "/live/n.ts", its catch-up
// "/archive/n.ts". Every play link carries the header "X-Token". While `hold` is set, link
// requests wait for release(); while `holdRefresh` is set, so do the fresh links of restarts.
// It writes what it is asked into `asked`. UI thread only.
class ChannelSource final : public QObject, public CatalogProvider
{
    Q_OBJECT
public:
    explicit ChannelSource(FakePlayerServer &server) : m_server(server) {}

    QList<MediaItem> channels;
    QList<EpgProgramme> guide; // every channel's listing
    QStringList asked;
    bool hold = false;
    bool holdRefresh = false;
    void release() { Q_EMIT released(); }

    QString label() const override { return QStringLiteral("channels"); }
    QString cacheId() const override { return QStringLiteral("channels"); }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return QList<Category>(); }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? channels : QList<MediaItem>();
    }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QString liveUrl(const MediaItem &c) const override;
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }
    QMap<QString, QString> playbackHeaders() const override { return {{QStringLiteral("X-Token"), QStringLiteral("abc")}}; }
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    QCoro::Task<QString> refreshLiveUrl(MediaItem channel) override;
    QCoro::Task<std::optional<QString>> resolveCatchupUrl(MediaItem channel, EpgProgramme programme) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem) override { co_return guide; }

Q_SIGNALS:
    void released();

private:
    QCoro::Task<void> gate(bool held);
    FakePlayerServer &m_server;
};

// Whether any pixel of the area (every second one) is within the tolerance of the colour.
bool anyPixelNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 30);

// A player page over the list, started at index start (and a position, when given).
PlayerPage pageOf(QList<Playable> list, int start = 0, std::optional<std::chrono::milliseconds> at = std::nullopt);

// A real state object over a fresh HOME with hardware decoding off, the fake server, the
// channel source and a stall stopwatch the test moves by hand. Player pages made here use
// short waits, the null sound output and the software picture.
struct PlayerRig
{
    KitTest::Environment kit;
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> state;
    AppScope *scope = nullptr;
    FakePlayerServer server;
    std::shared_ptr<ChannelSource> source;
    std::chrono::microseconds now{0};
    // The engines' sound output; "null" plays sound nowhere, a driver that does not exist
    // stands for a machine without a working sound device.
    QString audioOutput = QStringLiteral("null");

    // adjust, when given, changes the state's parts before the state is made.
    explicit PlayerRig(const std::function<void(AppStateParts &)> &adjust = {});
    ~PlayerRig();
    AppState *operator->() const { return state.get(); }

    // Activates the source with these channels as the live catalogue.
    void useChannels(QList<MediaItem> channels);
    static MediaItem channel(const QString &id, const QString &name, bool catchup = false);
    Playable live(const QString &id, const QString &name) const;
    Playable film(const QByteArray &path, const QString &key, const QString &title) const;
    // Serves the live stream at "/live/<id>.ts" (or a fault).
    void serveLive(const QString &id, FakePlayerServer::Route route = {});
    static FakePlayerServer::Route liveRoute();
    static FakePlayerServer::Route filmRoute();
    static FakePlayerServer::Route tracksRoute();
    static FakePlayerServer::Route refused();

    PlayerScreenOptions options();
    // A shown page of the size given, inside the state's scope, with the extras given (none:
    // the bare page).
    PlayerScreen *open(PlayerPage page, QSize size = QSize(1280, 720), std::shared_ptr<PlayerExtras> extras = {});
    void close();
    PlayerScreen *page = nullptr;

private:
    EngineRelease m_release;
};
