/*
 * Checks the lists of live channels and films that the state derives from a catalogue and the
 * settings. Each test builds its own StateRig; a typical one applies a small made-up catalogue,
 * writes locks, hidden items, orders or Kids choices through the settings, and reads liveLists()
 * or catalogues() back as names or ids. The tests do not tell the lists about a changed setting,
 * so a right answer also shows that the lists noticed it. Settings tasks are run to their end
 * before the next read.
 */
#include "scripted_source.h"
#include "state_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/catalogues.h"
#include "state/live_lists.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

QStringList names(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &item : items)
        out << item.name();
    return out;
}

QStringList groupIds(const QList<Category> &groups)
{
    QStringList out;
    for (const Category &group : groups)
        out << group.id;
    return out;
}

Category group(const QString &id, const QString &name)
{
    return Category{id, name, MediaKind::live};
}

// Three groups: news (two channels), sport (two) and adult (one).
void applyChannels(StateRig &rig)
{
    // The groups are interleaved on purpose: the channels run News 1, Sport 1, News 2, Late 1,
    // Sport 2. A list sorted group by group would therefore differ from one in catalogue order.
    // Settings and the library name these channels by kind and id, such as "live:4" for Late 1.
    rig->catalogues().applyCatalog(MediaKind::live,
                      {group(QStringLiteral("news"), QStringLiteral("News")), group(QStringLiteral("sport"), QStringLiteral("Sport")),
                       group(QStringLiteral("adult"), QStringLiteral("Late"))},
                      {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("News 1"), QStringLiteral("news")),
                       testItem(MediaKind::live, QStringLiteral("2"), QStringLiteral("Sport 1"), QStringLiteral("sport")),
                       testItem(MediaKind::live, QStringLiteral("3"), QStringLiteral("News 2"), QStringLiteral("news")),
                       testItem(MediaKind::live, QStringLiteral("4"), QStringLiteral("Late 1"), QStringLiteral("adult")),
                       testItem(MediaKind::live, QStringLiteral("5"), QStringLiteral("Sport 2"), QStringLiteral("sport"))});
}

// Runs the task to its end and keeps only whether that succeeded, so a settings change fits in one
// QVERIFY. Tasks with another result type go through StateRig::run directly.
bool ok(QCoro::Task<bool> task)
{
    return StateRig::run(std::move(task)).ok();
}

// Builds a film in category "f". A year of nullopt leaves the item without one, which is how the
// tests make the year come from the name.
MediaItem film(const QString &id, const QString &name, std::optional<QString> year, qint64 added,
               std::optional<double> rating = std::nullopt)
{
    return MediaItem({.id = id, .kind = MediaKind::movie, .name = name, .categoryId = QStringLiteral("f"), .added = added,
                      .rating = rating, .year = std::move(year)});
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the one it
// is named after, and init() runs before each test and each row.
class TestChannelLists : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    void lockedGroups()
    {
        StateRig rig;
        applyChannels(rig);
        // Late 1 is added before News 1, against the catalogue order, so the favourites read after
        // unlocking show that they keep the order in which they were added.
        rig->library().toggleFavouriteChannel(QStringLiteral("live:4"));
        rig->library().toggleFavouriteChannel(QStringLiteral("live:1"));
        rig->library().markChannelWatched(QStringLiteral("live:4"));
        QVERIFY(ok(rig->settings().browse().setLockedGroups(TextSet{QStringLiteral("adult")})));

        QCOMPARE(names(rig->liveLists().liveChannels()), (QStringList{"News 1", "Sport 1", "News 2", "Sport 2"}));
        QCOMPARE(names(rig->liveLists().favouriteChannels()), QStringList{"News 1"});
        QVERIFY(rig->liveLists().recentChannels().isEmpty());
        // A lock keeps the group's channels out of the mixed lists only. Asking for the group
        // itself still gives them, and the group stays listed, so a caller has to ask
        // isLockedGroup() before showing its content.
        QCOMPARE(names(rig->liveLists().liveIn(QStringLiteral("adult"))), QStringList{"Late 1"});
        QVERIFY(groupIds(rig->liveLists().liveGroups()).contains(QStringLiteral("adult")));
        QVERIFY(rig->liveLists().isLockedGroup(QStringLiteral("adult")));
        // No group at all counts as unlocked, even while another group is locked.
        QVERIFY(!rig->liveLists().isLockedGroup(std::nullopt));

        // The favourite and the watched entry of Late 1 were made before the lock and come back
        // here, so the lock filters on reading and leaves the library's entries alone.
        rig->liveLists().unlockGroups();
        QVERIFY(!rig->liveLists().isLockedGroup(QStringLiteral("adult")));
        QCOMPARE(rig->liveLists().liveChannels().size(), 5);
        QCOMPARE(names(rig->liveLists().favouriteChannels()), (QStringList{"Late 1", "News 1"}));
        QCOMPARE(names(rig->liveLists().recentChannels()), QStringList{"Late 1"});
    }

    void hiddenAndOrdered()
    {
        StateRig rig;
        applyChannels(rig);
        // The item is built without a group, so hiding cannot depend on the group being filled in.
        QVERIFY(StateRig::run(rig->liveLists().hideChannel(testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("News 1")))).ok());
        // A saved order may name only some of a group's channels: live:3 goes first and News 1,
        // which it leaves out, follows.
        QVERIFY(ok(rig->settings().browse().setChannelOrder(QStringLiteral("news"), {QStringLiteral("live:3")})));
        QVERIFY(ok(rig->settings().browse().setHiddenGroups(TextSet{QStringLiteral("sport")})));

        // Of the five channels, News 1 is hidden itself and both Sport channels go with their
        // hidden group, which leaves News 2 and Late 1.
        QCOMPARE(names(rig->liveLists().liveChannels()), (QStringList{"News 2", "Late 1"}));
        QCOMPARE(names(rig->liveLists().liveIn(QStringLiteral("news"))), QStringList{"News 2"});
        // Unlike liveIn(), channelsInOrder() applies the saved order but keeps hidden channels, so
        // News 1 is still in it.
        QCOMPARE(names(rig->liveLists().channelsInOrder(QStringLiteral("news"))), (QStringList{"News 2", "News 1"}));
        QCOMPARE(groupIds(rig->liveLists().liveGroups()), (QStringList{"news", "adult"}));
        // The same filtered list while nothing changes.
        QCOMPARE(rig->liveLists().liveChannels().constData(), rig->liveLists().liveChannels().constData());

        // Unhiding touches neither the saved order nor the hidden groups: News 2 still comes
        // before News 1.
        QVERIFY(StateRig::run(rig->liveLists().unhideAllChannels()).ok());
        QCOMPARE(names(rig->liveLists().liveIn(QStringLiteral("news"))), (QStringList{"News 2", "News 1"}));
    }

    // Kids mode shows exactly the allowed channels, whatever is hidden or locked.
    void kidsMode()
    {
        StateRig rig;
        applyChannels(rig);
        // Sport 1 is hidden and its whole group is locked by the next line. Either would remove it
        // from the normal lists, so its presence below proves that the Kids choice wins.
        QVERIFY(ok(rig->settings().browse().setHiddenChannels(TextSet{QStringLiteral("live:2")})));
        QVERIFY(ok(rig->settings().browse().setLockedGroups(TextSet{QStringLiteral("sport")})));
        QVERIFY(ok(rig->settings().kids().setKidChannels(TextSet{QStringLiteral("live:5"), QStringLiteral("live:2")})));
        // One watched channel outside the allowed set and one inside it, so the recent list has
        // something to filter out and something to keep.
        rig->library().markChannelWatched(QStringLiteral("live:1"), true);
        rig->library().markChannelWatched(QStringLiteral("live:5"), true);
        QVERIFY(ok(rig->settings().kids().setKidsMode(true)));

        QCOMPARE(names(rig->liveLists().liveChannels()), (QStringList{"Sport 1", "Sport 2"}));
        QCOMPARE(names(rig->liveLists().liveIn(QStringLiteral("sport"))), (QStringList{"Sport 1", "Sport 2"}));
        // News and adult have no allowed channel, so their groups go as well.
        QCOMPARE(groupIds(rig->liveLists().liveGroups()), QStringList{"sport"});
        // The recent list keeps the parent lock; it shows only allowed channels.
        QVERIFY(rig->liveLists().recentChannels().isEmpty());
        // Moving the lock from sport to adult frees Sport 2. News 1 was watched too and is not
        // locked, but it stays out because Kids mode does not allow it.
        QVERIFY(ok(rig->settings().browse().setLockedGroups(TextSet{QStringLiteral("adult")})));
        QCOMPARE(names(rig->liveLists().recentChannels()), QStringList{"Sport 2"});
    }

    void groupOrder_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QStringList>("order");
        // The groups in the order in which the test applies them; without a usable region or a
        // saved order this is also the expected result.
        const QStringList catalogue{"us", "ie", "uk", "sport"};
        QTest::newRow("no region") << QString() << QStringList() << catalogue;
        QTest::newRow("other") << "OTHER" << QStringList() << catalogue;
        // The region's own group comes first, then the nearby one, and the rest keep their
        // catalogue order: us, ie, uk, sport becomes uk, ie, us, sport.
        QTest::newRow("own words, then nearby") << "GB" << QStringList() << QStringList{"uk", "ie", "us", "sport"};
        QTest::newRow("another region") << "IE" << QStringList() << QStringList{"ie", "uk", "us", "sport"};
        // Saved ids come first and "gone", which the catalogue does not have, is skipped. The
        // groups that were not saved follow in the region's order: uk before ie, where the
        // catalogue has ie before uk.
        QTest::newRow("saved order over the region") << "GB" << QStringList{"sport", "gone", "us"}
                                                     << QStringList{"sport", "us", "uk", "ie"};
    }
    void groupOrder()
    {
        QFETCH(QString, region);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, order);
        StateRig rig;
        // An empty column leaves the setting unwritten, so the first row runs with no stored
        // region, not with an empty one.
        if (!region.isEmpty())
            QVERIFY(ok(rig->settings().looks().setRegion(region)));
        if (!saved.isEmpty())
            QVERIFY(ok(rig->settings().browse().setGroupOrder(saved)));
        // The names carry their country in different shapes: before a bar, before a colon and as a
        // plain first word. Sport has none and so gets no place from the region.
        rig->catalogues().applyCatalog(MediaKind::live,
                          {group(QStringLiteral("us"), QStringLiteral("USA | Entertainment")), group(QStringLiteral("ie"), QStringLiteral("IE: Irish TV")),
                           group(QStringLiteral("uk"), QStringLiteral("UK News")), group(QStringLiteral("sport"), QStringLiteral("Sport"))},
                          {testItem(MediaKind::live, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("us")),
                           testItem(MediaKind::live, QStringLiteral("2"), QStringLiteral("B"), QStringLiteral("ie")),
                           testItem(MediaKind::live, QStringLiteral("3"), QStringLiteral("C"), QStringLiteral("uk")),
                           testItem(MediaKind::live, QStringLiteral("4"), QStringLiteral("D"), QStringLiteral("sport"))});
        QCOMPARE(groupIds(rig->liveLists().allLiveGroupsOrdered()), order);
        // Nothing is hidden or locked here, so the visible groups must equal the full ordered
        // list.
        QCOMPARE(groupIds(rig->liveLists().liveGroups()), order);
    }

    // The whole list in each order, before the keys are made on their worker and after.
    void filmOrders_data()
    {
        // The sort travels as an int and is cast back to VodSort in the test.
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("rated");
        QTest::addColumn<QStringList>("order");
        // Night Train has no year field and gets 2024 from its name, ahead of Harbour's 2019.
        // Abyss and Zero have no year in either place and go last, Abyss (added 300) before Zero
        // (added 200).
        QTest::newRow("newest: year from the name, no year last")
            << int(VodSort::newest) << true << QStringList{"Night Train (2024)", "Harbour", "Abyss", "Zero"};
        QTest::newRow("added") << int(VodSort::added) << true << QStringList{"Abyss", "Zero", "Night Train (2024)", "Harbour"};
        QTest::newRow("a to z on cleaned titles") << int(VodSort::az) << true
                                                  << QStringList{"Abyss", "Harbour", "Night Train (2024)", "Zero"};
        // The saved metadata gives Zero 9.0, which replaces its own 6.0 and lifts it over 7.0, 6.5
        // and 5.0. Without metadata, in the next row, its 6.0 puts it third.
        QTest::newRow("rating, metadata first") << int(VodSort::rating) << true
                                                << QStringList{"Zero", "Harbour", "Abyss", "Night Train (2024)"};
        QTest::newRow("rating, own ratings") << int(VodSort::rating) << false
                                             << QStringList{"Harbour", "Abyss", "Zero", "Night Train (2024)"};
    }
    void filmOrders()
    {
        QFETCH(int, sort);
        QFETCH(bool, rated);
        QFETCH(QStringList, order);
        StateRig rig;
        QVERIFY(ok(rig->settings().browse().setVodSort(VodSort(sort))));
        const QList<MediaItem> films{film(QStringLiteral("1"), QStringLiteral("Night Train (2024)"), std::nullopt, 100, 5.0),
                                     film(QStringLiteral("2"), QStringLiteral("Harbour"), QStringLiteral("2019"), 50, 7.0),
                                     film(QStringLiteral("3"), QStringLiteral("Zero"), std::nullopt, 200, 6.0),
                                     film(QStringLiteral("4"), QStringLiteral("EN - Abyss"), std::nullopt, 300, 6.5)};
        if (rated)
            rig.metadata->save(films[2], TmdbInfo{.id = 3, .title = QStringLiteral("Zero"), .rating = 9.0});
        // The first pass reads straight after the catalogue is applied, without waiting for the
        // keys. The second applies it again and waits until they are ready. Both must give the
        // same order, or a list on screen would jump when the worker finishes.
        for (const bool keysMade : {false, true}) {
            rig->catalogues().applyCatalog(MediaKind::movie, {}, films);
            // QTRY_VERIFY keeps the event loop running while it waits, so that the worker's result
            // can be delivered.
            if (keysMade)
                QTRY_VERIFY(rig->catalogues().sortKeysReady(MediaKind::movie));
            // "Abyss" is the cleaned title of "EN - Abyss", shown by the views; compare the clean names.
            QStringList got;
            for (const MediaItem &item : rig->catalogues().sortedVod(MediaKind::movie))
                got << (item.name() == QLatin1String("EN - Abyss") ? QStringLiteral("Abyss") : item.name());
            QCOMPARE(got, order);
            // Each film is in "f", so the category holds all four. An unknown category gives an
            // empty list, not the whole one.
            QCOMPARE(rig->catalogues().sortedVod(MediaKind::movie, QStringLiteral("f")).size(), 4);
            QVERIFY(rig->catalogues().sortedVod(MediaKind::movie, QStringLiteral("none")).isEmpty());
        }
    }

    // The orders of a category and of the Kids list, before the keys are made on their worker
    // and after. Film 3 is listed twice: both read the title and metadata of the last.
    void filmOrdersOfParts_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("order");
        // The expected lists hold category g only, by year: 2010, 2001, 1999.
        QTest::newRow("newest") << int(VodSort::newest) << QStringList{"EN - Abyss", "UK: Night Train", "Zero"};
        // Here each entry uses its own value: 40, 30, 10. The second listing of film 3 was added
        // at 60, which would have put Zero first.
        QTest::newRow("added") << int(VodSort::added) << QStringList{"EN - Abyss", "Zero", "UK: Night Train"};
        // Prefixes do not count, and Zero is sorted by the title of its last listing, so the order
        // is Abyss, Bravo, Night Train. Under its own name Zero would come last.
        QTest::newRow("a to z") << int(VodSort::az) << QStringList{"EN - Abyss", "Zero", "UK: Night Train"};
        // Zero takes the 9.0 saved for film 3 and passes Abyss with 6.5 and Night Train with 5.0.
        QTest::newRow("rating") << int(VodSort::rating) << QStringList{"Zero", "EN - Abyss", "UK: Night Train"};
    }
    void filmOrdersOfParts()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, order);
        StateRig rig;
        QVERIFY(ok(rig->settings().browse().setVodSort(VodSort(sort))));
        // film() puts everything in "f"; this rebuilds the item from its fields with another
        // category.
        const auto in = [](const QString &category, MediaItem item) {
            MediaItem::Fields fields = item.fields();
            fields.categoryId = category;
            return MediaItem(fields);
        };
        const QString g = QStringLiteral("g");
        const QString f = QStringLiteral("f");
        const QList<MediaItem> films{in(g, film(QStringLiteral("1"), QStringLiteral("UK: Night Train"), QStringLiteral("2001"), 10, 5.0)),
                                     in(f, film(QStringLiteral("2"), QStringLiteral("Harbour"), QStringLiteral("2019"), 50, 7.0)),
                                     in(g, film(QStringLiteral("3"), QStringLiteral("Zero"), QStringLiteral("1999"), 30, 6.0)),
                                     in(g, film(QStringLiteral("4"), QStringLiteral("EN - Abyss"), QStringLiteral("2010"), 40, 6.5)),
                                     in(f, film(QStringLiteral("5"), QStringLiteral("Quiet River"), QStringLiteral("2005"), 20, 8.0)),
                                     in(f, film(QStringLiteral("3"), QStringLiteral("Bravo"), QStringLiteral("1999"), 60, 4.0))};
        // Saved with the second listing of film 3. The first one, Zero in category g, has the same
        // id and so shares this title and rating.
        rig.metadata->save(films[5], TmdbInfo{.id = 3, .title = QStringLiteral("Bravo"), .rating = 9.0});
        Catalogues &catalogues = rig->catalogues();
        for (const bool keysMade : {false, true}) {
            // The pass before left Kids mode on; the first read below is meant to be without its
            // filter.
            QVERIFY(ok(rig->settings().kids().setKidsMode(false)));
            catalogues.applyCatalog(MediaKind::movie, {}, films);
            if (keysMade)
                QTRY_VERIFY(catalogues.sortKeysReady(MediaKind::movie));
            QCOMPARE(names(catalogues.sortedVod(MediaKind::movie, g)), order);
            QVERIFY(ok(rig->settings().kids().setKidVodGroups(TextSet{QStringLiteral("movie:g")})));
            QVERIFY(ok(rig->settings().kids().setKidsMode(true)));
            // With g as the only allowed group, the whole list shrinks to it and must have the
            // same order as the category by itself.
            QCOMPARE(names(catalogues.sortedVod(MediaKind::movie)), order);
            QCOMPARE(names(catalogues.sortedVod(MediaKind::movie, g)), order);
            // A group outside the Kids choice stays empty even when asked for by id, unlike a
            // locked live group.
            QVERIFY(catalogues.sortedVod(MediaKind::movie, f).isEmpty());
        }
    }

    void yearOf()
    {
        StateRig rig;
        // A missing year is read from the name, a stored one is used as it is, and "soon", with no
        // year in the name either, gives 0 for unknown.
        QCOMPARE(rig->catalogues().yearOf(film(QStringLiteral("1"), QStringLiteral("Night Train (2024)"), std::nullopt, 0)), 2024);
        QCOMPARE(rig->catalogues().yearOf(film(QStringLiteral("2"), QStringLiteral("Harbour"), QStringLiteral("2019"), 0)), 2019);
        QCOMPARE(rig->catalogues().yearOf(film(QStringLiteral("3"), QStringLiteral("Zero"), QStringLiteral("soon"), 0)), 0);
    }

    // The first 30 stay one list object until the catalogue, the order, Kids mode or the minute
    // of a rating order changes.
    void recentlyAddedIsKept()
    {
        StateRig rig;
        QList<MediaItem> films;
        // Forty films, more than the thirty that are kept, each added later than the one before,
        // so Film 39 leads the added order.
        for (int i = 0; i < 40; ++i)
            films << film(QString::number(i), QStringLiteral("Film %1").arg(i), std::nullopt, i);
        rig->catalogues().applyCatalog(MediaKind::movie, {}, films);
        QVERIFY(ok(rig->settings().browse().setVodSort(VodSort::added)));
        // Holding the list keeps its buffer alive. Equal constData() then means that the same
        // shared list was handed out, and a different address cannot come from a freed buffer
        // being used again.
        const QList<MediaItem> first = rig->catalogues().recentlyAdded(MediaKind::movie);
        QCOMPARE(first.size(), 30);
        QCOMPARE(first.first().name(), QStringLiteral("Film 39"));
        QCOMPARE(rig->catalogues().recentlyAdded(MediaKind::movie).constData(), first.constData());

        QVERIFY(ok(rig->settings().browse().setVodSort(VodSort::rating)));
        const QList<MediaItem> rated = rig->catalogues().recentlyAdded(MediaKind::movie);
        QVERIFY(rated.constData() != first.constData());
        QCOMPARE(rig->catalogues().recentlyAdded(MediaKind::movie).constData(), rated.constData());
        // 61 seconds always reach into another minute, wherever in a minute the clock stood.
        rig.clock.advance(61s);
        QVERIFY(rig->catalogues().recentlyAdded(MediaKind::movie).constData() != rated.constData());
        const QList<MediaItem> again = rig->catalogues().recentlyAdded(MediaKind::movie);
        // A plain copy of films would share its buffer. Building from iterators gives equal films
        // in a new one, so this counts as a newly applied catalogue.
        rig->catalogues().applyCatalog(MediaKind::movie, {}, QList<MediaItem>(films.cbegin(), films.cend()));
        QVERIFY(rig->catalogues().recentlyAdded(MediaKind::movie).constData() != again.constData());
    }

    void liveDownNeedsExtraAccounts()
    {
        StateRig rig;
        // One main source and no extra account: there is nothing for liveDown() to report.
        QVERIFY(rig.activate(std::make_shared<ScriptedSource>()));
        QVERIFY(rig->liveLists().liveDown().isEmpty());
    }
};

// The .moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
LURO_TEST(TestChannelLists)
#include "tst_channel_lists.moc"
