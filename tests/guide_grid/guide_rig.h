#pragma once

#include "support/await.h"
#include "support/kit_test.h"
#include "support/live_test_source.h"
#include "support/manual_timers.h"

#include "platform/async_wait.h"

#include "platform/clock.h"
#include "state/app_state.h"
#include "ui/screens/guide_grid/guide_services.h"
#include "ui/screens/guide_grid/live_guide.h"
#include "ui/screens/live/shared/preview_engine.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A live source whose channels, groups, listings and play links a test sets. UI thread only.
class GridSource final : public LiveTestSource
{
public:
    GridSource() : LiveTestSource(QStringLiteral("grid")) {}

    QHash<QString, QList<EpgProgramme>> listings; // by channel id; a missing one is an empty listing
    QHash<QString, QString> links;                // by channel id; default http://127.0.0.1:9/live/<id>
    QMap<QString, QString> headers;
    std::optional<QString> catchupLink;           // every archive address
    int resolved = 0;

    QString liveUrl(const MediaItem &c) const override
    {
        return links.value(c.id(), QStringLiteral("http://127.0.0.1:9/live/") + c.id());
    }
    QMap<QString, QString> playbackHeaders() const override { return headers; }
    QCoro::Task<QString> resolveLiveUrl(MediaItem c) override
    {
        ++resolved;
        co_return liveUrl(c);
    }
    std::optional<QString> catchupUrl(const MediaItem &, const EpgProgramme &) const override { return catchupLink; }
    QCoro::Task<std::optional<QString>> resolveCatchupUrl(MediaItem, EpgProgramme) override { co_return catchupLink; }
    // While set and unfinished, listings wait for it.
    std::optional<SharedOutcome<>> epgGate;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem c) override
    {
        if (epgGate) {
            SharedOutcome<> gate = *epgGate;
            auto opened = gate.wait();
            co_await opened;
        }
        co_return listings.value(c.id());
    }
};

// What the fake engines did, shared by all of them.
struct EngineLog
{
    int made = 0;
    int alive = 0;
    int mostAlive = 0;
    int released = 0;
    QList<MediaOpenRequest> opens;
    // While set and unfinished, tunings wait for it.
    std::optional<SharedOutcome<>> tuneGate;
};

// A preview engine that only notes what it is asked.
class FakePreviewEngine final : public PreviewEngine
{
public:
    explicit FakePreviewEngine(EngineLog &log);
    ~FakePreviewEngine() override;
    QCoro::Task<void> tune(TuneRequest request) override;
    QCoro::Task<void> applyVolume(PlayerVolumePreferences) override { co_return; }
    QCoro::Task<void> applyCertificatePolicy(QString, bool) override { co_return; }
    QCoro::Task<void> open(MediaOpenRequest request) override;
    QCoro::Task<void> release() override;
    bool showingPicture() const override { return false; }
    std::chrono::microseconds position() const override { return std::chrono::microseconds(0); }
    QWidget *view() override { return nullptr; }

private:
    EngineLog &m_log;
};

class FakePreviewEngines final : public PreviewEngineFactory
{
public:
    EngineLog log;
    std::unique_ptr<PreviewEngine> make() override { return std::make_unique<FakePreviewEngine>(log); }
};

// The recorder stand-in: notes the programmes recorded to a file and confirms as told.
class FakeGuideRecorder final : public GuideRecorder
{
public:
    bool confirm = true;
    QStringList recorded; // "title" or "title (series)"
    QSet<QString> scheduled; // channel key + "@" + start ms
    QCoro::Task<bool> recordToFile(QWidget *, MediaItem, EpgProgramme programme, bool series) override
    {
        recorded << (series ? programme.title + QStringLiteral(" (series)") : programme.title);
        co_return confirm;
    }
    bool isScheduled(const QString &channelKey, const QDateTime &start) const override
    {
        return scheduled.contains(channelKey + u'@' + QString::number(start.toMSecsSinceEpoch()));
    }
};

// A state object over a fresh HOME with a manual clock and timers and a grid source, and a
// guide in a window of the given size with fake preview engines (unless a test gives others).
struct GuideRig
{
    KitTest::Environment kit;
    QTemporaryDir preferences;
    ManualClock clock;
    ManualTimers timers{clock};
    std::unique_ptr<AppState> state;
    std::shared_ptr<GridSource> source = std::make_shared<GridSource>();
    FakePreviewEngines engines;
    FakeGuideRecorder recorder;
    QList<LivePlaylist> played;
    int pinAsks = 0;
    bool pinAnswer = true;
    // While unfinished, the player page stays open.
    std::optional<SharedOutcome<>> playerOpen;
    std::unique_ptr<QWidget> window;
    LiveGuide *guide = nullptr;

    // The clock stands at 20:15 local time on 15 June 2026.
    explicit GuideRig(QSize size = QSize(1280, 720), FormFactor form = FormFactor::desktop);
    ~GuideRig();

    static QDateTime at(int h, int m, int day = 15) { return QDateTime(QDate(2026, 6, day), QTime(h, m)); }
    static MediaItem channel(const QString &id, const QString &name, const QString &group, int catchupDays = 0);
    static EpgProgramme programme(const QString &title, QDateTime start, QDateTime end, bool archive = false);
    // Channels 1..n in group "news", each with a listing of hour-long programmes from 18:00 to 02:00.
    void addChannels(int n, const QString &group = QStringLiteral("news"), int catchupDays = 0);
    // Activates the source (no account check) and loads its channels.
    void activate();
    GuideGridServices services(PreviewEngineFactory *factory = nullptr);
    // Makes the guide (after the source is active) and shows it inside one arrow-key group, as
    // the program holds every page.
    void open(bool basic = false, PreviewEngineFactory *factory = nullptr);
    void settle();
    void advance(std::chrono::milliseconds by);
    // Every visible row's listing arrived.
    void loadListings();
    // Presses a key on the grid.
    void key(int key);
    // Presses a key on the window, as a remote does: it goes to whatever has focus.
    void press(int key);
    // The objectName of the focused widget ("guide-rows" for the grid), empty when none.
    static QString focused();
};
