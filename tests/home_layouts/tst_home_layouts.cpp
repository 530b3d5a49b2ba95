/*
 * Opens the pathway and basic layouts of the home in a test window and checks their sections,
 * texts, geometry, keyboard focus and the calls their tiles make. Some tests open the whole home
 * through HomeRig; others put one layout page alone in the window through PageRig, which writes
 * the page's actions into the rig's list of calls. Guide programmes are built relative to the
 * rig's own clock and reach a page as HomeInputs through update(). Sources, card slots, teams and
 * catch-up entries are stored before the page is opened or updated, and settling or a QTRY wait
 * comes before checks on work that finishes later. A test function builds its own rig, so no rig
 * is shared between tests or data rows.
 */
#include "home_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "guide_index/fake_guide_source.h"
#include "guide_index/guide_fixtures.h"
#include "platform/prefs/preferences_store.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/reminders.h"
#include "state/sources.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/home/basic_dashboard.h"
#include "ui/screens/home/basic_destination.h"
#include "ui/screens/home/basic_destination_text.h"
#include "ui/screens/home/basic_header.h"
#include "ui/screens/home/home_inputs.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/pathway_dashboard.h"
#include "ui/screens/home/personal_cards.h"
#include "ui/screens/home/personal_cards_lists.h"
#include "ui/screens/home/pick_card.h"
#include "ui/screens/home/start_panel.h"
#include "ui/screens/search/watch_history_screen.h"
#include "ui/screens/sign_in/login_screen.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Sends the key to the active window's handle, so it travels through the window to whichever
// widget has the focus, as a real key would. The short wait lets focus changes happen before the
// caller looks. A failed QVERIFY here returns from this helper, not from the test that called it.
void press(Qt::Key key)
{
    QWidget *window = QApplication::activeWindow();
    QVERIFY(window && window->windowHandle());
    QTest::keyClick(window->windowHandle(), key);
    QTest::qWait(20);
}

QString focusName()
{
    const QWidget *w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// Builds one programme on a channel, with start and stop in seconds since the epoch. The hit keeps
// a pointer to the clock, so the clock must outlive the hit; the tests pass the clock of the rig
// they hold.
GuideHit hitOf(const MediaItem &channel, const QString &title, qint64 start, qint64 stop, const Clock &clock)
{
    GuideHit hit;
    hit.channel = channel;
    hit.prog.channel = channel.id();
    hit.prog.title = title;
    hit.prog.start = start;
    hit.prog.stop = stop;
    hit.clock = &clock;
    return hit;
}

// `n` hits on the channels in turn, one every ten minutes from `from` seconds after now.
QList<GuideHit> hits(LiveRig &live, int n, qint64 from, const QString &stem = QStringLiteral("Pick"))
{
    // The channels are taken by index modulo their number, so a count larger than the sample list
    // starts again at the first channel. A count of 0 gives an empty list.
    const QList<MediaItem> channels = sampleChannels();
    const qint64 now = live.clock.now().toSecsSinceEpoch();
    QList<GuideHit> out;
    // Each programme lasts 1800 seconds but the next starts 600 later, so neighbours overlap. With
    // from = 300, "Pick 1" runs from now+300 to now+2100 and "Pick 2" from now+900 to now+2700.
    // The number in the title starts at 1.
    for (int i = 0; i < n; ++i)
        out << hitOf(channels.at(i % channels.size()), QStringLiteral("%1 %2").arg(stem).arg(i + 1), now + from + i * 600,
                     now + from + i * 600 + 1800, live.clock);
    return out;
}

// Stores n catch-up recordings as partly watched. The login is set even when n is 0, and the
// entries' URL uses the same host, user and password as that login.
void addCatchup(LiveRig &live, int n)
{
    LibraryStore &library = live.state->library();
    library.setSourceLogin(SourceLogin{QStringLiteral("http://127.0.0.1:9"), QStringLiteral("ann"), QStringLiteral("pw")});
    for (int i = 0; i < n; ++i) {
        ResumeEntry e;
        // Adding i keeps the keys distinct; entries with one shared key could not be told apart as
        // separate recordings.
        e.key = QStringLiteral("cu:live:1:%1").arg(1'797'537'600'000LL + i);
        e.itemKey = e.key;
        e.title = QStringLiteral("Catch-up %1").arg(i + 1);
        e.subtitle = QStringLiteral("BBC One · 17 Dec 20:00");
        // Ten minutes into an hour: past the start and well short of the end, so the entry counts
        // as in progress.
        e.positionMs = 600'000;
        e.durationMs = 3'600'000;
        // Each further entry is one second older, which gives the entries a definite order in time
        // with "Catch-up 1" as the latest.
        e.updatedMs = live.clock.now().toMSecsSinceEpoch() - i * 1000;
        e.url = QStringLiteral("http://127.0.0.1:9/timeshift/ann/pw/60/2026-12-17:20-00/1.ts");
        library.saveProgress(e);
    }
}

// A layout page on its own in the rig's window, its actions written into the rig's calls.
template<class Page>
struct PageRig
{
    // Holds the window, the state and the list of calls. The page's actions point into this rig
    // and into the struct itself, so a PageRig must stay where it was built while its page is
    // alive.
    HomeRig rig;
    FocusSlot profile{QStringLiteral("basic-profile")};
    // Null until open() has run, so update() and direct use of the page must come after it.
    Page *page = nullptr;
    // Counts the page's requests to be refreshed. Nothing is rebuilt in answer to them.
    int refreshes = 0;

    explicit PageRig(QSizeF window = QSizeF(1280, 720)) : rig(window) {}

    HomePageActions actions()
    {
        HomePageActions a;
        QStringList *calls = &rig.calls;
        // The entry is "live:" and the view, for example "live:guide". Tests that open the home
        // through HomeRig expect "live:guide:" with a closing colon, so the expected texts of the
        // two kinds of test are not interchangeable.
        a.openLive = [calls](QString view) { *calls << QStringLiteral("live:") + view; };
        a.settings = [calls] { *calls << QStringLiteral("settings"); };
        a.sport = [calls] { *calls << QStringLiteral("sport"); };
        a.moviesAndShows = [calls] { *calls << QStringLiteral("films"); };
        a.browse = [calls](MediaKind kind) { *calls << QStringLiteral("browse:") + mediaKindName(kind); };
        a.users = [calls] { *calls << QStringLiteral("users"); };
        a.kids = [calls] { *calls << QStringLiteral("kids"); };
        a.playChannel = [calls](const MediaItem &channel, const QList<MediaItem> &channels) {
            *calls << QStringLiteral("play:%1/%2").arg(channel.id()).arg(channels.size());
        };
        // Only counts. A test that wants the page to show the new state has to call update()
        // afterwards, as upNextAndTeams does.
        a.refreshHome = [this] { ++refreshes; };
        a.profileFocus = &profile;
        return a;
    }
    Page *open(const HomeInputs &inputs)
    {
        // Meant to be called once for a rig: the root widget takes one layout, and Qt refuses a
        // second. The page starts without a parent, and adding it to the root's layout gives it
        // one. The window is shown before the first update, and focus is set after settling, when
        // the update has decided which tiles exist.
        page = new Page(actions());
        auto *column = new QVBoxLayout(rig.live.root);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(page);
        rig.live.show();
        page->update(rig.state(), inputs);
        rig.settle();
        // As the home gives it once the page is shown.
        if (QWidget *first = page->firstFocus())
            first->setFocus(Qt::OtherFocusReason);
        return page;
    }
    // Hands the shown page new inputs along with the current state, then waits for it to settle.
    // Focus is not set again here, unlike in open().
    void update(const HomeInputs &inputs)
    {
        page->update(rig.state(), inputs);
        rig.settle();
    }
};

// Builds the inputs for a page from the numbers of picks and matches wanted. Catch-up entries and
// the recent and favourite channels are read from the state at the moment of the call, so they
// must be stored before it.
HomeInputs inputsWith(LiveRig &live, int picks, int sportOn, int sportComing)
{
    HomeInputs in;
    in.picks = hits(live, picks, 300);
    // Matches on now all began ten minutes ago.
    in.sport = hits(live, sportOn, -600, QStringLiteral("On"));
    // The hits come ten minutes apart, so only the first would have begun ten minutes ago. The
    // stop is worked out from the old start before the start is overwritten; in the other order
    // every match would end together. Three matches therefore all start at now-600 and end at
    // now+3000, now+3600 and now+4200.
    for (GuideHit &hit : in.sport) {
        hit.prog.stop = hit.prog.start + 3600;
        hit.prog.start = live.clock.now().toSecsSinceEpoch() - 600;
    }
    // Appended after the loop above, which would otherwise pull these into the past. They start at
    // now+900, now+1500 and so on, and stand behind the matches on now in the list.
    in.sport += hits(live, sportComing, 900, QStringLiteral("Coming"));
    in.catchupInProgress = live.state->library().catchupInProgress();
    in.recentChannels = live.state->liveLists().recentChannels();
    in.favouriteChannels = live.state->liveLists().favouriteChannels();
    return in;
}

QString subtitleOf(const QWidget *root, const QString &key)
{
    const auto *tile = root->findChild<BasicDestination *>(key);
    return tile ? tile->text()->shownSubtitle() : QStringLiteral("<none>");
}

// Playback asked for through any of the rig's ways.
int plays(HomeRig &rig)
{
    // Adding the three up lets a test expect exactly one playback without knowing which way it
    // took, and a second request by another way would still show as 2.
    return int(rig.services.played.size() + rig.live.services.played.size() + rig.live.host->players.size());
}

// Puts widgets with different parents into one coordinate system so that their edges can be
// compared. The second widget must be an ancestor of the first. QRect's right() and bottom() are
// the last pixel inside the box, which is why the gap checks below subtract 1.
QRect boxOf(const QWidget *w, const QWidget *in)
{
    return QRect(w->mapTo(in, QPoint(0, 0)), w->size());
}

// Takes a point in the widget's own logical coordinates and reads the picture there. The picture
// must be a grab of `top`, and it is addressed in device pixels: at a ratio of 2, the logical
// point (100, 50) is read at pixel (200, 100).
QColor pixelAt(const QImage &shot, QWidget *top, QWidget *w, QPoint p)
{
    const qreal dpr = shot.devicePixelRatio();
    const QPoint in = w->mapTo(top, p);
    return shot.pixelColor(qRound(in.x() * dpr), qRound(in.y() * dpr));
}

} // namespace

// The pathway and basic layouts of the home, the start panel and the personal cards.
class HomeLayoutsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The pathway's sections for the examples, catch-up and the number of picks.
    void pathwaySections_data()
    {
        QTest::addColumn<bool>("examples");
        QTest::addColumn<int>("catchup");
        QTest::addColumn<int>("picks");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("picksShown"); // 0: no picks row
        // A name ending in "?" asks only that the focus is not inside the page; the text before
        // the mark is not compared with anything.
        QTest::addColumn<QString>("focus");

        const QStringList plain{"heading", "jump", "destinations", "rows"};
        QTest::newRow("a source, nothing in progress, no picks")
            << false << 0 << 0 << plain << "What would you like to watch?" << 0 << "home-destination-live";
        // Catch-up in progress adds the "resume" section between the heading and "jump" and
        // changes the heading's text. Of the 14 picks the row shows 10, and the 25 in the next
        // case are cut to 10 as well.
        QTest::newRow("catch-up, 14 picks") << false << 2 << 14 << QStringList{"heading", "resume", "jump", "destinations", "rows"}
                                            << "Pick up where you left off" << 10 << "home-tv-guide?";
        QTest::newRow("examples, 25 picks") << true << 0 << 25 << QStringList{"start", "heading", "jump", "destinations", "rows"}
                                            << "What would you like to watch?" << 10 << "start-watch";
    }
    void pathwaySections()
    {
        // Opens the home with nothing stored about the layout, then gives its page a set of picks
        // and compares sections, rows and first focus. The source, the catch-up entries and the
        // watched channel are all in place before the home opens.
        QFETCH(bool, examples);
        QFETCH(int, catchup);
        QFETCH(int, picks);
        QFETCH(QStringList, sections);
        QFETCH(QString, heading);
        QFETCH(int, picksShown);
        QFETCH(QString, focus);
        HomeRig rig;
        if (examples)
            QVERIFY(awaitTask(rig.state().sources().activateExamples()).ok());
        else
            rig.live.activate(sampleGroups(), sampleChannels());
        addCatchup(rig.live, catchup);
        // Marked in every case, yet the "Recently watched" row is expected only with the sample
        // source and not with the examples.
        rig.state().library().markChannelWatched(QStringLiteral("live:3"));
        DashboardScreen *home = rig.open();
        auto *page = qobject_cast<PathwayDashboard *>(home->page());
        QVERIFY(page);
        // Nothing stored: the pathway.
        QCOMPARE(home->surface()->objectName(), QStringLiteral("cascade-home-pathway"));
        QCOMPARE(page->objectName(), QStringLiteral("cascade-pathway-scroll"));
        // The grid and its header block belong to another kind of home page, so neither may exist
        // while a layout page is shown.
        QVERIFY(!home->grid() && !home->headerBlock());
        // The picks come through the home's inputs; here they are handed in as they would be.
        HomeInputs in = home->inputs();
        // All of them start at least five minutes from now, so none is on now.
        in.picks = hits(rig.live, picks, 300);
        page->update(rig.state(), in);
        rig.settle();
        QCOMPARE(page->sectionIds(), sections);
        QCOMPARE(page->findChild<QLabel *>(QStringLiteral("pathway-heading"))->text(), heading);
        QCOMPARE(page->header()->titleLabel() != nullptr, true);
        // The row's title depends on the time, so it is asked for with the rig's clock instead of
        // being written out here.
        const QString picksTitle = HomeRowRules::picksTitle(rig.state().clock().now());
        MediaRow *row = page->rows()->rowTitled(picksTitle);
        // A row that does not exist counts as 0, which matches the 0 in the data for "no picks
        // row".
        QCOMPARE(row ? row->count() : 0, picksShown);
        QCOMPARE(page->rows()->rowTitled(QStringLiteral("Recently watched")) != nullptr, !examples);
        QCOMPARE(page->resumeRows() != nullptr, catchup > 0);
        if (catchup)
            QCOMPARE(page->resumeRows()->titles(), QStringList{"Continue watching"});
        // First focus: Live TV, or the first start choice, or nothing of the layout.
        if (focus.endsWith(u'?'))
            QVERIFY2(!page->isAncestorOf(QApplication::focusWidget()), qPrintable(focusName()));
        else
            QCOMPARE(focusName(), focus);
        // The examples' Live TV tile never takes the focus.
        QVERIFY(!page->findChild<BasicDestination *>(QStringLiteral("home-destination-live"))->hasFocus() || !examples);
    }

    // Up from each start choice reaches the profile chip; each choice does its own thing.
    void startChoices()
    {
        // Opens the home with the examples, walks the focus over the three start choices, then
        // activates each of them.
        HomeRig rig;
        QVERIFY(awaitTask(rig.state().sources().activateExamples()).ok());
        DashboardScreen *home = rig.open();
        auto *panel = home->page()->findChild<StartHere *>(QStringLiteral("start-here"));
        QVERIFY(panel);
        QCOMPARE(panel->choices().size(), 3);
        QVERIFY(panel->choices().first()->filled());
        QVERIFY(!panel->choices().at(1)->filled());
        // Each choice is given the focus directly because the Up before it has moved the focus out
        // of the panel. A choice is filled while it has the focus, whichever place it has in the
        // row.
        for (StartChoice *choice : panel->choices()) {
            choice->setFocus(Qt::OtherFocusReason);
            QVERIFY(choice->filled());
            press(Qt::Key_Up);
            QCOMPARE(focusName(), QStringLiteral("basic-profile"));
        }
        // The examples' channels arrive some time after activation. Without this wait the first
        // choice could open Live TV instead of playing, as startWatchWithoutChannels shows.
        QTRY_VERIFY(!rig.state().liveLists().liveChannels().isEmpty());
        panel->choices().at(0)->activate();
        QTRY_COMPARE(rig.services.played.size(), 1);
        // Playback starts at the first channel and carries the complete channel list, so the
        // player can move on to the others.
        QCOMPARE(rig.services.played.first().index, 0);
        QCOMPARE(rig.services.played.first().items.size(), rig.state().liveLists().liveChannels().size());
        panel->choices().at(2)->activate();
        QTRY_COMPARE(rig.services.kidsStarts, 1);
        // Activated after the other two, since this one puts the sign-in screen over the home.
        panel->choices().at(1)->activate();
        LoginScreen *login = nullptr;
        // The assignment sits inside the condition so that each retry searches the window again;
        // the pointer is then set once the wait succeeds.
        QTRY_VERIFY((login = rig.live.root->window()->findChild<LoginScreen *>()));
        QVERIFY(login->flags().addingSource);
        // The screen must be opened to add a source in general, neither for a further live account
        // nor straight at the choice of source.
        QVERIFY(!login->flags().addingLiveAccount && !login->flags().startAtSourceChoice);
    }

    // The destinations are one arrow-key group: Right and Left between the tiles, Down to the TV
    // Guide under Live TV, OK on it opens the guide.
    void pathwayKeys()
    {
        // Starts from the focus the home itself gives and uses nothing but keys, so each step
        // depends on the one before it.
        HomeRig rig;
        rig.live.activate(sampleGroups(), sampleChannels());
        rig.open();
        QCOMPARE(focusName(), QStringLiteral("home-destination-live"));
        press(Qt::Key_Right);
        QCOMPARE(focusName(), QStringLiteral("home-destination-movies"));
        press(Qt::Key_Left);
        QCOMPARE(focusName(), QStringLiteral("home-destination-live"));
        press(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("home-tv-guide"));
        press(Qt::Key_Return);
        // The comparison covers the entire list, so it also shows that moving between the tiles
        // has called nothing.
        QCOMPARE(rig.calls, QStringList{"live:guide:"});
    }

    // With the examples but no channels loaded yet, the sample choice opens Live TV.
    void startWatchWithoutChannels()
    {
        // Uses the page alone, without the home around it, so that the channel list can still be
        // empty when the choice is activated.
        PageRig<PathwayDashboard> pr;
        QVERIFY(awaitTask(pr.rig.state().sources().activateExamples()).ok());
        // Nothing has loaded the examples' channels yet.
        QVERIFY(pr.rig.state().liveLists().liveChannels().isEmpty());
        // The empty list checked above is the precondition: with channels loaded the same choice
        // would start playback, and no "live:saved" would be written.
        pr.open(HomeInputs{});
        pr.page->findChild<StartChoice *>(QStringLiteral("start-watch"))->activate();
        QCOMPARE(pr.rig.calls, QStringList{"live:saved"});
    }

    // The pathway's Settings button only on a page that is not wide; the destinations in one
    // column on a compact page, else a row with the guide under Live TV; the subtitles.
    void pathwayWidths_data()
    {
        // The three widths stand for the three forms of the page. Settings appears at 760 and 560,
        // while the single column appears at 560 alone.
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("settings");
        QTest::addColumn<bool>("column");
        QTest::newRow("wide") << 1280.0 << false << false;
        QTest::newRow("not wide") << 760.0 << true << false;
        QTest::newRow("compact") << 560.0 << true << true;
    }
    void pathwayWidths()
    {
        // Compares the tiles' boxes in the page's coordinates at one width, then narrows the
        // window where the Settings button was not shown at first.
        QFETCH(double, width);
        QFETCH(bool, settings);
        QFETCH(bool, column);
        HomeRig rig(QSizeF(width, 720));
        rig.live.activate(sampleGroups(), sampleChannels());
        DashboardScreen *home = rig.open();
        HomeLayoutPage *page = home->page();
        // The button may not have been made at all or may be made and hidden; both count as not
        // shown.
        QCOMPARE(page->header()->settingsButton() != nullptr && page->header()->settingsButton()->isVisible(), settings);
        auto *live = page->findChild<QWidget *>(QStringLiteral("home-destination-live"));
        auto *guide = page->findChild<QWidget *>(QStringLiteral("home-tv-guide"));
        auto *movies = page->findChild<QWidget *>(QStringLiteral("home-destination-movies"));
        auto *shows = page->findChild<QWidget *>(QStringLiteral("home-destination-shows"));
        const QRect l = boxOf(live, page), g = boxOf(guide, page), m = boxOf(movies, page), s = boxOf(shows, page);
        // Holds at every width: the guide has the left edge and width of the Live TV tile and lies
        // below it.
        QCOMPARE(g.left(), l.left());
        QCOMPARE(g.width(), l.width());
        QVERIFY(g.top() > l.bottom());
        if (column) {
            // In one column the order from the top is Live TV, guide, films, shows, so the guide
            // stays with its tile and does not move to the end.
            QVERIFY(m.top() > g.bottom() && s.top() > m.bottom());
            QCOMPARE(m.width(), l.width());
        } else {
            QCOMPARE(m.top(), l.top());
            QCOMPARE(s.top(), l.top());
            QVERIFY(m.left() > l.right() && s.left() > m.right());
            // Dividing the width among the columns can leave a pixel over, so equal columns may
            // differ by one.
            QVERIFY(qAbs(m.width() - l.width()) <= 1);
        }
        QCOMPARE(subtitleOf(page, "home-destination-live"), QStringLiteral("Watch live channels"));
        QCOMPARE(subtitleOf(page, "home-destination-movies"), QStringLiteral("Browse films"));

        // Settings comes back when the page narrows below wide.
        if (!settings) {
            // 760 is the width of the "not wide" case, so a page that began wide must end up with
            // the button that case has from the start. The retry gives the resize time to reach
            // the page.
            rig.live.root->window()->resize(760, 720);
            rig.settle();
            QTRY_VERIFY(page->header()->settingsButton() && page->header()->settingsButton()->isVisible());
        }
    }

    // Subtitles with nothing added, and with a live source but no film source, whose tiles
    // switch the shell to film mode; Live TV opens its saved view; the guide button the guide.
    void destinationSubtitles_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("source");
        QTest::addColumn<QString>("live");
        QTest::addColumn<QString>("films");
        QTest::addColumn<QStringList>("calls");
        // The entries follow the order in which the test activates the tiles: Live TV, guide,
        // films, shows. With nothing added, the last two browse by kind; with a live source but no
        // films, both give the same "films" call.
        const QStringList browse{"live:saved:", "live:guide:", "browse:movie", "browse:series"};
        const QStringList films{"live:saved:", "live:guide:", "films", "films"};
        QTest::newRow("pathway, nothing added") << "pathway" << false << "Add a source to watch" << "Browse films" << browse;
        QTest::newRow("pathway, no film source") << "pathway" << true << "Watch live channels" << "Browse films" << films;
        QTest::newRow("basic, nothing added") << "basic" << false << "Nothing here yet" << "Nothing here yet" << browse;
        QTest::newRow("basic, no film source") << "basic" << true << "6 channels" << "Add a movies login" << films;
    }
    void destinationSubtitles()
    {
        // Stores the layout, opens the home, reads two subtitles and activates four tiles without
        // using the keyboard.
        QFETCH(QString, layout);
        QFETCH(bool, source);
        QFETCH(QString, live);
        QFETCH(QString, films);
        QFETCH(QStringList, calls);
        HomeRig rig;
        if (source)
            rig.live.activate(sampleGroups(), sampleChannels());
        else
            QVERIFY(awaitTask(rig.state().sources().activateEmpty()).ok());
        // Confirms the starting point: activating the empty set still counts as nothing added,
        // while the sample source does not.
        QCOMPARE(rig.state().catalogues().nothingAddedYet(), !source);
        // Stored before the home opens, because the home builds the page of the layout it finds
        // then.
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout(layout)));
        DashboardScreen *home = rig.open();
        HomeLayoutPage *page = home->page();
        QVERIFY(page);
        QCOMPARE(subtitleOf(page, "home-destination-live"), live);
        QCOMPARE(subtitleOf(page, "home-destination-movies"), films);
        page->findChild<FocusTile *>(QStringLiteral("home-destination-live"))->activate();
        page->findChild<FocusTile *>(QStringLiteral("home-tv-guide"))->activate();
        page->findChild<FocusTile *>(QStringLiteral("home-destination-movies"))->activate();
        page->findChild<FocusTile *>(QStringLiteral("home-destination-shows"))->activate();
        // One comparison for all four tiles, so a call that is missing, doubled or out of order
        // fails here.
        QCOMPARE(rig.calls, calls);
    }

    // The basic page's sections: the examples or the greeting, the sport row on now or coming,
    // the first ten picks after a gap of 12.
    void basicSections_data()
    {
        QTest::addColumn<bool>("examples");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("picks");
        QTest::addColumn<int>("sportOn");
        QTest::addColumn<int>("sportComing");
        QTest::addColumn<QStringList>("sections");
        // The titles and the counts run in parallel: the count at an index belongs to the row
        // title at the same index.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("sportFirst");
        QTest::addColumn<QString>("focus");

        // Matches on now push out those to come: of 3 on now and 10 coming, the row holds just the
        // 3. The 14 picks are cut to 10.
        QTest::newRow("three on now, ten coming, 14 picks")
            << false << 1280.0 << 14 << 3 << 10 << QStringList{"greeting", "destinations", "cards", "rows"}
            << QStringList{"Sports on now", "Top picks"} << QList<int>{3, 10} << "On 1" << "home-destination-live";
        // With nothing on now the coming matches fill the row, and 12 are cut to 8. Without picks
        // there is no "Top picks" row.
        QTest::newRow("twelve coming, no picks")
            << false << 1280.0 << 0 << 0 << 12 << QStringList{"greeting", "destinations", "cards", "rows"}
            << QStringList{"Sports on now"} << QList<int>{8} << "Coming 1" << "home-destination-live";
        QTest::newRow("no guide, compact")
            << false << 560.0 << 0 << 0 << 0 << QStringList{"destinations", "cards", "rows"} << QStringList{} << QList<int>{}
            << "" << "home-destination-live";
        // The start section takes the greeting's place and stays on a compact page, where the
        // greeting is left out.
        QTest::newRow("examples, compact, picks only")
            << true << 560.0 << 25 << 0 << 0 << QStringList{"start", "destinations", "cards", "rows"} << QStringList{"Top picks"}
            << QList<int>{10} << "" << "start-watch";
    }
    void basicSections()
    {
        // Opens the basic page with made-up inputs at the given width. The source is activated
        // before inputsWith() runs, since that reads the channel lists from the state.
        QFETCH(bool, examples);
        QFETCH(double, width);
        QFETCH(int, picks);
        QFETCH(int, sportOn);
        QFETCH(int, sportComing);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, counts);
        QFETCH(QString, sportFirst);
        QFETCH(QString, focus);
        PageRig<BasicDashboard> pr(QSizeF(width, 720));
        if (examples)
            QVERIFY(awaitTask(pr.rig.state().sources().activateExamples()).ok());
        else
            pr.rig.live.activate(sampleGroups(), sampleChannels());
        BasicDashboard *page = pr.open(inputsWith(pr.rig.live, picks, sportOn, sportComing));
        QCOMPARE(page->sectionIds(), sections);
        QCOMPARE(page->rows()->titles(), rows);
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(page->rows()->rows().at(i)->count(), counts.at(i));
        // An empty text in the data means that the case has no sport row to look into.
        if (!sportFirst.isEmpty()) {
            MediaRow *sport = page->rows()->rowTitled(QStringLiteral("Sports on now"));
            // The card may be made after the row itself, so the test waits for it before looking
            // at its hit.
            QTRY_VERIFY(sport->cardAt(0));
            auto *card = qobject_cast<PickCard *>(sport->cardAt(0));
            QVERIFY(card);
            QCOMPARE(card->hit().prog.title, sportFirst);
        }
        // The gap of 12 stands only before "Top picks".
        QWidget *spacer = page->rows()->findChild<QWidget *>(QStringLiteral("home-row-spacer"));
        // The spacer is found in every case, even with no picks, so what is checked is whether it
        // is shown. isVisibleTo() asks about the page alone and does not depend on the window
        // being visible.
        QCOMPARE(spacer->isVisibleTo(page), rows.contains(QStringLiteral("Top picks")));
        // Expected at both widths, unlike on the pathway, where a wide page does without the
        // button.
        QCOMPARE(page->header()->settingsButton() && page->header()->settingsButton()->isVisibleTo(page), true);
        QCOMPARE(focusName(), focus);
    }

    // The greeting turns at noon and is never on a compact page.
    void greeting_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("text");
        // The four times are the edges of the two halves of the day: 11:59 still belongs to the
        // morning and 12:00 already to the evening.
        QTest::newRow("00:00") << QTime(0, 0) << "Good morning!";
        QTest::newRow("11:59") << QTime(11, 59) << "Good morning!";
        QTest::newRow("12:00") << QTime(12, 0) << "Good evening!";
        QTest::newRow("23:59") << QTime(23, 59) << "Good evening!";
    }
    void greeting()
    {
        QFETCH(QTime, time);
        QFETCH(QString, text);
        PageRig<BasicDashboard> pr;
        // The clock is set before the page opens, so the greeting is made from this time and not
        // from the computer's.
        pr.rig.live.clock.set(QDateTime(QDate(2026, 12, 17), time));
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        pr.open(HomeInputs{});
        // The label exists here because PageRig opens 1280 wide when no size is given; a compact
        // page has no greeting section.
        QCOMPARE(pr.page->findChild<QLabel *>(QStringLiteral("basic-greeting"))->text(), text);
    }

    // Basic destinations: three columns of one height with the guide at the foot of the first,
    // or one column on a compact page.
    void basicDestinations_data()
    {
        QTest::addColumn<double>("width");
        QTest::newRow("wide") << 1280.0;
        QTest::newRow("compact") << 560.0;
    }
    void basicDestinations()
    {
        // Measures the tiles against the sizes in the layout's own units, scaled for the window
        // and the text, and allows one pixel for rounding.
        QFETCH(double, width);
        PageRig<BasicDashboard> pr(QSizeF(width, 720));
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        BasicDashboard *page = pr.open(HomeInputs{});
        auto *live = page->findChild<BasicDestination *>(QStringLiteral("home-destination-live"));
        auto *guide = page->findChild<QWidget *>(QStringLiteral("home-tv-guide"));
        auto *movies = page->findChild<BasicDestination *>(QStringLiteral("home-destination-movies"));
        const QRect l = boxOf(live, page), g = boxOf(guide, page), m = boxOf(movies, page);
        const double guideHeight = Ui::u(46) * Ui::textScale();
        QVERIFY(qAbs(g.height() - guideHeight) <= 1);
        // The gap is the top of the lower box minus the last row of the upper one, minus 1. A tile
        // from 0 with height 96 has its bottom at 95, so a guide at 106 gives 106 - 95 - 1 = 10.
        QVERIFY(qAbs(g.top() - l.bottom() - 1 - Ui::u(10)) <= 1);
        if (width < 600) {
            // Reads as (!height) == false: on a compact page the tile's plan carries a height of
            // its own, whereas in the wide form it has none and the tile fills what is left.
            QVERIFY(!live->plan().height == false);
            QVERIFY(qAbs(l.height() - Ui::u(96) * Ui::textScale()) <= 1);
            QVERIFY(qAbs(m.top() - g.bottom() - 1 - Ui::u(10)) <= 1);
            QCOMPARE(m.width(), l.width());
        } else {
            QVERIFY(!live->plan().height); // fill
            // The columns share this one height. If units and text scale leave numbers unchanged
            // and large text needs no extra room, it is 190; the guide's 46 and the gap of 10 then
            // leave 134 for the Live TV tile above it.
            const double row = Ui::textScale() * Ui::u(190 + Ui::bigTextRoom(76));
            QVERIFY(qAbs(m.height() - row) <= 1);
            // The guide ends where the films tile ends, so the first column is as tall as its
            // neighbours.
            QVERIFY(qAbs(g.bottom() - m.bottom()) <= 1);
            // Three columns have two gaps between them, so both gaps come off the width before it
            // is divided. In units of 1, a width of 1232 gives (1232 - 32) / 3 = 400.
            const double each = (page->findChild<QWidget *>(QStringLiteral("basic-destinations"))->width() - 2 * Ui::u(16)) / 3;
            QVERIFY2(qAbs(m.width() - each) <= 1, qPrintable(QStringLiteral("%1 %2 %3").arg(m.width()).arg(each).arg(l.width())));
        }
    }

    // The card table: slots to cards, keys, subtitles; hidden and malformed slots.
    void cardTable_data()
    {
        QTest::addColumn<QStringList>("stored"); // written as it stands, past the store's check
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("subtitles");

        // A tile's name holds the number of its slot, counted from 0, and the id of its card.
        const QStringList defaults{"cascade-home-card-0-up_next", "cascade-home-card-1-continue", "cascade-home-card-2-teams"};
        const QStringList defaultTexts{"No upcoming picks yet", "Nothing in progress yet", "Choose your teams"};
        QTest::newRow("nothing stored") << QStringList{} << defaults << defaultTexts;
        // A list of the wrong length, or with one id that is not known, is dropped as a whole. The
        // entries that are valid are not kept, and the three defaults appear instead.
        QTest::newRow("two entries") << QStringList{"recent", "recordings"} << defaults << defaultTexts;
        QTest::newRow("four entries") << QStringList{"recent", "recordings", "my_list", "teams"} << defaults << defaultTexts;
        QTest::newRow("unknown id") << QStringList{"recent", "films", "my_list"} << defaults << defaultTexts;
        // A hidden slot still counts in the numbering, so the card left in the middle keeps the
        // number 1.
        QTest::newRow("one card in the middle") << QStringList{"hidden", "recordings", "hidden"}
                                                << QStringList{"cascade-home-card-1-recordings"} << QStringList{"Open recordings"};
        // Three hidden slots are a valid choice and give no cards, where a malformed list gives
        // the defaults.
        QTest::newRow("all hidden") << QStringList{"hidden", "hidden", "hidden"} << QStringList{} << QStringList{};
        QTest::newRow("the others") << QStringList{"recent", "reminders", "my_list"}
                                    << QStringList{"cascade-home-card-0-recent", "cascade-home-card-1-reminders",
                                                   "cascade-home-card-2-my_list"}
                                    << QStringList{"Open watch history", "0 reminders", "Your list is empty"};
    }
    void cardTable()
    {
        // Stores a list of slots, opens the basic page and compares the names, subtitles and
        // placing of the tiles it makes.
        QFETCH(QStringList, stored);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, subtitles);
        PageRig<BasicDashboard> pr;
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        // Written straight into the preferences under the settings' own key, so malformed lists
        // reach the page. For the empty case nothing is written and the key is left unset.
        if (!stored.isEmpty())
            QVERIFY(pr.rig.ok(pr.rig.state().settings().preferences()->setStringList(
                pr.rig.state().settings().browse().cascadeHomeCardsKey(), stored)));
        // My List of titles that are not loaded counts none.
        pr.rig.state().library().toggleMyList(QStringLiteral("movie:404"));
        BasicDashboard *page = pr.open(HomeInputs{});
        PersonalCards *cards = page->cards();
        QVERIFY(cards);
        QStringList shownKeys, shownTexts;
        // The tiles are compared in the order in which findChildren() returns them, which here has
        // to match the order of the slots.
        for (BasicDestination *tile : cards->findChildren<BasicDestination *>()) {
            shownKeys << tile->objectName();
            shownTexts << tile->text()->shownSubtitle();
        }
        QCOMPARE(shownKeys, keys);
        QCOMPARE(shownTexts, subtitles);
        // With every slot hidden the section takes no height, so it leaves no hole in the page.
        if (keys.isEmpty())
            QCOMPARE(cards->height(), 0);
        // A card that stands alone takes the full width of the section.
        if (keys.size() == 1)
            QCOMPARE(cards->findChildren<BasicDestination *>().first()->width(), cards->width());
        if (keys.size() == 3) {
            const QList<BasicDestination *> tiles = cards->findChildren<BasicDestination *>();
            QCOMPARE(tiles.at(1)->y(), tiles.at(0)->y());
            // The cards are 12 units apart; the 1 is subtracted because right() is the last pixel
            // inside the first card.
            QVERIFY(qAbs(tiles.at(1)->x() - tiles.at(0)->geometry().right() - 1 - Ui::u(12)) <= 1);
        }
    }

    // What each card does when there is nothing behind it, and with something behind it.
    void cardActions()
    {
        // Runs cards directly, without focus or keys, and looks at the calls, the message or the
        // screen that follows. The steps share one rig, so teams chosen in an earlier step still
        // hold in the later ones.
        PageRig<BasicDashboard> pr;
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        BasicDashboard *page = pr.open(HomeInputs{});
        // Stores three slots, updates the page so that its cards match them, and runs the cards in
        // slot order. A failed QVERIFY leaves just this lambda.
        auto runAll = [&](const QStringList &ids) {
            QVERIFY(pr.rig.ok(pr.rig.state().settings().browse().setCascadeHomeCards(ids)));
            pr.update(HomeInputs{});
            for (const PersonalCard &card : page->cards()->cards())
                page->cards()->run(card);
            pr.rig.settle();
        };
        runAll({"up_next", "continue", "teams"});
        // With nothing behind them, "Up next" leads to the guide, "Continue" to films, and "Teams"
        // with no team chosen to sport.
        QCOMPARE(pr.rig.calls, QStringList({"live:guide", "films", "sport"}));
        // Cleared so that the next comparison sees the calls of its own step alone.
        pr.rig.calls.clear();
        QVERIFY(pr.rig.ok(pr.rig.state().settings().guide().setMyTeams(TextSet{QStringLiteral("Leeds")})));
        runAll({"teams", "reminders", "my_list"});
        QCOMPARE(page->cards()->cards().first().subtitle, QStringLiteral("No upcoming matches"));
        // Two calls for three cards: an empty My List calls nothing and shows a message, checked
        // next. "Teams" still leads to sport, because the chosen team has no match.
        QCOMPARE(pr.rig.calls, QStringList({"sport", "live:guide"}));
        QCOMPARE(pr.rig.live.host->lastMessage(), QStringLiteral("Your list is empty"));
        runAll({"recent", "hidden", "hidden"});
        QTRY_VERIFY(pr.rig.live.root->window()->findChild<WatchHistoryScreen *>());
        // Takes the history screen away again, so that the last step starts from the home page.
        pr.rig.live.nav->pop();
        pr.rig.settle();
        runAll({"hidden", "hidden", "recordings"});
        QTRY_VERIFY(pr.rig.live.root->window()->findChild<QWidget *>(QStringLiteral("recordings")));
    }

    // "Up next" sets the earliest upcoming pick's reminder and then removes it; a pick on now
    // does not count; a team playing now does.
    void upNextAndTeams()
    {
        // Uses the default slots, in which "Up next" is card 0 and the teams are card 2. The team
        // is stored before the page opens, so the first set of cards already knows it.
        PageRig<BasicDashboard> pr;
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        QVERIFY(pr.rig.ok(pr.rig.state().settings().guide().setMyTeams(TextSet{QStringLiteral("Leeds")})));
        const QList<MediaItem> channels = sampleChannels();
        const qint64 now = pr.rig.live.clock.now().toSecsSinceEpoch();
        HomeInputs in;
        // The order is mixed on purpose of the check: "Soon" is last in the list but starts before
        // "Later", so taking the first pick that has not begun would give the wrong one.
        in.picks = {hitOf(channels.at(0), QStringLiteral("On now"), now - 60, now + 600, pr.rig.live.clock),
                    hitOf(channels.at(1), QStringLiteral("Later"), now + 3600, now + 7200, pr.rig.live.clock),
                    hitOf(channels.at(2), QStringLiteral("Soon"), now + 600, now + 1800, pr.rig.live.clock)};
        // Only the first match may count: it has the team and is still running. The second is
        // without the team, and the third has it but ended an hour ago.
        in.sport = {hitOf(channels.at(3), QStringLiteral("Leeds v Hull"), now - 600, now + 3000, pr.rig.live.clock),
                    hitOf(channels.at(3), QStringLiteral("Celtic v Rangers"), now + 600, now + 3000, pr.rig.live.clock),
                    hitOf(channels.at(2), QStringLiteral("Old Leeds v Bury"), now - 7200, now - 3600, pr.rig.live.clock)};
        BasicDashboard *page = pr.open(in);
        const QList<PersonalCard> cards = page->cards()->cards();
        QCOMPARE(cards.at(0).subtitle, QStringLiteral("Soon"));
        QCOMPARE(cards.at(2).subtitle, QStringLiteral("Leeds v Hull"));
        Reminders &reminders = pr.rig.state().reminders();
        const GuideHit soon = in.picks.at(2);
        // One card does both jobs: the first pass sets the reminder and the second, on the same
        // pick, removes it. The card is fetched again each time, because the update at the end of
        // the pass gives the page new ones.
        for (bool expected : {true, false}) {
            page->cards()->run(page->cards()->cards().at(0));
            QTRY_COMPARE(reminders.hasReminder(soon.channel, soon.programme()), expected);
            QTRY_VERIFY(pr.refreshes > 0);
            // The rig's refresh action merely counts, so the page is brought up to date by hand
            // before the next pass.
            pr.update(in);
        }
        QCOMPARE(reminders.all().size(), 0);
        // The teams' picker: the match on now, "Now" in its line; OK plays its channel.
        page->cards()->run(page->cards()->cards().at(2));
        HomeListDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = pr.rig.live.root->window()->findChild<HomeListDialog *>(QStringLiteral("home-my-teams"))));
        QCOMPARE(dialog->rows().size(), 1);
        QCOMPARE(dialog->rows().first()->accessibleName(), QStringLiteral("Leeds v Hull"));
        // Return goes to whatever has the focus, so the row must have it before the key is sent.
        QTRY_VERIFY(dialog->rows().first()->hasFocus());
        press(Qt::Key_Return);
        QTRY_COMPARE(plays(pr.rig), 1);
    }

    // My List: loaded titles in the list's order, the dialog, and the chosen one opened with the
    // list as its siblings; one profile's slots against another's.
    void myListAndProfiles()
    {
        // Stores a list with two loaded titles around one that is not loaded, opens it from its
        // card, then switches profiles.
        PageRig<BasicDashboard> pr;
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        LibraryStore &library = pr.rig.state().library();
        library.toggleMyList(QStringLiteral("live:1"));
        library.toggleMyList(QStringLiteral("movie:404"));
        library.toggleMyList(QStringLiteral("live:2"));
        QVERIFY(pr.rig.ok(pr.rig.state().settings().browse().setCascadeHomeCards({"my_list", "hidden", "hidden"})));
        BasicDashboard *page = pr.open(HomeInputs{});
        // Three ids were added, but "movie:404" belongs to no loaded title and is not counted; the
        // dialog has two rows for the same reason.
        QCOMPARE(page->cards()->cards().first().subtitle, QStringLiteral("2 titles"));
        page->cards()->run(page->cards()->cards().first());
        HomeListDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = pr.rig.live.root->window()->findChild<HomeListDialog *>(QStringLiteral("home-my-list"))));
        QCOMPARE(dialog->rows().size(), 2);
        QCOMPARE(dialog->rows().at(1)->accessibleName(), QStringLiteral("World News"));
        QCOMPARE(dialog->rows().at(0)->accessibleName(), QStringLiteral("Sky Sports"));
        QTRY_VERIFY(dialog->rows().first()->hasFocus());
        // Down moves to the second row, so this also shows that a row other than the first can be
        // opened.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_COMPARE(plays(pr.rig), 1);

        // Another profile has its own slots.
        QVERIFY(pr.rig.ok(pr.rig.state().settings().setCurrentProfile(QStringLiteral("kid"))));
        // Nothing has been stored for this profile, so it gets the three default cards, though the
        // other profile has hidden two of its slots.
        pr.update(HomeInputs{});
        QCOMPARE(page->cards()->cards().size(), 3);
        QCOMPARE(page->cards()->cards().first().id, QStringLiteral("up_next"));
        QVERIFY(pr.rig.ok(pr.rig.state().settings().setCurrentProfile(QStringLiteral("main"))));
        pr.update(HomeInputs{});
        // Back on the first profile the single card returns: switching away has not changed its
        // stored slots.
        QCOMPARE(page->cards()->cards().size(), 1);
    }

    // A reminder set from a "Top picks" card rebuilds the page while it is shown.
    void reminderFromTopPicks()
    {
        // Acts on a pick through the rows and waits for the page to ask for a refresh. All three
        // picks start in the future, the first in five minutes, so the action is a reminder and
        // not playback.
        PageRig<BasicDashboard> pr;
        pr.rig.live.activate(sampleGroups(), sampleChannels());
        HomeInputs in = inputsWith(pr.rig.live, 3, 0, 0);
        BasicDashboard *page = pr.open(in);
        page->rows()->actOn(in.picks.first());
        QTRY_VERIFY(pr.refreshes == 1);
        QVERIFY(pr.rig.state().reminders().hasReminder(in.picks.first().channel, in.picks.first().programme()));
    }

    // Pictures of both layouts, with the examples and with a source.
    void screenshots_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("examples");
        QTest::addColumn<QSize>("size");
        // Two layouts, with and without the examples, at two sizes give eight rows. The row's
        // name, such as "basic-source-1280x720", becomes part of the picture's file name, so it
        // has to be unique and fit for a file name.
        for (const char *layout : {"pathway", "basic"})
            for (bool examples : {true, false})
                for (QSize size : {QSize(1280, 720), QSize(1920, 1080)})
                    QTest::addRow("%s-%s-%dx%d", layout, examples ? "examples" : "source", size.width(), size.height())
                        << QString::fromLatin1(layout) << examples << size;
    }
    void screenshots()
    {
        // Saves a picture of the home for each data row, then reads two places in it to check the
        // colours that were painted.
        QFETCH(QString, layout);
        QFETCH(bool, examples);
        QFETCH(QSize, size);
        HomeRig rig{QSizeF(size)};
        if (examples) {
            QVERIFY(awaitTask(rig.state().sources().activateExamples()).ok());
        } else {
            rig.live.activate(sampleGroups(), sampleChannels());
            // With a source, the stored catch-up, watched and favourite channels fill the parts of
            // the page that depend on them.
            addCatchup(rig.live, 3);
            rig.state().library().markChannelWatched(QStringLiteral("live:3"));
            rig.state().library().toggleFavouriteChannel(QStringLiteral("live:1"));
        }
        QVERIFY(rig.ok(rig.state().settings().browse().setDashboardLayout(layout)));
        DashboardScreen *home = rig.open();
        HomeInputs in = home->inputs();
        in.picks = hits(rig.live, 12, 300);
        in.sport = hits(rig.live, 3, -600, QStringLiteral("Leeds v Hull"));
        home->page()->update(rig.state(), in);
        rig.settle();
        // Work that runs on timers may still be going after the first settling; the pause lets it
        // finish before the picture is taken, and the second settling takes in what it changed.
        QTest::qWait(300);
        rig.settle();
        const QImage shot = rig.live.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir()
                          + QStringLiteral("/home-layout-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()))));
        // The Live TV tile's face and the focused tile's ring.
        auto *live = home->page()->findChild<BasicDestination *>(QStringLiteral("home-destination-live"));
        // Read in the middle, four pixels above the tile's lower edge, so that the bare face is
        // hit and not a text. Its brightness must be below 120 of 255, which means a dark face.
        const QColor face = pixelAt(shot, rig.live.scope.get(), live, QPoint(live->width() / 2, live->height() - 4));
        QVERIFY2(face.value() < 120, qPrintable(face.name()));
        QWidget *focused = QApplication::focusWidget();
        // With the focus on something other than a tile, or on nothing, the ring is not checked.
        if (auto *tile = qobject_cast<FocusTile *>(focused)) {
            // The box is given in the coordinates of the widget that holds the tile's skin, so
            // that widget, and not the tile, is passed on to pixelAt(). The point is one pixel in
            // from the left edge, halfway down.
            const QRect ringBox = tile->contentRectInHost();
            const QColor ring = pixelAt(shot, rig.live.scope.get(), tile->skin()->parentWidget(),
                                        QPoint(ringBox.left() + 1, ringBox.center().y()));
            // Either accent colour will do, with a wide tolerance, because the same check runs for
            // both layouts.
            QVERIFY2(Screenshots::near(ring, N3::accent(), 90) || Screenshots::near(ring, Zodovad::accent(), 90),
                     qPrintable(ring.name()));
        }
    }
};

// The class uses Q_OBJECT and is declared in a source file, so the moc output has to be included
// after it; without that the build lacks its meta-object.
LURO_TEST(HomeLayoutsTest)
#include "tst_home_layouts.moc"
