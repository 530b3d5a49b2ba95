/*
 * Runs the catalogue part of the app state end to end: loading a kind from a source, showing and
 * refreshing a cached copy, retrying failures, filtering for Kids mode and fetching upcoming
 * films. The tests build a StateRig, usually activate a source on it, call ensureLoaded and then
 * compare state, items and request counts. Time moves by hand: rig.clock decides how old stored
 * data is, while rig.timers.advance lets pauses and delayed refreshes run out. Work that ends on
 * its own schedule, such as a cache write or a task begun with startTask, is polled with QTRY
 * macros before anything that depends on it is checked.
 */
#include "scripted_source.h"
#include "state_rig.h"

#include "support/fake_xtream_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/metadata/tmdb_client.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/sources/merged_live_provider.h"
#include "services/storage/catalog_cache.h"
#include "services/storage/kv_backend_io.h"
#include "state/catalogues.h"
#include "state/movie_database.h"
#include "state/sources.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Ids are the prefix plus a number from 1, so channels("old", 2) gives old1 and old2. The tests
// compare the first id to tell which answer of a source is being shown. An n of 0 gives an empty
// list.
QList<MediaItem> channels(const QString &prefix, int n, const QString &group = QStringLiteral("g1"))
{
    QList<MediaItem> out;
    for (int i = 1; i <= n; ++i)
        out << testItem(MediaKind::live, prefix + QString::number(i), prefix + QStringLiteral(" channel ") + QString::number(i), group);
    return out;
}

// Builds the path from the cache's own name for the id and kind, so it follows any change of
// naming. It tells whether a file is there, not what it holds.
bool cacheFileExists(const QString &cacheId, MediaKind kind)
{
    return QFile::exists(storeFilePath(CatalogCache::cacheName(cacheId, kind)));
}

// Writes a cached catalogue as old as given.
void writeCache(StateRig &rig, const QString &cacheId, const QList<MediaItem> &items, std::chrono::milliseconds age)
{
    // The age comes from the clock handed to the write: a second clock is set back from the rig's
    // current time. With an age of 28,801 s the copy is stamped 8 h and 1 s before
    // rig.clock.now().
    ManualClock then(rig.clock.now().addMSecs(-age.count()));
    // Waits for the write to end, so the copy is on disk before the caller activates its source.
    awaitTask(CatalogCache::write(cacheId, MediaKind::live, {Category{QStringLiteral("g1"), QStringLiteral("G"), MediaKind::live}},
                                  items, then));
}

// Counts the timers asked for with exactly 2 s or 4 s, the two retry pauses, and ignores other
// lengths. A load that fails twice and then answers gives 2; one that stops at its first failure
// gives 0.
int retryPauses(const StateRig &rig)
{
    return int(rig.timers.asked.count(2s) + rig.timers.asked.count(4s));
}

// A film database client that answers from memory. Tests keep a shared pointer to it and change
// films or fail between calls, and the next upcoming() sees the change.
class UpcomingTmdb final : public TmdbClient
{
public:
    UpcomingTmdb() : TmdbClient(QStringLiteral("key"), {.imageBase = QUrl(QStringLiteral("https://img.test"))}) {}
    QList<TmdbInfo> films;
    bool fail = false;
    int asked = 0;
    QCoro::Task<QList<TmdbInfo>> list(MediaKind, QString) override { co_return QList<TmdbInfo>(); }
    QCoro::Task<Season> season(qint64, int) override { co_return Season(); }
    QCoro::Task<bool> testCredential() override { co_return true; }
    QCoro::Task<QList<TmdbInfo>> upcoming() override
    {
        // Counted before the failure is thrown, so asked includes failed fetches; upcomingFilms
        // relies on this to see that the second fetch was really tried.
        ++asked;
        if (fail)
            throw LuroError(QStringLiteral("upcoming failed"));
        co_return films;
    }
};

} // namespace

// Each slot builds its own rig, so no app state passes from one test to the next. A slot with a
// partner named _data runs once per row of that table.
class TestCatalogLoading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row. Rows that use the same
    // cache id would otherwise find the files of the row before.
    void init() { TestEnv::freshHome(); }

    void withoutSourceNothingChanges()
    {
        StateRig rig;
        QSignalSpy changed(rig.state.get(), &AppState::changed);
        // With no source active the call succeeds instead of reporting an error, and it leaves the
        // kind idle without a changed signal.
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::idle);
        QCOMPARE(changed.count(), 0);
    }

    // A first load from the real panel: loading, then loaded, and the copy goes to the cache.
    void freshLoadFromTheSource()
    {
        FakeXtreamServer server;
        StateRig rig;
        const ProviderConfig config = ProviderConfig::xtream(server.server(), server.username(), server.password());
        rig->sources().setConfig(config);
        QVERIFY(rig.activate(rig->sources().providerFor(config)));
        QList<LoadState> seen;
        // Records the state at each changed signal, so the comparison below also fails on an extra
        // or repeated signal, not just on a wrong order.
        connect(rig.state.get(), &AppState::changed, this, [&] { seen << rig->catalogues().stateOf(MediaKind::live); });
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        QCOMPARE(seen, (QList<LoadState>{LoadState::loading, LoadState::loaded}));
        QVERIFY(!rig->catalogues().itemsOf(MediaKind::live).isEmpty());
        QVERIFY(!rig->catalogues().errorOf(MediaKind::live));
        // The load can finish before its copy is on disk, so the file is polled for.
        QTRY_VERIFY(cacheFileExists(rig->sources().live()->cacheId(), MediaKind::live));
        // Loaded kinds return at once.
        const qsizetype requests = server.requests().size();
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        QCOMPARE(server.requests().size(), requests);
    }

    // Cached copies: a fresh one is shown and kept; a stale one (8 h and 1 s) or a merged one
    // is shown at once and replaced 6 s later; an empty or failed refresh keeps the copy.
    void cachedCatalogues_data()
    {
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<QString>("refresh"); // what the source answers: "items", "empty", "fails"
        QTest::addColumn<bool>("replaced");
        QTest::newRow("fresh") << 60 << false << "items" << false;
        // The limit is inclusive: at exactly 28,800 s the copy still counts as fresh, and one
        // second more makes it stale. The rig's clock stands still, so the ages are exact.
        QTest::newRow("8 h old") << 28'800 << false << "items" << false;
        QTest::newRow("8 h 1 s old") << 28'801 << false << "items" << true;
        QTest::newRow("stale, refresh empty") << 28'801 << false << "empty" << false;
        QTest::newRow("stale, refresh fails") << 28'801 << false << "fails" << false;
        // A merged copy is refreshed whatever its age, here after just 60 s.
        QTest::newRow("merged, fresh") << 60 << true << "items" << true;
    }
    void cachedCatalogues()
    {
        QFETCH(int, ageSecs);
        QFETCH(bool, merged);
        QFETCH(QString, refresh);
        QFETCH(bool, replaced);
        StateRig rig;
        auto source = std::make_shared<ScriptedSource>(QStringLiteral("cached"));
        source->categoryLists[MediaKind::live] = {Category{QStringLiteral("g1"), QStringLiteral("G"), MediaKind::live}};
        source->itemLists[MediaKind::live] = refresh == QLatin1String("empty") ? QList<MediaItem>() : channels("new", 3);
        // Five failures outlast the three tries of one refresh, so the source gives no answer
        // within this test.
        if (refresh == QLatin1String("fails"))
            source->failures = 5;
        std::shared_ptr<CatalogProvider> live = source;
        if (merged)
            live = std::make_shared<MergedLiveProvider>(source, QList<MergedLiveExtra>(), QStringLiteral("Main"), rig.clock);
        // Uses the id of the provider that gets activated, which for the merged row is the wrapper
        // and not the scripted source. Written under another id, the copy would not be found.
        writeCache(rig, live->cacheId(), channels("old", 2), std::chrono::seconds(ageSecs));
        QVERIFY(rig.activate(live));

        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::loaded);
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::live).constFirst().id(), QStringLiteral("old1"));
        // No list request yet shows that the items came from the cache alone.
        QCOMPARE(source->listRequests, 0);

        // Stops 100 ms short of the 6 s delay, to show that the refresh does not start early.
        rig.timers.advance(5900ms);
        QCOMPARE(source->listRequests, 0);
        rig.timers.advance(100ms + 6s); // past the refresh and its retry pause
        QTRY_COMPARE(rig->catalogues().itemsOf(MediaKind::live).constFirst().id(),
                     replaced ? QStringLiteral("new1") : QStringLiteral("old1"));
        QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::loaded);
        // A background refresh that fails is silent: the kind stays loaded and carries no error,
        // as the old copy is still usable.
        QVERIFY(!rig->catalogues().errorOf(MediaKind::live));
        // The refreshed list must reach the cache too: 3 items there instead of the 2 old ones.
        if (replaced)
            QTRY_COMPARE(awaitTask(CatalogCache::read(live->cacheId(), MediaKind::live, rig.clock)).value->value().items.size(), 3);
    }

    // Two failures and then an answer take the pauses of 2 s and 4 s; a refused login stops at
    // once; three failures leave the kind failed with the sentence of its kind.
    void fetchRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<QString>("message"); // empty: loaded
        QTest::newRow("fails twice, then answers") << 2 << int(ScriptedSource::Failure::plain) << 2 << "";
        QTest::newRow("refused login") << 5 << int(ScriptedSource::Failure::refusedLogin) << 0
                                       << "Your login was refused by the provider.";
        QTest::newRow("too slow") << 5 << int(ScriptedSource::Failure::timeout) << 2
                                  << "The provider took too long to answer. Check your connection and try again.";
        QTest::newRow("unreachable") << 5 << int(ScriptedSource::Failure::unreachable) << 2
                                     << "Couldn't reach the provider. Check your internet connection.";
    }
    void fetchRetries()
    {
        QFETCH(int, failures);
        QFETCH(int, failure);
        QFETCH(int, pauses);
        QFETCH(QString, message);
        StateRig rig;
        auto source = std::make_shared<ScriptedSource>();
        source->itemLists[MediaKind::live] = channels("c", 2);
        source->failures = failures;
        source->failure = ScriptedSource::Failure(failure);
        QVERIFY(rig.activate(source));
        // Started without waiting, because the load stops at its pauses until this test advances
        // the timers.
        auto load = startTask(rig->catalogues().ensureLoaded(MediaKind::live));
        // The first request follows the cache look-up on a worker; the pauses start from it.
        QTRY_VERIFY(source->listRequests >= 1);
        rig.timers.advance(1999ms);
        // One try makes two list requests. At 1999 ms the first 2 s pause still has 1 ms to go, so
        // the count must still be 2.
        QCOMPARE(source->listRequests, 2);
        // Brings the total to 8 s, beyond the 2 s and 4 s pauses together.
        rig.timers.advance(6001ms);
        QTRY_VERIFY(load->finished);
        QVERIFY(load->ok());
        QCOMPARE(retryPauses(rig), pauses);
        if (message.isEmpty()) {
            QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::loaded);
            QList<std::chrono::milliseconds> retries = rig.timers.asked;
            // Drops timers of other lengths, leaving the retry pauses in the order they were asked
            // for: 2 s first, then 4 s.
            retries.removeIf([](std::chrono::milliseconds pause) { return pause != 2s && pause != 4s; });
            QCOMPARE(retries, (QList<std::chrono::milliseconds>{2s, 4s}));
        } else {
            QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::failed);
            QCOMPARE(rig->catalogues().errorOf(MediaKind::live), std::optional<QString>(message));
            // Three tries of two requests make 6. A refused login ends after the first try, with
            // 2.
            QCOMPARE(source->listRequests, pauses ? 6 : 2);
        }
    }

    // A result that arrives after the source was replaced changes nothing.
    void replacedSourceDropsTheResult()
    {
        StateRig rig;
        auto first = std::make_shared<ScriptedSource>(QStringLiteral("first"));
        first->itemLists[MediaKind::live] = channels("a", 2);
        first->hold = true;
        QVERIFY(rig.activate(first));
        auto load = startTask(rig->catalogues().ensureLoaded(MediaKind::live));
        // Both requests must be waiting at the held source before it is replaced; otherwise the
        // result would not arrive late.
        QTRY_COMPARE(first->listRequests, 2);
        auto second = std::make_shared<ScriptedSource>(QStringLiteral("second"));
        QVERIFY(rig.activate(second));
        // Created after the switch, so signals from activating the second source are not counted.
        QSignalSpy changed(rig.state.get(), &AppState::changed);
        first->hold = false;
        first->release();
        QTRY_VERIFY(load->finished);
        QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::idle);
        QVERIFY(rig->catalogues().itemsOf(MediaKind::live).isEmpty());
        QCOMPARE(changed.count(), 0);
        QVERIFY(!cacheFileExists(QStringLiteral("first"), MediaKind::live));
    }

    // A refresh the user asked for that fails keeps the catalogue and tells the caller; with no
    // catalogue yet the kind fails with its sentence.
    void forcedRefreshThatFails()
    {
        StateRig rig;
        auto source = std::make_shared<ScriptedSource>();
        source->itemLists[MediaKind::live] = channels("c", 2);
        QVERIFY(rig.activate(source));
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        // The version is compared after the failed refresh, to show that the catalogue was not
        // applied a second time.
        const quint64 version = rig->catalogues().catalogVersion(MediaKind::live);
        source->failRefresh = true;
        auto refresh = startTask(rig->catalogues().ensureLoaded(MediaKind::live, true));
        QTRY_VERIFY(refresh->finished);
        // The failure goes to the caller through the task, while the kind itself stays loaded
        // without an error.
        QCOMPARE(refresh->errorMessage(), QStringLiteral("The refresh failed"));
        QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::loaded);
        QVERIFY(!rig->catalogues().errorOf(MediaKind::live));
        QCOMPARE(rig->catalogues().catalogVersion(MediaKind::live), version);
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::live).size(), 2);

        source->failRefresh = false;
        source->itemLists[MediaKind::live] = channels("d", 1);
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live, true)).ok());
        // Counts both forced refreshes, the failed one included.
        QCOMPARE(source->refreshes, 2);
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::live).constFirst().id(), QStringLiteral("d1"));
    }

    void examplesNeverTouchTheCache()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->sources().startDemo()).ok());
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        QCOMPARE(rig->catalogues().stateOf(MediaKind::live), LoadState::loaded);
        // Lets pending work run first, as a check that a file is absent could pass just because a
        // write had not happened yet.
        ManualTimers::settle();
        QVERIFY(!cacheFileExists(rig->sources().live()->cacheId(), MediaKind::live));
    }

    void emptyCategoriesAreNotOffered()
    {
        StateRig rig;
        // Applies a catalogue directly, without a source. No film belongs to category "e", so one
        // category remains.
        rig->catalogues().applyCatalog(MediaKind::movie,
                          {Category{QStringLiteral("a"), QStringLiteral("Action"), MediaKind::movie},
                           Category{QStringLiteral("e"), QStringLiteral("Empty"), MediaKind::movie}},
                          {testItem(MediaKind::movie, QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("a"))});
        QCOMPARE(rig->catalogues().categoriesOf(MediaKind::movie).size(), 1);
        QCOMPARE(rig->catalogues().categoriesOf(MediaKind::movie).constFirst().id, QStringLiteral("a"));
    }

    // In Kids mode films come from the allowed groups and the picked films only; parents still
    // see everything, and the filtered list is the same object while nothing changes.
    void kidsModeFilmsAndSeries()
    {
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::movie,
                          {Category{QStringLiteral("kids"), QStringLiteral("Kids"), MediaKind::movie},
                           Category{QStringLiteral("adult"), QStringLiteral("Late"), MediaKind::movie}},
                          {testItem(MediaKind::movie, QStringLiteral("1"), QStringLiteral("Cartoon"), QStringLiteral("kids")),
                           testItem(MediaKind::movie, QStringLiteral("2"), QStringLiteral("Thriller"), QStringLiteral("adult")),
                           testItem(MediaKind::movie, QStringLiteral("3"), QStringLiteral("Nature"), QStringLiteral("adult"))});
        // Groups and picks are stored with the kind in front, as in movie:kids and movie:3. Film 1
        // gets in by its group, film 3 by its pick, and film 2 by neither.
        QVERIFY(StateRig::run(rig->settings().kids().setKidVodGroups({QStringLiteral("movie:kids")})).ok());
        QVERIFY(StateRig::run(rig->settings().browse().setRemoteVodPicks(rig->catalogues().remoteContentScope(),
                                                                          {QStringLiteral("movie:3")}))
                    .ok());
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::movie).size(), 3);
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(true)).ok());

        const QList<MediaItem> kids = rig->catalogues().itemsOf(MediaKind::movie);
        QCOMPARE(kids.size(), 2);
        QCOMPARE(kids[0].id(), QStringLiteral("1"));
        QCOMPARE(kids[1].id(), QStringLiteral("3"));
        // Equal data pointers mean the lists share one buffer, so the filter did not run again.
        // The copy in kids keeps that buffer alive, so the match cannot come from reused memory.
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::movie).constData(), kids.constData());
        QCOMPARE(rig->catalogues().categoriesOf(MediaKind::movie).size(), 2); // "kids", and "adult" for the pick
        QCOMPARE(rig->catalogues().parentCatalogue(MediaKind::movie).size(), 3);
        QCOMPARE(rig->catalogues().parentCategories(MediaKind::movie).size(), 2);

        // Without picks, film 3 goes and takes "adult" with it, since no visible film is left
        // there. The filtered list must therefore be rebuilt when the picks change.
        QVERIFY(StateRig::run(rig->settings().browse().setRemoteVodPicks(rig->catalogues().remoteContentScope(), {})).ok());
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::movie).size(), 1);
        QCOMPARE(rig->catalogues().categoriesOf(MediaKind::movie).size(), 1);
    }

    void upcomingFilms()
    {
        auto tmdb = std::make_shared<UpcomingTmdb>();
        TmdbInfo dune;
        dune.id = 438631;
        dune.title = QStringLiteral("Dune: Part Three");
        dune.posterPath = QStringLiteral("/d3.jpg");
        dune.releaseDate = QStringLiteral("2026-12-18");
        tmdb->films = {dune};
        StateRig rig([tmdb](AppStateParts &parts) {
            // Returns the same object whatever key is passed, so the test can still alter the
            // client after the state has taken it.
            parts.tmdbClient = [tmdb](const QString &) { return tmdb; };
        });
        QVERIFY(StateRig::run(rig->settings().signIns().setTmdbOverride(QStringLiteral("key"))).ok());
        QVERIFY(StateRig::run(rig->movieDatabase().initTmdb()).ok());
        QVERIFY(StateRig::run(rig->catalogues().ensureUpcoming()).ok());
        QCOMPARE(rig->catalogues().upcoming().size(), 1);
        const MediaItem film = rig->catalogues().upcoming().constFirst();
        // The key puts "up-" before the database id, which keeps it apart from the ids of
        // catalogue films. The icon joins the image base, the size w342 and the poster path.
        QCOMPARE(film.key(), QStringLiteral("movie:up-438631"));
        QCOMPARE(film.icon(), std::optional<QString>(QStringLiteral("https://img.test/w342/d3.jpg")));
        QVERIFY(film.upcoming());
        QCOMPARE(rig.metadata->calls.last(), QStringLiteral("save:movie:up-438631"));

        // A film catalogue loaded again keeps the upcoming films findable.
        rig->catalogues().applyCatalog(MediaKind::movie, {}, {testItem(MediaKind::movie, QStringLiteral("1"), QStringLiteral("One"))});
        // The new catalogue holds film 1 alone, so the upcoming film is found only if applying a
        // catalogue keeps those entries in the look-up.
        QVERIFY(rig->catalogues().byKey(film.key()));
        QVERIFY(rig->catalogues().byKey(QStringLiteral("movie:1")));

        // Not again within 6 hours; a failed fetch keeps what there is and is tried next time.
        QVERIFY(StateRig::run(rig->catalogues().ensureUpcoming()).ok());
        QCOMPARE(tmdb->asked, 1);
        // Exactly 6 hours is enough for the next call to ask again.
        rig.clock.advance(std::chrono::hours(6));
        tmdb->fail = true;
        // The failed fetch is not passed to the caller: the call succeeds, the old film stays and
        // the loading flag is cleared.
        QVERIFY(StateRig::run(rig->catalogues().ensureUpcoming()).ok());
        QCOMPARE(tmdb->asked, 2);
        QCOMPARE(rig->catalogues().upcoming().size(), 1);
        QVERIFY(!rig->catalogues().upcomingLoading());
    }

    void clearingTheCacheLoadsAgain()
    {
        StateRig rig;
        auto source = std::make_shared<ScriptedSource>(QStringLiteral("clear-me"));
        source->itemLists[MediaKind::live] = channels("c", 2);
        QVERIFY(rig.activate(source));
        QVERIFY(StateRig::run(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        // Waits for the first copy to be written, so that there is a cached file to clear.
        QTRY_VERIFY(cacheFileExists(QStringLiteral("clear-me"), MediaKind::live));
        // The source's answer changes first, so seeing n1 afterwards proves that the list was
        // fetched again and not kept.
        source->itemLists[MediaKind::live] = channels("n", 1);
        QVERIFY(StateRig::run(rig->catalogues().clearCache()).ok());
        QCOMPARE(source->refreshes, 1);
        QCOMPARE(rig->catalogues().itemsOf(MediaKind::live).constFirst().id(), QStringLiteral("n1"));
        QVERIFY(rig.metadata->calls.contains(QStringLiteral("clear")));
    }
};

// Q_OBJECT is used in a .cpp here, so the generated moc code has to be included below the class
// definition.
LURO_TEST(TestCatalogLoading)
#include "tst_catalog_loading.moc"
