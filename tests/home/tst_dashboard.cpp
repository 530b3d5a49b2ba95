/*
 * Runs the whole home screen on a rig and checks what a user would meet: which surface a layout
 * gives, how the tiles fill the window, what is loaded after the first frame, where the focus goes
 * and what the tiles start. A test first activates its sources and stores its settings, then calls
 * open(), and after later changes calls settle() before it looks again. Screen callbacks end up in
 * the rig's `calls`; player, Multiview and Kids starts end up in its services. Slow account
 * answers wait on the rig's timers, so tests decide when they arrive.
 */
#include "home_rig.h"

#include "guide_index/fake_guide_source.h"
#include "guide_index/guide_fixtures.h"
#include "support/guide_hits.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/home/dash_grid_view.h"
#include "ui/screens/home/dash_tile.h"
#include "ui/screens/home/account_strip.h"
#include "ui/screens/home/home_header_block.h"
#include "ui/screens/home/pathway_page.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A live source whose account answer waits five seconds of the rig's clock.
class HeldAccountSource final : public LiveTestSource
{
public:
    // The base class is initialised before the members, so status is still intact when the id is
    // built from it and is moved only afterwards.
    HeldAccountSource(Timers &timers, QString status)
        : LiveTestSource(QStringLiteral("held-") + status), m_timers(timers), m_status(std::move(status))
    {
    }
    // Shows that the screen asks for the account once and that later rebuilds do not ask again.
    int asked = 0;

    QCoro::Task<std::optional<AccountInfo>> account() override
    {
        // Counted before the wait, so a question shows up even while its answer is still held
        // back.
        ++asked;
        // The wait ends when a test advances the rig's timers by five seconds; no real time is
        // spent.
        auto waiting = m_timers.sleep(5s);
        co_await std::move(waiting);
        co_return AccountInfo{m_status};
    }

private:
    // Only a reference, so the rig that owns the timers has to outlive a waiting answer.
    Timers &m_timers;
    QString m_status;
};

// Null while no widget of the application has the focus.
QWidget *focused()
{
    return QApplication::focusWidget();
}

} // namespace

// The home screen: its layouts, the fit of the tiles, its loads at start and its keys.
class DashboardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layouts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("surface");
        QTest::addColumn<bool>("pictures");
        QTest::addColumn<double>("firstColumns"); // the first tile's width in tile widths (gaps between)

        QTest::newRow("grid") << "grid" << 1280.0 << "cascade-home-grid" << false << 1.0;
        // An unknown layout keeps its stored name in the surface's object name but shows the plain
        // tiles.
        QTest::newRow("unknown: tiles") << "tiles?" << 1280.0 << "cascade-home-tiles?" << false << 1.0;
        // The last value is not used for picture layouts, because the test returns before it looks
        // at the tiles.
        QTest::newRow("hero: pictures") << "hero" << 1280.0 << "cascade-home-hero" << true << 0.0;
        QTest::newRow("split: pictures") << "split" << 1280.0 << "cascade-home-split" << true << 0.0;
        // On a wide window the first hero tile spans three columns; here there are only two, so it
        // is two tiles and one gap wide.
        QTest::newRow("hero compact: tiles, the first cut to the line") << "hero" << 560.0 << "cascade-home-hero" << false << 2.0;
        QTest::newRow("classic compact: the first two wide") << "classic" << 560.0 << "cascade-home-classic" << false << 2.0;
        // 1.35 is a share of one tile's width and contains no gap.
        QTest::newRow("split compact: a tall first tile") << "split" << 560.0 << "cascade-home-split" << false << 1.35;
    }
    void layouts()
    {
        QFETCH(QString, stored);
        QFETCH(double, width);
        QFETCH(QString, surface);
        QFETCH(bool, pictures);
        QFETCH(double, firstColumns);
        // The width decides between wide and compact; the height stays the same, so it does not
        // influence the comparison.
        HomeRig rig(QSizeF(width, 720));
        rig.live.activate(sampleGroups(), sampleChannels());
        if (!stored.isEmpty())
            QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout(stored)));
        DashboardScreen *home = rig.open();
        QCOMPARE(home->surface()->objectName(), surface);
        QVERIFY(home->surface()->findChild<QWidget *>(QStringLiteral("cascade-home-background")));
        QCOMPARE(home->showcase()->isVisible(), pictures);
        QCOMPARE(home->grid()->isVisible(), !pictures);
        // The account strip only without pictures.
        QCOMPARE(home->headerBlock()->strip()->isVisible(), !pictures);
        // The grid is hidden behind the pictures, so there are no tile sizes to compare.
        if (pictures)
            return;
        const DashGridPlan &plan = home->grid()->plan();
        // Repeats the screen's limit: below 600 the grid is compact and shows 8 tiles, otherwise
        // 12.
        const bool compact = width < 600;
        QCOMPARE(plan.shown(), compact ? 8 : 12);
        const DashGridMetrics m = DashGrid::of(compact, home->grid()->width());
        const double first = plan.boxes[0].width();
        // Gaps lie only between whole columns: 2.0 gives 2 − 1 = 1 gap, and 1.35 gives 1 − 1 = 0.
        const double gaps = std::floor(firstColumns) - 1;
        QVERIFY2(qAbs(first - (firstColumns * m.tileWidth + gaps * m.gap)) < 1, qPrintable(QString::number(first)));
    }

    // Picking another layout replaces the surface; the measured values stay until measured again.
    void layoutChangeReplacesTheSurface()
    {
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        // A QPointer becomes null when its widget is deleted. That makes the check after the
        // change possible, where a plain pointer would be left dangling.
        QPointer<QWidget> before = home->surface();
        QVERIFY(home->fit().fitHeight);
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("classic")));
        // The listeners are told by hand once the setting is stored, and settling gives the old
        // surface time to be deleted.
        rig.state().notifyListeners();
        rig.settle();
        QVERIFY(!before);
        QCOMPARE(home->surface()->objectName(), QStringLiteral("cascade-home-classic"));
        // The new surface must not start without a measured room, or its tiles would jump from the
        // standard height to the fitted one.
        QVERIFY(home->fit().fitHeight);
    }

    // The tiles fill what the first screen leaves them: standard, fitted, then the smallest,
    // and the measuring settles.
    void fitAtWindowHeights_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("band");
        // room = H − (20 + the header block) − 28; h = (room − 10) / 2 between 50 and 100.
        QTest::newRow("1080") << 1080 << "standard";
        QTest::newRow("720") << 720 << "standard";
        // This band holds only while the header block is between 142 and 242 high: the room is 400
        // − 48 − header, and fitted tiles need a room between 110 and 210. A header outside that
        // range needs another window height here.
        QTest::newRow("400: fitted") << 400 << "fitted";
        // 160 − 48 leaves 112 before the header is taken off, so the header easily brings the room
        // to 110 or less, where the tiles stop shrinking.
        QTest::newRow("160: smallest") << 160 << "smallest";
    }
    void fitAtWindowHeights()
    {
        QFETCH(int, height);
        QFETCH(QString, band);
        HomeRig rig(QSizeF(1280, height));
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        // The header's real height is used, so the test follows changes in its content. A window
        // too low for it gives a room of 0, not a negative one.
        const double room = std::max(0.0, height - 20.0 - home->header()->height() - 28.0);
        QCOMPARE(*home->fit().fitHeight, room);
        const double tile = std::clamp((room - 10) / 2, 50.0, 100.0);
        // Makes sure that the row still tests the band it is named after; a changed header could
        // otherwise move it into another band unnoticed.
        QCOMPARE(band, tile >= 100 ? QStringLiteral("standard") : tile <= 50 ? QStringLiteral("smallest") : QStringLiteral("fitted"));
        QCOMPARE(home->grid()->plan().tileHeight, tile);
        // Widgets have whole-pixel heights while the plan may hold a fraction, hence the tolerance
        // of one.
        QVERIFY(qAbs(home->grid()->tiles().first()->height() - tile) <= 1);
        // Measuring changes the tile height, which changes the layout and may need a second look.
        // More passes than two would mean that measuring and layout chase each other.
        QVERIFY2(home->fitPasses() <= 2, qPrintable(QString::number(home->fitPasses())));
        const int passes = home->fitPasses();
        // A rebuild with unchanged sizes must find the fit in place and add no further pass.
        home->refresh();
        rig.settle();
        QCOMPARE(home->fitPasses(), passes);
    }

    // After the first frame: the live catalogue and the account status; a state change while
    // the catalogue is idle asks for it once. Without a live source nothing is loaded.
    void startUpLoads()
    {
        HomeRig rig;
        auto source = std::make_shared<HeldAccountSource>(rig.live.timers, QStringLiteral("Active"));
        source->groups = sampleGroups();
        source->channels = sampleChannels();
        // Activating the source does not load its channels: the catalogue is still idle below, and
        // opening the screen is what starts the load.
        QVERIFY(awaitTask(rig.state().sources().activate(source, false)).ok());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        QCOMPARE(rig.state().catalogues().stateOf(MediaKind::live), LoadState::idle);
        DashboardScreen *home = rig.open();
        QCOMPARE(rig.state().catalogues().stateOf(MediaKind::live), LoadState::loaded);
        QCOMPARE(source->asked, 1);
        // The question has been asked, but the answer waits on the rig's timers, so there is no
        // account info yet.
        QVERIFY(!rig.state().sources().accountInfo());
        // Lets the held answer through; settling then gives the waiting coroutine time to store
        // it.
        rig.live.timers.advance(5s);
        rig.settle();
        QCOMPARE(rig.state().sources().accountInfo()->status, QStringLiteral("Active"));
        QCOMPARE(home->tileData().first().subtitle, QStringLiteral("6 channels"));
        // Every 20 seconds a rebuild, nothing else.
        QVERIFY(home->refreshTimer()->isActive());
        QCOMPARE(home->refreshTimer()->interval(), 20'000);
        const int builds = home->builds();
        // Shortens the interval so that the test need not wait 20 seconds, after the real value
        // has been checked. Setting it on a running timer restarts it with the new interval.
        home->refreshTimer()->setInterval(1);
        QTRY_VERIFY(home->builds() > builds);
        // The rebuilds only read what is there, so the source has still been asked just once.
        QCOMPARE(source->asked, 1);

        // Nothing added yet: the account strip's place goes, the tiles stay.
        HomeRig fresh;
        // An activated empty state differs from the rig further down, where nothing is activated:
        // here the grid with its tiles is shown.
        QVERIFY(awaitTask(fresh.state().sources().activateEmpty()).ok());
        QVERIFY(fresh.ok(fresh.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *nothing = fresh.open();
        QVERIFY(!nothing->headerBlock()->strip()->isVisible());
        QVERIFY(nothing->grid()->isVisible());
        QCOMPARE(nothing->tileData().first().subtitle, QStringLiteral("Nothing here yet"));

        // With no source activated and no layout stored, the screen shows the pathway page, so
        // there is no grid to look at.
        HomeRig bare;
        DashboardScreen *empty = bare.open();
        QCOMPARE(bare.state().catalogues().stateOf(MediaKind::live), LoadState::idle);
        QCOMPARE(empty->surface()->objectName(), QStringLiteral("cascade-home-pathway"));
        QVERIFY(empty->page() && !empty->grid());
    }

    // An account answer that arrives after another source became the main one is dropped.
    void accountStatusOfAnOldSource()
    {
        HomeRig rig;
        auto first = std::make_shared<HeldAccountSource>(rig.live.timers, QStringLiteral("Old"));
        QVERIFY(awaitTask(rig.state().sources().activate(first, false)).ok());
        // Opening the screen sends the question to the first source, whose answer is then under
        // way while the second source takes over.
        rig.open();
        QCOMPARE(first->asked, 1);
        auto second = std::make_shared<LiveTestSource>(QStringLiteral("second"));
        QVERIFY(awaitTask(rig.state().sources().activate(second, false)).ok());
        // Only now does the old answer arrive. Advancing before the change of source would store
        // it rightfully and test nothing.
        rig.live.timers.advance(5s);
        rig.settle();
        const std::optional<AccountInfo> &info = rig.state().sources().accountInfo();
        // What the second source reports is left open: no info at all is fine, only the old status
        // is not.
        QVERIFY(!info || info->status != QLatin1String("Old"));
    }

    // The layouts' inputs come from the full guide and the library, kept to the channels
    // shown: a sport event and a pick on a channel that is not loaded are left out.
    void inputsFromTheGuideAndLibrary()
    {
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        // Puts the sport tile first, so its subtitle can be read from the first tile's data.
        QVERIFY(rig.ok(rig.state().settings().browse().setDashSlots({"sport"})));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        rig.state().library().toggleFavouriteChannel(QStringLiteral("live:1"));
        // Channel 99 is not in the loaded catalogue, so this favourite must be missing from the
        // inputs while live:1 stays.
        rig.state().library().toggleFavouriteChannel(QStringLiteral("live:99"));
        rig.state().library().markChannelWatched(QStringLiteral("live:3"));
        DashboardScreen *home = rig.open();
        QCOMPARE(home->tileData().first().subtitle, QStringLiteral("Matches & races today"));

        // 22:13 on the rig's clock: picks come from the next three hours.
        const qint64 now = rig.live.clock.now().toSecsSinceEpoch();
        using GuideFixtures::programme;
        auto guide = std::make_shared<FakeGuideSource>();
        // Starts in 600 seconds, well within the three hours for picks.
        guide->guides.insert(QStringLiteral("1"), {programme(QStringLiteral("Late Debate"), now + 600, now + 4200)});
        // Began 600 seconds ago and runs for another 3000, so it is the one sport event on now.
        guide->guides.insert(QStringLiteral("2"), {programme(QStringLiteral("Leeds v Hull"), now - 600, now + 3000)});
        // Starts in an hour: it belongs to the sport list but not to the count of those on now.
        guide->guides.insert(QStringLiteral("5"), {programme(QStringLiteral("Open Golf"), now + 3600, now + 7200)});
        // Both programmes would qualify by their times, one as sport on now and one as a pick in
        // 50 minutes. Only their channel keeps them out.
        guide->guides.insert(QStringLiteral("99"), {programme(QStringLiteral("Celtic v Rangers"), now - 600, now + 3000),
                                                    programme(QStringLiteral("Gone Debate"), now + 3000, now + 6600)});
        QList<MediaItem> channels = sampleChannels();
        // The guide is given channel 99 although the live catalogue lacks it. Without this line
        // its programmes would not be in the guide and the filter would have nothing to leave out.
        channels << liveChannel("99", "Sky Sports Arena", "sport");
        QVERIFY(awaitTask(rig.state().guide().ensure(guide, channels)).ok());
        // Sport and picks are searched separately, so the test waits until both have hits and
        // neither is busy; before that, the inputs could be half filled.
        QTRY_VERIFY(!home->inputs().sport.isEmpty() && !home->inputs().picks.isEmpty()
                    && !rig.state().guide().sportBusy() && !rig.state().guide().picksBusy());
        rig.settle();

        const HomeInputs &in = home->inputs();
        QCOMPARE(hitTitles(in.sport), QStringList({"Leeds v Hull", "Open Golf"}));
        QCOMPARE(in.sportOnNow, 1);
        QCOMPARE(home->tileData().first().subtitle, QStringLiteral("1 on now"));
        // Picks may hold other titles too, so only the presence of this one is checked.
        QVERIFY2(hitTitles(in.picks).contains(QStringLiteral("Late Debate")), qPrintable(hitTitles(in.picks).join(u',')));
        for (const GuideHit &hit : in.picks)
            QVERIFY(hit.channel.id() != QLatin1String("99"));
        QCOMPARE(in.favouriteChannels.size(), 1);
        QCOMPARE(in.favouriteChannels.first().id(), QStringLiteral("1"));
        QCOMPARE(in.recentChannels.size(), 1);
        QCOMPARE(in.recentChannels.first().id(), QStringLiteral("3"));
        QVERIFY(in.catchupInProgress.isEmpty());
    }

    // The pathway and basic headers' profile control is bound by name and takes the focus.
    void profileFocus()
    {
        HomeRig rig;
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        // The slot has its name before any control exists. It refuses the focus until one is
        // bound.
        FocusSlot &slot = home->profileFocus();
        QCOMPARE(slot.name(), QStringLiteral("basic-profile"));
        QVERIFY(!slot.focus());
        auto *control = new QPushButton(home->surface());
        // Binding writes the slot's name into the control's object name, as checked below.
        slot.bind(control);
        // A hidden widget cannot take the focus, so the control is shown first.
        control->show();
        QCOMPARE(control->objectName(), QStringLiteral("basic-profile"));
        QVERIFY(slot.focus());
        QCOMPARE(focused(), control);
        // The slot must notice the deletion by itself; a kept plain pointer would be used after
        // its widget is gone.
        delete control;
        QVERIFY(!slot.widget());
        QVERIFY(!slot.focus());
    }

    // The stored value of a channel not loaded stays stored while its tile offers a shortcut.
    void unusableSlotsStayStored()
    {
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        // Three ways to be unusable: the missing channel and the unknown word give empty tiles,
        // while the missing group keeps a tile that opens its list.
        const QStringList stored{"channel:live:99", "group:gone", "nothing"};
        QVERIFY(rig.ok(rig.state().settings().browse().setDashSlots(stored)));
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        DashboardScreen *home = rig.open();
        // Three stored values still give twelve tiles; the remaining slots are filled up.
        QCOMPARE(home->tileData().size(), 12);
        QVERIFY(home->tileData()[0].empty);
        QCOMPARE(home->tileData()[1].label, QStringLiteral("Channel group"));
        QVERIFY(home->tileData()[2].empty);
        // Only the first three are compared because the list may be longer than what was stored.
        // If drawing the tiles wrote their state back, a channel would lose its slot whenever its
        // source was not loaded.
        QCOMPARE(rig.state().settings().browse().dashSlots().mid(0, 3), stored);
    }

    // The first tile takes the focus; arrows move between tiles, OK runs the tile's action and
    // the actions reach the shell, the player and the stand-ins.
    void keysAndActions()
    {
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout("grid")));
        // The order matters, since the checks below use positions: search is tile 7, right under
        // guide, which is tile 1, in a grid of six columns.
        QVERIFY(rig.ok(rig.state().settings().browse().setDashSlots(
            {"live", "guide", "sport", "catchup", "fav", "multiview", "channel:live:2", "search", "kids", "settings",
             "app:netflix", "group:sport"})));
        DashboardScreen *home = rig.open();
        const QList<DashTile *> &tiles = home->grid()->tiles();
        QCOMPARE(focused(), tiles[0]);
        auto press = [&](Qt::Key key) {
            // The focused widget is looked up at each press, because the press before may have
            // moved the focus. It must not be null here.
            QTest::keyClick(focused(), key);
            rig.settle();
        };
        press(Qt::Key_Right);
        QCOMPARE(focused(), tiles[1]);
        // One line down is six tiles further: 1 + 6 = 7.
        press(Qt::Key_Down);
        QCOMPARE(focused(), tiles[7]);
        press(Qt::Key_Return);
        // Back up to tile 1 and left to tile 0, which shows that running the search action left
        // the focus in the grid.
        press(Qt::Key_Up);
        press(Qt::Key_Left);
        QCOMPARE(focused(), tiles[0]);
        press(Qt::Key_Return);
        QCOMPARE(rig.calls, QStringList({"search", "live:saved:"}));

        rig.calls.clear();
        // Activates the tiles directly, without the keys. The calls must come in this same order.
        for (int i : {1, 2, 3, 9, 10, 11})
            tiles[i]->activate();
        rig.settle();
        QCOMPARE(rig.calls, QStringList({"live:guide:", "sport", "live:list:catchup", "settings", "app:Netflix",
                                         "live:list:sport"}));
        // These three do not reach the callbacks but the shell services, so they are checked there
        // and not in `calls`.
        tiles[5]->activate();
        tiles[8]->activate();
        tiles[6]->activate();
        rig.settle();
        QCOMPARE(rig.services.multiviews.size(), 1);
        // No channel is a favourite here, so Multiview takes the first two of the catalogue.
        QCOMPARE(rig.services.multiviews.first().size(), 2);
        QCOMPARE(rig.services.kidsStarts, 1);
        QCOMPARE(rig.services.played.size(), 1);
        // Tile 6 holds live:2, the second of the six loaded channels, so playing starts at index 1
        // of the full list.
        QCOMPARE(rig.services.played.first().index, 1);
        QCOMPARE(rig.services.played.first().items.size(), 6);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("layout");
        QTest::newRow("1280x720") << QSize(1280, 720) << "grid";
        QTest::newRow("1920x1080") << QSize(1920, 1080) << "grid";
        QTest::newRow("560x720 classic") << QSize(560, 720) << "classic";
        QTest::newRow("560x720 hero") << QSize(560, 720) << "hero";
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        QFETCH(QString, layout);
        // The braces matter: with round brackets this line would declare a function named rig and
        // not make an object.
        HomeRig rig{QSizeF(window)};
        rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout(layout)));
        // The two blank values at the end give the empty tiles whose brightness is compared below.
        QVERIFY(rig.ok(rig.state().settings().browse().setDashSlots(
            {"live", "guide", "sport", "catchup", "fav", "multiview", "movies", "search", "kids", "settings", "", ""})));
        DashboardScreen *home = rig.open();
        QTest::qWait(300); // the focus animations run their real length
        rig.settle();
        const QImage shot = rig.live.scope->grab().toImage();
        // The file is named after the row, with spaces turned into hyphens: "560x720 hero" becomes
        // home-560x720-hero.png.
        const QString file = Screenshots::dir()
                           + QStringLiteral("/home-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(shot.save(file));
        const qreal dpr = shot.devicePixelRatio();
        // Reads the colour at a point given in a widget's own coordinates. The image counts device
        // pixels, so the mapped point is multiplied by the ratio: at 2, the point 10,4 is read at
        // 20,8. The widget has to lie inside the rig's scope for the mapping to work.
        auto at = [&](QWidget *w, QPoint p) {
            const QPoint in = w->mapTo(rig.live.scope.get(), p);
            return shot.pixelColor(qRound(in.x() * dpr), qRound(in.y() * dpr));
        };
        const QList<DashTile *> &tiles = home->grid()->tiles();
        DashTile *first = tiles[0];
        DashTile *other = tiles[3];
        // The colour checks take tile 0 as focused and tile 3 as idle, so the focus is confirmed
        // first.
        QVERIFY(first->hasFocus());
        // The focused tile's border is the accent, an idle tile's is not; inside, the panel is dark.
        // The ring lies just outside the grown content, in the skins' host.
        const QRect content = first->contentRectInHost();
        // The rectangle is in the coordinates of the skin's parent, so the point is mapped from
        // that widget and not from the tile. One pixel left of the content, at half height, lies
        // on the ring.
        const QColor ring = at(first->skin()->parentWidget(), QPoint(content.left() - 1, content.center().y()));
        QVERIFY2(Screenshots::near(ring, N3::accent(), 70), qPrintable(ring.name()));
        const QColor idleEdge = at(other, QPoint(0, other->height() / 2));
        QVERIFY2(!Screenshots::near(idleEdge, N3::accent(), 40), qPrintable(idleEdge.name()));
        const QColor inside = at(other, QPoint(other->width() / 2, 4));
        // Lightness runs from 0 to 255, so below 80 is clearly dark.
        QVERIFY2(inside.lightness() < 80, qPrintable(inside.name()));
        // The empty tiles shown are dimmer than the others.
        if (home->grid()->plan().shown() == 12) {
            // Tiles 10 and 11 hold the blank slots and are on screen only when twelve are shown;
            // the compact rows stop at eight.
            DashTile *empty = tiles[10];
            QVERIFY(empty->data().empty);
            // The empty tile may be at most 4 steps lighter than the filled one, which leaves room
            // for small differences in drawing.
            QVERIFY(at(empty, QPoint(empty->width() / 2, 4)).lightness() <= inside.lightness() + 4);
        }
    }
};

LURO_TEST(DashboardTest)
#include "tst_dashboard.moc"
