/*
 * Checks how MergedLiveProvider joins the live lists of a main account and its numbered extras
 * into one list. Main channels and groups keep their ids, while an extra's get its number and a
 * tilde in front, so channel 60 of extra 2 becomes "2~60". A channel that matches one already
 * listed is held back as its spare. Most tests build a Merge over fake sources, run it by asking
 * for the channels, and then read spares, failed accounts or request counts from it. The last two
 * tests put real Xtream and Stalker providers in front of fake servers to show that ids find their
 * way back.
 */
#include "support/await.h"
#include "support/fake_stalker_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "fake_catalog_source.h"
#include "source_test_helpers.h"

#include "services/sources/merged_live_provider.h"
#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"
#include "services/sources/xtream_provider.h"

#include <QTest>

using namespace std::chrono_literals;
using Outcome = FakeCatalogSource::Outcome;

namespace {

// One account of a merge example.
struct Account
{
    QList<Category> groups;
    QList<MediaItem> channels;
    // Makes the list requests fail even when groups and channels are filled in, so a test can show
    // that a failed account adds nothing.
    bool fails = false;
};

struct MergeCase
{
    Account main;
    QList<Account> extras; // numbered 1, 2, ... in order
    QStringList listed;    // merged channel ids in order
    QStringList groups;    // merged group ids in order
    // A key is "live:" plus the merged id. An empty list is still a check: it demands that the
    // channel has no spares. Channels without an entry are not checked.
    QMap<QString, QStringList> spares;        // item key -> spare ids
    QMap<QString, QString> categoryOf;        // merged channel id -> its category id ("" for none)
    QStringList down;
};

// The name also shows up in the fake's error and programme texts, such as "Extra 1 failed", which
// is how tests tell which account answered.
std::shared_ptr<FakeCatalogSource> sourceOf(const QString &name, const Account &account)
{
    auto source = std::make_shared<FakeCatalogSource>(name);
    source->liveCategories = account.groups;
    source->liveChannels = account.channels;
    source->listOutcome = account.fails ? Outcome::fail : Outcome::answer;
    return source;
}

QStringList idsOf(const QList<Category> &groups)
{
    QStringList ids;
    for (const Category &group : groups)
        ids << group.id;
    return ids;
}

// Keeps the fakes beside the provider built on them, so a test can change their answers or read
// their counters after the merge was set up.
struct Merge
{
    // Declared first and so destroyed last, after the provider that tells time by it.
    ManualClock clock;
    std::shared_ptr<FakeCatalogSource> main;
    QList<std::shared_ptr<FakeCatalogSource>> extras;
    std::unique_ptr<MergedLiveProvider> merged;

    // Extras with the given numbers (1, 2, ... when none are given).
    Merge(const Account &mainAccount, const QList<Account> &extraAccounts, QList<int> numbers = {})
    {
        main = sourceOf(QStringLiteral("Main"), mainAccount);
        QList<MergedLiveExtra> list;
        for (qsizetype i = 0; i < extraAccounts.size(); ++i) {
            const QString name = QStringLiteral("Extra %1").arg(i + 1);
            extras.append(sourceOf(name, extraAccounts[i]));
            // A missing number falls back to the position plus one, but the name always follows
            // the position. With numbers {2, 5} the sources are still called "Extra 1" and "Extra
            // 2" while their ids start with "2~" and "5~".
            list.append({numbers.value(i, int(i + 1)), name, extras.last()});
        }
        merged = std::make_unique<MergedLiveProvider>(main, list, QStringLiteral("Main"), clock);
    }

    // Takes the value without looking for an error, so use it where at least one account answers.
    // A test that expects the whole merge to fail has to await items() itself.
    QList<MediaItem> channels() { return *awaitTask(merged->items(MediaKind::live)).value; }
};


} // namespace

// Lets the struct be stored in a test table column. The macro has to stand at global scope, hence
// after the anonymous namespace is closed.
Q_DECLARE_METATYPE(MergeCase)

class TestMergedLive : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The listed ids, groups and failed accounts are compared for each row, so leaving one of them
    // unset means that it must come out empty, not that it is ignored.
    void mergeExamples_data()
    {
        QTest::addColumn<MergeCase>("c");
        // Without a group the channel gets no category at all, which is different from a category
        // with an empty id.
        const auto ch = [](const char *id, const char *name, const char *group = nullptr) {
            return liveChannel(QString::fromUtf8(id), QString::fromUtf8(name),
                               group ? std::optional<QString>(QString::fromUtf8(group)) : std::nullopt);
        };
        const auto g = [](const char *id, const char *name) { return liveGroup(QString::fromUtf8(id), QString::fromUtf8(name)); };

        // All three names are equal once prefix and letter case are ignored. The main account's
        // own doubles both stay listed, and the extra's copy goes to the later one: 101 gets "1~7"
        // and 100 gets nothing.
        MergeCase prefixes;
        prefixes.main.channels = {ch("100", "BBC One HD"), ch("101", "UK: BBC One HD")};
        prefixes.extras = {Account{{}, {ch("7", "uk|BBC ONE HD")}}};
        prefixes.listed = {"100", "101"};
        prefixes.spares = {{"live:101", {"1~7"}}, {"live:100", {}}};
        QTest::newRow("country prefixes: the later main channel takes the copy") << prefixes;

        // Equal names within one extra fold together as well: the first, 5, is listed and the
        // second, 9, becomes its spare.
        MergeCase twice;
        twice.main.channels = {ch("1", "Weather")};
        twice.extras = {Account{{}, {ch("5", "Sky News"), ch("9", "Sky News")}}};
        twice.listed = {"1", "1~5"};
        twice.spares = {{"live:1~5", {"1~9"}}};
        QTest::newRow("twice in one extra") << twice;

        // "Sports!" matches "SPORTS", so group 40 vanishes and channel 60 moves to main group 10.
        // "Cinema" matches nothing and comes in as "2~33". Channel 62 has no group and 63 names
        // group 99, which its account does not list, so both end up without a category.
        MergeCase groups;
        groups.main.groups = {g("10", "SPORTS")};
        groups.main.channels = {ch("1", "Main Match", "10")};
        // The empty first extra takes number 1, which is why the ids expected below start with
        // "2~".
        groups.extras = {Account{},
                         Account{{g("40", "Sports!"), g("33", "Cinema")},
                                 {ch("60", "Derby", "40"), ch("61", "Film Night", "33"), ch("62", "Loose"),
                                  ch("63", "Stray", "99")}}};
        groups.listed = {"1", "2~60", "2~61", "2~62", "2~63"};
        groups.groups = {"10", "2~33"};
        groups.categoryOf = {{"2~60", "10"}, {"2~61", "2~33"}, {"2~62", ""}, {"2~63", ""}};
        QTest::newRow("groups join by name or come in new") << groups;

        // The two names are identical, yet both channels stay listed and neither becomes a spare.
        MergeCase nonLatin;
        nonLatin.main.channels = {ch("3", "Первый канал")};
        nonLatin.extras = {Account{{}, {ch("4", "Первый канал")}}};
        nonLatin.listed = {"3", "1~4"};
        nonLatin.spares = {{"live:3", {}}};
        QTest::newRow("names without Latin letters never merge") << nonLatin;

        // Case, spaces and hyphens do not count, so all three names are one channel. The spares
        // follow the order of the extras.
        MergeCase order;
        order.main.channels = {ch("1", "Film4")};
        order.extras = {Account{{}, {ch("2", "FILM 4")}}, Account{{}, {ch("3", "film-4")}}};
        order.listed = {"1"};
        order.spares = {{"live:1", {"1~2", "2~3"}}};
        QTest::newRow("spares in account order") << order;

        // The merge goes on without the main account, and the extra's ids keep their prefix
        // although there is nothing left to clash with.
        MergeCase mainDown;
        mainDown.main.fails = true;
        mainDown.extras = {Account{{g("5", "News")}, {ch("1", "News 24", "5")}}};
        mainDown.listed = {"1~1"};
        mainDown.groups = {"1~5"};
        mainDown.down = {"Main"};
        QTest::newRow("main account fails") << mainDown;

        // Channel 2 of the failed extra must not appear. The second extra keeps number 2, giving
        // "2~3", since numbers do not close up when an account drops out.
        MergeCase extraDown;
        extraDown.main.channels = {ch("1", "One")};
        extraDown.extras = {Account{{}, {ch("2", "Two")}, true}, Account{{}, {ch("3", "Three")}}};
        extraDown.listed = {"1", "2~3"};
        extraDown.down = {"Extra 1"};
        QTest::newRow("an extra fails") << extraDown;
    }
    void mergeExamples()
    {
        QFETCH(MergeCase, c);
        Merge m(c.main, c.extras);
        // This request runs the merge, so it has to come before the reads of spares and failed
        // accounts below. The clock stands still, so the categories request reuses the same merge.
        const QList<MediaItem> channels = m.channels();
        QCOMPARE(idsOf(channels), c.listed);
        QCOMPARE(idsOf(*awaitTask(m.merged->categories(MediaKind::live)).value), c.groups);
        for (auto it = c.spares.cbegin(); it != c.spares.cend(); ++it) {
            // Cuts the five characters of "live:" off the key, leaving the merged id.
            const MediaItem *listed = byId(channels, it.key().mid(5));
            QVERIFY2(listed, qPrintable(it.key()));
            QCOMPARE(idsOf(m.merged->sparesFor(*listed)), it.value());
        }
        // The looked-up channel is used without a null check, so an id named in categoryOf must
        // also be in the listed ids.
        for (auto it = c.categoryOf.cbegin(); it != c.categoryOf.cend(); ++it)
            QCOMPARE(byId(channels, it.key())->categoryId().value_or(QString()), it.value());
        QCOMPARE(m.merged->down().values(), c.down);
    }

    // The copy and the reference come from the same helper call with the same arguments, so a
    // difference between them is the work of the merge: prefixed ids and a missing container
    // extension.
    void copiesKeepWhatPlaysAndDropTheRest()
    {
        Merge m({}, {Account{{liveGroup("8", "Kids")}, {liveChannel("7", "Cartoons", "8")}}});
        const MediaItem copy = m.channels().first();
        const MediaItem own = liveChannel("7", "Cartoons", "8");
        QCOMPARE(copy.id(), QStringLiteral("1~7"));
        QCOMPARE(copy.categoryId(), std::optional<QString>("1~8"));
        QCOMPARE(copy.icon(), own.icon());
        QCOMPARE(copy.url(), own.url());
        QCOMPARE(copy.epgChannelId(), own.epgChannelId());
        QCOMPARE(copy.added(), own.added());
        QVERIFY(copy.hasCatchup());
        QCOMPARE(copy.catchupDays(), 3);
        QCOMPARE(copy.containerExtension(), std::nullopt);
    }

    // With no account left to answer, the request fails with the main account's error, and down()
    // stays empty instead of naming both accounts.
    void everyAccountFailingRaisesTheMainError()
    {
        Merge m(Account{{}, {}, true}, {Account{{}, {}, true}});
        const auto failed = awaitTask(m.merged->items(MediaKind::live));
        QCOMPARE(failed.errorMessage(), QStringLiteral("Main failed"));
        QVERIFY(m.merged->down().isEmpty());
        // The failed merge is not kept: the next request asks again.
        const int asked = m.main->liveListRequests;
        awaitTask(m.merged->items(MediaKind::live));
        // One merge costs a source two list requests, the unit in which the counts in the other
        // tests go up too.
        QCOMPARE(m.main->liveListRequests, asked + 2);
    }

    // The text before the first tilde must be a number to name an extra. Otherwise the source is 0
    // and the main account gets the id whole.
    void numbersNameTheAccount_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("routedTo");
        QTest::addColumn<QString>("routedId");
        QTest::newRow("extra 2") << "2~55" << 2 << "Extra 1" << "Extra 1" << "55";
        QTest::newRow("extra 5") << "5~77" << 5 << "Extra 2" << "Extra 2" << "77";
        // sourceOf() reads the number from the id alone and so answers 1 although no extra has it.
        // Routing does look for the extra, finds none, and hands the main source the id with its
        // prefix still on.
        QTest::newRow("a retired number goes to the main source") << "1~77" << 1 << "" << "Main" << "1~77";
        QTest::newRow("no tilde") << "55" << 0 << "" << "Main" << "55";
        QTest::newRow("tilde first") << "~55" << 0 << "" << "Main" << "~55";
        QTest::newRow("not a number") << "a~55" << 0 << "" << "Main" << "a~55";
        // The split is made once, so a tilde inside the extra's own id survives: "5~x~y" is asked
        // for as "x~y".
        QTest::newRow("only the first tilde counts") << "5~x~y" << 5 << "Extra 2" << "Extra 2" << "x~y";
    }
    void numbersNameTheAccount()
    {
        QFETCH(QString, id);
        QFETCH(int, source);
        QFETCH(QString, account);
        QFETCH(QString, routedTo);
        QFETCH(QString, routedId);
        // The extras keep the numbers they were given: 2 and 5, after others were removed.
        Merge m({}, {Account{}, Account{}}, {2, 5});
        const MediaItem channel = liveChannel(id, QStringLiteral("Any"));
        QCOMPARE(MergedLiveProvider::sourceOf(channel), source);
        QCOMPARE(m.merged->accountOf(channel), account);

        const QString address = m.merged->liveUrl(channel);
        // The fake ends its address with the id it was asked for, which shows whether the prefix
        // was cut off before the call.
        QVERIFY2(address.endsWith(QStringLiteral("?id=") + routedId), qPrintable(address));
        FakeCatalogSource *target = routedTo == u"Main" ? m.main.get()
            : routedTo == u"Extra 1"                     ? m.extras[0].get()
                                                         : m.extras[1].get();
        // Compares the whole list, so this must come before the programme and resolve calls, and
        // it proves that liveUrl() asked the source exactly once.
        QCOMPARE(target->askedIds, QStringList{routedId});
        QCOMPARE(awaitTask(m.merged->epg(channel)).value->first().title, routedTo + QStringLiteral(" programme"));
        QVERIFY(awaitTask(m.merged->resolveLiveUrl(channel)).ok());
        // Looks at the last entry alone, because liveUrl() has already left one in the list.
        QCOMPARE(target->askedIds.last(), routedId);
    }

    // The ids are set after the provider was built, so the joined id must be put together on
    // request. The main account comes first, then the extras in order.
    void cacheIdJoinsTheAccounts()
    {
        Merge m({}, {Account{}, Account{}});
        m.main->cache = QStringLiteral("A1");
        m.extras[0]->cache = QStringLiteral("A2");
        m.extras[1]->cache = QStringLiteral("A3");
        QCOMPARE(m.merged->cacheId(), QStringLiteral("A1+A2+A3"));
        QCOMPARE(m.merged->label(), QStringLiteral("Main"));
    }

    void mergeIsReusedFor30Seconds()
    {
        Merge m(Account{{}, {liveChannel("1", "One")}}, {Account{{}, {liveChannel("2", "Two")}}});
        // Two requests at once share one merge.
        auto first = m.merged->items(MediaKind::live);
        // Started before the first request is awaited. The count of 2 below, not 4, shows that
        // both were served by one merge.
        auto second = m.merged->categories(MediaKind::live);
        QVERIFY(awaitTask(std::move(first)).ok());
        QVERIFY(awaitTask(std::move(second)).ok());
        QCOMPARE(m.main->liveListRequests, 2);
        m.clock.advance(10s);
        m.channels();
        QCOMPARE(m.main->liveListRequests, 2);
        // Had the request at 10 s renewed the merge, it would be 21 s old here and still be
        // reused. The count going from 2 to 4 shows that age runs from the start of the merge, not
        // from its last use.
        m.clock.advance(21s); // 31 s after the merge started
        m.channels();
        QCOMPARE(m.main->liveListRequests, 4);
        QCOMPARE(m.extras[0]->liveListRequests, 4);
        // Drops the merge at once: the clock has not moved, yet the next request asks the accounts
        // again and the count goes from 4 to 6.
        m.merged->reload();
        m.channels();
        QCOMPARE(m.main->liveListRequests, 6);
    }

    void refreshMergesAnewOnlyWhenEveryAccountRefreshed()
    {
        Merge m(Account{{}, {liveChannel("1", "One")}}, {Account{}});
        m.channels();
        QVERIFY(awaitTask(m.merged->refreshCatalog()).ok());
        QCOMPARE(m.main->refreshes, 1);
        QCOMPARE(m.extras[0]->refreshes, 1);
        m.channels();
        // The clock never moves in this test, so the step from 2 to 4 comes from the refresh and
        // not from the merge growing old.
        QCOMPARE(m.main->liveListRequests, 4);

        // One failing extra makes the whole refresh fail with that extra's error. The main account
        // is still refreshed, its count reaching 2, but the old merge stays in use and the list
        // count remains 4.
        m.extras[0]->refreshOutcome = Outcome::fail;
        const auto failed = awaitTask(m.merged->refreshCatalog());
        QCOMPARE(failed.errorMessage(), QStringLiteral("Extra 1 failed"));
        QCOMPARE(m.main->refreshes, 2);
        m.channels();
        QCOMPARE(m.main->liveListRequests, 4);
    }

    void filmsAndAccountAreTheMainSources()
    {
        Merge m({}, {Account{{}, {liveChannel("2", "Two")}}});
        m.main->accountInfo = AccountInfo{.status = QStringLiteral("Main account")};
        QCOMPARE(awaitTask(m.merged->account()).value->value().status, QStringLiteral("Main account"));
        QVERIFY(awaitTask(m.merged->items(MediaKind::movie)).value->isEmpty());
        // Zero shows that neither the account nor the film request set off a live merge.
        QCOMPARE(m.main->liveListRequests, 0);
    }

    // A group is new when it is not in the seen set. New groups are locked if the locked set
    // already holds something, here "x", and they are added to the seen set either way.
    void lockNewGroups_data()
    {
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QStringList>("lockedAfter");
        QTest::addColumn<QStringList>("seenAfter");
        const QStringList fresh{"1~4", "1~5"};
        QTest::newRow("new groups are locked when some group is") << QStringList{"x"} << QStringList{}
                                                                  << QStringList{"x", "1~4", "1~5"} << fresh;
        // Both groups were seen before and left unlocked, so a lock elsewhere does not close them
        // now.
        QTest::newRow("seen groups stay as they are") << QStringList{"x"} << fresh << QStringList{"x"} << fresh;
        QTest::newRow("no locks, only the seen set grows") << QStringList{} << QStringList{} << QStringList{} << fresh;
    }
    void lockNewGroups()
    {
        QFETCH(QStringList, locked);
        QFETCH(QStringList, seen);
        QFETCH(QStringList, lockedAfter);
        QFETCH(QStringList, seenAfter);
        // Group 9 has no extra's prefix, so it belongs to the main account and must turn up in
        // neither result.
        const QList<Category> groups{liveGroup("1~4", "A"), liveGroup("1~5", "B"), liveGroup("9", "Main group")};
        const auto out = MergedLiveProvider::lockNewGroups(groups, TextSet::fromList(locked), TextSet::fromList(seen));
        QCOMPARE(out.locked.values(), lockedAfter);
        QCOMPARE(out.seen.values(), seenAfter);
    }

    void twoXtreamPanelsMergeAndRouteBack()
    {
        FakeXtreamServer mainPanel;
        FakeXtreamServer extraPanel;
        // A login of its own makes the two accounts tell apart in stream addresses, which carry
        // the user name and password.
        extraPanel.setLogin(QStringLiteral("bob"), QStringLiteral("b0b"));
        extraPanel.setReply(QStringLiteral("get_live_categories"),
                            R"([{"category_id":"3","category_name":"UK | NEWS"},{"category_id":"4","category_name":"Films"}])");
        extraPanel.setReply(QStringLiteral("get_live_streams"),
                            R"([{"name":"UK: BBC One HD","stream_id":7,"category_id":"3"},)"
                            R"({"name":"Film Four","stream_id":8,"category_id":"4"}])");
        const auto panel = [](FakeXtreamServer &server) {
            return std::make_shared<XtreamProvider>(
                XtreamCredentials{.server = server.server(), .username = server.username(), .password = server.password()});
        };
        MergedLiveProvider merged(panel(mainPanel), {{1, QStringLiteral("Bob"), panel(extraPanel)}}, QStringLiteral("Ann"));
        const QList<MediaItem> channels = *awaitTask(merged.items(MediaKind::live)).value;
        QVERIFY(byId(channels, "101"));
        const MediaItem *film = byId(channels, "1~8");
        QVERIFY(film);
        QCOMPARE(film->categoryId(), std::optional<QString>("1~4"));
        // Channel 7 of the extra has the same name as the main panel's 101, so it is held as a
        // spare.
        QCOMPARE(idsOf(merged.sparesFor(*byId(channels, "101"))), QStringList{"1~7"});
        QCOMPARE(merged.accountOf(*film), QStringLiteral("Bob"));
        // The address is built by the extra's own provider, with its server, its login and the
        // bare id 8 in place of "1~8".
        QCOMPARE(merged.liveUrl(*film), extraPanel.server() + QStringLiteral("/live/bob/b0b/8.ts"));
        QVERIFY(merged.liveUrl(*byId(channels, "101")).startsWith(mainPanel.server() + QStringLiteral("/live/ann/")));
    }

    // A panel and a portal in either role: a channel both list stands once with the other's copy
    // as its spare, the portal's groups join the panel's by name or come in new, and each channel
    // plays through the account it came from.
    void panelAndPortalMergeAndRouteBack_data()
    {
        QTest::addColumn<bool>("portalIsMain");
        QTest::addColumn<QString>("copied"); // the main channel the other account also lists
        QTest::addColumn<QString>("spare");
        QTest::addColumn<QString>("probe"); // a channel of the extra
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("path"); // of the probe's address on the extra's server
        // The portal's channel 7 is the copy of the panel's 101. Its channel 8 sits in genre 9,
        // "Kids", which the panel lacks, so the group comes in new as "1~9".
        QTest::newRow("a portal as the extra") << false << "101" << "1~7" << "1~8" << "1~9" << "/play/8";
        // With the roles swapped the panel's 101 becomes the spare. Its channel 104 joins a group
        // of the portal by name, so the category is the portal's own id "2" without a prefix.
        QTest::newRow("a portal as the main account")
            << true << "7" << "1~101" << "1~104" << "2" << "/live/bob/b0b/104.ts";
    }
    void panelAndPortalMergeAndRouteBack()
    {
        QFETCH(bool, portalIsMain);
        QFETCH(QString, copied);
        QFETCH(QString, spare);
        QFETCH(QString, probe);
        QFETCH(QString, category);
        QFETCH(QString, path);
        FakeXtreamServer panelServer; // groups "UK | News" (1) and "Sport" (2)
        panelServer.setLogin(QStringLiteral("bob"), QStringLiteral("b0b"));
        FakeStalkerServer portalServer; // genres News (1), Sport (2), Kids (9)
        // The cmd addresses end in "/ch/7" and "/ch/8", while the test expects "/play/8" on the
        // portal's server. It can pass only if the provider does not play cmd as it stands.
        portalServer.setReply(QStringLiteral("itv"), QStringLiteral("get_all_channels"),
                              "{\"total_items\":2,\"data\":["
                              "{\"id\":\"7\",\"name\":\"UK: BBC One HD\",\"cmd\":\"ffmpeg http://localhost/ch/7\",\"tv_genre_id\":\"2\"},"
                              "{\"id\":\"8\",\"name\":\"Kids Three\",\"cmd\":\"ffmpeg http://localhost/ch/8\",\"tv_genre_id\":\"9\"}]}");
        const auto panel = std::make_shared<XtreamProvider>(XtreamCredentials{
            .server = panelServer.server(), .username = panelServer.username(), .password = panelServer.password()});
        const auto portal = std::make_shared<StalkerProvider>(
            ProviderConfig::stalker(QStringLiteral("02:00:00:00:00:01"), portalServer.address()));
        // One branch is converted by hand because shared pointers to two unrelated provider types
        // have no common type for the conditional to settle on.
        const std::shared_ptr<CatalogProvider> main = portalIsMain ? std::shared_ptr<CatalogProvider>(portal) : panel;
        const std::shared_ptr<CatalogProvider> extra = portalIsMain ? std::shared_ptr<CatalogProvider>(panel) : portal;
        const QString mainServer = portalIsMain ? portalServer.address(QString()) : panelServer.server();
        const QString extraServer = portalIsMain ? panelServer.server() : portalServer.address(QString());
        MergedLiveProvider merged(main, {{1, QStringLiteral("Extra"), extra}}, QStringLiteral("Main"));

        const auto loaded = awaitTask(merged.items(MediaKind::live));
        QVERIFY2(loaded.ok(), qPrintable(loaded.errorMessage()));
        const MediaItem *own = byId(*loaded.value, copied);
        const MediaItem *theirs = byId(*loaded.value, probe);
        QVERIFY(own && theirs);
        // A spare must not also stand in the list as a channel of its own.
        QVERIFY(!byId(*loaded.value, spare));
        QCOMPARE(idsOf(merged.sparesFor(*own)), QStringList{spare});
        QCOMPARE(theirs->categoryId(), std::optional<QString>(category));
        QVERIFY(merged.down().isEmpty());
        QCOMPARE(merged.accountOf(*theirs), QStringLiteral("Extra"));
        // A main channel has no account name, even though the provider was given the label "Main".
        QCOMPARE(merged.accountOf(*own), QString());

        const auto played = awaitTask(merged.resolveLiveUrl(*theirs));
        QVERIFY2(played.ok(), qPrintable(played.errorMessage()));
        QCOMPARE(*played.value, extraServer + path);
        const auto ownPlayed = awaitTask(merged.resolveLiveUrl(*own));
        QVERIFY2(ownPlayed.ok(), qPrintable(ownPlayed.errorMessage()));
        // The slash ends the port number, so a server on port 8080 is not mistaken for one on
        // 80801 or the like.
        QVERIFY2(ownPlayed.value->startsWith(mainServer + u'/'), qPrintable(*ownPlayed.value));
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a source file, and
// it has to follow the class.
LURO_TEST(TestMergedLive)
#include "tst_merged_live.moc"
