/*
 * Checks the channel groups and channel lists that liveLists() makes from the catalogue, the
 * library and the browse and kids settings. Each test sets a catalogue with the rig's apply(),
 * changes favourites, history, locks or hidden items, and compares the result as short strings
 * made by ids() and names(). The lists are kept between calls, so several tests read them, change
 * an input and read them again. One test works out the expected lists by itself from the rules,
 * for a table of hidden and locked mixes.
 */
#include "live_rig.h"

#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "ui/screens/live/live_views.h"
#include "state/live_lists.h"

#include <QTest>

namespace {

// Writes each group as id=count, with an L added when it is locked: "late=0L" is a locked group
// that counts no channels. Order, counts and locks are then compared in one go.
QStringList ids(const QList<LiveGroup> &groups)
{
    QStringList out;
    for (const LiveGroup &group : groups)
        out << group.id + QLatin1Char('=') + QString::number(group.count) + (group.locked ? QStringLiteral("L") : QString());
    return out;
}

QStringList names(const QList<MediaItem> &channels)
{
    QStringList out;
    for (const MediaItem &channel : channels)
        out << channel.name();
    return out;
}

} // namespace

class LiveGroupLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each view's order; favourites, recent and catch-up only with channels; "*" always.
    void ordersAndCounts_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<bool>("lists");
        QTest::addColumn<QStringList>("expected");
        // The providers' groups add up to five while "*" counts six, because one sample channel
        // belongs to no group.
        const QStringList providers{"news=2", "sport=2", "late=1"};
        // Nothing is favourite or watched in this row, so those two groups are missing, not shown
        // with a zero.
        QTest::newRow("cascade, nothing watched") << int(LiveGroupOrder::cascade) << false
                                                  << QStringList{"catchup=2", "*=6"} + providers;
        // The four built-in groups hold the same counts in this row and the next two; just their
        // places differ.
        QTest::newRow("cascade") << int(LiveGroupOrder::cascade) << true
                                 << QStringList{"fav=1", "recent=2", "catchup=2", "*=6"} + providers;
        QTest::newRow("list") << int(LiveGroupOrder::list) << true
                              << QStringList{"*=6", "fav=1", "recent=2", "catchup=2"} + providers;
        QTest::newRow("simple") << int(LiveGroupOrder::simple) << true
                                << QStringList{"fav=1", "recent=2", "*=6", "catchup=2"} + providers;
    }
    void ordersAndCounts()
    {
        QFETCH(int, order);
        QFETCH(bool, lists);
        QFETCH(QStringList, expected);
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        if (lists) {
            // One favourite and two watched channels give the "fav=1" and "recent=2" of the table.
            rig.state->library().toggleFavouriteChannel(QStringLiteral("live:2"));
            rig.state->library().markChannelWatched(QStringLiteral("live:3"));
            rig.state->library().markChannelWatched(QStringLiteral("live:5"));
        }
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder(order))), expected);
    }

    void emptyCatalogueStillListsAllChannels()
    {
        LiveRig rig;
        rig.apply({}, {});
        // "*" stays with a count of zero, so a view always has a group to open.
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)), QStringList{"*=0"});
        QVERIFY(rig.state->liveLists().liveGroupChannels(QStringLiteral("*")).isEmpty());
    }

    // A locked group shows a padlock and no channels anywhere until the PIN unlocks every group.
    void lockedAndUnlocked()
    {
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        // The favourite and the watched channel is the one in the group about to be locked, so
        // both built-in groups lose their only channel and drop out of the list.
        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:4"));
        rig.state->library().markChannelWatched(QStringLiteral("live:4"));
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));

        // Late One is taken from both counts it was in: catch-up falls from 2 to 1 and "*" from 6
        // to 5. Its group stays in the list with the lock.
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)),
                 (QStringList{"catchup=1", "*=5", "news=2", "sport=2", "late=0L"}));
        for (const QString &id : {QStringLiteral("*"), QStringLiteral("catchup"), QStringLiteral("fav"), QStringLiteral("recent")})
            QVERIFY2(!names(rig.state->liveLists().liveGroupChannels(id)).contains(QStringLiteral("Late One")), qPrintable(id));
        // The group itself is shown only after the PIN, so its own list is not filtered.
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("late"))), QStringList{"Late One"});

        // Unlocking leaves the setting as it is: "late" is still among the locked groups, but it
        // is now listed without the mark and with its count.
        rig.state->liveLists().unlockGroups();
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)),
                 (QStringList{"fav=1", "recent=1", "catchup=2", "*=6", "news=2", "sport=2", "late=1"}));
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("*"))),
                 (QStringList{"World News", "Sky Sports", "Local News", "Late One", "Golf Live", "Loose Channel"}));
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("catchup"))), (QStringList{"World News", "Late One"}));
    }

    // A source's category named like a built-in group never stands in for it.
    void reservedIdsStayBuiltIn()
    {
        LiveRig rig;
        // The source brings its own "*" and "fav". Neither gets an entry as a provider group, and
        // "fav" doesn't show as the built-in one either, since there are no favourites.
        rig.apply({liveGroup("*", "Everything"), liveGroup("fav", "Fav"), liveGroup("news", "News")},
                  {liveChannel("1", "A", "*"), liveChannel("2", "B", "news")});
        const QList<LiveGroup> groups = rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade);
        QCOMPARE(ids(groups), (QStringList{"*=2", "news=1"}));
        QCOMPARE(groups.first().label, QStringLiteral("All channels"));
        // Channel A belongs to the source's "*", but the id means the built-in group, which lists
        // both channels.
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("*"))), (QStringList{"A", "B"}));
        QCOMPARE(rig.state->liveLists().liveGroupTitle(QStringLiteral("*")), QStringLiteral("All channels"));
    }

    // Lists are kept while nothing changes and made again after each change they depend on.
    void keptUntilAnInputChanges()
    {
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        const QList<MediaItem> all = rig.state->liveLists().liveGroupChannels(QStringLiteral("*"));
        // Copies of a QList share one buffer until one of them is changed, so an equal data
        // pointer means the kept list was handed out again. Holding the first copy also keeps its
        // buffer alive, so a new list can't land at the same place by chance.
        QCOMPARE(rig.state->liveLists().liveGroupChannels(QStringLiteral("*")).constData(), all.constData());
        const QList<MediaItem> news = rig.state->liveLists().liveGroupChannels(QStringLiteral("news"));
        QCOMPARE(rig.state->liveLists().liveGroupChannels(QStringLiteral("news")).constData(), news.constData());

        // Hiding one channel must reach both the group's list and the count of "*", which were
        // kept from before.
        QVERIFY(rig.ok(rig.state->settings().browse().setHiddenChannels(TextSet{QStringLiteral("live:1")})));
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("news"))), QStringList{"Local News"});
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::list)).first(), QStringLiteral("*=5"));

        // The saved order names Golf Live first, the reverse of the catalogue's order.
        QVERIFY(rig.ok(rig.state->settings().browse().setChannelOrder(QStringLiteral("sport"),
                                                                      {QStringLiteral("live:5"), QStringLiteral("live:2")})));
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("sport"))), (QStringList{"Golf Live", "Sky Sports"}));

        rig.state->library().toggleFavouriteChannel(QStringLiteral("live:3"));
        // The favourites group appears with its first channel and leads the cascade order.
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)).first(), QStringLiteral("fav=1"));
    }

    // Every list and count against the rules written out: a channel shows in "*" and catch-up
    // unless its group is hidden or locked (while locked), a hidden channel nowhere; a provider
    // group lists all its channels but the hidden ones, and counts none while left out.
    void listsFollowHiddenAndLocked_data()
    {
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<QStringList>("hiddenGroups");
        QTest::addColumn<QStringList>("hiddenChannels");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("nothing left out") << QStringList{} << QStringList{} << QStringList{} << false;
        // Both catch-up channels are in these two groups, so catch-up disappears. The list reads
        // "*=3", "news=0L", "sport=2", "late=0L".
        QTest::newRow("two locked") << QStringList{"late", "news"} << QStringList{} << QStringList{} << false;
        QTest::newRow("locked, unlocked") << QStringList{"late", "news"} << QStringList{} << QStringList{} << true;
        // The hidden group has no entry and its channels leave "*", which falls to 4, yet asking
        // for "sport" by its id still gives both of them.
        QTest::newRow("hidden group") << QStringList{} << QStringList{"sport"} << QStringList{} << false;
        QTest::newRow("hidden and locked") << QStringList{"late"} << QStringList{"sport"} << QStringList{} << false;
        // A locked id that the catalogue doesn't have adds no entry and changes no count.
        QTest::newRow("locked group unknown") << QStringList{"gone"} << QStringList{} << QStringList{} << false;
        QTest::newRow("hidden channels, locked")
            << QStringList{"late"} << QStringList{} << QStringList{"live:1", "live:6"} << false;
        // Just the channel without a group is left in "*". The group of the hidden channel is
        // still listed, with a count of zero and no lock.
        QTest::newRow("everything") << QStringList{"news"} << QStringList{"sport"} << QStringList{"live:4"} << false;
    }
    void listsFollowHiddenAndLocked()
    {
        QFETCH(QStringList, locked);
        QFETCH(QStringList, hiddenGroups);
        QFETCH(QStringList, hiddenChannels);
        QFETCH(bool, unlocked);
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        BrowsePreferences &browse = rig.state->settings().browse();
        QVERIFY(rig.ok(browse.setLockedGroups(TextSet::fromList(locked))));
        QVERIFY(rig.ok(browse.setHiddenGroups(TextSet::fromList(hiddenGroups))));
        QVERIFY(rig.ok(browse.setHiddenChannels(TextSet::fromList(hiddenChannels))));
        if (unlocked)
            rig.state->liveLists().unlockGroups();

        // A channel without a group is looked up under an empty id, which no row lists, so it is
        // never left out here. Unlocking lifts the lock but not the hiding.
        const auto leftOut = [&](const MediaItem &channel) {
            const QString group = channel.categoryId().value_or(QString());
            return hiddenGroups.contains(group) || (!unlocked && locked.contains(group));
        };
        QStringList all, catchup;
        // Kept apart from the counts below, since a left-out group still lists its channels but
        // counts none.
        QHash<QString, QStringList> inGroup;
        QHash<QString, int> counted;
        for (const MediaItem &channel : sampleChannels()) {
            // Tested before anything is collected, because a hidden channel may not show even in
            // its own group.
            if (hiddenChannels.contains(channel.key()))
                continue;
            // Filled before the check for left-out groups, so the list of a locked group holds its
            // channels.
            if (const std::optional<QString> group = channel.categoryId())
                inGroup[*group] << channel.name();
            if (leftOut(channel))
                continue;
            all << channel.name();
            if (channel.hasCatchup())
                catchup << channel.name();
            // Reached only by channels that are not left out, so a locked group keeps a count of
            // zero.
            if (const std::optional<QString> group = channel.categoryId())
                ++counted[*group];
        }
        // Built in cascade order: catch-up, then "*", then the providers' groups as the catalogue
        // has them. Favourites and recent never come up, as this test adds none.
        QStringList expected;
        if (!catchup.isEmpty())
            expected << QStringLiteral("catchup=%1").arg(catchup.size());
        expected << QStringLiteral("*=%1").arg(all.size());
        for (const Category &group : sampleGroups()) {
            // A locked group keeps its entry while a hidden one loses it. value() gives 0 for a
            // group that was never counted.
            if (!hiddenGroups.contains(group.id))
                expected << group.id + QLatin1Char('=') + QString::number(counted.value(group.id))
                                + (!unlocked && locked.contains(group.id) ? QStringLiteral("L") : QString());
        }
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)), expected);
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("*"))), all);
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("catchup"))), catchup);
        // liveChannels() must follow the same rules as the "*" group.
        QCOMPARE(names(rig.state->liveLists().liveChannels()), all);
        for (const Category &group : sampleGroups())
            QCOMPARE(names(rig.state->liveLists().liveGroupChannels(group.id)), inGroup.value(group.id));
    }

    // A new catalogue is grouped afresh.
    void newCatalogueRegroups()
    {
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        // Reading the list first makes sure there is a grouping to be replaced; otherwise the
        // second read would prove nothing about the kept one.
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("news"))), (QStringList{"World News", "Local News"}));
        rig.apply(sampleGroups(), {liveChannel("7", "Morning News", "news"), liveChannel("8", "Evening Sport", "sport", true)});
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("news"))), QStringList{"Morning News"});
        // "late" is among the groups passed in but has no channel in this catalogue, so it gets no
        // entry. That differs from a group whose channels are merely hidden, which stays with a
        // zero.
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)), (QStringList{"catchup=1", "*=2", "news=1", "sport=1"}));
    }

    // In Kids mode only groups with kid channels show; "*" counts the kid channels, but its
    // list still leaves out locked groups.
    void kidsMode()
    {
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        // One kid channel is in an open group and one in the locked group, so the count and the
        // list of "*" can differ.
        QVERIFY(rig.ok(rig.state->settings().kids().setKidChannels(TextSet{QStringLiteral("live:2"), QStringLiteral("live:4")})));
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        QVERIFY(rig.ok(rig.state->settings().kids().setKidsMode(true)));
        // News has no kid channel and is gone. The locked group counts its kid channel here,
        // "late=1L", where outside Kids mode it would count 0.
        QCOMPARE(ids(rig.state->liveLists().liveGroupList(LiveGroupOrder::cascade)),
                 (QStringList{"*=2", "sport=1", "late=1L"}));
        // Late One is counted in "*=2" but is not listed, since its group is locked.
        QCOMPARE(names(rig.state->liveLists().liveGroupChannels(QStringLiteral("*"))), QStringList{"Sky Sports"});
    }

    void labels()
    {
        LiveRig rig;
        rig.apply(sampleGroups(), sampleChannels());
        QCOMPARE(rig.state->liveLists().liveGroupTitle(QStringLiteral("recent")), QStringLiteral("Recently watched"));
        QCOMPARE(rig.state->liveLists().liveGroupTitle(QStringLiteral("sport")), QStringLiteral("Sport"));
        // An id that no group has gets a general title, not an empty one.
        QCOMPARE(rig.state->liveLists().liveGroupTitle(QStringLiteral("gone")), QStringLiteral("Channels"));
        QCOMPARE(rig.state->liveLists().liveGroupName(sampleChannels()[1]), std::optional<QString>(QStringLiteral("Sport")));
        // The sixth sample channel has no group, so there is no name to give.
        QCOMPARE(rig.state->liveLists().liveGroupName(sampleChannels()[5]), std::nullopt);
        // A provider's label is passed on as it came, whatever its alphabet.
        const LiveGroup provider{QStringLiteral("x"), QStringLiteral("Ελληνικά"), 0, false, true};
        QCOMPARE(liveGroupLabel(provider), QStringLiteral("Ελληνικά"));
        QCOMPARE(liveGroupGlyph(provider), QStringLiteral("lock"));
    }
};

LURO_TEST(LiveGroupLists)
#include "tst_live_groups.moc"
