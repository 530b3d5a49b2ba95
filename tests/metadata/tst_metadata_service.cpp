/*
 * Runs the metadata service against a fake TMDB server and checks which items cause requests, what
 * the store keeps and what the notifiers are told. The tests build a ServiceRig, hand it items
 * through watch or a direct call, wait for the work to end and then compare the server's request
 * log with the store. Each test starts with a new home folder, so a record passes from one rig to
 * another only inside a single test. Request counts are compared exactly, so a needless lookup
 * fails a test even when its answer is right.
 */
#include "metadata_rig.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "../storage/storage_fixture.h"

#include "services/metadata/tmdb_metadata_service.h"
#include "services/storage/kv_backend_io.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Some tests pass an empty name just to get the key of an item watched earlier, so they rely on
// the key not depending on the name.
MediaItem film(const QString &id, const QString &name, std::optional<qint64> tmdbId = std::nullopt,
               std::optional<QString> year = std::nullopt)
{
    return MediaItem({.id = id, .kind = MediaKind::movie, .name = name, .tmdbId = tmdbId, .year = year});
}

// The service on the fake, its store loaded.
struct ServiceRig : MetadataRig
{
    // Tests that stall the server pass a short limit, so that the stalled lookups fail soon enough
    // for idle to see them end.
    explicit ServiceRig(std::chrono::milliseconds exchangeLimit = 15s)
        : service(clock, &timers)
    {
        const Awaited<void> loaded = awaitTask(service.init(client(kKey, exchangeLimit)));
        QVERIFY(loaded.ok());
    }

    // The store's write-back ends here, before the next test's home folder is made.
    ~ServiceRig() { awaitTask(service.store().flush()); }

    // Until every queued lookup has ended.
    bool idle(int timeoutMs = 5000)
    {
        // Both counts matter: with four or fewer lookups nothing waits, yet they are still
        // running.
        return QTest::qWaitFor([this] { return service.active() == 0 && service.waiting() == 0; }, timeoutMs);
    }

    // Query texts in the order of the request log. A lookup by id has no such parameter and adds
    // an empty string, so positions still match the log.
    QStringList searched() const
    {
        QStringList out;
        for (const FakeTmdbServer::Request &request : server.requests())
            out << request.query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded);
        return out;
    }

    // Uses the clock and timers of MetadataRig, which as the base class is built before this
    // member and destroyed after it.
    TmdbMetadataService service;
};

// The stored form of a lookup that found nothing. JSON numbers are doubles; present-day
// milliseconds lie far below 2^53, so the time stays exact.
QJsonObject missAt(const QDateTime &when)
{
    return QJsonObject{{"miss", double(when.toMSecsSinceEpoch())}};
}

} // namespace

class TestMetadataService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and again before each data row, so no row
    // finds the store file of the row before.
    void init() { TestEnv::freshHome(); }

    // An id above zero is asked for directly, while the id 0 counts as none and leads to a title
    // search. Two requests for the two films show that 0 was not tried first.
    void watchLooksUpByIdElseByCleanedTitle()
    {
        ServiceRig rig;
        QVERIFY(rig.service.enabled());
        const MediaItem byId = film(QStringLiteral("1"), QStringLiteral("Whatever"), 603);
        // Cleaning has to remove the country prefix, the year and the tag to leave Solaris, and to
        // keep 2002 aside for choosing between two films of that title.
        const MediaItem byTitle = film(QStringLiteral("2"), QStringLiteral("UK: Solaris (2002) [HD]"), 0);
        const MediaItem channel({.id = QStringLiteral("9"), .kind = MediaKind::live, .name = QStringLiteral("Solaris")});
        const std::shared_ptr<MetadataNotifier> first = rig.service.watch(byId);
        // Attached after watch has returned, yet in time: the answer needs the event loop, which
        // first runs in idle.
        QSignalSpy told(first.get(), &MetadataNotifier::changed);
        rig.service.watch(byTitle);
        rig.service.watch(channel);
        QVERIFY(rig.service.isPending(byId.key()));
        QVERIFY(!rig.service.isPending(channel.key())); // live channels are never queued
        QVERIFY(rig.idle());
        QCOMPARE(rig.server.requests().size(), 2);
        QCOMPARE(first->value()->title, QStringLiteral("The Matrix"));
        QCOMPARE(told.size(), 1);
        QCOMPARE(rig.service.peek(byTitle)->id, 2103); // the year that cleaning split off
        QCOMPARE(rig.service.pendingCount(), 0);
        // Watching again is answered from memory: no further request, the same notifier.
        QCOMPARE(rig.service.watch(byId), first);
        QCOMPARE(rig.server.requests().size(), 2);
    }

    // The lookup of id 999 fails, so the service searches for Solaris with the year 1972. Only
    // when a search too finds nothing is a marker stored under the item's key.
    void failedIdLookupFallsBackToTheTitleAndNoMatchStoresAMiss()
    {
        ServiceRig rig;
        const MediaItem item = film(QStringLiteral("1"), QStringLiteral("Solaris"), 999, QStringLiteral("1972"));
        const MediaItem none = film(QStringLiteral("2"), QStringLiteral("No Such Film"));
        rig.service.watch(item);
        rig.service.watch(none);
        QVERIFY(rig.idle());
        QCOMPARE(rig.service.peek(item)->id, 593); // the item's own year
        // Compared to the millisecond, so the rig's clock has to stand still while the lookup
        // runs.
        QCOMPARE(rig.service.store().get(none.key()).toObject(), missAt(rig.clock.now()));
        // The miss blocks the queue, not a direct lookup.
        rig.service.watch(none);
        QCOMPARE(rig.service.pendingCount(), 0);
        // The item has neither an id nor a year, so resolve makes just one search; a year that
        // finds nothing would cost a second one.
        const qsizetype asked = rig.server.requests().size();
        QVERIFY(awaitTask(rig.service.resolve(none)).ok());
        QCOMPARE(rig.server.requests().size(), asked + 1);
    }

    void missMarkersBlockForSevenDays_data()
    {
        QTest::addColumn<int>("ageDays");
        QTest::addColumn<bool>("queued");
        QTest::newRow("6 days") << 6 << false;
        QTest::newRow("8 days") << 8 << true;
    }
    // The marker's age is counted back from the rig's clock. At 6 days watch queues nothing and no
    // request is made; at 8 days the item is looked up as if it were new.
    void missMarkersBlockForSevenDays()
    {
        QFETCH(int, ageDays);
        QFETCH(bool, queued);
        ServiceRig rig;
        const MediaItem item = film(QStringLiteral("1"), QStringLiteral("The Matrix"));
        rig.service.store().put(item.key(), missAt(rig.clock.now().addDays(-ageDays)));
        rig.service.watch(item);
        QCOMPARE(rig.service.isPending(item.key()), queued);
        QVERIFY(rig.idle());
        QCOMPARE(rig.server.requests().isEmpty(), !queued);
        // peek gives nothing for a miss marker, so the 6-day row ends empty although the store
        // still has an entry.
        QCOMPARE(bool(rig.service.peek(item)), queued); // the new record replaced the marker
    }

    // Four stalled lookups occupy all running places, so whatever is watched next has to wait and
    // the order and limit of the waiting list become visible.
    void queueRunsFourNewestFirstAndKeepsSixtyWaiting()
    {
        ServiceRig rig(400ms);
        rig.server.setMode(FakeTmdbServer::Mode::Stall);
        for (int i = 0; i < 4; ++i)
            rig.service.watch(film(QString::number(i), QStringLiteral("Busy %1").arg(i)));
        // watch starts a lookup at once while a place is free; the count is right before the event
        // loop has run.
        QCOMPARE(rig.service.active(), 4);
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            rig.service.watch(film(name, name));
        QCOMPARE(rig.service.waiting(), 3);
        // All four must have reached the server before the mode changes, or a late one could be
        // answered instead of stalled.
        QTRY_COMPARE(rig.server.requests().size(), 4);
        rig.server.setMode(FakeTmdbServer::Mode::Normal);
        QVERIFY(rig.idle());
        // The first four searches are the Busy ones. The rest come in the reverse of the order
        // watched, since the newest waiting item goes first.
        QCOMPARE(rig.searched().mid(4), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
        // A failed lookup stores nothing: the stalled ones are queued again by their next watch.
        QVERIFY(!rig.service.store().contains(film(QStringLiteral("0"), QString()).key()));
        rig.service.watch(film(QStringLiteral("0"), QStringLiteral("Busy 0")));
        QVERIFY(rig.service.isPending(film(QStringLiteral("0"), QString()).key()));
        QVERIFY(rig.idle());

        rig.server.setMode(FakeTmdbServer::Mode::Stall);
        // s0 to s3 take the running places and s4 to s63 fill the 60 waiting ones, which makes s4
        // the oldest.
        for (int i = 0; i < 4 + 60; ++i)
            rig.service.watch(film(QStringLiteral("s%1").arg(i), QStringLiteral("Stalled %1").arg(i)));
        QCOMPARE(rig.service.waiting(), 60);
        const MediaItem oldest = film(QStringLiteral("s4"), QStringLiteral("Stalled 4"));
        QVERIFY(rig.service.isPending(oldest.key()));
        rig.service.watch(film(QStringLiteral("s64"), QStringLiteral("Stalled 64"))); // the 61st waiting
        QCOMPARE(rig.service.waiting(), 60);
        QVERIFY(!rig.service.isPending(oldest.key()));
        // Waiting are now s5 to s64. Adding s4 as the newest pushes out s5.
        rig.service.watch(oldest); // can be queued again; the next oldest goes
        QVERIFY(rig.service.isPending(oldest.key()));
        QVERIFY(!rig.service.isPending(film(QStringLiteral("s5"), QString()).key()));
        QCOMPARE(rig.service.waiting(), 60);
        QCOMPARE(rig.service.active(), 4);
        // Without a client the waiting requests end unasked.
        rig.service.setClient(nullptr);
        QVERIFY(rig.idle());
        QCOMPARE(rig.service.pendingCount(), 0);
        // Four Busy films, then C, B and A, then Busy 0 again, then s0 to s3. The 60 that were
        // waiting add nothing.
        QCOMPARE(rig.server.requests().size(), 4 + 3 + 1 + 4);
    }

    // Of seven items four are sent at once and meet the rejection; the other three end without a
    // request, because the service has dropped its client by then.
    void rejectedKeyDetachesTheClientAndEndsTheWaiting()
    {
        ServiceRig rig;
        rig.server.setMode(FakeTmdbServer::Mode::Unauthorized);
        for (int i = 0; i < 7; ++i)
            rig.service.watch(film(QString::number(i), QStringLiteral("Film %1").arg(i)));
        QVERIFY(rig.idle());
        QCOMPARE(rig.server.requests().size(), 4);
        QVERIFY(!rig.service.enabled());
        QVERIFY(!rig.service.client());
        QCOMPARE(rig.service.pendingCount(), 0);
        // A rejected key says nothing about the films, and a marker would keep them out of the
        // queue for days after a good key is set.
        QVERIFY(rig.service.store().keys().isEmpty()); // no miss markers
        rig.service.watch(film(QStringLiteral("8"), QStringLiteral("Film 8")));
        QCOMPARE(rig.service.pendingCount(), 0);
        // No client: the stored answers only.
        QCOMPARE(*awaitTask(rig.service.seasonDetails(1399, 1)).value, TmdbClient::Season());
        QCOMPARE(*awaitTask(rig.service.rematch(film(QStringLiteral("1"), QString()), QStringLiteral("The Matrix"), std::nullopt)).value,
                 std::nullopt);
    }

    void fullUpgradesOnceAndRematchReplacesAFullRecord()
    {
        ServiceRig rig;
        const MediaItem item = film(QStringLiteral("1"), QStringLiteral("Matrix"), 603);
        const Awaited<std::optional<TmdbInfo>> first = awaitTask(rig.service.full(item));
        QVERIFY(first.ok());
        QVERIFY((*first.value)->full);
        QCOMPARE((*first.value)->director, QStringLiteral("Lana Wachowski"));
        QCOMPARE(rig.server.requests().size(), 2); // the record, then its full details
        QVERIFY(awaitTask(rig.service.full(item)).ok());
        QCOMPARE(rig.server.requests().size(), 2); // already full: no request
        // The upgrade goes into the store as well, so a later read gets the full record.
        QVERIFY(TmdbInfo::fromJson(rig.service.store().get(item.key())).full);

        // A miss marker: full looks up again.
        const MediaItem missed = film(QStringLiteral("2"), QStringLiteral("Solaris"));
        rig.service.store().put(missed.key(), missAt(rig.clock.now()));
        const Awaited<std::optional<TmdbInfo>> again = awaitTask(rig.service.full(missed));
        QVERIFY(again.ok() && *again.value);
        // Index 2 is the first request after the two counted above. It is a title search, as this
        // item has no id.
        QCOMPARE(rig.server.requests().at(2).path, QByteArray("/3/search/movie"));

        // The user's own match replaces the full record.
        const std::shared_ptr<MetadataNotifier> notifier = rig.service.watch(item);
        QSignalSpy told(notifier.get(), &MetadataNotifier::changed);
        // Marked full on purpose: full would leave such a record alone, so only rematch can put it
        // right.
        rig.service.save(item, TmdbInfo{.id = 5, .title = QStringLiteral("Wrong"), .full = true});
        const Awaited<std::optional<TmdbInfo>> matched
            = awaitTask(rig.service.rematch(item, QStringLiteral("The Matrix"), QStringLiteral("1999")));
        QVERIFY(matched.ok());
        QCOMPARE((*matched.value)->id, 603);
        QVERIFY((*matched.value)->full);
        QCOMPARE(notifier->value()->id, 603);
        // One change comes from save and one from rematch. Fetching the details of the new match
        // must not show as a third.
        QCOMPARE(told.size(), 2);
        // Its request failures reach the caller.
        rig.server.setMode(FakeTmdbServer::Mode::ServerError);
        QCOMPARE(awaitTask(rig.service.rematch(item, QStringLiteral("The Matrix"), std::nullopt)).errorMessage(),
                 QStringLiteral("TMDB 500 for /search/movie"));
        // seasonDetails answers a server error with an empty season, unlike rematch. That empty
        // answer is not kept, as the same call gives three episodes once the server recovers.
        QCOMPARE(*awaitTask(rig.service.seasonDetails(1399, 1)).value, TmdbClient::Season());
        rig.server.setMode(FakeTmdbServer::Mode::Normal);
        QCOMPARE(awaitTask(rig.service.seasonDetails(1399, 1)).value->size(), 3);
    }

    void clearEmptiesEveryNotifier()
    {
        ServiceRig rig;
        const MediaItem item = film(QStringLiteral("1"), QStringLiteral("Matrix"), 603);
        const std::shared_ptr<MetadataNotifier> watched = rig.service.watch(item);
        QVERIFY(rig.idle());
        QVERIFY(watched->value());
        QVERIFY(awaitTask(rig.service.clear()).ok());
        QVERIFY(!watched->value());
        // Read without a flush: when clear has finished, the emptied file is already written.
        QCOMPARE(StoreFiles::read(QString::fromLatin1(TmdbMetadataService::kStoreName)), QByteArray("{}"));
        const std::shared_ptr<MetadataNotifier> fresh = rig.service.watch(item);
        // The old notifier is still held here, so this shows that clear also parts from it. The
        // lookup is queued again because neither a record nor a marker is left.
        QVERIFY(fresh != watched);
        QVERIFY(rig.service.isPending(item.key()));
        QVERIFY(rig.idle());
        QVERIFY(fresh->value());
    }

    void unreadableRecordsAndFilesCountAsAbsent()
    {
        // Has to be written before the rig, whose constructor loads the store. The text breaks off
        // inside an object, and the load must still succeed with no keys.
        StoreFiles::write(QString::fromLatin1(TmdbMetadataService::kStoreName), "{\"movie:1\": {\"id\": \"x\"");
        ServiceRig rig;
        QVERIFY(rig.service.store().isLoaded());
        QVERIFY(rig.service.store().keys().isEmpty());

        const MediaItem item = film(QStringLiteral("1"), QStringLiteral("Matrix"), 603);
        // Valid JSON this time, but with a text as id. The entry exists in the store, yet it
        // neither shows in peek nor blocks the queue as a miss marker would.
        rig.service.store().put(item.key(), QJsonObject{{"id", "not a number"}, {"k", "movie"}, {"t", "Matrix"}});
        QVERIFY(!rig.service.peek(item));
        rig.service.watch(item);
        QVERIFY(rig.service.isPending(item.key()));
        QVERIFY(rig.idle());
        QCOMPARE(rig.service.peek(item)->id, 603);
    }

    // Both rigs use one home folder, as init does not run within a test. The inner scope ends the
    // first service before the second loads the file, and the second rig's own server shows that
    // nothing was asked again.
    void storedRecordsComeBackAfterARestart()
    {
        const MediaItem item = film(QStringLiteral("1"), QStringLiteral("Matrix"), 603);
        {
            ServiceRig rig;
            rig.service.watch(item);
            QVERIFY(rig.idle());
            QVERIFY(awaitTask(rig.service.store().flush()).ok());
        }
        ServiceRig rig;
        QCOMPARE(rig.service.peek(item)->title, QStringLiteral("The Matrix"));
        rig.service.watch(item);
        QCOMPARE(rig.service.pendingCount(), 0);
        QVERIFY(rig.server.requests().isEmpty());
    }
};

LURO_TEST(TestMetadataService)
#include "tst_metadata_service.moc"
