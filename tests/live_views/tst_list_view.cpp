/*
 * Opens the live channel list on a rig and checks its rows, its now-and-next panel, its channel
 * menu and what they write to settings, favourites and the player. A test that needs the view
 * activates a source with groups and channels, opens the view through openList and reads it back
 * through its accessors. Tasks that must stay pending, such as one waiting for a dialog, are
 * detached, while awaitTask runs a task to its end. The open-group flag is static and shared by
 * all views, so it is cleared after each test.
 */
#include "views_rig.h"

#include "state/viewers.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/guide_preferences.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/list/list_rows.h"
#include "ui/screens/live/list/live_list_view.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/channel_menu.h"

#include <QApplication>
#include <QScrollBar>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QWindow>

namespace {

// Without a group the view gets no request and ends on the all-channels group, whose id is "*".
// With one it tries to open that group, which a lock can prevent.
LiveListView::View *openList(LiveRig &rig, std::optional<QString> group = std::nullopt)
{
    auto *view = new LiveListView::View(rig.services, std::move(group), {}, rig.root);
    placeView(rig, view);
    return view;
}

// Null when the list has no tile at the index, as for a row out of view in a virtual list. The
// cast is unchecked and holds as long as the channel list puts nothing but ListChannelBody into
// its tiles.
ListChannelBody *rowAt(LiveListView::View *view, int index)
{
    FocusTile *tile = view->channelList()->tileAt(index);
    return tile ? static_cast<ListChannelBody *>(tile->content()) : nullptr;
}

// Answers the channel menu that the view opens with the option.
void chooseInMenu(LiveRig &rig, LiveListView::View *view, int index, const QString &option)
{
    // Detached, because the task waits for the menu's answer, and that answer is given further
    // down in this same function.
    detach(view->channelMenu(index), QStringLiteral("test"));
    QTRY_VERIFY(rig.scope->findChild<ChannelMenuDialog *>());
    // The answer is an option's id, one of those that channelMenuOptions lists, such as "fav" or
    // "hide".
    rig.scope->findChild<ChannelMenuDialog *>()->close(option);
    rig.settle();
    // The old dialog has to be gone before the helper returns, or the findChild of a following
    // call could pick it up instead of the new one.
    QTRY_VERIFY(!rig.scope->findChild<ChannelMenuDialog *>());
    rig.settle();
}

// Keeps the ids in menu order, so one compare with a string list checks both which options there
// are and how they are sorted.
QStringList optionIds(const QList<ChannelMenuOption> &options)
{
    QStringList out;
    for (const ChannelMenuOption &option : options)
        out << option.id;
    return out;
}

} // namespace

// A test that needs a view builds its own rig, so settings, favourites and played items start
// afresh each time. Within one test the steps often build on each other.
class ListView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after a failed test as well, so a test that stopped with the flag set does not change
    // the start of the next one.
    void cleanup() { LiveListView::setGroupOpen(false); }

    // With no request the first group, "*", is opened and its first channel selected. All channels
    // do not count as an opened group, so the flag stays false.
    void opensAllChannels()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig);
        QCOMPARE(view->openGroupId(), std::optional<QString>(QStringLiteral("*")));
        QCOMPARE(view->groups().first().id, QStringLiteral("*"));
        QCOMPARE(view->selected()->key(), QStringLiteral("live:1"));
        QCOMPARE(view->channelsTitle()->text(), QStringLiteral("CHANNELS · ALL CHANNELS"));
        // No listings are served here, so the panel has no programme to name and shows the plain
        // word instead.
        QCOMPARE(view->nowNext()->texts().title, QStringLiteral("Live"));
        QVERIFY(!LiveListView::groupOpen());
    }

    // The focused first row grows by 2 % with its ring around it: all of it stays inside the list.
    void focusedFirstRowIsWhole()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig);
        QTRY_VERIFY(view->channelList()->tileAt(0));
        FocusTile *first = view->channelList()->tileAt(0);
        first->setFocus();
        // The scale runs up to 1.02 over time; the rectangle below is worth measuring only once
        // the row has its full size.
        QTRY_COMPARE(first->currentScale(), 1.02);
        // The room at the list's ends is what takes up the growth and the ring of the first row.
        QVERIFY(view->channelList()->endRoom() > 0);
        const QRect content = first->contentRectInHost();
        const qreal ring = Layout::focusRing();
        // The rectangle is in the host's coordinates, so 0 is the upper edge. The ring lies
        // outside the content and is taken off the top before the compare.
        QVERIFY2(content.top() - ring >= 0, qPrintable(QString::number(content.top())));
        // Still at 0: the row must fit through the room kept for it, not because the list
        // scrolled.
        QCOMPARE(view->channelList()->verticalScrollBar()->value(), 0);
    }

    void requestedGroupAndBack()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig, QStringLiteral("news"));
        // Polled, since the requested group need not be open yet when openList returns.
        QTRY_COMPARE(view->openGroupId(), std::optional<QString>(QStringLiteral("news")));
        // A group opened by request sets the flag, whereas one chosen with selectGroup further
        // down clears it.
        QVERIFY(LiveListView::groupOpen());
        QCOMPARE(view->channelsTitle()->text(), QStringLiteral("CHANNELS · NEWS"));

        // Back with a requested group open: all channels again, and the flag cleared.
        FocusTile *row = view->channelList()->tileAt(0);
        row->setFocus();
        // The key goes to the focused row, not to the view, so it has to travel up through the
        // parents as a real Back does.
        QTest::keyClick(row, Qt::Key_Escape);
        QCOMPARE(view->openGroupId(), std::optional<QString>(QStringLiteral("*")));
        QVERIFY(!LiveListView::groupOpen());
        // The next Back is the shell's.
        QKeyEvent back(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Sent by hand instead of with keyClick, so that the event can be read afterwards. An
        // event starts out accepted, so the view has to ignore it actively for the check to hold.
        QCoreApplication::sendEvent(view, &back);
        QVERIFY(!back.isAccepted());

        // A group tile clears the flag too; activating the open one selects its first channel.
        LiveListView::setGroupOpen(true);
        QVERIFY(awaitTask(view->selectGroup(QStringLiteral("sport"), QStringLiteral("Sport"))).ok());
        QVERIFY(!LiveListView::groupOpen());
        QCOMPARE(view->selected()->key(), QStringLiteral("live:2"));
        // The first view is gone before the flag is set again; the clearing checked at the end can
        // then come only from the second view.
        delete view;
        LiveListView::setGroupOpen(true);
        (new LiveListView::View(rig.services, std::nullopt, {}, rig.root))->deleteLater();
        // Delivers the deleteLater at once, without a return to the event loop, so the view is
        // destroyed before the flag is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!LiveListView::groupOpen()); // a view that goes takes the flag with it
    }

    void lockedRequestRefused()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        // The PIN and the lock are set before the view is made, because the request is tested
        // against them as the view opens.
        rig.setPin(QStringLiteral("1234"));
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        LiveListView::View *view = openList(rig, QStringLiteral("late"));
        QTRY_VERIFY(rig.scope->findChild<PinDialog *>());
        // The answer false stands for a wrong entry, as the message that follows shows.
        rig.scope->findChild<PinDialog *>()->close(false);
        QTRY_VERIFY(rig.host->messages().contains(QStringLiteral("Wrong PIN"))); // the count is written
        // After the refusal no group is open at all, not even "*". The title still reads ALL
        // CHANNELS, so the id is what tells the two states apart, together with the empty-list
        // label.
        QVERIFY(!view->openGroupId());
        QVERIFY(!LiveListView::groupOpen());
        QCOMPARE(view->channelsTitle()->text(), QStringLiteral("CHANNELS · ALL CHANNELS"));
        QCOMPARE(view->findChild<QLabel *>(QStringLiteral("list-empty"))->text(), QStringLiteral("No channels in this group"));
    }

    void channelNumbers()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig);
        QCOMPARE(rowAt(view, 0)->number(), std::optional<int>(1));
        // A number is the row's place in the shown group plus one: row 3 has number 4. After the
        // change to sport, live:2 is in row 0 and gets 1.
        QCOMPARE(rowAt(view, 3)->number(), std::optional<int>(4));
        QVERIFY(awaitTask(view->selectGroup(QStringLiteral("sport"), QStringLiteral("Sport"))).ok());
        QCOMPARE(rowAt(view, 0)->number(), std::optional<int>(1)); // numbers restart in every group
        QVERIFY(rig.ok(rig.state->settings().browse().setShowChannelNumbers(false)));
        // The compare below is not polled, so the rows must take up the changed setting during
        // this very call.
        rig.state->notifyListeners();
        QCOMPARE(rowAt(view, 0)->number(), std::nullopt);
    }

    void menuOptions()
    {
        const MediaItem grouped = liveChannel("1", "World News", "news");
        // The order is part of the check: the label tests below rely on "fav" standing at index 1.
        QCOMPARE(optionIds(channelMenuOptions(grouped, false)),
                 QStringList({"watch", "fav", "multi", "hide", "picks", "picksGroup"}));
        QCOMPARE(channelMenuOptions(grouped, false)[1].label, QStringLiteral("Add to Favourites"));
        QCOMPARE(channelMenuOptions(grouped, true)[1].label, QStringLiteral("Remove from Favourites"));
        // A channel without a group has nothing that could be added as a group, so that option is
        // left out.
        QVERIFY(!optionIds(channelMenuOptions(liveChannel("6", "Loose", std::nullopt), false)).contains("picksGroup"));
    }

    // The writes run one after another on the same view, so their order matters: the picks source
    // set by the first is replaced by the second, and the row indices hold until a channel is
    // hidden.
    void menuWrites()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig);
        GuidePreferences &guide = rig.state->settings().guide();

        // Each write ends with its notice.
        chooseInMenu(rig, view, 0, QStringLiteral("picks"));
        QTRY_COMPARE(rig.host->lastMessage(), QStringLiteral("World News added to Top picks. Change it in Settings → Live TV."));
        QVERIFY(guide.picksChannels().contains(QStringLiteral("live:1")));
        // Adding a channel also switches the source of the picks to channels; adding a group below
        // switches it to categories.
        QCOMPARE(guide.picksSource(), QStringLiteral("channels"));

        chooseInMenu(rig, view, 1, QStringLiteral("picksGroup"));
        QTRY_COMPARE(rig.host->lastMessage(), QStringLiteral("Group added to Top picks. Change it in Settings → Live TV."));
        // What is stored is the group of the channel in row 1, not the channel: live:2 belongs to
        // sport.
        QVERIFY(guide.picksCategories().contains(QStringLiteral("sport")));
        QCOMPARE(guide.picksSource(), QStringLiteral("categories"));

        chooseInMenu(rig, view, 1, QStringLiteral("fav"));
        QVERIFY(rig.state->viewers().isFavouriteChannel(QStringLiteral("live:2")));
        QTRY_COMPARE(rig.host->lastMessage(), QStringLiteral("Sky Sports added to Favourites"));

        // Selects live:3 before it is hidden, which makes it possible to see below that the
        // selection outlives its row.
        view->channelList()->tileAt(2)->setFocus();
        QCOMPARE(view->selected()->key(), QStringLiteral("live:3"));
        chooseInMenu(rig, view, 2, QStringLiteral("hide"));
        QVERIFY(rig.state->settings().browse().hiddenChannels().contains(QStringLiteral("live:3")));
        QTRY_COMPARE(rig.host->lastMessage(), QStringLiteral("Local News hidden. Bring it back in Settings → Live TV."));
        // Polled, because the view drops the hidden channel from its list some time after the
        // setting is written.
        QTRY_VERIFY(std::none_of(view->channels().cbegin(), view->channels().cend(),
                                 [](const MediaItem &c) { return c.key() == QLatin1String("live:3"); }));
        QCOMPARE(view->selected()->key(), QStringLiteral("live:3")); // stays until another row is focused

        chooseInMenu(rig, view, 0, QStringLiteral("watch"));
        QTRY_COMPARE(rig.services.played.size(), 1);
        // The index is the place in the list handed to the player, here the first row.
        QCOMPARE(rig.services.played.first().index, 0);
    }

    // The menu opened and answered with keys from the window, as the user presses them.
    void menuByKeys()
    {
        LiveRig rig;
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig);
        QTRY_VERIFY(view->channelList()->tileAt(1));
        view->channelList()->tileAt(1)->setFocus();
        // A key sent to the window goes to whichever widget has the focus, so the row must hold it
        // before the menu key is pressed.
        QTRY_VERIFY(view->channelList()->tileAt(1)->hasFocus());
        QWindow *window = rig.scope->windowHandle();
        QTest::keyClick(window, Qt::Key_Menu);
        QTRY_VERIFY(rig.scope->findChild<ChannelMenuDialog *>());
        // Waiting for the first option matters: a Down sent before the menu has taken the focus
        // would go elsewhere.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("channel-menu-watch"));
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("channel-menu-fav"));
        QTest::keyClick(window, Qt::Key_Return);
        // Down went from "watch" to "fav", so Return makes live:2, the channel in row 1, a
        // favourite.
        QTRY_VERIFY(rig.state->viewers().isFavouriteChannel(QStringLiteral("live:2")));
        QTRY_VERIFY(!rig.scope->findChild<ChannelMenuDialog *>());
    }

    void watchOnceAndCopies()
    {
        LiveRig rig;
        // The last two channels share id and group and so cannot be told apart by key, only by
        // their index.
        auto source = activateFresh(rig, {liveGroup("news", "News")},
                                    {liveChannel("1", "World News", "news"), liveChannel("7", "Copy", "news"),
                                     liveChannel("7", "Copy", "news")});
        // The gate holds back the play link until succeed is called, which keeps the first watch
        // pending while the second arrives.
        source->gate = SharedOutcome<>();
        LiveListView::View *view = openList(rig, QStringLiteral("news"));
        QTRY_COMPARE(view->channels().size(), 3);
        detach(view->watch(2), QStringLiteral("test"));
        // Comes while the first link is still being resolved and must be dropped, not queued: one
        // play is recorded at the end.
        detach(view->watch(1), QStringLiteral("test"));
        rig.settle();
        source->gate->succeed();
        QTRY_VERIFY(!view->watching());
        QCOMPARE(rig.services.played.size(), 1);
        // A search by key would find the first copy and give 1; the 2 shows that the chosen index
        // itself is passed on.
        QCOMPARE(rig.services.played.first().index, 2);

        // Without the gate the source answers straight away, and refuse makes that answer a
        // failure.
        source->gate.reset();
        source->refuse = true;
        // The task ends well although the link was refused: the view turns the failure into a
        // message and is ready for the next watch.
        QVERIFY(awaitTask(view->watch(0)).ok());
        QCOMPARE(rig.host->messages().last(), QStringLiteral("The provider did not return a play link."));
        QVERIFY(!view->watching());
    }

    void onlyRowsInViewAskForTheGuide()
    {
        LiveRig rig(QSizeF(1280, 720));
        activateFresh(rig, {liveGroup("big", "Big")}, manyChannels(5000));
        const auto served = serveListings(*rig.state);
        LiveListView::View *view = openList(rig);
        QCOMPARE(view->channels().size(), 5000);
        // The bound is tied to the rows a 720 high window can show, not to the 5000 channels. The
        // check for live:1 below makes sure that requests were made at all.
        QVERIFY2(served->asked.size() <= 24, qPrintable(QString::number(served->asked.size())));
        QVERIFY(served->asked.contains(QStringLiteral("live:1")));
    }

    void rowAndPanelTexts()
    {
        LiveRig rig;
        // With a programme from 20:00 to 21:00, a clock at 20:15 gives an elapsed share of 15/60,
        // the 0.25 expected below.
        rig.clock.set(rigTime(20, 15));
        const auto served = serveListings(*rig.state);
        EpgProgramme news = programmeAt("Evening News", 20, 0, 60);
        news.description = QStringLiteral("The day's stories.");
        // The listings are in place before the view is opened and asks for them.
        served->byKey.insert(QStringLiteral("live:1"), {news, programmeAt("Late Film", 21, 0, 90)});
        activateFresh(rig, sampleGroups(), sampleChannels());
        LiveListView::View *view = openList(rig);
        // The bar appears once the listing has reached the row, so the texts are read after it.
        QTRY_VERIFY(rowAt(view, 0)->texts().bar);
        QCOMPARE(rowAt(view, 0)->texts().line, QStringLiteral("20:00  Evening News"));
        QCOMPARE(rowAt(view, 0)->texts().share, 0.25);
        // Nothing was served for the second channel, so its line falls back to the plain word.
        QCOMPARE(rowAt(view, 1)->texts().line, QStringLiteral("Live"));
        const NowNextTexts panel = view->nowNext()->texts();
        QCOMPARE(panel.times, QStringLiteral("20:00 – 21:00"));
        QCOMPARE(panel.description, QStringLiteral("The day's stories."));
        QCOMPARE(panel.next, QStringLiteral("Next  21:00  Late Film"));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        LiveRig rig{QSizeF(size)};
        rig.clock.set(rigTime(20, 15));
        const auto served = serveListings(*rig.state);
        EpgProgramme news = programmeAt("Evening News", 20, 0, 60);
        news.description = QStringLiteral("The day's stories from home and abroad, with the weather.");
        served->byKey.insert(QStringLiteral("live:1"), {news, programmeAt("Late Film", 21, 0, 90)});
        served->byKey.insert(QStringLiteral("live:2"), {programmeAt("Premier League Live", 19, 30, 120)});
        QList<MediaItem> channels = sampleChannels();
        channels << manyChannels(14);
        activateFresh(rig, sampleGroups() << liveGroup("big", "Entertainment"), channels);
        rig.state->viewers().toggleFavouriteChannel(QStringLiteral("live:2"));
        LiveListView::View *view = openList(rig);
        view->channelList()->tileAt(0)->setFocus();
        rig.settle();
        // The tag of the data row ends the picture's name, as in live-list-1280x720, so the two
        // sizes do not overwrite each other.
        const QImage shot = saveShot(rig.scope.get(), QStringLiteral("live-list-") + QTest::currentDataTag());

        FocusTile *open = view->groupList()->tileAt(0);
        // Group tile 0 is the open group: 5 pixels above its lower edge it must show the
        // background with 15 % of the accent mixed in, within a tolerance of 24.
        const QColor openFill = colourInside(shot, rig.scope.get(), open, QPoint(open->width() / 2, open->height() - 5));
        QVERIFY2(Screenshots::near(openFill, N3::mix(N3::bg(), N3::accent(), 0.15), 24), qPrintable(openFill.name()));
        // The focus was put on row 0, so row 3 must show the plain surface colour.
        FocusTile *row = view->channelList()->tileAt(3);
        const QColor rowFill = colourInside(shot, rig.scope.get(), row, QPoint(row->width() / 2, 4));
        QVERIFY2(Screenshots::near(rowFill, N3::surface(), 24), qPrintable(rowFill.name()));
        // Three pixels in from the lower left corner there must be bare background, which shows
        // that nothing is painted up to the window's edge.
        const QColor corner = shot.pixelColor(3, shot.height() - 3);
        QVERIFY2(Screenshots::near(corner, N3::bg(), 24), qPrintable(corner.name()));
    }
};

LURO_TEST(ListView)
#include "tst_list_view.moc"
