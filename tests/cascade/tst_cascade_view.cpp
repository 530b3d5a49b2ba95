#include "cascade_rig.h"

#include "support/test_registry.h"

#include "platform/media/media_engine.h"

#include "services/storage/library_store.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/cascade/cascade_rows.h"
#include "ui/screens/live/cascade/live_workspace.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/sources.h"

#include <QTest>

using namespace std::chrono_literals;
using Zone = LiveCascadeView::Zone;

namespace {

// Opens a catalogue without a source: groups "*", "news", "sport", "late" in this order.
LiveCascadeView *openSample(CascadeRig &rig, std::optional<QString> group = std::nullopt)
{
    rig.apply(cascadeGroups(), cascadeChannels());
    return rig.open(std::move(group));
}

} // namespace

class CascadeViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Engines are released on a worker; the last ones end before the process does.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }
    void keysAcrossTheColumns()
    {
        CascadeRig rig;
        LiveCascadeView *view = openSample(rig);
        QCOMPARE(rig.focused(), QStringLiteral("g-*"));
        QCOMPARE(view->zone(), Zone::context);

        // The View button above the first row: Up and Right stay, Escape is not the view's.
        rig.key(Qt::Key_Up);
        QCOMPARE(rig.focused(), QStringLiteral("view-button"));
        rig.key(Qt::Key_Up);
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Escape);
        QCOMPARE(rig.focused(), QStringLiteral("view-button"));
        QVERIFY(rig.actions.isEmpty());
        rig.key(Qt::Key_Down); // the channel column was not active: back to the group row
        QCOMPARE(rig.focused(), QStringLiteral("g-*"));

        // Moving onto an unlocked group selects it at once.
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("g-news"));
        QCOMPARE(view->groupIndex(), 1);
        QCOMPARE(view->channels().size(), 3);
        rig.key(Qt::Key_Right);
        QCOMPARE(rig.focused(), QStringLiteral("c-0-live:1"));
        QCOMPARE(view->zone(), Zone::media);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Down); // the last row keeps the focus
        QCOMPARE(rig.focused(), QStringLiteral("c-2-live:3"));
        rig.key(Qt::Key_Up);
        rig.key(Qt::Key_Up);
        rig.key(Qt::Key_Up); // from the first channel row to the View button
        QCOMPARE(rig.focused(), QStringLiteral("view-button"));
        rig.key(Qt::Key_Down); // the channel column was active: back to the highlighted channel
        QCOMPARE(rig.focused(), QStringLiteral("c-0-live:1"));
        rig.key(Qt::Key_Down);

        // Left steps back to the selected group; OK there returns to the channel highlighted last.
        rig.key(Qt::Key_Left);
        QCOMPARE(rig.focused(), QStringLiteral("g-news"));
        QCOMPARE(view->zone(), Zone::context);
        rig.key(Qt::Key_Return);
        QTRY_COMPARE(rig.focused(), QStringLiteral("c-1-live:2"));
        rig.key(Qt::Key_Escape);
        QCOMPARE(rig.focused(), QStringLiteral("g-news"));

        // OK on another group moves into its first channel.
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("g-sport"));
        rig.key(Qt::Key_Return);
        QTRY_COMPARE(rig.focused(), QStringLiteral("c-0-live:4"));

        // Left, Escape or Back in the first column leave through the page's action.
        rig.key(Qt::Key_Left);
        rig.key(Qt::Key_Left);
        rig.key(Qt::Key_Escape);
        rig.key(Qt::Key_Back);
        QCOMPARE(rig.actions, (QStringList{"back", "back", "back"}));
        QCOMPARE(rig.focused(), QStringLiteral("g-sport"));
    }

    void keysInTheWorkspace()
    {
        CascadeRig rig;
        LiveCascadeView *view = openSample(rig);
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("c-1-live:2"));
        rig.key(Qt::Key_Right); // opens the workspace with the highlighted channel current at once
        QCOMPARE(rig.focused(), QStringLiteral("cascade-watch"));
        QCOMPARE(view->zone(), Zone::workspace);
        QCOMPARE(view->currentChannel(), 1);
        QCOMPARE(view->workspace()->channel().key(), QStringLiteral("live:2"));

        const QList<QPair<int, QString>> moves{
            {Qt::Key_Right, "cascade-watch"},     {Qt::Key_Up, "cascade-watch"},
            {Qt::Key_Down, "cascade-favourite"},  {Qt::Key_Right, "cascade-guide"},
            {Qt::Key_Right, "cascade-multiview"}, {Qt::Key_Right, "cascade-multiview"},
            {Qt::Key_Down, "cascade-multiview"},  {Qt::Key_Up, "cascade-watch"},
            {Qt::Key_Down, "cascade-favourite"},  {Qt::Key_Right, "cascade-guide"},
            {Qt::Key_Left, "cascade-favourite"},  {Qt::Key_Left, "c-1-live:2"},
        };
        for (const auto &[key, expected] : moves) {
            rig.key(key);
            QCOMPARE(rig.focused(), expected);
        }
        QCOMPARE(view->zone(), Zone::media);
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Escape); // Escape in the workspace steps back like Left
        QCOMPARE(rig.focused(), QStringLiteral("c-1-live:2"));

        // The Guide button runs the page's guide action.
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Return);
        QTRY_COMPARE(rig.actions, QStringList{"guide"});
    }

    void narrowLayoutSwapsChannelsForTheWorkspace()
    {
        CascadeRig rig(QSizeF(900, 700));
        LiveCascadeView *view = openSample(rig);
        const double s = Ui::scale();
        const int extra = rig.scope->width() - view->width();
        rig.scope->resize(qRound(980 * s) + extra, 700);
        rig.settle();
        QVERIFY2(!view->narrow(), qPrintable(QString::number(view->width() / s)));
        rig.scope->resize(qRound(979 * s) + extra, 700);
        rig.settle();
        QVERIFY(view->narrow());

        QWidget *channels = view->findChild<QWidget *>("cascade-media-column");
        QWidget *workspace = view->findChild<QWidget *>("cascade-workspace-column");
        QVERIFY(channels->isVisible());
        QVERIFY(!workspace->isVisible());
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Right);
        QVERIFY(view->workspaceOpen());
        QVERIFY(!channels->isVisible());
        QVERIFY(workspace->isVisible());
        QCOMPARE(rig.focused(), QStringLiteral("cascade-watch"));
        rig.settle();
        QVERIFY(view->anchors()->links().isEmpty()); // no curve while the workspace replaces the channels
        rig.key(Qt::Key_Left);
        QVERIFY(!view->workspaceOpen());
        QVERIFY(channels->isVisible());
        QCOMPARE(rig.focused(), QStringLiteral("c-1-live:2"));
        QCOMPARE(view->zone(), Zone::media);
    }

    void workspaceFollowsTheHighlightAfterItRests()
    {
        CascadeRig rig;
        LiveCascadeView *view = openSample(rig);
        rig.key(Qt::Key_Right);
        rig.settle();
        QList<ConnectorLink> links = view->anchors()->links();
        QCOMPARE(links.size(), 2); // group row to channel row, channel row to the preview frame
        for (int i = 0; i < 3; ++i) {
            rig.key(Qt::Key_Down);
            rig.timers.advance(100ms);
            rig.settle();
            QCOMPARE(view->focusedChannel(), i + 1);
            QCOMPARE(view->currentChannel(), 0);
            QVERIFY(view->anchors()->links() != links); // the curve follows every move
            links = view->anchors()->links();
        }
        QCOMPARE(view->workspace()->channel().key(), QStringLiteral("live:1"));
        rig.timers.advance(139ms);
        QCOMPARE(view->currentChannel(), 0);
        rig.timers.advance(1ms);
        rig.settle();
        QCOMPARE(view->currentChannel(), 3);
        QCOMPARE(view->workspace()->channel().key(), QStringLiteral("live:4"));
        QVERIFY(rig.timers.asked.contains(LiveCascadeView::kChannelRest));
    }

    void emptyGroupOffersASource()
    {
        CascadeRig rig;
        QVERIFY(awaitTask(rig.state->sources().startDemo()).ok());
        QVERIFY(awaitTask(rig.state->sources().leaveExamples()).ok());
        LiveCascadeView *view = rig.open();
        QCOMPARE(view->groups().size(), 1);
        QVERIFY(view->findChild<QWidget *>("cascade-no-channels")->isVisible());
        QVERIFY(rig.state->catalogues().nothingAddedYet());
        QWidget *offer = view->addSourceButton();
        QVERIFY(offer && offer->isVisible());
        rig.key(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), offer);
        for (int key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Right})
            rig.key(key);
        QCOMPARE(QApplication::focusWidget(), offer);
        rig.key(Qt::Key_Left);
        QCOMPARE(rig.focused(), QStringLiteral("g-*"));
        QVERIFY(rig.actions.isEmpty());
    }

    // Passing over a locked group only highlights it; OK or Right asks the PIN, once.
    void lockedGroupAsksOnOkOrRight()
    {
        CascadeRig rig;
        rig.setPin(QStringLiteral("1234"));
        rig.apply(cascadeGroups(), cascadeChannels());
        rig.lockGroups({QStringLiteral("late")});
        LiveCascadeView *view = rig.open();
        for (int i = 0; i < 3; ++i)
            rig.key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("g-late"));
        QCOMPARE(view->groupIndex(), 2); // still Sport
        QCOMPARE(view->focusedGroup(), 3);
        QVERIFY(!rig.nav->findChild<PinDialog *>());
        rig.key(Qt::Key_Up);
        rig.key(Qt::Key_Down); // back over it: still no question
        QVERIFY(!rig.nav->findChild<PinDialog *>());

        rig.key(Qt::Key_Return);
        answerPin(rig, std::nullopt);
        QTRY_VERIFY(!rig.nav->findChild<PinDialog *>());
        rig.settle();
        QVERIFY(!rig.nav->findChild<PinDialog *>()); // the focus coming back asks nothing
        QCOMPARE(view->groupIndex(), 2);
        QVERIFY(rig.state->liveLists().isLockedGroup(QStringLiteral("late")));

        QCOMPARE(rig.focused(), QStringLiteral("g-late"));
        rig.key(Qt::Key_Right);
        answerPin(rig, QStringLiteral("1234"));
        QTRY_COMPARE(view->groupIndex(), 3);
        QVERIFY(!rig.state->liveLists().isLockedGroup(QStringLiteral("late")));
        QTRY_COMPARE(rig.focused(), QStringLiteral("c-0-live:6"));
        QCOMPARE(view->zone(), Zone::media);
    }

    void requestedGroupAtStart_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("typed"); // empty: cancel
        QTest::addColumn<QString>("selected");
        QTest::newRow("plain") << "sport" << false << "" << "sport";
        QTest::newRow("locked, right PIN") << "late" << true << "1234" << "late";
        QTest::newRow("locked, wrong PIN") << "late" << true << "9999" << "*";
        QTest::newRow("locked, cancelled") << "late" << true << "" << "*";
        QTest::newRow("gone") << "nowhere" << false << "" << "*";
    }
    void requestedGroupAtStart()
    {
        QFETCH(QString, group);
        QFETCH(bool, locked);
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        CascadeRig rig;
        rig.setPin(QStringLiteral("1234"));
        rig.apply(cascadeGroups(), cascadeChannels());
        rig.lockGroups({QStringLiteral("late")});
        LiveCascadeView *view = rig.open(group);
        if (locked)
            answerPin(rig, typed.isEmpty() ? std::nullopt : std::optional<QString>(typed));
        QTRY_COMPARE(view->groups().at(view->groupIndex()).id, selected);
        QTRY_COMPARE(rig.focused(), QStringLiteral("g-") + selected);
        QCOMPARE(view->zone(), Zone::context);
        QVERIFY(!rig.nav->findChild<PinDialog *>());
    }

    // After the player the view finds its group by id ("recent" now stands before "*").
    void selectionComesBackAfterThePlayer()
    {
        CascadeRig rig;
        rig.activate(cascadeGroups(), cascadeChannels());
        LiveCascadeView *view = rig.open();
        QCOMPARE(view->groups().first().id, QStringLiteral("*"));
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        QVERIFY(awaitTask(view->watch(1)).ok());
        rig.settle();
        QCOMPARE(rig.services.played.size(), 1);
        QCOMPARE(rig.services.played[0].index, 1);
        QCOMPARE(rig.services.played[0].items.size(), 6);
        QCOMPARE(view->groups().at(0).id, QStringLiteral("recent"));
        QCOMPARE(view->groups().at(view->groupIndex()).id, QStringLiteral("*"));
        QCOMPARE(view->groupIndex(), 1);
        QCOMPARE(view->focusedChannel(), 1);
        QCOMPARE(view->currentChannel(), 1);
        QCOMPARE(rig.focused(), QStringLiteral("c-1-live:2"));
        QCOMPARE(view->zone(), Zone::media);
        QVERIFY(!view->watching());
        QCOMPARE(LiveCascadeView::rememberedGroup(), QStringLiteral("*"));
        QCOMPARE(LiveCascadeView::rememberedChannel(), QStringLiteral("live:2"));

        // From "Recently watched" the highlight follows the channel to the top.
        rig.timers.advance(1s);
        QVERIFY(awaitTask(view->watch(3)).ok());
        rig.settle();
        QVERIFY(awaitTask(view->setGroup(0)).ok());
        QCOMPARE(view->channels().at(1).key(), QStringLiteral("live:2"));
        rig.timers.advance(1s);
        QVERIFY(awaitTask(view->watch(1)).ok());
        rig.settle();
        QCOMPARE(rig.services.played.size(), 3);
        QCOMPARE(view->groups().at(view->groupIndex()).id, QStringLiteral("recent"));
        QCOMPARE(view->focusedChannel(), 0);
        QCOMPARE(view->channels().at(0).key(), QStringLiteral("live:2"));

        // A channel gone when the player closes leaves the highlight where it was.
        QVERIFY(awaitTask(view->setGroup(1)).ok());
        view->channelList()->setCurrentIndex(4, true);
        rig.settle();
        rig.services.onPlayer = [&] { awaitTask(rig.state->liveLists().hideChannel(*rig.state->catalogues().byKey(QStringLiteral("live:5")))); };
        QVERIFY(awaitTask(view->watch(4)).ok());
        rig.settle();
        QCOMPARE(view->groups().at(view->groupIndex()).id, QStringLiteral("*"));
        QCOMPARE(view->channels().size(), 5);
        QCOMPARE(view->focusedChannel(), 4);
    }

    // A new view lands on the channel played last, also far down a long list, with rows made
    // for the visible slots only.
    void newViewReturnsToTheLastChannel()
    {
        CascadeRig rig;
        QList<MediaItem> many;
        many.reserve(81'000);
        for (int i = 0; i < 81'000; ++i)
            many << cascadeChannel(QString::number(i), QStringLiteral("Channel %1").arg(i), "all");
        rig.apply({Category{"all", "All", MediaKind::live}}, many);
        LiveCascadeView *first = rig.open();
        awaitTask(first->watch(80'000)); // no source: the start fails, the choice is remembered
        rig.settle();
        delete first;
        rig.view = nullptr;
        LiveCascadeView *view = rig.open();
        QTRY_COMPARE(view->focusedChannel(), 80'000);
        QCOMPARE(view->currentChannel(), 80'000);
        QCOMPARE(rig.focused(), QStringLiteral("c-80000-live:80000"));
        QCOMPARE(view->zone(), Zone::media);
        QVERIFY2(view->channelList()->tileCount() < 40, qPrintable(QString::number(view->channelList()->tileCount())));
        // Rows read the state's list in place: binding and moving copy none of its 81,000 channels.
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Up);
        QCOMPARE(view->channels().constData(),
                 rig.state->liveLists().liveGroupChannels(view->groups().at(view->groupIndex()).id).constData());

        // Choosing a group forgets the channel: the next view lands on the group row.
        rig.key(Qt::Key_Left);
        rig.key(Qt::Key_Down);
        QCOMPARE(LiveCascadeView::rememberedGroup(), QStringLiteral("all"));
        QVERIFY(!LiveCascadeView::rememberedChannel());
        delete view;
        rig.view = nullptr;
        view = rig.open();
        QTRY_COMPARE(rig.focused(), QStringLiteral("g-all"));
    }

    // Rows bound to other channels as the list scrolls show in their badges what a badge made
    // afresh for the channel shows: the kind and the logo.
    void rowsRebindTheirBadges()
    {
        CascadeRig rig;
        QList<MediaItem> mixed;
        for (int i = 0; i < 120; ++i) {
            const QString id = QString::number(i);
            MediaItem channel({.id = id, .kind = MediaKind::live,
                               .name = (i % 2 ? QStringLiteral("Sport %1") : QStringLiteral("News %1")).arg(i),
                               .categoryId = QStringLiteral("all"),
                               .icon = i % 3 ? std::nullopt : std::optional<QString>(QStringLiteral("http://127.0.0.1:9/") + id)});
            mixed << channel;
        }
        rig.apply({Category{"all", "All", MediaKind::live}}, mixed);
        LiveCascadeView *view = rig.open();
        rig.key(Qt::Key_Right);
        QTRY_COMPARE(view->focusedChannel(), 0);
        for (int step = 0; step < 60; ++step)
            rig.key(Qt::Key_Down);
        QTRY_COMPARE(view->focusedChannel(), 60);
        int checked = 0;
        for (ChannelRowFace *face : view->findChildren<ChannelRowFace *>()) {
            if (!face->badge() || !face->isVisible())
                continue;
            const ChannelBadge fresh(face->data().channel, 26, true, face);
            QCOMPARE(face->badge()->category(), fresh.category());
            QCOMPARE(bool(face->badge()->logo()), bool(fresh.logo()));
            if (fresh.logo())
                QCOMPARE(face->badge()->logo()->url(), fresh.logo()->url());
            ++checked;
        }
        QVERIFY(checked > 4);
    }

    // Copies of one channel share a key: the row picked is the one that plays and comes back.
    void copiesOfAChannelPlayFromTheirOwnRow()
    {
        CascadeRig rig;
        auto source = rig.activate({Category{"films", "Films", MediaKind::live}},
                                   {cascadeChannel("7", "Film HD", "films"), cascadeChannel("7", "Film SD", "films"),
                                    cascadeChannel("8", "Other", "films")});
        LiveCascadeView *view = rig.open(QStringLiteral("films"));
        rig.settle();
        QVERIFY(view->channelList()->findChild<FocusTile *>("c-0-live:7"));
        QVERIFY(view->channelList()->findChild<FocusTile *>("c-1-live:7"));
        QVERIFY(awaitTask(view->watch(1)).ok());
        rig.settle();
        QCOMPARE(rig.services.played.size(), 1);
        QCOMPARE(rig.services.played[0].index, 1);
        QCOMPARE(rig.services.played[0].items[1].title, QStringLiteral("Film SD"));
        QVERIFY(source->asked.contains(QStringLiteral("live:7")));
        QCOMPARE(view->focusedChannel(), 1);
        QCOMPARE(rig.focused(), QStringLiteral("c-1-live:7"));
    }

    // A link that cannot be resolved is said in a notice; the preview plays again.
    void failedStartShowsTheErrorAndResumes()
    {
        CascadeRig rig;
        auto source = rig.activate(cascadeGroups(), cascadeChannels());
        source->noLink << QStringLiteral("2");
        LiveCascadeView *view = rig.open();
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        QVERIFY(awaitTask(view->watch(1)).ok());
        rig.settle();
        QVERIFY(rig.services.played.isEmpty());
        QCOMPARE(rig.host->messages, QStringList{"The provider did not return a play link."});
        QVERIFY(view->preview());
        QVERIFY(!view->preview()->suspended());
        QCOMPARE(view->preview()->pendingChannel()->key(), QStringLiteral("live:2"));
        QCOMPARE(rig.focused(), QStringLiteral("c-1-live:2"));
        QVERIFY(!view->watching());
    }

    // A second OK while a link still resolves opens no second player.
    void secondWatchWhileResolvingIsIgnored()
    {
        CascadeRig rig;
        auto source = rig.activate(cascadeGroups(), cascadeChannels());
        source->holdResolve = true;
        LiveCascadeView *view = rig.open();
        rig.key(Qt::Key_Right);
        auto first = startTask(view->watch(0));
        rig.settle();
        QTRY_VERIFY(source->asked.contains(QStringLiteral("live:1")));
        QVERIFY(view->watching());
        auto second = startTask(view->watch(0));
        rig.settle();
        QVERIFY(second->finished);
        rig.key(Qt::Key_Return); // OK on the row while the first start runs
        rig.settle();
        source->openGate();
        QTRY_VERIFY(first->finished);
        rig.settle();
        QCOMPARE(rig.services.played.size(), 1);
    }

    void favouriteNamesTheChannelAndKeepsTheGroup()
    {
        CascadeRig rig;
        LiveCascadeView *view = openSample(rig);
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.focused(), QStringLiteral("cascade-favourite"));
        rig.key(Qt::Key_Return);
        QTRY_COMPARE(rig.host->messages, QStringList{"World News added to Favourites"});
        QVERIFY(rig.state->library().isFavouriteChannel(QStringLiteral("live:1")));
        QCOMPARE(view->groups().first().id, QStringLiteral("fav"));
        QCOMPARE(view->groups().at(view->groupIndex()).id, QStringLiteral("*"));
        QCOMPARE(view->workspace()->button(1)->label(), QStringLiteral("Favourited"));
        QTest::qWait(400); // past the press flash
        rig.key(Qt::Key_Return);
        QTRY_COMPARE(rig.host->messages.size(), 2);
        QCOMPARE(rig.host->messages.last(), QStringLiteral("World News removed from Favourites"));
        QCOMPARE(view->groups().at(view->groupIndex()).id, QStringLiteral("*"));
        QCOMPARE(view->workspace()->button(1)->label(), QStringLiteral("Favourite"));
    }

    void programmeBlocks()
    {
        CascadeRig rig;
        LiveCascadeView *view = openSample(rig);
        LiveWorkspace *ws = view->workspace();
        QCOMPARE(ws->nowTitle(), QStringLiteral("Not listed"));
        QCOMPARE(ws->nextTitle(), QStringLiteral("Not listed"));
        QCOMPARE(ws->nowTimes(), QString());
        // The preview frame: never lower than 96 unless the width or 0.47 of the height is smaller.
        const double s = Ui::scale();
        QCOMPARE(LiveWorkspace::previewHeight(1000, 300, true, 1), std::min(141.0, std::max(300 - 312 * s, 96 * s)));
        QCOMPARE(LiveWorkspace::previewHeight(150, 1000, true, 1), 150 / 2.08);
        QCOMPARE(LiveWorkspace::previewHeight(1000, 100, true, 1), 47.0);
    }
};

LURO_TEST(CascadeViewTest)
#include "tst_cascade_view.moc"
