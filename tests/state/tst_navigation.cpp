#include "playback_source.h"
#include "stand_in_pages.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/n3.h"

#include <QPointer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A state with the playback source over a scope, a page host and one calling view.
struct NavRig
{
    StateRig rig;
    std::shared_ptr<PlaybackSource> source = std::make_shared<PlaybackSource>();
    // Declared after the rig it refers to, so it is destroyed first and takes the host and the
    // view, its child widgets, with it.
    std::unique_ptr<AppScope> scope;
    // Owned by the scope through the widget tree; it must not be deleted here.
    StandInPageHost *host = nullptr;
    // A guarded pointer, because one test deletes the view while a task is still using it.
    QPointer<QWidget> view;

    NavRig()
    {
        rig.activate(source);
        rig->sources().setVodSource(source);
        scope = std::make_unique<AppScope>(*rig);
        host = new StandInPageHost;
        host->setParent(scope.get());
        view = new QWidget(host);
    }
};

MediaItem live(const QString &id)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = QStringLiteral("Channel ") + id});
}

MediaItem film(const QString &id)
{
    return MediaItem({.id = id, .kind = MediaKind::movie, .name = QStringLiteral("Film ") + id});
}

MediaItem series(const QString &id)
{
    return MediaItem({.id = id, .kind = MediaKind::series, .name = QStringLiteral("Series ") + id});
}

// Ids and numbers start at 1 while playlist positions start at 0, so e3 sits at index 2.
QList<Episode> episodes(int count)
{
    QList<Episode> out;
    for (int i = 1; i <= count; ++i)
        out << Episode{.id = QStringLiteral("e%1").arg(i), .season = 1, .number = i, .title = QStringLiteral("Part %1").arg(i)};
    return out;
}

// The key names what was played and itemKey the item it belongs to. They are equal for a film and
// differ for an episode, whose itemKey is the series. The fixed duration is one hour, well beyond
// the positions used in these tests.
ResumeEntry resumeEntry(const QString &key, const QString &itemKey, qint64 positionMs, qint64 updatedMs = 1)
{
    ResumeEntry entry;
    entry.key = key;
    entry.itemKey = itemKey;
    entry.title = QStringLiteral("t");
    entry.positionMs = positionMs;
    entry.durationMs = 3'600'000;
    entry.updatedMs = updatedMs;
    return entry;
}

// When a series has several resume points, updatedMs decides which one counts as newest.
void saveResume(StateRig &rig, const QString &key, const QString &itemKey, qint64 positionMs, qint64 updatedMs)
{
    rig->library().saveProgress(resumeEntry(key, itemKey, positionMs, updatedMs));
}

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so resume points and recent
    // channels saved by one do not reach the next.
    void init() { TestEnv::freshHome(); }

    void rewind_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("start");
        // The start lies 45 s before the saved position and is held at 0: 100,000 - 45,000 gives
        // 55,000, while 30,000 - 45,000 would be negative and becomes 0.
        QTest::newRow("under 45 s") << qint64(30'000) << qint64(0);
        QTest::newRow("exactly 45 s") << qint64(45'000) << qint64(0);
        QTest::newRow("100 s") << qint64(100'000) << qint64(55'000);
    }
    void rewind()
    {
        QFETCH(qint64, position);
        QFETCH(qint64, start);
        NavRig nav;
        const MediaItem item = film(QStringLiteral("1"));
        // The film has to be in the catalogue first, as an entry whose item is not loaded ends in
        // a message instead of a player.
        nav.rig->catalogues().applyCatalog(MediaKind::movie, {}, {item});
        saveResume(nav.rig, item.key(), item.key(), position, 1);
        auto resumed = startTask(Nav::openResume(nav.view, *nav.rig->library().resume(item.key())));
        QTRY_COMPARE(nav.host->calls, QStringList{QStringLiteral("player:0:%1:movie:1").arg(start)});
        nav.host->closePlayer();
        QTRY_VERIFY(resumed->finished);

        // planPlayNow uses the same rewind; without a resume point it starts from the beginning.
        const auto plan = StateRig::run(Nav::planPlayNow(*nav.rig, item));
        QCOMPARE((*plan.value)->startAt, std::chrono::milliseconds(start));
        const auto fresh = StateRig::run(Nav::planPlayNow(*nav.rig, film(QStringLiteral("2"))));
        // Unset is not the same as zero: the 30 s row gives a start that is set to 0, an item
        // without a resume point gives none.
        QVERIFY(!(*fresh.value)->startAt);
    }

    // A second open while a player is up waits for its engine and opens nothing.
    void secondOpenIsGuarded()
    {
        NavRig nav;
        const MediaItem one = live(QStringLiteral("1"));
        nav.rig->catalogues().applyCatalog(MediaKind::live, {}, {one});
        auto first = startTask(Nav::openPlayer(nav.view, PlayerPage{.playlist = {nav.rig->playables().livePlayable(one)}}));
        QTRY_COMPARE(nav.host->openPlayers(), 1);
        // The channel joins the recent ones while its player is still up, not when it closes.
        QCOMPARE(nav.rig->library().recentChannelsFor(false), QStringList{one.key()});
        auto second = startTask(Nav::openPlayer(nav.view, PlayerPage{.playlist = {nav.rig->playables().livePlayable(one)}}));
        // Nothing is expected to happen, so there is no condition to wait for; the short wait lets
        // the event loop run the second task as far as it can go.
        QTest::qWait(20);
        QCOMPARE(nav.host->openPlayers(), 1);
        QVERIFY(!second->finished);

        // Both end only when the engine is released.
        SharedOutcome<> engine;
        // The page closes here but its engine counts as released later, when engine succeeds. Both
        // tasks have to stay pending in between.
        nav.host->closePlayer(releaseWhen(engine));
        QTest::qWait(20);
        QVERIFY(!first->finished);
        QVERIFY(!second->finished);
        engine.succeed();
        QTRY_VERIFY(first->finished && second->finished);
        // Still the one page of the first open, so the second task ended without making its own.
        QCOMPARE(nav.host->players.size(), 1);

        // Afterwards the player opens again.
        auto third = startTask(Nav::openPlayer(nav.view, PlayerPage{.playlist = {nav.rig->playables().livePlayable(one)}}));
        QTRY_COMPARE(nav.host->openPlayers(), 1);
        nav.host->closePlayer();
        QTRY_VERIFY(third->finished);
    }

    void openItem()
    {
        NavRig nav;
        const QList<MediaItem> siblings{live(QStringLiteral("1")), live(QStringLiteral("2")), live(QStringLiteral("3"))};
        Nav::openItem(nav.view, siblings[1], siblings);
        QTRY_COMPARE(nav.host->calls, QStringList{"player:1:-:live:1,live:2,live:3"});
        // This is the plain address of the entry, set without asking the source.
        QCOMPARE(nav.host->players.first().playlist[0].url, QStringLiteral("http://127.0.0.1/live/1"));
        QVERIFY(nav.source->asked.isEmpty()); // the player resolves its entries itself
        nav.host->closePlayer();
        // openItem hands back no task to wait for, so the test watches the host instead. Without
        // this wait the next open could meet the closing player and be held back by the guard.
        QTRY_VERIFY(!nav.host->openPlayer() || nav.host->openPlayer()->done());

        // Channel 9 is not among the siblings: the list plays unchanged from index 0 and 9 is not
        // added to it.
        Nav::openItem(nav.view, live(QStringLiteral("9")), siblings);
        QTRY_COMPARE(nav.host->calls.size(), 2);
        QCOMPARE(nav.host->calls.last(), QStringLiteral("player:0:-:live:1,live:2,live:3"));
        nav.host->closePlayer();

        Nav::openItem(nav.view, film(QStringLiteral("4")));
        QCOMPARE(nav.host->calls.last(), QStringLiteral("detail:movie:4"));
        QCOMPARE(nav.host->routes.last().name, QStringLiteral("DetailScreen"));
    }

    // The episode with the newest resume point plays, within every episode.
    void seriesPlaysNewestEpisode()
    {
        NavRig nav;
        const MediaItem show = series(QStringLiteral("s"));
        nav.source->seriesEpisodes.insert(QStringLiteral("s"), episodes(4));
        // The older point is the one further into its episode, so picking by position instead of
        // by update time would start e1.
        saveResume(nav.rig, episodeResumeKey(show.key(), QStringLiteral("e1")), show.key(), 600'000, 100);
        saveResume(nav.rig, episodeResumeKey(show.key(), QStringLiteral("e3")), show.key(), 100'000, 200);
        auto played = startTask(Nav::playNow(nav.view, show));
        // e3 is newest with 200 against 100. It has index 2 in the full list, and its 100,000 ms
        // less the 45 s rewind gives 55,000.
        QTRY_COMPARE(nav.host->calls,
                     QStringList{"player:2:55000:ep:series:s:e1,ep:series:s:e2,ep:series:s:e3,ep:series:s:e4"});
        nav.host->closePlayer();
        QTRY_VERIFY(played->finished);
    }

    void nothingToPlayOpensDetails_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("no episodes") << false;
        QTest::newRow("source fails") << true;
    }
    void nothingToPlayOpensDetails()
    {
        QFETCH(bool, fails);
        NavRig nav;
        if (fails)
            nav.source->failingSeries << QStringLiteral("s");
        auto played = startTask(Nav::playNow(nav.view, series(QStringLiteral("s"))));
        // The task ends without any closePlayer, since it opened a details page and no player.
        QTRY_VERIFY(played->finished);
        QCOMPARE(nav.host->calls, QStringList{"detail:series:s"});
    }

    void resumeEdgeCases()
    {
        NavRig nav;
        const MediaItem show = series(QStringLiteral("s"));
        // Not loaded yet: the one message, nothing opened.
        const ResumeEntry entry = resumeEntry(episodeResumeKey(show.key(), QStringLiteral("e9")), show.key(), 90'000);
        auto early = startTask(Nav::openResume(nav.view, entry));
        QTRY_VERIFY(early->finished);
        QCOMPARE(nav.host->calls, QStringList{"message:Still loading your catalogue — try again in a moment."});

        // Its episode has left the catalogue: the series' details.
        nav.rig->catalogues().applyCatalog(MediaKind::series, {}, {show});
        // Two episodes give e1 and e2, so the entry's e9 cannot be found although its series is
        // now loaded.
        nav.source->seriesEpisodes.insert(QStringLiteral("s"), episodes(2));
        auto gone = startTask(Nav::openResume(nav.view, entry));
        QTRY_VERIFY(gone->finished);
        QCOMPARE(nav.host->calls.last(), QStringLiteral("detail:series:s"));

        // The view leaves the tree while the episodes load: nothing opens.
        nav.source->seriesEpisodes.insert(QStringLiteral("s"), episodes(9));
        // Has to be set before the task starts, so that the episodes are still loading when the
        // view is deleted.
        nav.source->slowEpisodes = true;
        auto left = startTask(Nav::openResume(nav.view, entry));
        delete nav.view;
        QTRY_VERIFY(left->finished);
        // The two calls are the message and the details page from the steps above.
        QCOMPARE(nav.host->calls.size(), 2);
    }

    void fadeRouteInTheFlatLook()
    {
        MotionPreference motion(MotionPreference::Source::none);
        {
            // The flat look lasts as long as this block. Once the theme state is gone, the checks
            // below see the normal fade times again.
            ThemeState theme;
            theme.setFlat(true);
            const FadeRoute route = fadeRoute(QStringLiteral("PlayerScreen"));
            QCOMPARE(route.name, QStringLiteral("PlayerScreen"));
            QCOMPARE(route.forward, 0ms);
            QCOMPARE(route.reverse, 0ms);
        }
        QCOMPARE(fadeRoute(QStringLiteral("PlayerScreen")).reverse, 180ms);
        QVERIFY(fadeRoute(QStringLiteral("PlayerScreen")).forward > 0ms);
        motion.set(true); // the platform asks for reduced motion
        QCOMPARE(fadeRoute(QStringLiteral("PlayerScreen")).forward, 0ms);
        QCOMPARE(fadeRoute(QStringLiteral("PlayerScreen")).reverse, 0ms);
    }
};

LURO_TEST(TestNavigation)
#include "tst_navigation.moc"
