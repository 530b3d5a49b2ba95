#pragma once

#include "support/await.h"
#include "support/fake_tmdb_server.h"
#include "support/fake_xtream_server.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"
#include "support/recording_link_launcher.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/screens/films/detail_screen.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// The page stack's host: every player page is kept (it closes at once) and every message.
class DetailHost final : public QWidget, public PageHost
{
public:
    QList<PlayerPage> players;
    QStringList messages;
    QStringList details;

    QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute route) override;
    void pushDetail(MediaItem item, FadeRoute route) override;
    void showMessage(QString text) override { messages << text; }
};

// One source episode of the generated series replies.
struct PanelEpisode
{
    QString id{};
    int season = 1;
    int number = 1;
    QString title{};
    QString image{};
    QString plot{};
    int durationSecs = 0;
};

// A state over fresh settings, the fake Xtream panel as the film-and-series source and the fake
// movie database (with or without a stored key), under an AppScope holding the recording host
// and its page stack, in a window of the given size. UI thread only.
struct DetailRig
{
    static inline const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

    KitTest::Environment kit;
    QTemporaryDir folder;
    ManualClock clock{QDateTime(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC)};
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    FakeXtreamServer panel;
    FakeTmdbServer tmdb;
    ServiceRegistry platform;
    std::shared_ptr<RecordingLinkLauncher> links = std::make_shared<RecordingLinkLauncher>();
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    DetailHost *host = nullptr;
    Navigator *nav = nullptr;

    explicit DetailRig(bool withKey = true, QSize window = QSize(1280, 720), FormFactor form = FormFactor::desktop);
    ~DetailRig();

    // The series reply of the panel for every series.
    void setEpisodes(const QList<PanelEpisode> &episodes);
    // Pushes the page of the item and shows the window.
    QPointer<DetailScreen> open(const MediaItem &item);
    // Runs the loop until the condition holds (false after the deadline).
    bool waitFor(const std::function<bool()> &done, int timeoutMs = 15000);
    void settle();
    void saveResume(const QString &key, qint64 positionMs, qint64 durationMs, qint64 updatedMs);
    // Every movie-database request path, in order.
    QStringList tmdbPaths() const;
    // The window as a picture, written under the screenshot folder.
    QImage shot(const QString &name);
};

MediaItem film(const QString &id, const QString &name, std::optional<qint64> tmdbId = std::nullopt);
MediaItem series(const QString &id, const QString &name, std::optional<qint64> tmdbId = std::nullopt);
// Two seasons of ten episodes each, "S01E01" style titles.
QList<PanelEpisode> twoSeasons();
