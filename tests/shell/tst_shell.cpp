/*
 * Runs the whole shell in a test window and checks its frame, Back handling, modes, start-up,
 * dialogs and looks. Most tests build a ShellRig, store the settings they need, call open, and
 * then select destinations or press keys. The rig's recording services show what the shell asked
 * for, and its manual timers move time only when told to. Work that the shell starts but does not
 * finish at once is let through by settle before a check. Live requests go through one shared
 * object, so tests that leave one posted clear it at the end.
 */
#include "shell_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/platform_services.h"
#include "services/settings/settings_store.h"
#include "services/updates/app_launcher.h"
#include "ui/kit/widgets/look_icon.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/films/poster_card.h"
#include "ui/screens/live/live_screen.h"
#include "ui/screens/shell/live_request.h"
#include "ui/screens/shell/nav_surfaces.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Settings and playlists name a channel by its key, made of kind and id, so id 2 becomes "live:2".
MediaItem channel(const QString &id, const QString &group)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = QStringLiteral("Channel ") + id, .categoryId = group});
}

// Three channels sit in "news" and one in "adult". With "adult" locked, three remain visible,
// which is the playlist length startEntry expects.
std::shared_ptr<PortalSource> portal()
{
    auto source = std::make_shared<PortalSource>();
    source->groups = {Category{"news", "News", MediaKind::live}, Category{"adult", "Late", MediaKind::live}};
    source->channels = {channel("1", "news"), channel("2", "news"), channel("3", "news"), channel("9", "adult")};
    return source;
}


// Gives an empty name when no page exists at that position, so a failed comparison is reported
// instead of a null pointer being read.
QString pageName(Shell *shell, int position)
{
    const QWidget *page = shell->pageAt(position);
    return page ? page->objectName() : QString();
}

} // namespace

// A link launcher that notes what it is asked to open.
class NotedLinks final : public LinkLauncher
{
public:
    QList<QUrl> opened;
    QString name() const override { return QStringLiteral("Noted links"); }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        // Reporting success keeps the shell from showing its "isn't installed" dialog.
        return true;
    }
};

class ShellFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void surfacesBySize_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("top");
        // On desktop the width decides between rail and bottom bar. The phone form has the bar
        // and, unlike a narrow desktop, a top bar as well.
        QTest::newRow("wide desktop") << FormFactor::desktop << QSize(1280, 720) << true << false << false;
        QTest::newRow("narrow desktop") << FormFactor::desktop << QSize(560, 800) << false << true << false;
        QTest::newRow("phone") << FormFactor::phone << QSize(400, 800) << false << true << true;
    }
    void surfacesBySize()
    {
        QFETCH(FormFactor, form);
        QFETCH(QSize, window);
        QFETCH(bool, rail);
        QFETCH(bool, bar);
        QFETCH(bool, top);
        ShellRig rig(form, window);
        rig.open();
        QCOMPARE(rig.shell->railShown(), rail);
        QCOMPARE(rig.shell->barShown(), bar);
        QCOMPARE(rig.shell->topBarShown(), top);
    }

    // The basic layout takes the rail away only at the home position; selecting Live TV brings it
    // back.
    void basicDashboardHidesTheRailAtHome()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.activate(portal());
        awaitTask(rig.state->settings().browse().setDashboardLayout("basic"));
        rig.open();
        QVERIFY(!rig.shell->railShown());
        rig.shell->select(1);
        QVERIFY(rig.shell->railShown());
    }

    void arrowsWalkTheRail()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.open();
        QList<RailItem *> items;
        // findChildren returns items in object-tree order and includes hidden ones. Only visible
        // items are kept, sorted by their height on screen, so that items[1] really is the one
        // below items[0].
        for (RailItem *item : rig.shell->findChildren<RailItem *>())
            if (item->isVisible())
                items << item;
        std::sort(items.begin(), items.end(), [](RailItem *a, RailItem *b) {
            return a->mapToGlobal(QPoint()).y() < b->mapToGlobal(QPoint()).y();
        });
        QVERIFY(items.size() >= 3);
        items[0]->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), items[1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), items[2]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), items[1]);
    }

    // Back works in three steps: from another page to Home, from Home to an armed exit with a
    // notice, and from there out of the program. The arming lasts 2 seconds.
    void backWalksHomeThenArmsTheExit()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.open();
        rig.shell->select(2);
        QCOMPARE(pageName(rig.shell, 2), QStringLiteral("sport"));
        rig.pressBack();
        QCOMPARE(rig.shell->index(), 0);
        rig.pressBack();
        QVERIFY(rig.shell->exitArmed());
        auto *notice = rig.shell->findChild<QLabel *>("shell-notice");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), QStringLiteral("Press Esc again to exit"));
        // One millisecond before the limit the second press still exits. The other rig advances
        // the full 2000 ms and finds the exit disarmed.
        rig.timers.advance(1999ms);
        rig.pressBack();
        QCOMPARE(rig.services.exits, 1);

        // After 2 seconds the exit is disarmed: Back shows the notice again.
        ShellRig later(FormFactor::desktop, QSizeF(1280, 720));
        later.open();
        later.pressBack();
        later.timers.advance(2000ms);
        QVERIFY(!later.shell->exitArmed());
        later.pressBack();
        QCOMPARE(later.services.exits, 0);
        QVERIFY(later.shell->exitArmed());
    }

    // A destination whose page is not built yet shows a placeholder titled with the destination.
    void placeholdersShowPlainTitles_data()
    {
        QTest::addColumn<QString>("mode");
        // The number of placeholder pages the mode should still have. Zero means that each
        // destination with a page gets a real one.
        QTest::addColumn<int>("pending");
        QTest::newRow("live") << "live" << 0;
        QTest::newRow("films") << "vod" << 0;
    }
    void placeholdersShowPlainTitles()
    {
        QFETCH(QString, mode);
        QFETCH(int, pending);
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        awaitTask(rig.state->settings().browse().setAppMode(mode));
        rig.open();
        int placeholders = 0;
        for (int i = 0; i < rig.shell->destinations().size(); ++i) {
            const Destination &d = rig.shell->destinations()[i];
            // Some destinations are actions rather than pages, so there is no page to look at.
            if (!d.hasPage())
                continue;
            // Pages are made when first selected, so each must be selected before pageAt can
            // return it.
            rig.shell->select(i);
            if (auto *page = qobject_cast<PendingPage *>(rig.shell->pageAt(i))) {
                QCOMPARE(page->title(), d.label);
                ++placeholders;
            }
        }
        QCOMPARE(placeholders, pending);
    }

    // Back is offered to the current page before the shell uses it to go home, here for Settings
    // at position 7 and Live TV at position 1.
    void backAsksThePagesFirst()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.open();
        rig.shell->select(7);
        // The recording service clears this flag when asked, so it takes exactly one Back: the
        // first press stays on Settings, the second goes Home.
        rig.services.settingsOpen = true;
        rig.pressBack();
        QCOMPARE(rig.shell->index(), 7); // an open settings area closed
        rig.pressBack();
        QCOMPARE(rig.shell->index(), 0);
        rig.shell->select(1);
        // This flag is not cleared by the answer, so both presses are taken by the page and the
        // shell stays on Live TV.
        rig.services.groupOpen = true;
        rig.pressBack();
        rig.pressBack();
        QCOMPARE(rig.shell->index(), 1);
    }

    void filmModeBackAndPagesKept()
    {
        ShellRig rig(FormFactor::tv, QSizeF(1280, 720));
        awaitTask(rig.state->settings().browse().setAppMode("vod"));
        rig.open();
        QCOMPARE(rig.shell->mode(), QStringLiteral("vod"));
        QVERIFY(rig.shell->filmHome());
        rig.shell->select(3);
        QWidget *search = rig.shell->pageAt(3);
        QVERIFY(search);
        rig.shell->select(0);
        rig.shell->select(3);
        // Comparing pointers proves that the same page object came back, not a new one built in
        // its place.
        QCOMPARE(rig.shell->pageAt(3), search); // kept while the list stays
        // The first Back goes from Search to the film home, the second from there to live mode.
        rig.pressBack();
        rig.pressBack(); // the film home goes to live mode
        QCOMPARE(rig.shell->mode(), QStringLiteral("live"));
        // The new mode is also written to the settings, not just held by the shell.
        QCOMPARE(rig.state->settings().browse().appMode(), QStringLiteral("live"));
        QCOMPARE(rig.shell->index(), 0);
        QVERIFY(!rig.shell->pageAt(3)); // switching mode drops the pages
        // The film switch without a film source asks for one and changes nothing.
        rig.shell->select(4);
        // The login request runs as a task, so it needs a settle before it is counted. The
        // recording service answers false, which is why the mode stays live.
        rig.settle();
        QCOMPARE(rig.services.vodLogins, 1);
        QCOMPARE(rig.shell->mode(), QStringLiteral("live"));
    }

    // Left from the film home's first chip and first poster reaches the rail; Right comes back.
    void leftFromTheFilmHomeReachesTheRail()
    {
        ShellRig rig(FormFactor::tv, QSizeF(1280, 720));
        // The demo source supplies the films; without them there would be no poster to start from.
        QVERIFY(awaitTask(rig.state->sources().startDemo()).ok());
        awaitTask(rig.state->settings().browse().setAppMode("vod"));
        rig.open();
        // The window must be the active one, or QApplication::focusWidget would not report the
        // focus these checks rely on.
        KitTest::activate(rig.scope.get());
        QVERIFY(rig.shell->filmHome());
        QWidget *home = rig.shell->pageAt(0);
        QVERIFY(home);
        // Posters arrive after the page itself, so this waits for the first one instead of
        // checking once.
        QTRY_VERIFY(home->findChild<PosterCard *>());
        QWidget *chip = home->findChild<QWidget *>(QStringLiteral("vod-tab-0"));
        QVERIFY(chip);
        QList<QWidget *> starts{chip};
        QList<PosterCard *> posters = home->findChildren<PosterCard *>();
        // Sorting by y and then x puts the leftmost poster of the top row first, whatever order
        // the cards were created in.
        std::sort(posters.begin(), posters.end(), [](PosterCard *a, PosterCard *b) {
            const QPoint pa = a->mapToGlobal(QPoint()), pb = b->mapToGlobal(QPoint());
            return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
        });
        starts << posters.first();
        for (QWidget *start : starts) {
            start->setFocus();
            QTest::keyClick(start, Qt::Key_Left);
            // qobject_cast of a null pointer is null, so losing the focus altogether fails here
            // too.
            QVERIFY2(qobject_cast<RailItem *>(QApplication::focusWidget()), qPrintable(start->objectName()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            QVERIFY(home->isAncestorOf(QApplication::focusWidget()));
        }
    }

    // Only Netflix opens (its web page, through the link launcher); any other app, or a page the
    // launcher cannot open, brings the dialog that says it isn't installed.
    void outsideApps()
    {
        ServiceRegistry registry;
        auto links = std::make_shared<NotedLinks>();
        // The launcher is registered before the shell exists, so the page it opens lands in links
        // instead of in a browser.
        registry.registerService(PlatformServices::Slot::LinkLauncher, links);
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.open();
        KitTest::activate(rig.scope.get());
        awaitTask(rig.shell->openApp(ExternalApp{"Netflix", {"com.netflix.mediaclient"}, std::nullopt}));
        QCOMPARE(links->opened, QList<QUrl>{AppLauncher::netflixPage()});
        QVERIFY(!rig.nav->findChild<OverlayDialog *>("app-missing"));

        // The task is not awaited yet because it is still waiting for the dialog. The test
        // settles, reads the dialog, clicks OK and only then awaits the result.
        auto asking = rig.shell->openApp(appFromPackage("org.other"));
        rig.settle();
        auto *dialog = rig.nav->findChild<OverlayDialog *>("app-missing");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("dialog-title")->text(), QStringLiteral("org.other isn't installed"));
        QCOMPARE(dialog->findChild<QLabel *>("dialog-text")->text(),
                 QStringLiteral("org.other can only be opened on Android devices."));
        dialog->findChild<QPushButton *>("app-missing-ok")->click();
        // A missing app still ends in an ok result: telling the user counts as handling the
        // request.
        QVERIFY(awaitTask(std::move(asking)).ok());
        // Still only the Netflix page, so the unknown package never reached the link launcher.
        QCOMPARE(links->opened.size(), 1);
    }

    // Back from a rail button at the film home switches the list; the gone button's label goes
    // with it, and Home takes the focus.
    void modeSwitchLeavesNoLabelBehind()
    {
        ShellRig rig(FormFactor::tv, QSizeF(1280, 720));
        awaitTask(rig.state->settings().browse().setAppMode("vod"));
        rig.open();
        KitTest::activate(rig.scope.get());
        RailItem *item = rig.shell->rail()->items().at(2);
        item->setFocus();
        // The label does not have to appear at once when the button takes the focus, so this waits
        // for it. It must be visible before Back, or the last check would prove nothing.
        QTRY_VERIFY(rig.shell->rail()->bubble()->isVisible());
        rig.pressBack();
        QCOMPARE(rig.shell->mode(), QStringLiteral("live"));
        // The focus may be nowhere for a moment while the rail is rebuilt, so null is tested first
        // and the whole condition is retried.
        QTRY_VERIFY(QApplication::focusWidget() && rig.shell->pageAt(0)->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!rig.shell->rail()->bubble()->isVisible());
    }

    void phoneMoviesWithoutFilmSourceAsksForOne()
    {
        ShellRig rig(FormFactor::phone, QSizeF(400, 800));
        rig.open();
        // Movies on the phone needs a film source. The login is declined, so the shell asks once
        // and stays at Home.
        rig.shell->select(2);
        rig.settle();
        QCOMPARE(rig.services.vodLogins, 1);
        QCOMPARE(rig.shell->index(), 0);
        rig.shell->select(1);
        QCOMPARE(rig.shell->topBar()->title(), QStringLiteral("Live TV"));
        // isVisibleTo asks whether the button would show inside the shell, so the result does not
        // depend on the state of the window around it.
        QVERIFY(rig.shell->findChild<QWidget *>("top-bar-settings")->isVisibleTo(rig.shell));
        // Position 6 is Settings on the phone, against 7 on the desktop; positions depend on the
        // form and must not be shared between them.
        rig.shell->select(6);
        QVERIFY(!rig.shell->findChild<QWidget *>("top-bar-settings")->isVisibleTo(rig.shell));
        QCOMPARE(rig.shell->bar()->selectedEntry(), -1); // Settings has no bar place
    }

    void liveRequestLeavesFilmMode()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        awaitTask(rig.state->settings().browse().setAppMode("vod"));
        rig.open();
        // Posting acts straight away: the shell leaves film mode and selects Live TV without a
        // settle.
        liveRequest().post("guide");
        QCOMPARE(rig.shell->mode(), QStringLiteral("live"));
        QCOMPARE(rig.shell->index(), 1);
        QVERIFY(qobject_cast<LiveScreen *>(rig.shell->pageAt(1)));
        liveRequest().clear(); // the Live TV page takes it; the shell ignores the empty value
        QCOMPARE(rig.shell->index(), 1);
        // The Favourites entry posts its request and stays on Live TV.
        rig.shell->select(0);
        // Favourites has no page of its own: the index ends at 1, not 5, and the request tells the
        // Live TV page which list to show.
        rig.shell->select(5);
        QCOMPARE(rig.shell->index(), 1);
        QCOMPARE(liveRequest().value()->view, QStringLiteral("list"));
        QCOMPARE(liveRequest().value()->group, QStringLiteral("fav"));
        // The request object outlives the rig, so a value left here would reach the next test's
        // shell.
        liveRequest().clear();
    }

    void startEntry_data()
    {
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("index");      // the shell's position afterwards
        QTest::addColumn<int>("playlist");   // channels handed to the player, -1: none
        QTest::addColumn<int>("start");
        QTest::newRow("home") << "home" << "live:2" << 0 << -1 << 0;
        QTest::newRow("live") << "live" << "" << 1 << -1 << 0;
        // The shell stays at Home because the player opens over it. The playlist holds channels 1,
        // 2 and 3, so channel 2 starts at position 1.
        QTest::newRow("last, visible channel") << "last" << "live:2" << 0 << 3 << 1;
        // Channel 9 exists but its group is locked, so start-up must play nothing rather than get
        // round the lock.
        QTest::newRow("last, locked group") << "last" << "live:9" << 0 << -1 << 0;
        QTest::newRow("last, gone from the catalogue") << "last" << "live:77" << 0 << -1 << 0;
        QTest::newRow("last, none stored") << "last" << "" << 0 << -1 << 0;
    }
    void startEntry()
    {
        QFETCH(QString, startup);
        QFETCH(QString, last);
        QFETCH(int, index);
        QFETCH(int, playlist);
        QFETCH(int, start);
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        auto source = portal();
        rig.activate(source);
        auto &settings = rig.state->settings();
        awaitTask(settings.playback().setStartup(startup));
        // An empty value stands for no stored channel, so the setting is left untouched.
        if (!last.isEmpty())
            awaitTask(settings.playback().setLastChannel(last));
        // The group is locked in each row, so even the playable case must leave channel 9 out of
        // its playlist.
        awaitTask(settings.browse().setLockedGroups(TextSet{QStringLiteral("adult")}));
        rig.open();
        rig.settle();
        QCOMPARE(rig.shell->index(), index);
        if (startup == QLatin1String("live")) {
            // The Live TV page, alive behind the shell, has taken the start's "saved" request.
            QVERIFY(!liveRequest().value());
            auto *live = qobject_cast<LiveScreen *>(rig.shell->pageAt(rig.shell->index()));
            // Epoch 1 shows that the page acted on the request once, not merely that the request
            // has gone.
            QVERIFY(live && live->epoch() == 1);
        }
        if (playlist < 0) {
            QVERIFY(rig.services.played.isEmpty());
            // Without a playlist the start column has no meaning, so the row ends here.
            return;
        }
        QCOMPARE(rig.services.played.size(), 1);
        const LivePlaylist &p = rig.services.played.first();
        QCOMPARE(int(p.items.size()), playlist);
        QCOMPARE(p.index, start);
        // The chosen channel opens on its resolved link, the others keep their plain address.
        QCOMPARE(p.items[start].url, QStringLiteral("http://127.0.0.1:9/play/2"));
        QCOMPARE(p.items[0].url, QStringLiteral("portal://unresolved/1"));
        // Only the channel being started is resolved; the others stay unresolved until they are
        // played.
        QCOMPARE(source->resolved, 1);
    }

    // A hidden channel is treated differently from a locked one. It is missing from the visible
    // list, but since its group is open it still plays, in a playlist of just itself.
    void lastHiddenChannelPlaysAlone()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.activate(portal());
        awaitTask(rig.state->settings().playback().setStartup("last"));
        awaitTask(rig.state->settings().playback().setLastChannel("live:3"));
        rig.services.hidden = {QStringLiteral("live:3")};
        rig.open();
        rig.settle();
        QCOMPARE(rig.services.played.size(), 1);
        QCOMPARE(int(rig.services.played.first().items.size()), 1);
        QCOMPARE(rig.services.played.first().items.first().key, QStringLiteral("live:3"));
    }

    void kidsModeSwapsTheFrame()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.open();
        rig.shell->select(2);
        awaitTask(rig.state->settings().kids().setKidsMode(true));
        // The state's listeners are told by hand, and the checks that follow come before settle on
        // purpose, to catch the frame in between.
        rig.state->notifyListeners();
        // One frame of plain background, then the Kids frame.
        QVERIFY(!rig.shell->railShown());
        QVERIFY(!rig.shell->findChild<KidsShell *>());
        rig.settle();
        auto *kids = rig.shell->findChild<KidsShell *>();
        QVERIFY(kids && kids->isVisibleTo(rig.shell));
        // The Kids frame has no destinations, so nothing that selects by position can apply while
        // it is shown.
        QVERIFY(rig.shell->destinations().isEmpty());
        liveRequest().post("guide"); // ignored while the Kids frame is shown
        QCOMPARE(rig.shell->index(), 0);
        // The shell did not take this request, so it has to be removed before the normal frame
        // returns and could act on it.
        liveRequest().clear();

        awaitTask(rig.state->settings().kids().setKidsMode(false));
        rig.state->notifyListeners();
        rig.settle();
        QCOMPARE(rig.shell->destinations().size(), 8);
        // Leaving Kids mode starts again at Home; the Sport page selected before is not restored.
        QCOMPARE(rig.shell->index(), 0);
        QVERIFY(rig.shell->railShown());
    }

    void guideOfferOnceAndWhileUncovered()
    {
        ShellRig rig(FormFactor::desktop, QSizeF(1280, 720));
        rig.services.offer = -120;
        rig.open();
        auto *dialog = rig.nav->findChild<OverlayDialog *>("guide-time-offer");
        QVERIFY(dialog);
        // The offer is signed minutes, but the text gives only the distance: −120 becomes 2 hours.
        QVERIFY(dialog->findChild<QLabel *>("dialog-text")->text().contains("2 hours apart"));
        // The focused answer pressed, delivered through the window as the platform delivers keys.
        auto *yes = dialog->findChild<QPushButton *>("guide-time-offer-yes");
        KitTest::activate(dialog->window());
        yes->setFocus(Qt::OtherFocusReason);
        // The key goes to the native window, so it also tests that the window passes it to the
        // focused button.
        QTest::keyClick(dialog->window()->windowHandle(), Qt::Key_Space);
        rig.settle();
        QCOMPARE(rig.services.accepted, QList<int>{-120});
        // The offer still holds −120, so a second notice checks that an answered value is not
        // asked again.
        rig.state->notifyListeners();
        rig.settle();
        QVERIFY(!rig.nav->findChild<OverlayDialog *>("guide-time-offer")); // once per value

        // A new value waits while a page covers the shell.
        rig.services.offer = 60;
        rig.nav->push(new PendingPage("Player"));
        rig.state->notifyListeners();
        rig.settle();
        QVERIFY(!rig.nav->findChild<OverlayDialog *>("guide-time-offer"));
        // Popping the page uncovers the shell, and that alone must bring up the waiting offer; no
        // further notice is sent.
        rig.nav->pop();
        rig.settle();
        dialog = rig.nav->findChild<OverlayDialog *>("guide-time-offer");
        QVERIFY(dialog);
        // The key goes to the focused widget inside the dialog, or to the dialog itself if nothing
        // has the focus.
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        rig.settle();
        QVERIFY(rig.services.declined.isEmpty()); // Back stores nothing
        QCOMPARE(rig.services.accepted, QList<int>{-120});
    }

    void screenshots_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("file");
        QTest::newRow("rail 1280x720") << FormFactor::desktop << QSize(1280, 720) << 1.0 << "shell-rail-1280x720.png";
        QTest::newRow("rail 1920x1080") << FormFactor::tv << QSize(1920, 1080) << 1.5 << "shell-rail-1920x1080.png";
        QTest::newRow("phone bar") << FormFactor::phone << QSize(390, 844) << 1.0 << "shell-phone-390x844.png";
    }
    void screenshots()
    {
        QFETCH(FormFactor, form);
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QFETCH(QString, file);
        ShellRig rig(form, window);
        // Form and scale are fixed before the shell is built, so the picture does not depend on
        // the test machine. The tv row at 1.5 has the same design width as the desktop row: 1920 /
        // 1.5 = 1280.
        rig.kit.ui().pretend(form, scale, QSizeF(window));
        rig.open();
        rig.shell->select(1);
        KitTest::activate(rig.scope.get());
        if (rig.shell->railShown()) {
            // The focus goes to Sport while Live TV stays selected, so the tint checked later on
            // Live TV comes from selection, not from focus.
            RailItem *sport = rig.shell->rail()->items().at(2);
            sport->setFocus();
            rig.settle();
            QVERIFY(rig.shell->rail()->bubble()->isVisible());
        }
        // Waits in real time, which the manual timers don't move, and lets pending paints run
        // before the picture is taken.
        QTest::qWait(250);
        const QImage shot = rig.scope->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + "/" + file));
        // A grab is measured in device pixels: at a pixel ratio of 2, a window 1280 wide gives an
        // image 2560 wide.
        QCOMPARE(shot.size(), window * shot.devicePixelRatio());
        if (rig.shell->railShown()) {
            // The page area starts beside the rail; the rail's selected Live TV button is tinted.
            RailItem *live = rig.shell->rail()->items().at(1);
            QVERIFY(live->isSelected());
            // Samples 4 pixels in from the button's left edge at half height, to read its
            // background and not its icon.
            const QPoint inLive = live->mapTo(rig.scope.get(), QPoint(4, live->height() / 2));
            QVERIFY(!Screenshots::near(shot.pixelColor(inLive), N3::bg(), 6));
            const QPoint page(rig.shell->width() - 20, rig.shell->height() - 20);
            QVERIFY(Screenshots::near(shot.pixelColor(page), N3::bg()));
            // The brand mark at the rail's top, inside the panel, its icon drawn.
            auto *mark = rig.shell->rail()->findChild<Wordmark *>();
            QVERIFY(mark && mark->isVisible());
            QVERIFY(rig.shell->rail()->rect().contains(mark->geometry()));
            const QPoint icon = mark->mapTo(rig.scope.get(), mark->iconBox().center().toPoint());
            // The tolerance is wider than in the other samples because the test must fail for a
            // nearly empty icon; its centre has to stand out clearly from the panel.
            QVERIFY(!Screenshots::near(shot.pixelColor(icon * shot.devicePixelRatio()), N3::surface(), 30));
        } else {
            const QPoint bar(4, rig.shell->height() - 4);
            QVERIFY(Screenshots::near(shot.pixelColor(bar), N3::surface(), 8));
            QCOMPARE(rig.shell->bar()->labels(),
                     (QStringList{"Home", "Live", "Movies", "Series", "Search", "Remote"}));
            // The bar marks Live, the destination selected before the picture was taken.
            QCOMPARE(rig.shell->bar()->selectedEntry(), 1);
        }
    }
};

// The application background and the destination icon under the looks.
class ShellLooks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backdropByLook()
    {
        KitTest::Environment kit;
        const auto render = [] {
            QImage img(200, 200, QImage::Format_ARGB32);
            // Magenta marks pixels the painter leaves alone, so a gap in the backdrop shows up
            // instead of passing as a plausible colour.
            img.fill(Qt::magenta);
            QPainter p(&img);
            ThemeBackdropPainter::current().paint(p, QSizeF(200, 200));
            return img;
        };
        kit.theme().use("luro_carbon");
        kit.theme().setFlat(true);
        QImage flat = render();
        // Two far corners of the same plain colour show that the flat look has no gradient.
        QCOMPARE(flat.pixelColor(10, 10), N3::bg());
        QCOMPARE(flat.pixelColor(190, 190), N3::bg());
        kit.theme().setFlat(false);
        QVERIFY(render().pixelColor(100, 190) != N3::bg()); // the carbon shade
        // The glass scheme in the classic look: the gradient and glows, no picture.
        kit.theme().use("luro_glass_carbon");
        QCOMPARE(ThemeBackdropPainter::current().style, PanelStyle::glass);
        // Choosing a glass scheme does not turn the glass look on; that is a separate switch,
        // which the icon test sets with setGlass.
        QVERIFY(!ThemeBackdropPainter::current().glassy);
        const QImage glass = render();
        // The top and bottom edges must differ, which a plain fill could not do.
        QVERIFY(glass.pixelColor(100, 2) != glass.pixelColor(100, 197));
        QVERIFY(glass.pixelColor(100, 100) != QColor(Qt::magenta));
    }

    void plainIconsDoNotMove()
    {
        KitTest::Environment kit;
        LookIcon icon;
        icon.setIcon({"live_tv", GlyphStyle::outlined});
        icon.setIconSize(32);
        // Active is the state in which an icon could move, so stillness is checked there.
        icon.setActive(true);
        QVERIFY(!icon.isMoving());
        QVERIFY(!icon.drawsPicture());
        // In the glass look a glyph without a picture file stays the plain glyph.
        kit.theme().use("luro_glass_carbon");
        kit.theme().setGlass(true);
        LookIcon mic;
        mic.setIcon({"mic", GlyphStyle::rounded});
        mic.setActive(true);
        QVERIFY(!mic.isMoving());
        QVERIFY(!mic.drawsPicture());
        // The checks above only say what the icons don't do, so this confirms that there are
        // glyphs to draw at all.
        QVERIFY(IconGlyphs::available());
    }
};

LURO_TEST(ShellLooks)
LURO_TEST(ShellFrame)
#include "tst_shell.moc"
