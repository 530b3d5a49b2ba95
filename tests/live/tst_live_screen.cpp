/*
 * Checks the live page as a whole: which channel view it makes, how requests and settings change
 * it, what it shows when loading fails, and how it looks. Most tests activate a source in a
 * LiveRig, open the page with openPage(), post to liveRequest() or press something, let the rig
 * settle, and then read viewKey(), epoch() and the shown group. The epoch counts the requests
 * taken and is part of the key, so a new request gives a new view. The request and the open state
 * of the list view outlive a page, so both are reset after each test.
 */
#include "live_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/guide_grid/live_guide.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/live/list/live_list_view.h"
#include "ui/screens/live/live_screen.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/simple/live_simple_view.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/shell/live_request.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The page under the rig's first page, shown.
LiveScreen *openPage(LiveRig &rig)
{
    // A source and settings made before this call are in place when the page is built; a request
    // posted earlier is taken while the rig settles below.
    auto *page = new LiveScreen(rig.services, [] {}, rig.root);
    // Installs the root's layout, so it can be called once for each rig.
    auto *column = new QVBoxLayout(rig.root);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    QPalette palette = rig.root->palette();
    // The root paints the page background itself, which the screenshot test reads near the corner
    // of the window.
    palette.setColor(QPalette::Window, N3::bg());
    rig.root->setPalette(palette);
    rig.root->setAutoFillBackground(true);
    rig.show();
    // Lets the page take a waiting request and build its view before the caller looks at it.
    rig.settle();
    return page;
}

// The group the channel view shows, whichever view it is.
std::optional<QString> shownGroupOf(LiveScreen *page)
{
    // A cast to the wrong view type gives null, and so does a cast of a null view, so the tests
    // below fall through to nullopt when no known view is shown.
    QWidget *view = page->channelView();
    // An empty cascade has no group at its index, so that is checked before at() is used.
    if (auto *cascade = qobject_cast<LiveCascadeView *>(view))
        return cascade->groups().isEmpty() ? std::nullopt : std::optional(cascade->groups().at(cascade->groupIndex()).id);
    if (auto *guide = qobject_cast<LiveGuide *>(view))
        return guide->groupId();
    if (auto *simple = qobject_cast<LiveSimpleView *>(view))
        return simple->group();
    if (auto *list = qobject_cast<LiveListView::View *>(view))
        return list->openGroupId();
    return std::nullopt;
}

// Gives -1 for a view it can't count, so that it isn't mistaken for a list with no channels.
qsizetype shownChannelsOf(LiveScreen *page)
{
    if (auto *cascade = qobject_cast<LiveCascadeView *>(page->channelView()))
        return cascade->channels().size();
    if (auto *list = qobject_cast<LiveListView::View *>(page->channelView()))
        return list->channels().size();
    return -1;
}

// Saves what the widget draws as a PNG and gives back its path. The page test loads the file
// again, so a picture that wasn't written comes back with no size and fails the size check.
QString shot(QWidget *window, const QString &name)
{
    const QString file = Screenshots::dir() + QLatin1Char('/') + name + QStringLiteral(".png");
    window->grab().toImage().save(file);
    return file;
}

} // namespace

class LivePage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The cascade's preview engines are released on a worker; they end before the process.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }
    // Both are shared by the whole process: a leftover request would be taken by the next test's
    // page, and a group left open could carry over into its list view.
    void cleanup()
    {
        liveRequest().clear();
        LiveListView::setGroupOpen(false);
    }

    void notSignedIn()
    {
        LiveRig rig;
        LiveScreen *page = openPage(rig);
        auto *text = page->findChild<QLabel *>(QStringLiteral("live-not-signed-in"));
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), QStringLiteral("Not signed in"));
        // With no source there is no channel view, hence no key.
        QVERIFY(page->viewKey().isEmpty());
    }

    void failedLoadOffersRetryAndLogin()
    {
        LiveRig rig;
        // The test keeps its own pointer to the source, so it can switch the failure off later
        // while the state goes on using the same object.
        auto source = std::make_shared<FixedLiveSource>();
        source->fail = true;
        awaitTask(rig.state->sources().activate(source, false));
        LiveScreen *page = openPage(rig);
        // The fetch is tried three times, a pause between tries.
        for (int i = 0; i < 10 && rig.state->catalogues().stateOf(MediaKind::live) != LoadState::failed; ++i) {
            // The rig's timers are moved by hand, so the pauses between tries pass at once. Ten
            // rounds of five seconds are the limit, and the state is compared after the loop in
            // case it was never reached.
            rig.timers.advance(std::chrono::seconds(5));
            rig.settle();
        }
        QCOMPARE(rig.state->catalogues().stateOf(MediaKind::live), LoadState::failed);
        rig.settle();
        auto *text = page->findChild<QLabel *>(QStringLiteral("live-failed-text"));
        QVERIFY(text->isVisible());
        // The text is meant for the viewer, so the prefix of a raw error must not show in it.
        QVERIFY2(!text->text().contains(QLatin1String("Exception: ")), qPrintable(text->text()));
        // The retry button has the focus from the start, so a remote can press it without moving
        // first.
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("live-retry"))->hasFocus());
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("live-change-login"))->isVisible());

        source->fail = false;
        page->findChild<QPushButton *>(QStringLiteral("live-retry"))->click();
        for (int i = 0; i < 10 && rig.state->catalogues().stateOf(MediaKind::live) != LoadState::loaded; ++i) {
            rig.timers.advance(std::chrono::seconds(5));
            rig.settle();
        }
        QCOMPARE(rig.state->catalogues().stateOf(MediaKind::live), LoadState::loaded);
        rig.settle();
        // The 0 shows that loading again counted no request.
        QCOMPARE(page->viewKey(), QStringLiteral("cascade0"));
    }

    // Which view a request makes, by the settings in force.
    void viewChoice_data()
    {
        QTest::addColumn<bool>("cascade");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("basic");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shownGroup");
        // The keys tell the view and how it was made. "cascade1" is the cascade after one request;
        // "g" stands before the guide, "s" before the simple view and "l" before the columns, each
        // followed by the epoch. The word at the end is true in the basic layout.
        QTest::newRow("cascade at favourites") << true << "" << false << 1280 << "list" << "fav" << "cascade1" << "fav";
        // The guide opens on the first unlocked provider group.
        QTest::newRow("guide over the cascade") << true << "" << false << 1280 << "guide" << "" << "g1-false" << "news";
        QTest::newRow("saved look at favourites") << false << "big" << false << 1280 << "list" << "fav" << "s1-big-false"
                                                  << "fav";
        // A list request can't be met by the saved guide, so the simple view's "list" look is used
        // in its place.
        QTest::newRow("saved guide gives now and next") << false << "guide" << false << 1280 << "list" << "fav"
                                                        << "s1-list-false" << "fav";
        // A "saved" request names no group; this view then opens on the favourites.
        QTest::newRow("saved view") << false << "cards" << false << 1280 << "saved" << "" << "s1-cards-false" << "fav";
        QTest::newRow("saved guide view") << false << "guide" << false << 1280 << "saved" << "" << "g1-false" << "news";
        // This row and the next stand on either side of the limit: at 699 wide the saved columns
        // give way to the list look, and at 700 they are used.
        QTest::newRow("columns too narrow") << false << "columns" << true << 699 << "saved" << "" << "s1-list-true"
                                            << "fav";
        QTest::newRow("columns") << false << "columns" << true << 700 << "saved" << "" << "l1-columns-true" << "*";
    }
    void viewChoice()
    {
        QFETCH(bool, cascade);
        QFETCH(QString, saved);
        QFETCH(bool, basic);
        QFETCH(int, width);
        QFETCH(QString, view);
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, shownGroup);
        LiveRig rig(QSizeF(width, 720));
        rig.activate(sampleGroups(), sampleChannels());
        // Gives the favourites group a channel; without one it would not be among the groups to
        // open.
        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:2"));
        QVERIFY(rig.ok(rig.state->settings().browse().setLiveCascade(cascade)));
        // An empty value in the table means the setting is left at its default.
        if (!saved.isEmpty())
            QVERIFY(rig.ok(rig.state->settings().browse().setLiveView(saved)));
        if (basic)
            QVERIFY(rig.ok(rig.state->settings().browse().setDashboardLayout(QStringLiteral("basic"))));
        LiveScreen *page = openPage(rig);
        liveRequest().post(view, group.isEmpty() ? std::nullopt : std::optional(group));
        rig.settle();
        // The page has taken the request, so nothing waits for a later page.
        QVERIFY(!liveRequest().value());
        QCOMPARE(page->epoch(), 1);
        QCOMPARE(page->viewKey(), key);
        QTRY_COMPARE(shownGroupOf(page), std::optional(shownGroup));
        // The extra header exists in the basic layout and nowhere else.
        QCOMPARE(page->findChild<QWidget *>(QStringLiteral("live-basic-header")) != nullptr, basic);
        // A request changes no setting.
        QCOMPARE(rig.state->settings().browse().liveCascade(), cascade);
    }

    // Every consumed request makes the view afresh; a request posted before the page was made
    // waits for it; the guide key's request posted twice is taken once.
    void requests()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        // Posted before the page exists, the guide key's request waits, and twice is once.
        QSignalSpy posted(&liveRequest(), &LiveRequestNotifier::changed);
        // Both calls succeed, but the second finds the first request still waiting and posts
        // nothing.
        QVERIFY(openTvGuide(rig.root));
        QVERIFY(openTvGuide(rig.root));
        QCOMPARE(posted.count(), 1);
        LiveScreen *page = openPage(rig);
        QCOMPARE(page->epoch(), 1);
        QVERIFY(page->guide());
        QCOMPARE(page->viewKey(), QStringLiteral("g1-false"));

        liveRequest().post(QStringLiteral("list"), QStringLiteral("sport"));
        rig.settle();
        QCOMPARE(page->epoch(), 2);
        QVERIFY(!page->guide());
        QTRY_COMPARE(shownGroupOf(page), std::optional<QString>(QStringLiteral("sport")));
        // Goes null when the widget is deleted, which is how the test sees below that the old view
        // is really gone.
        QPointer<QWidget> first = page->channelView();

        // Two posts with no settling between them are both taken: the epoch goes from 2 to 4, and
        // the last one decides the group.
        liveRequest().post(QStringLiteral("list"), QStringLiteral("news"));
        liveRequest().post(QStringLiteral("list"), QStringLiteral("*"));
        rig.settle();
        QCOMPARE(page->epoch(), 4);
        QVERIFY(!first);
        QCOMPARE(page->viewKey(), QStringLiteral("cascade4"));
        QTRY_COMPARE(shownGroupOf(page), std::optional<QString>(QStringLiteral("*")));
    }

    // Picking a view ends the guide flag without counting a request; the same pick keeps the view.
    void pickingAView()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        LiveScreen *page = openPage(rig);
        // Opened from the page itself and not by a request, so the key reads g0.
        page->openGuide();
        rig.settle();
        QCOMPARE(page->viewKey(), QStringLiteral("g0-false"));
        // With the cascade on, the guide lies over it and the setting stays as it was.
        QVERIFY(rig.state->settings().browse().liveCascade());

        page->pickView();
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<QPushButton *>(QStringLiteral("choice-cascade")));
        // Choosing the cascade, which is already the setting, is what takes the page out of the
        // guide.
        rig.nav->findChild<QPushButton *>(QStringLiteral("choice-cascade"))->click();
        QTRY_COMPARE(page->viewKey(), QStringLiteral("cascade0"));
        QVERIFY(!page->guide());
        QPointer<QWidget> kept = page->channelView();

        page->pickView();
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<QPushButton *>(QStringLiteral("choice-cascade")));
        rig.nav->findChild<QPushButton *>(QStringLiteral("choice-cascade"))->click();
        rig.settle();
        // The pointer would be null if the same choice had built the view again.
        QVERIFY(kept);

        page->pickView();
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<QPushButton *>(QStringLiteral("choice-big")));
        // A look of the simple view is saved and turns the cascade off too, as the two settings
        // below show.
        rig.nav->findChild<QPushButton *>(QStringLiteral("choice-big"))->click();
        QTRY_COMPARE(page->viewKey(), QStringLiteral("s0-big-false"));
        QCOMPARE(rig.state->settings().browse().liveView(), QStringLiteral("big"));
        QVERIFY(!rig.state->settings().browse().liveCascade());

        // With the cascade off the guide is saved as the view.
        page->openGuide();
        QTRY_COMPARE(page->viewKey(), QStringLiteral("g0-false"));
        QCOMPARE(rig.state->settings().browse().liveView(), QStringLiteral("guide"));
    }

    // A requested locked group asks the PIN; refused, the first group stays; allowed, every
    // group unlocks.
    void lockedGroupRequest()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        rig.setPin(QStringLiteral("2468"));
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        LiveScreen *page = openPage(rig);
        // The group is locked, so the page can't open it at once and puts up the PIN dialog.
        liveRequest().post(QStringLiteral("list"), QStringLiteral("late"));
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
        rig.nav->findChild<PinDialog *>()->findChild<QPushButton *>(QStringLiteral("pin-cancel"))->click();
        rig.settle();
        // Nothing is favourite or watched, so catch-up, still holding one unlocked channel, is the
        // first group.
        QTRY_COMPARE(shownGroupOf(page), std::optional<QString>(QStringLiteral("catchup")));

        // A refused request isn't remembered; it has to be posted again to ask once more.
        liveRequest().post(QStringLiteral("list"), QStringLiteral("late"));
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
        auto *dialog = rig.nav->findChild<PinDialog *>();
        dialog->field()->setText(QStringLiteral("2468"));
        dialog->findChild<QPushButton *>(QStringLiteral("pin-unlock"))->click();
        // The dialog's answer comes back to the page some time after the click, hence the repeated
        // check.
        QTRY_COMPARE(shownGroupOf(page), std::optional<QString>(QStringLiteral("late")));
        QVERIFY(rig.state->liveLists().groupsUnlocked());
        // The group's one channel is listed, so unlocking has opened its contents and not just its
        // name.
        QCOMPARE(shownChannelsOf(page), 1);
    }

    void playsFromTheChannelList()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        QVERIFY(rig.ok(rig.state->settings().browse().setLiveCascade(false)));
        // Posted before the page exists, so the page opens straight on this group.
        liveRequest().post(QStringLiteral("list"), QStringLiteral("news"));
        LiveScreen *page = openPage(rig);
        // The Now and Next look of the simple view: News holds channels 1 and 3.
        FocusTile *second = nullptr;
        // The name holds the place in the list and the channel key. The tile is looked for again
        // until the view has made it, and the assignment keeps the one found.
        QTRY_VERIFY((second = page->findChild<FocusTile *>(QStringLiteral("simple-channel-1-live:3"))));
        second->setFocus();
        rig.settle();
        QTest::keyClick(second, Qt::Key_Return);
        QTRY_COMPARE(rig.services.played.size(), 1);
        // The whole group is handed to the player with the pressed channel as the start, so
        // zapping can go on to the other one.
        QCOMPARE(rig.services.played.first().index, 1);
        QCOMPARE(rig.services.played.first().items.size(), 2);
    }

    // The guide shows only its parts in force: no face of a hidden tile (the corner View button
    // outside the compact layout, the preview in the basic layout) is left drawn over it.
    void guideDrawsNoHiddenTile()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        LiveScreen *page = openPage(rig);
        // A tile's face is a widget of its own, so it can stay visible when the tile is hidden.
        // Gives the name of the first tile whose face and visibility differ, which a failed
        // comparison then prints, or an empty string. The view is asked for at each call, because
        // the request further down replaces it.
        const auto strayFace = [&] {
            for (const FocusTile *tile : page->channelView()->findChildren<FocusTile *>()) {
                if (tile->skin() && tile->skin()->isVisible() != tile->isVisible())
                    return tile->objectName();
            }
            return QString();
        };
        page->openGuide();
        rig.settle();
        QCOMPARE(page->viewKey(), QStringLiteral("g0-false"));
        QCOMPARE(strayFace(), QString());

        // The basic layout is set with the cascade off, and the request then makes a new guide,
        // "g1-true", whose hidden tiles are other ones.
        QVERIFY(rig.ok(rig.state->settings().browse().setLiveCascade(false)));
        QVERIFY(rig.ok(rig.state->settings().browse().setDashboardLayout(QStringLiteral("basic"))));
        liveRequest().post(QStringLiteral("guide"));
        rig.settle();
        QCOMPARE(page->viewKey(), QStringLiteral("g1-true"));
        QCOMPARE(strayFace(), QString());
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("basic");
        // The two rows cover both layouts as well as both sizes, the basic one at the larger size.
        QTest::newRow("1280x720") << QSize(1280, 720) << false;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        QFETCH(bool, basic);
        LiveRig rig(window);
        rig.activate(sampleGroups(), sampleChannels());
        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:2"));
        rig.setPin(QStringLiteral("1357"));
        // The lock and the PIN are there so that askPin() has something to ask for; the group
        // shown is an open one.
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        // The page around the simple view (the cascade has its own pictures).
        QVERIFY(rig.ok(rig.state->settings().browse().setLiveCascade(false)));
        if (basic)
            QVERIFY(rig.ok(rig.state->settings().browse().setDashboardLayout(QStringLiteral("basic"))));
        liveRequest().post(QStringLiteral("list"), QStringLiteral("news"));
        LiveScreen *page = openPage(rig);
        rig.settle();
        // Animations run in real time, which settling the rig doesn't pass.
        QTest::qWait(400); // focus animations
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const QImage pageShot = QImage(shot(rig.scope.get(), QStringLiteral("live-page-") + tag));
        // Holds when one pixel of the picture is one unit of the window; the points read below
        // count on that too.
        QCOMPARE(pageShot.size(), window);
        // The page background, and the requested group open in the simple view.
        QVERIFY(Screenshots::near(pageShot.pixelColor(window.width() - 4, window.height() - 4), N3::bg(), 12));
        QCOMPARE(shownGroupOf(page), std::optional<QString>(QStringLiteral("news")));

        // Started and left waiting, so the dialog stays up while its picture is taken.
        auto asked = startTask(askPin(page));
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
        QTest::qWait(200);
        rig.settle();
        const QImage pinShot = QImage(shot(rig.scope.get(), QStringLiteral("pin-prompt-") + tag));
        QWidget *panel = rig.nav->findChild<QWidget *>(QStringLiteral("pin-panel"));
        // A point 12 pixels inside the panel's right edge, halfway down, clear of the text and
        // buttons. It is mapped to the scope because the picture was taken of that widget.
        const QPoint inPanel = panel->mapTo(rig.scope.get(), QPoint(panel->width() - 12, panel->height() / 2));
        QVERIFY2(Screenshots::near(pinShot.pixelColor(inPanel), N3::surface(), 12), qPrintable(pinShot.pixelColor(inPanel).name()));
        // The scrim darkens the page around the panel.
        const QColor corner = pinShot.pixelColor(window.width() - 4, window.height() - 4);
        // A background with a lightness under 8 is nearly black already and can't be seen to get
        // darker, so the comparison is waived for such a theme.
        QVERIFY(corner.lightness() < N3::bg().lightness() || N3::bg().lightness() < 8);
        // Closing with no answer ends the PIN task, so that it isn't left waiting when the rig is
        // destroyed.
        rig.nav->findChild<PinDialog *>()->close(std::nullopt);
        QTRY_VERIFY(asked->finished);
    }
};

LURO_TEST(LivePage)
#include "tst_live_screen.moc"
