#pragma once

#include "support/await.h"
#include "support/manual_timers.h"
#include "support/test_env.h"

#include "platform/clock.h"
#include "platform/media/media_engine.h"
#include "platform/secure/memory_secure_store.h"
#include "services/sources/catalog_provider.h"
#include "state/app_state.h"
#include "ui/screens/player/extras/player_session.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimeZone>
#include <QWidget>

#include <memory>

// Media made by ffmpeg once per process: a 6 s transport stream with two sound tracks
// (English, German) and a 6 s one with no sound, a SubRip and an ASS file whose one line is on
// from 0 to 5 s.
namespace ExtrasMedia {

struct Files
{
    bool ready = false;
    QString missing;
    QString twoAudio;
    QString silent;
    QString srt;
    QString ass;
};
const Files &files();

} // namespace ExtrasMedia

#define LURO_REQUIRE_EXTRAS_MEDIA()                                                                                   \
    do {                                                                                                               \
        if (!ExtrasMedia::files().ready)                                                                               \
            LURO_SKIP_UNLESS_CI(qPrintable(ExtrasMedia::files().missing));                                             \
    } while (false)

// A live source with a script: channels, their programmes, the addresses it resolves (on a
// loopback server), the headers it asks for, links it withholds, and a gate that holds
// resolving until opened. It notes every address request ("live:<id>", "refresh:<id>").
class GuideSource final : public CatalogProvider
{
public:
    QList<MediaItem> channels;
    QHash<QString, QList<EpgProgramme>> guides; // by channel id
    QHash<QString, QString> addresses;          // by channel id
    QSet<QString> noLink;
    QMap<QString, QString> headers;
    QStringList asked;
    bool holdResolve = false;

    void openGate();

    QString label() const override { return QStringLiteral("guide"); }
    QString cacheId() const override { return QStringLiteral("guide-test"); }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return QList<Category>(); }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }
    QMap<QString, QString> playbackHeaders() const override { return headers; }
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    QCoro::Task<QString> refreshLiveUrl(MediaItem channel) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;

private:
    QCoro::Task<void> gate();
    std::shared_ptr<WaitList> m_gate = std::make_shared<WaitList>();
};

// One state object over a fresh HOME with a manual clock and timers, and the guide source
// active with its channels loaded. UI thread only.
struct ExtrasRig
{
    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(20, 10), Qt::UTC)};
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::shared_ptr<GuideSource> source = std::make_shared<GuideSource>();
    std::unique_ptr<AppState> state;

    ExtrasRig();
    ~ExtrasRig();
    AppState &operator*() const { return *state; }
    AppState *operator->() const { return state.get(); }

    // Makes the source the active one with these channels.
    void activate(QList<MediaItem> channels);
};

MediaItem liveChannel(const QString &id, const QString &name, const QString &icon = {});
EpgProgramme programme(const QString &title, const QDateTime &start, int minutes);

// The player page as the panels see it, recording what they ask of it.
class FakeSession final : public PlayerSession
{
public:
    explicit FakeSession(QWidget *page) : m_page(page) {}

    QList<Playable> list;
    int index = 0;
    QString opening;
    std::optional<MediaItem> startOver;
    MediaEngine *player = nullptr;
    std::chrono::milliseconds pos{0};
    std::optional<QString> interruption;
    bool full = false;

    QStringList toasts;
    QStringList snacks;
    QList<QPair<int, std::optional<std::chrono::milliseconds>>> opened;
    QList<QPair<QString, QString>> sourcesUsed;
    int holds = 0;
    int bumps = 0;
    int closes = 0;
    int fits = 0;
    bool userPaused = false;
    bool asking = false;

    QWidget *page() const override { return m_page; }
    QList<Playable> playlist() const override { return list; }
    int currentIndex() const override { return index; }
    QString openingKey() const override { return opening; }
    std::optional<MediaItem> startOverChannel() const override { return startOver; }
    MediaEngine *engine() const override { return player; }
    std::chrono::milliseconds position() const override { return pos; }
    std::optional<QString> lastInterruption() const override { return interruption; }
    bool fullscreen() const override { return full; }
    void openAt(int i, std::optional<std::chrono::milliseconds> start, bool) override { opened.append({i, start}); }
    void useSource(const MediaItem &item, const MediaItem &copy) override { sourcesUsed.append({item.key(), copy.key()}); }
    void showToast(const QString &text) override { toasts << text; }
    void showSnackBar(const QString &text) override { snacks << text; }
    void holdControls() override { ++holds; }
    void bumpControls() override { ++bumps; }
    void cycleFit() override { ++fits; }
    void setUserPaused(bool paused) override { userPaused = paused; }
    void setAskingStillWatching(bool on) override { asking = on; }
    bool askingStillWatching() const override { return asking; }
    void closeAsBack() override { ++closes; }

private:
    QWidget *m_page;
};

// Paints the page in one colour (through its palette: a style sheet would reach every child).
void fillBackground(QWidget &page, const QColor &colour);
// An engine for tests: null sound output.
MediaEngineConfig testEngineConfig();
// Opens a local file of the fixtures and waits until it plays.
bool openLocal(MediaEngine &engine, const QString &path);
// The dialog of that object name over the window, once it is there.
QWidget *waitForDialog(QWidget *window, const QString &name);
