/*
 * Starts the application state three times, once per credential case, against a fake TMDB server
 * and a fake Xtream panel. Each run seeds the settings, starts the rig, then follows one question
 * through the state: does a TMDB client exist? The answer must agree in the film rows, episodes,
 * upcoming films, lookups and connection check. Seeding has to come before the start, and the
 * request count is read late, so that earlier traffic doesn't blur the last checks.
 */
#include "boot_rig.h"

#include "support/fake_tmdb_server.h"
#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "services/metadata/metadata_service.h"
#include "services/metadata/tmdb_client.h"
#include "services/metadata/tmdb_metadata_service.h"
#include "services/settings/settings_store.h"
#include "services/sources/connection_check.h"
#include "services/sources/provider_config.h"
#include "state/catalogues.h"
#include "state/movie_database.h"
#include "state/sources.h"

#include <QTest>

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

enum class Credential { stored, none, noSecureStore };

// False means either that the row is missing or that its state isn't good. The first row with the
// title decides.
bool hasPicturesRow(const QList<ConnectionCheckResult> &rows)
{
    for (const ConnectionCheckResult &row : rows) {
        if (row.title == u"Pictures and information")
            return row.state == ConnectionCheckState::good;
    }
    return false;
}

} // namespace

// The program's metadata service and client maker at start, with and without a stored key.
class TestMovieDatabaseBoot : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void programServices_data()
    {
        QTest::addColumn<Credential>("credential");
        QTest::newRow("key stored") << Credential::stored;
        QTest::newRow("no key") << Credential::none;
        QTest::newRow("no secure store") << Credential::noSecureStore;
    }
    void programServices()
    {
        QFETCH(Credential, credential);
        FakeTmdbServer tmdb;
        FakeXtreamServer panel;
        BootRig rig;
        // Captures by reference: the servers are declared before the rig, so they outlive it. The
        // options send API and image addresses to the fake server.
        rig.customise = [&](AppStateParts &parts) {
            if (credential == Credential::noSecureStore)
                parts.secure = nullptr;
            TmdbClientOptions options;
            options.apiBase = tmdb.apiBase();
            options.imageBase = tmdb.imageBase();
            MovieDatabase::useProgramParts(parts, options);
        };
        SettingsStore &settings = rig.before();
        if (credential != Credential::none)
            QVERIFY(awaitTask(settings.signIns().setTmdbOverride(kKey)).ok());
        QVERIFY(*awaitTask(settings.setup().setDemoMode(true)).value);
        AppState &state = rig.start();
        QCOMPARE(state.phase(), AppPhase::ready);
        // The service has the same type in all three cases; without a usable key it merely holds
        // no client.
        QVERIFY(dynamic_cast<TmdbMetadataService *>(&state.metadata()));
        const bool on = credential == Credential::stored;
        const std::shared_ptr<TmdbClient> client = state.movieDatabase().tmdb();
        QCOMPARE(bool(client), on);
        QCOMPARE(state.metadata().client(), client);
        QCOMPARE(state.metadata().enabled(), on);

        // The examples' rows and episodes.
        QVERIFY(awaitTask(state.catalogues().ensureLoaded(MediaKind::movie)).ok());
        const QList<MediaItem> &films = state.catalogues().itemsOf(MediaKind::movie);
        QVERIFY(!films.isEmpty());
        // The list is filled either way, but its first film is Fight Club only when the client
        // exists.
        QCOMPARE(films.constFirst().name() == u"Fight Club", on);
        const MediaItem series({.id = QStringLiteral("got"), .kind = MediaKind::series,
                                .name = QStringLiteral("Game of Thrones"), .tmdbId = 1399});
        const Awaited<QList<Episode>> episodes = awaitTask(state.sources().vod()->episodes(series));
        QVERIFY(episodes.ok());
        if (on) {
            QCOMPARE(episodes.value->size(), 3); // season 1 by episode number; season 2 is not served
            QCOMPARE(episodes.value->at(1).title, QStringLiteral("The Kingsroad"));
            QCOMPARE(episodes.value->at(0).image, TmdbClient::img(QStringLiteral("/e1.jpg"), QStringLiteral("w300"), tmdb.imageBase()));
        }

        // The upcoming films.
        QVERIFY(awaitTask(state.catalogues().ensureUpcoming()).ok());
        QCOMPARE(state.catalogues().upcoming().size(), on ? 3 : 0);

        // Lookups, and the no-client answers.
        const MediaItem film({.id = QStringLiteral("m1"), .kind = MediaKind::movie, .name = QStringLiteral("The Matrix")});
        // The film carries no TMDB id, so 603 has to come from a lookup. It arrives later, hence
        // the polling below.
        const std::shared_ptr<MetadataNotifier> notifier = state.metadata().watch(film);
        if (on) {
            QTRY_VERIFY(notifier->value());
            QCOMPARE(notifier->value()->id, 603);
        } else {
            QVERIFY(!notifier->value());
            // The outer value shows that the task finished; the inner one must be empty.
            // seasonDetails answers with an empty list instead.
            QVERIFY(!*awaitTask(state.metadata().resolve(film)).value);
            QVERIFY(!*awaitTask(state.metadata().full(film)).value);
            QVERIFY(awaitTask(state.metadata().seasonDetails(1399, 1)).value->isEmpty());
            QVERIFY(!*awaitTask(state.metadata().rematch(film, QStringLiteral("The Matrix"), std::nullopt)).value);
        }

        // The connection check's pictures row: for the active source when a client exists, never
        // for a source description.
        const qsizetype asked = tmdb.requests().size();
        const ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
        const Awaited<QList<ConnectionCheckResult>> rows = awaitTask(state.sources().checkSource(config));
        QVERIFY(rows.ok());
        QVERIFY(!hasPicturesRow(*rows.value));
        QCOMPARE(tmdb.requests().size(), asked);
        const Awaited<QList<ConnectionCheckResult>> active = awaitTask(state.sources().checkActive());
        QVERIFY(active.ok());
        QCOMPARE(hasPicturesRow(*active.value), on);
        QCOMPARE(tmdb.requests().size() > asked, on);
    }
};

LURO_TEST(TestMovieDatabaseBoot)
#include "tst_movie_database_boot.moc"
