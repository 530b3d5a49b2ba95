/*
 * Checks how a stored slot value such as "group:news" becomes a tile with a label, a subtitle and
 * an action, and how the app tiles' ids lead to packages and to a launch. The slot tests fill a
 * rig's state, let DashLiveFacts read it and then pass both to slotTile; the screen itself is not
 * opened. The facts are taken at update(), so it comes after the sources, favourites and kids
 * channels are in place. The launcher test uses a recording link launcher, so no browser opens.
 */
#include "home_rig.h"

#include "support/test_registry.h"

#include "platform/platform_services.h"
#include "services/settings/settings_store.h"
#include "services/updates/app_launcher.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/screens/home/dash_slots.h"

#include <QTest>

namespace {

using Kind = DashAction::Kind;

// Reduces channels to their keys in the same order, so a comparison checks both the choice and the
// order.
QStringList keysOf(const QList<MediaItem> &channels)
{
    QStringList keys;
    for (const MediaItem &c : channels)
        keys << c.key();
    return keys;
}

// A link launcher that notes the addresses it is asked to open and answers as told.
class RecordingLinks final : public LinkLauncher
{
public:
    QList<QUrl> opened;
    bool works = true;
    QString name() const override { return QStringLiteral("Recording links"); }
    bool openUrl(const QUrl &url) override
    {
        // The address is noted before the answer is given, so refused attempts count as well.
        opened << url;
        return works;
    }
};

} // namespace

Q_DECLARE_METATYPE(DashAction::Kind)

// The slot values: each tile's label, subtitle and action over a loaded live catalogue.
class DashSlotsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("view");  // openLive: view and group as "view:group"
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("index");

        const QStringList none;
        // The order of the loaded catalogue; a channel tile's index counts from 0 in this list.
        const QStringList all{"live:1", "live:2", "live:3", "live:4", "live:5", "live:6"};
        // The colon stays when the action has no group, so "saved:" means the saved view without
        // one.
        QTest::newRow("live") << "live" << "Live TV" << "6 channels" << Kind::openLive << "saved:" << none << 0;
        QTest::newRow("guide") << "guide" << "TV Guide" << "What's on now & next" << Kind::openLive << "guide:" << none << 0;
        QTest::newRow("sport, nothing on") << "sport" << "Sport" << "Matches & races today" << Kind::sport << "" << none << 0;
        QTest::newRow("catchup") << "catchup" << "Catch-up" << "2 channels" << Kind::openLive << "list:catchup" << none << 0;
        QTest::newRow("fav") << "fav" << "Favourites" << "1 channel" << Kind::openLive << "list:fav" << none << 0;
        // One favourite is enough: the list is not filled up to two from the other channels.
        QTest::newRow("multiview: the favourites first") << "multiview" << "Multiview" << "Two or four channels at once"
                                                         << Kind::multiview << "" << QStringList{"live:3"} << 0;
        QTest::newRow("movies without a film source") << "movies" << "Movies & Shows" << "Add a movies login"
                                                      << Kind::moviesAndShows << "" << none << 0;
        QTest::newRow("search") << "search" << "Search" << "Channels, programmes, films" << Kind::search << "" << none << 0;
        QTest::newRow("kids, none chosen") << "kids" << "Kids" << "Kids mode" << Kind::kids << "" << none << 0;
        QTest::newRow("settings") << "settings" << "Settings" << "Make it yours" << Kind::settings << "" << none << 0;
        QTest::newRow("app") << "app:netflix" << "Netflix" << "Open installed app" << Kind::openApp << "" << none << 0;
        // An id outside the known apps serves as its own label.
        QTest::newRow("app of an unknown id") << "app:org.other" << "org.other" << "Open installed app" << Kind::openApp
                                              << "" << none << 0;
        QTest::newRow("group") << "group:news" << "News" << "2 channels" << Kind::openLive << "list:news" << none << 0;
        // A missing group still opens its list and says 0 channels. A missing channel further down
        // becomes an empty tile instead.
        QTest::newRow("group gone: kept") << "group:gone" << "Channel group" << "0 channels" << Kind::openLive
                                          << "list:gone" << none << 0;
        // The whole catalogue becomes the playlist, and live:5 is its fifth entry, so the index is
        // 4.
        QTest::newRow("channel: in all channels") << "channel:live:5" << "Golf Live" << "Play now" << Kind::playChannel << ""
                                                  << all << 4;
        // The same kind of value gives a shorter playlist here because table() makes live:3 a
        // favourite: one channel, at index 0.
        QTest::newRow("channel: a favourite plays in the favourites")
            << "channel:live:3" << "Local News" << "Play now" << Kind::playChannel << "" << QStringList{"live:3"} << 0;
        // For an empty tile the index is the slot's own number, the 7 that table() passes in, and
        // not a place in a playlist.
        QTest::newRow("channel not loaded") << "channel:live:99" << "Add a shortcut" << "Press to choose"
                                            << Kind::changeSlot << "" << none << 7;
        QTest::newRow("empty") << "" << "Add a shortcut" << "Press to choose" << Kind::changeSlot << "" << none << 7;
        // Values are compared with their case, so "Live" is as unknown as any other word.
        QTest::newRow("case matters") << "Live" << "Add a shortcut" << "Press to choose" << Kind::changeSlot << "" << none
                                      << 7;
    }
    void table()
    {
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, subtitle);
        QFETCH(Kind, kind);
        QFETCH(QString, view);
        QFETCH(QStringList, channels);
        QFETCH(int, index);
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        // The favourite is set before the facts are read. The rows for fav, multiview and
        // channel:live:3 depend on it.
        rig.state().viewers().toggleFavouriteChannel(QStringLiteral("live:3"));
        DashLiveFacts live;
        live.update(rig.state());
        // 7 is the slot's number and 0 the count of sport events on now, which gives the sport
        // tile its general subtitle.
        const DashTileData tile = slotTile(rig.state(), live, value, 7, 0);
        QCOMPARE(tile.label, label);
        QCOMPARE(tile.subtitle, subtitle);
        QCOMPARE(tile.action.kind, kind);
        // A tile counts as empty exactly when pressing it would choose a new content for the slot.
        QCOMPARE(tile.empty, kind == Kind::changeSlot);
        // Only openLive rows fill the view column, so other kinds are not compared with it.
        if (kind == Kind::openLive)
            QCOMPARE(tile.action.view + QLatin1Char(':') + tile.action.group.value_or(QString()), view);
        QCOMPARE(keysOf(tile.action.channels), channels);
        QCOMPARE(tile.action.index, index);
        // The app is read only for openApp, the one kind whose rows expect an app.
        if (kind == Kind::openApp)
            QCOMPARE(tile.action.app->name, label);
    }

    // Without favourites Multiview takes the first two channels; with none at all, nothing.
    // While nothing is added, the counting tiles say so.
    void withoutChannels()
    {
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        DashLiveFacts live;
        live.update(rig.state());
        QCOMPARE(keysOf(slotTile(rig.state(), live, "multiview", 5, 0).action.channels), QStringList({"live:1", "live:2"}));
        // The last argument goes straight into the subtitle: 3 gives "3 on now".
        QCOMPARE(slotTile(rig.state(), live, "sport", 2, 3).subtitle, QStringLiteral("3 on now"));

        HomeRig empty;
        QVERIFY(awaitTask(empty.state().sources().activateEmpty()).ok());
        // The same facts object is used again, so this update has to replace the first rig's
        // channels and counts completely.
        live.update(empty.state());
        QVERIFY(slotTile(empty.state(), live, "multiview", 5, 0).action.channels.isEmpty());
        for (const char *value : {"live", "catchup", "fav", "movies"})
            QCOMPARE(slotTile(empty.state(), live, QString::fromLatin1(value), 0, 0).subtitle,
                     QStringLiteral("Nothing here yet"));
        // Sport does not count channels, so it keeps its general subtitle even with nothing added.
        QCOMPARE(slotTile(empty.state(), live, "sport", 2, 0).subtitle, QStringLiteral("Matches & races today"));
    }

    void kidsChannels()
    {
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        // Three channels are chosen for the kids, so the subtitle turns from "Kids mode" into
        // their count.
        QVERIFY(rig.ok(rig.state().settings().kids().setKidChannels(TextSet{"live:1", "live:2", "live:5"})));
        DashLiveFacts live;
        live.update(rig.state());
        const DashTileData tile = slotTile(rig.state(), live, "kids", 8, 0);
        QCOMPARE(tile.subtitle, QStringLiteral("3 channels"));
        QCOMPARE(tile.action.kind, Kind::kids);
    }

    void apps()
    {
        // The lists are compared in order, so moving a package within its list fails here too.
        QCOMPARE(dashApp("youtube").packages, QStringList({"com.google.android.youtube.tv", "com.google.android.youtube",
                                                          "com.amazon.firetv.youtube"}));
        QCOMPARE(dashApp("youtube_kids").name, QStringLiteral("YouTube Kids"));
        QCOMPARE(dashApp("netflix").packages, QStringList({"com.netflix.mediaclient", "com.netflix.ninja"}));
        QCOMPARE(dashApp("clipbox").packages, QStringList({"org.clipbox.player"}));
        QVERIFY(!dashApp("clipbox").link);
        // An id that is not in the table is taken as a package name, and both ways of building
        // that app must agree.
        QCOMPARE(dashApp("org.other"), appFromPackage("org.other"));
    }

    // Only Netflix opens, on its web page through the link launcher.
    void launcher()
    {
        ServiceRegistry registry;
        auto links = std::make_shared<RecordingLinks>();
        // AppLauncher::open is given only the app and finds the link launcher through the
        // registry, so the recording one is registered before the first call.
        registry.registerService(PlatformServices::Slot::LinkLauncher, links);
        QCOMPARE(AppLauncher::open(dashApp("netflix")), LaunchResult::opened);
        QCOMPARE(links->opened, QList<QUrl>{AppLauncher::netflixPage()});
        QCOMPARE(AppLauncher::open(dashApp("youtube")), LaunchResult::unsupported);
        QCOMPARE(AppLauncher::open(appFromPackage("org.other")), LaunchResult::unsupported);
        // A refused address gives the same result as an app without a page to open. The two noted
        // addresses are the two Netflix calls; the YouTube and org.other calls in between added
        // none.
        links->works = false;
        QCOMPARE(AppLauncher::open(dashApp("netflix")), LaunchResult::unsupported);
        QCOMPARE(links->opened.size(), 2);
    }
};

LURO_TEST(DashSlotsTest)
#include "tst_dash_slots.moc"
