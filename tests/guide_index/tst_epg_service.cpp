/*
 * Tests how the guide service loads, queues, merges, corrects and publishes programme listings,
 * along with the free functions that suggest a clock correction. A watch returns a channel's
 * notifier, the service asks the index or the source, and the answer appears through that notifier
 * and through peek(). Most tests drive this with a scripted source that counts requests and can
 * hold them, and with a manual clock, so limits of minutes or hours are crossed without waiting.
 * Requests start inside the watch call when nothing has to be awaited first, which is why many
 * call counts are compared at once while published results are polled.
 */
#include "guide_fixtures.h"

#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "services/guide/epg_service.h"
#include "services/guide/epg_service_clock.h"
#include "services/guide/guide_index.h"
#include "services/guide/no_spoilers.h"
#include "services/sources/xtream_provider.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace GuideFixtures;
using namespace std::chrono_literals;

namespace {

// 2023-11-14 20:00 UTC.
constexpr qint64 k20h = 1'699'992'000;

// No listing and an empty listing both come out as an empty list here, so tests that must tell
// them apart check value() or peek() directly.
QStringList titles(const std::optional<QList<EpgProgramme>> &programmes)
{
    QStringList out;
    for (const EpgProgramme &p : programmes.value_or(QList<EpgProgramme>()))
        out.append(p.title);
    return out;
}

// The service works with the clock and the source, so it is declared after them and destroyed
// before them. The destructor body runs before any member goes, so held requests can still finish
// against a live service.
struct ServiceFixture
{
    ManualClock clock{QDateTime::fromSecsSinceEpoch(kNow)};
    std::shared_ptr<FakeGuideSource> source = std::make_shared<FakeGuideSource>();
    EpgService service{clock};

    ServiceFixture() { service.setProvider(source); }
    ~ServiceFixture() { drain(); }

    // Lets every held request go until none is left.
    void drain()
    {
        // One pass is not enough: a finished request frees a slot, the service may start a waiting
        // one, and that one is held again. The in-flight counters are checked too, because a
        // released request leaves the held list before its timer has fired. Five seconds bounds
        // the loop.
        QElapsedTimer timer;
        timer.start();
        do {
            source->releaseAll();
            QTest::qWait(2);
        } while ((!source->held.isEmpty() || source->guidesInFlight || source->daysInFlight) && timer.elapsed() < 5000);
    }
};

} // namespace

// The manual clock decides what the service takes as fresh or due for a retry, while the QTRY
// macros and qWait run the real event loop that lets requests finish. Advancing the clock alone
// loads nothing: a new watch has to follow.
class TestEpgService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An index that goes wakes its settle waiters on the next pass of the loop: let it run, so
    // no waiter of one test function outlives it.
    void cleanup() { QTest::qWait(20); }

    // Two watches of a channel share one notifier and one request, even while that request is
    // still unanswered.
    void sameNotifierOneRequest()
    {
        ServiceFixture f;
        const MediaItem news = channel(u"1"_qs, u"News"_qs);
        f.source->holdGuides = true;
        f.source->guides.insert(u"1"_qs, {programme(u"Bulletin"_qs, kNow, kNow + 1800)});
        ListingNotifier *first = f.service.watch(news);
        ListingNotifier *second = f.service.watch(news);
        QCOMPARE(first, second);
        QVERIFY(!first->value());
        QCOMPARE(f.source->guideCalls, QStringList{u"1"_qs});
        // The spy is attached while the request is held, so it sees the publication itself.
        // Exactly one signal is expected although the channel was watched twice.
        QSignalSpy published(first, &ListingNotifier::changed);
        f.source->releaseAll();
        QTRY_COMPARE(published.size(), 1);
        QCOMPARE(titles(f.service.peek(news)), QStringList{u"Bulletin"_qs});
        QCOMPARE(f.service.nowOn(news)->title, u"Bulletin"_qs);
        // A programme's end is exclusive: Bulletin runs from kNow to kNow + 1800 and is no longer
        // on at kNow + 1800.
        QVERIFY(!f.service.nowOn(news, at(kNow + 1800)));
        QVERIFY(!f.service.peek(channel(u"2"_qs, u"Never watched"_qs)));
    }

    // A loaded listing is reused after one hour and asked for again at two hours and one second.
    // The test brackets the limit between those ages and does not pin the exact second.
    void freshness()
    {
        ServiceFixture f;
        const MediaItem news = channel(u"1"_qs, u"News"_qs);
        f.source->guides.insert(u"1"_qs, {programme(u"Bulletin"_qs, kNow, kNow + 1800)});
        f.service.watch(news);
        QTRY_VERIFY(f.service.peek(news));
        f.clock.advance(1h);
        f.service.watch(news);
        QCOMPARE(f.source->guideCalls.size(), 1);
        f.clock.advance(1h + 1s);
        f.service.watch(news);
        QTRY_COMPARE(f.source->guideCalls.size(), 2);
    }

    // Five in flight, sixty waiting, the newest first.
    void fiveRequestCap()
    {
        ServiceFixture f;
        f.source->holdGuides = true;
        QList<MediaItem> channels;
        for (int i = 0; i < 66; ++i) {
            channels.append(channel(QString::number(i), u"Channel "_qs + QString::number(i)));
            f.source->guides.insert(QString::number(i), {programme(u"Show"_qs, kNow, kNow + 600)});
        }
        for (const MediaItem &c : channels)
            f.service.watch(c);
        // The first five find free slots and start in the order watched. Newest first applies only
        // to those that have to wait.
        QCOMPARE(f.source->guideCalls, QStringList({u"0"_qs, u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs}));
        QCOMPARE(f.source->guidesInFlight, EpgService::kMaxLoads);

        // 61 waited: the first of them (channel 5) was dropped; the 66th starts next.
        QVERIFY(f.source->release(u"0"_qs));
        // One freed slot starts one request, so the count goes from five to six and the newest
        // waiting channel, 65, takes the place.
        QTRY_COMPARE(f.source->guideCalls.size(), 6);
        QCOMPARE(f.source->guideCalls.last(), u"65"_qs);
        QCOMPARE(f.source->guideCalls.size(), 6);

        f.drain();
        // This is the highest count over the whole run, so even a brief sixth request during the
        // drain would show.
        QCOMPARE(f.source->mostGuidesInFlight, EpgService::kMaxLoads);
        // 66 channels were watched and one was dropped from the queue, which leaves 65 requests.
        QCOMPARE(f.source->guideCalls.size(), 65);
        QVERIFY(!f.source->guideCalls.contains(u"5"_qs));
        QVERIFY(!f.service.peek(channels.at(5)));
        // Index 6 is the first request started by the drain. After 65 the next newest is 64, so
        // the queue keeps its order from one freed slot to the next.
        QCOMPARE(f.source->guideCalls.at(6), u"64"_qs);

        // A dropped channel is asked by its next watch.
        f.service.watch(channels.at(5));
        // The drain has emptied the queue and the slots, so this request starts within watch(). It
        // is held like the others and let go by the fixture's destructor.
        QCOMPARE(f.source->guideCalls.last(), u"5"_qs);
    }

    // A new source empties the published lists but keeps the notifiers, and an answer still on its
    // way from the old source must not be published under the new one.
    void sourceChange()
    {
        ServiceFixture f;
        const MediaItem known = channel(u"1"_qs, u"Known"_qs);
        const MediaItem slow = channel(u"2"_qs, u"Slow"_qs);
        f.source->guides.insert(u"1"_qs, {programme(u"Old source"_qs, kNow, kNow + 600)});
        f.source->guides.insert(u"2"_qs, {programme(u"Old source"_qs, kNow, kNow + 600)});
        ListingNotifier *knownList = f.service.watch(known);
        QTRY_VERIFY(knownList->value());
        f.source->holdGuides = true;
        // This request stays held in the old source across the switch, to become the late answer.
        ListingNotifier *slowList = f.service.watch(slow);

        auto next = std::make_shared<FakeGuideSource>();
        next->guides.insert(u"1"_qs, {programme(u"New source"_qs, kNow, kNow + 600)});
        next->guides.insert(u"2"_qs, {programme(u"New source"_qs, kNow, kNow + 600)});
        const quint64 generation = f.service.generation();
        f.service.setProvider(f.source); // the same source changes nothing
        QCOMPARE(f.service.generation(), generation);
        f.service.setProvider(next);
        // The old list goes at the switch itself, before the new source has been asked for
        // anything.
        QVERIFY(!knownList->value());
        // f.source is still the old source, so this lets its held request finish with "Old
        // source". The notifier staying empty shows that the late answer was discarded.
        f.drain();
        QVERIFY(!slowList->value());

        QCOMPARE(f.service.watch(known), knownList);
        QTRY_COMPARE(titles(knownList->value()), QStringList{u"New source"_qs});
        f.service.watch(slow);
        QTRY_COMPARE(titles(slowList->value()), QStringList{u"New source"_qs});
        // Each channel is asked once of the new source, and only when it is watched again: the
        // switch itself does not reload the channels watched earlier.
        QCOMPARE(next->guideCalls, QStringList({u"1"_qs, u"2"_qs}));
    }

    // A failed request gives an empty list when nothing was known, keeps an earlier one, and is
    // tried again by the first watch after five minutes.
    void failedLoad()
    {
        ServiceFixture f;
        const MediaItem news = channel(u"1"_qs, u"News"_qs);
        ListingNotifier *list = f.service.watch(news);
        // A value that holds an empty list means the load was tried and brought nothing; no value
        // would mean it has not finished.
        QTRY_VERIFY(list->value());
        QVERIFY(list->value()->isEmpty());
        f.clock.advance(4min);
        f.service.watch(news);
        QCOMPARE(f.source->guideCalls.size(), 1);
        // Five minutes and one second after the failure the retry is due, far sooner than the
        // reload of a good listing.
        f.clock.advance(1min + 1s);
        f.source->guides.insert(u"1"_qs, {programme(u"Bulletin"_qs, kNow, kNow + 1800)});
        f.service.watch(news);
        QTRY_COMPARE(titles(list->value()), QStringList{u"Bulletin"_qs});

        f.source->guides.clear();
        f.clock.advance(2h + 1s);
        f.service.watch(news);
        QTRY_COMPARE(f.source->guideCalls.size(), 3);
        // The fake counts a call before it throws, so the third call being visible does not mean
        // the service has handled the failure. The short wait gives it time to do so before the
        // old list is checked.
        QTest::qWait(10);
        QCOMPARE(titles(list->value()), QStringList{u"Bulletin"_qs});
    }

    // The index answers channels it knows; a first load may be waited for before the source is asked.
    void indexFirst()
    {
        ServiceFixture f;
        // The correction is set so that a second application would show: the index's 20:00 start
        // would turn into 19:00.
        f.service.setOffset(-60min);
        const MediaItem indexed = channel(u"1"_qs, u"Indexed"_qs);
        const MediaItem later = channel(u"2"_qs, u"Later"_qs);
        bool guideLoaded = false;
        int waits = 0;
        // Channel 1 is known from the start, channel 2 only once the awaited load has run. This
        // separates an immediate answer from one that needs the wait.
        f.service.setIndexLookup([&](const MediaItem &c) -> std::optional<QList<EpgProgramme>> {
            if (c.id() == u"1" || (guideLoaded && c.id() == u"2"))
                return QList<EpgProgramme>{programme(u"From the index"_qs, k20h, k20h + 3600)};
            return std::nullopt;
        });
        f.service.setAwaitGuide([&]() -> QCoro::Task<void> {
            ++waits;
            guideLoaded = true;
            co_return;
        });
        ListingNotifier *list = f.service.watch(indexed);
        // No event loop runs between the watch and this check, so an index answer has to be
        // published within watch().
        QCOMPARE(titles(list->value()), QStringList{u"From the index"_qs});
        // The index has applied the correction already: it is not applied twice.
        QCOMPARE(list->value()->first().start, at(k20h));
        f.service.watch(later);
        QTRY_COMPARE(titles(f.service.peek(later)), QStringList{u"From the index"_qs});
        // Only the second channel needed the wait; the first was answered without it.
        QCOMPARE(waits, 1);
        QVERIFY(f.source->guideCalls.isEmpty());
    }

    // Wired to the full-guide index: a first load is started and waited for (at most the limit),
    // and catch-up channels always ask the source.
    void followsIndex()
    {
        ServiceFixture f;
        GuideIndex index({}, f.clock, IndexFixture::limits());
        auto indexSource = std::make_shared<FakeGuideSource>();
        const MediaItem plain = channel(u"1"_qs, u"Plain"_qs);
        const MediaItem archive = channel(u"2"_qs, u"Archive"_qs, std::nullopt, true);
        const MediaItem slow = channel(u"3"_qs, u"Slow"_qs);
        indexSource->guides.insert(u"1"_qs, {programme(u"From the index"_qs, kNow, kNow + 3600)});
        indexSource->guides.insert(u"2"_qs, {programme(u"From the index"_qs, kNow, kNow + 3600)});
        f.source->guides.insert(u"2"_qs, {programme(u"From the source"_qs, kNow, kNow + 3600)});
        f.source->guides.insert(u"3"_qs, {programme(u"From the source"_qs, kNow, kNow + 3600)});
        int started = 0;
        std::optional<QCoro::Task<void>> loading;
        // The callback only starts the load and keeps its task in a local, so the test can await
        // it later. The service's own wait ends at the 300 ms limit or earlier, when the index has
        // its answer.
        f.service.followIndex(index, [&] {
            ++started;
            loading.emplace(index.ensure(indexSource, {plain, archive}));
        }, 300ms);

        f.service.watch(plain);
        QTRY_COMPARE(titles(f.service.peek(plain)), QStringList{u"From the index"_qs});
        QCOMPARE(started, 1);
        f.service.watch(archive);
        QTRY_COMPARE(titles(f.service.peek(archive)), QStringList{u"From the source"_qs});
        // The index holds channel 2 as well, yet its catch-up flag sends it to the source. Channel
        // 1 is missing from the calls because the index answered it.
        QCOMPARE(f.source->guideCalls, QStringList{u"2"_qs});
        QCOMPARE(started, 1); // the index has loaded: no second load

        // A first load that takes longer than the limit: the source is asked after the wait.
        index.clear();
        // Cache files are named by the source's id, so a new id keeps what the first load may have
        // stored from answering this one.
        indexSource->id = u"uncached"_qs;
        indexSource->holdGuides = true;
        // The first task is finished before the next watch, because the callback puts a new task
        // into the same variable.
        QVERIFY(awaitTask(std::move(*loading)).ok());
        f.service.watch(slow);
        QTRY_COMPARE(started, 2);
        // 100 ms lies well inside the 300 ms limit, so neither the index nor the source may have
        // answered yet.
        QTest::qWait(100);
        QVERIFY(!f.service.peek(slow));
        QTRY_COMPARE(titles(f.service.peek(slow)), QStringList{u"From the source"_qs});
        // The fixture's drain reaches only its own source. This one is released by hand so that
        // the index load can finish before the locals go.
        indexSource->releaseAll();
        QVERIFY(awaitTask(std::move(*loading)).ok());
    }

    // A correction of -60 minutes moves 20:00–21:00 to 19:00–20:00. The archive flag, the source's
    // own start text and the archive command must come through unchanged.
    void correction()
    {
        ServiceFixture f;
        f.service.setOffset(-60min);
        const MediaItem news = channel(u"1"_qs, u"News"_qs);
        EpgProgramme p = programme(u"Evening"_qs, k20h, k20h + 3600);
        p.hasArchive = true;
        p.sourceStart = u"2023-11-14 20:00:00"_qs;
        p.archiveCommand = u"cmd"_qs;
        f.source->guides.insert(u"1"_qs, {p});
        f.service.watch(news);
        QTRY_VERIFY(f.service.peek(news));
        const EpgProgramme shown = f.service.peek(news)->first();
        QCOMPARE(shown.start, at(k20h - 3600));
        QCOMPARE(shown.end, at(k20h));
        QVERIFY(shown.hasArchive);
        QCOMPARE(shown.sourceStart, p.sourceStart);
        QCOMPARE(shown.archiveCommand, p.archiveCommand);
    }

    // Each pair is one programme, named by its index. The rows place the tolerated overlap between
    // 30 seconds (3600 − 3570) and two minutes (3600 − 3480), and where an overlap is too long the
    // earlier programme stays.
    void oneTimeline_data()
    {
        QTest::addColumn<QList<qint64>>("spans"); // start and end, seconds after 20:00, in pairs
        QTest::addColumn<QList<int>>("kept");     // indexes into the pairs, in timeline order
        QTest::newRow("30 s overlap kept") << QList<qint64>{0, 3600, 3570, 7200} << QList<int>{0, 1};
        QTest::newRow("2 min overlap dropped") << QList<qint64>{0, 3600, 3480, 7200} << QList<int>{0};
        QTest::newRow("zero length dropped") << QList<qint64>{3600, 3600} << QList<int>{};
        QTest::newRow("reversed dropped") << QList<qint64>{3600, 0, 0, 60} << QList<int>{1};
        QTest::newRow("sorted by start") << QList<qint64>{3600, 7200, 0, 3600} << QList<int>{1, 0};
        QTest::newRow("repeated copy once") << QList<qint64>{0, 3600, 0, 3600, 3600, 5400} << QList<int>{0, 2};
    }
    void oneTimeline()
    {
        QFETCH(QList<qint64>, spans);
        QFETCH(QList<int>, kept);
        QList<EpgProgramme> in;
        for (qsizetype i = 0; i + 1 < spans.size(); i += 2)
            in.append(programme(QString::number(i / 2), k20h + spans.at(i), k20h + spans.at(i + 1)));
        QStringList expected;
        for (int k : kept)
            expected.append(QString::number(k));
        // The leading colons are needed: inside the class the plain name finds this test slot,
        // which hides the free function.
        const QList<EpgProgramme> out = ::oneTimeline(in);
        QStringList got;
        for (const EpgProgramme &p : out)
            got.append(p.title.left(1));
        // A repeated copy may survive as either of the two; only one does.
        if (QTest::currentDataTag() == QByteArray("repeated copy once"))
            QCOMPARE(out.size(), 2);
        else
            QCOMPARE(got, expected);
    }

    // A catch-up channel's timeline joins its own listing with each archive day that was watched,
    // and every day has its own status and age.
    void catchupDays()
    {
        ServiceFixture f;
        const MediaItem plain = channel(u"1"_qs, u"Plain"_qs);
        const MediaItem archive = channel(u"2"_qs, u"Archive"_qs, std::nullopt, true);
        // The date is in local time. The fake builds its keys from the same dates, so the days
        // match in any time zone.
        const QDate today = at(kNow).date();
        const QDate yesterday = today.addDays(-1);
        const EpgProgramme evening = programme(u"Evening"_qs, k20h, k20h + 3600);
        f.source->guides.insert(u"1"_qs, {});
        // Evening stands both here and in today's archive rows, to show that the merge keeps one
        // copy.
        f.source->guides.insert(u"2"_qs, {evening, programme(u"Late"_qs, k20h + 3600, k20h + 7200)});
        f.source->days.insert(FakeGuideSource::dayId(u"2"_qs, today),
                              ArchiveGuideRows({programme(u"Morning"_qs, k20h - 36000, k20h - 32400), evening}, true));
        f.source->days.insert(FakeGuideSource::dayId(u"2"_qs, yesterday),
                              ArchiveGuideRows({programme(u"Yesterday"_qs, k20h - 86400, k20h - 82800)}, true));

        // Without catch-up only the channel is watched.
        f.service.watchArchive(plain, today);
        QCOMPARE(f.service.archiveStatus(plain, today), ArchiveGuideStatus::idle);
        QVERIFY(f.source->dayCalls.isEmpty());
        QCOMPARE(f.source->guideCalls, QStringList{u"1"_qs});

        // The notifier belongs to the channel and not to a day, so the rows of the second day
        // arrive in this same list.
        ListingNotifier *list = f.service.watchArchive(archive, today);
        f.service.watchArchive(archive, yesterday);
        QTRY_COMPARE(f.service.archiveStatus(archive, yesterday), ArchiveGuideStatus::loaded);
        QTRY_COMPARE(f.service.archiveStatus(archive, today), ArchiveGuideStatus::loaded);
        // Both days and the channel's own listing in one timeline; the programme in both once.
        QTRY_COMPARE(titles(list->value()),
                     QStringList({u"Yesterday"_qs, u"Morning"_qs, u"Evening"_qs, u"Late"_qs}));

        // A loaded day is not asked again for 30 minutes.
        f.clock.advance(29min);
        f.service.watchArchive(archive, today);
        QCOMPARE(f.source->dayCalls.size(), 2);
        f.clock.advance(1min + 1s);
        f.service.watchArchive(archive, today);
        QTRY_COMPARE(f.source->dayCalls.size(), 3);
        // The service's key writes month and day without leading zeros, unlike the ISO dates in
        // the fake's dayId().
        QCOMPARE(EpgService::dayKey(archive, QDate(2024, 3, 5)), u"live:2:2024-3-5"_qs);
    }

    // Two causes end in the same status: an answer saying that there is no archive guide, and a
    // request that fails.
    void unavailableDays()
    {
        ServiceFixture f;
        const MediaItem archive = channel(u"2"_qs, u"Archive"_qs, std::nullopt, true);
        const QDate today = at(kNow).date();
        const QDate failing = today.addDays(-1);
        f.source->guides.insert(u"2"_qs, {});
        f.source->days.insert(FakeGuideSource::dayId(u"2"_qs, today), ArchiveGuideRows()); // no archive guide
        f.service.watchArchive(archive, today);
        f.service.watchArchive(archive, failing); // the request fails
        QTRY_COMPARE(f.service.archiveStatus(archive, today), ArchiveGuideStatus::unavailable);
        QTRY_COMPARE(f.service.archiveStatus(archive, failing), ArchiveGuideStatus::unavailable);
        // The retry limit is inclusive: one second short of five minutes asks nothing, exactly
        // five minutes asks again.
        f.clock.advance(5min - 1s);
        f.service.watchArchive(archive, today);
        QCOMPARE(f.source->dayCalls.size(), 2);
        f.clock.advance(1s);
        f.service.watchArchive(archive, today);
        QTRY_COMPARE(f.source->dayCalls.size(), 3);
    }

    // Two day loads at a time, the newest first; sixty waiting at most.
    void dayQueue()
    {
        ServiceFixture f;
        const MediaItem archive = channel(u"2"_qs, u"Archive"_qs, std::nullopt, true);
        f.source->guides.insert(u"2"_qs, {});
        f.source->holdDays = true;
        const QDate today = at(kNow).date();
        for (int d = 0; d < 63; ++d) {
            f.source->days.insert(FakeGuideSource::dayId(u"2"_qs, today.addDays(-d)), ArchiveGuideRows({}, true));
            f.service.watchArchive(archive, today.addDays(-d));
        }
        // Days 0 and 1 take the two slots and days 2 to 62 wait. That is 61 for sixty places, so
        // day 2, the longest waiting, is dropped and goes back to idle.
        QCOMPARE(f.source->dayCalls.size(), 2);
        QCOMPARE(f.service.archiveStatus(archive, today.addDays(-2)), ArchiveGuideStatus::idle); // dropped
        // A day that is only queued already counts as loading, so the status does not tell waiting
        // from running.
        QCOMPARE(f.service.archiveStatus(archive, today.addDays(-3)), ArchiveGuideStatus::loading);
        QVERIFY(f.source->release(f.source->held.first().id));
        QTRY_COMPARE(f.source->dayCalls.size(), 3);
        QCOMPARE(f.source->dayCalls.last(), FakeGuideSource::dayId(u"2"_qs, today.addDays(-62)));
        f.drain();
        QCOMPARE(f.source->mostDaysInFlight, EpgService::kMaxDayLoads);
        // 63 days were watched and one was dropped, which leaves 62 requests.
        QCOMPARE(f.source->dayCalls.size(), 62);
    }

    // The clock does not move here, so the listing would still be fresh. The second request shows
    // that clear() forgets the age as well as the programmes.
    void clearDropsEverything()
    {
        ServiceFixture f;
        const MediaItem news = channel(u"1"_qs, u"News"_qs);
        f.source->guides.insert(u"1"_qs, {programme(u"Bulletin"_qs, kNow, kNow + 1800)});
        ListingNotifier *list = f.service.watch(news);
        QTRY_VERIFY(list->value());
        f.service.clear();
        QVERIFY(!list->value());
        QCOMPARE(f.service.watch(news), list); // listeners stay attached
        QTRY_COMPARE(f.source->guideCalls.size(), 2);
        QTRY_VERIFY(list->value());
    }

    // Result hiding runs on every published list.
    void resultHidingOnPublish()
    {
        // The switch is set without an object and so outlives the fixture. It is unset at the end
        // to keep result hiding out of later tests.
        NoSpoilers::setIsOn([] { return true; });
        ServiceFixture f;
        const MediaItem sport = channel(u"1"_qs, u"Sky Sports Main Event"_qs);
        f.source->guides.insert(u"1"_qs, {programme(u"Premier League: Arsenal 2-1 Chelsea"_qs, kNow, kNow + 3600)});
        f.service.watch(sport);
        QTRY_COMPARE(titles(f.service.peek(sport)), QStringList{u"Premier League: Arsenal ?-? Chelsea"_qs});
        NoSpoilers::setIsOn({});
    }

    // The service runs here on the real provider against a local fake server, covering the path
    // from HTTP request to published listing.
    void xtreamShortGuide()
    {
        FakeXtreamServer server;
        // 2025-12-29 09:30 UTC, a moment at which the server's News programme is on. Provider and
        // service share this clock so that they agree on the present.
        ManualClock clock(QDateTime::fromSecsSinceEpoch(1'767'000'600));
        auto source = std::make_shared<XtreamProvider>(
            XtreamCredentials{server.server(), server.username(), server.password()}, u"ts"_qs,
            XtreamProvider::defaultUserAgent(), clock);
        EpgService service(clock);
        service.setProvider(source);
        const MediaItem bbc = channel(u"1"_qs, u"BBC One"_qs, u"bbc1.uk"_qs, true);
        ListingNotifier *list = service.watch(bbc);
        QTRY_VERIFY(list->value());
        QVERIFY(titles(list->value()).contains(u"News"_qs));
        const std::optional<EpgProgramme> now = service.nowOn(bbc);
        QVERIFY(now);
        QCOMPARE(now->title, u"News"_qs);
        QVERIFY(now->hasArchive);
        const std::optional<EpgProgramme> next = service.nextAfter(bbc, *now);
        QVERIFY(next);
        // The following programme starts just where the current one ends, so the listing has no
        // gap at this point.
        QCOMPARE(next->start, now->end);
        // The channel is marked as having catch-up, and its guide is expected from this action.
        QCOMPARE(server.requests().last().action(), u"get_simple_data_table"_qs);
    }

    // A difference counts when it lies within ten minutes of a whole hour: 50 and 70 give 60,
    // while 49 and 71 give nothing. 311 is eleven minutes past 300 and 371 eleven past 360, so
    // both fail. Negative differences follow the same rule.
    void suggestedCorrection_data()
    {
        QTest::addColumn<int>("minutes"); // first − second
        QTest::addColumn<int>("suggestion"); // 0: none
        QTest::newRow("55") << 55 << 60;
        QTest::newRow("50") << 50 << 60;
        QTest::newRow("70") << 70 << 60;
        QTest::newRow("125") << 125 << 120;
        QTest::newRow("-175") << -175 << -180;
        QTest::newRow("365") << 365 << 360;
        QTest::newRow("44") << 44 << 0;
        QTest::newRow("49") << 49 << 0;
        QTest::newRow("71") << 71 << 0;
        QTest::newRow("311") << 311 << 0;
        QTest::newRow("371") << 371 << 0;
        QTest::newRow("400") << 400 << 0;
        QTest::newRow("-44") << -44 << 0;
    }
    void suggestedCorrection()
    {
        QFETCH(int, minutes);
        QFETCH(int, suggestion);
        const QDateTime second = at(kNow);
        // 59 extra seconds are cut off, never rounded up.
        const std::optional<int> got = suggestedGuideCorrection(second.addSecs(minutes * 60 + (minutes < 0 ? -59 : 59)), second);
        // With the added seconds, 70 becomes 70:59 and must still give 60, and 49 becomes 49:59
        // and must still give none. Rounding up would turn both results around.
        QCOMPARE(got.value_or(0), suggestion);
    }

    // The sign is dropped and half an hour rounds up: 90 minutes give 2, 80 give 1.
    void correctionHours()
    {
        QCOMPARE(guideCorrectionHours(-120), 2);
        QCOMPARE(guideCorrectionHours(90), 2);
        QCOMPARE(guideCorrectionHours(80), 1);
        QCOMPARE(guideCorrectionHours(0), 0);
    }

    // An offer needs a known clock difference close to a whole hour, and it must be neither the
    // correction in force nor the one declined.
    void correctionOffer()
    {
        const QDateTime now = at(kNow);
        // The source's clock an hour and a bit behind the device's.
        const std::optional<std::chrono::milliseconds> behind = std::chrono::milliseconds(63min);
        // 63 minutes behind is within ten of 60, so +60 is offered; 118 minutes the other way
        // gives −120.
        QCOMPARE(guideCorrectionOffer(now, behind, 0, std::nullopt), std::optional(60));
        QCOMPARE(guideCorrectionOffer(now, std::chrono::milliseconds(-118min), 0, std::nullopt), std::optional(-120));
        QCOMPARE(guideCorrectionOffer(now, behind, 60, std::nullopt), std::optional<int>());  // already in force
        QCOMPARE(guideCorrectionOffer(now, behind, 0, 60), std::optional<int>());            // declined before
        // A refusal covers only the value refused: 120 was declined, so 60 may still be offered.
        QCOMPARE(guideCorrectionOffer(now, behind, 0, 120), std::optional(60));      // another was declined
        QCOMPARE(guideCorrectionOffer(now, std::nullopt, 0, std::nullopt), std::optional<int>());
        // 20 minutes is too far from a whole hour to be taken for a wrong time zone, so nothing is
        // offered.
        QCOMPARE(guideCorrectionOffer(now, std::chrono::milliseconds(20min), 0, std::nullopt), std::optional<int>());
    }
};

LURO_TEST(TestEpgService)
#include "tst_epg_service.moc"
