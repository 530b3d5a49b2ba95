/*
 * Proves that crash reports leave the app without logins, by running a real reporter against a
 * scripted HTTPS server. The test first gives the state one login of each kind, then records
 * errors that quote them, and only then starts the reporter. Time is moved by hand until the
 * queued reports are sent, and the body the server received is searched for each secret. The order
 * matters: the logins have to be known to the state before the errors that quote them are
 * recorded.
 */
#include "support/await.h"
#include "support/manual_timers.h"
#include "support/scripted_http_server.h"
#include "support/test_authority.h"
#include "support/test_registry.h"
#include "support/test_state.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/saved_account.h"
#include "services/settings/settings_store.h"
#include "services/settings/sign_in_entries.h"
#include "services/sources/provider_config.h"
#include "services/updates/maker_crash_reporter.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "state/sources.h"

#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

// A report made from errors that quote every kind of login reaches the crash endpoint with none
// of them: the state's login values and the reporter's patterns together.
class ReportSecretsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Two kinds of secret are mixed here: values the state holds as logins, and values that appear
    // in an error text alone and can be known only by their shape.
    void reportsCarryNoLogin()
    {
        TestAuthority authority = TestAuthority::make();
        ScriptedHttpServer server(authority.server, authority.serverKey);
        ScriptedHttpServer::Reply accepted;
        accepted.status = 202;
        server.script("/api/crash", accepted);
        QTemporaryDir folder;
        ManualClock clock;
        ManualTimers timers(clock);
        MakerCrashReporter *reporter = nullptr;
        std::unique_ptr<AppState> state = makeTestState(
            folder.filePath(QStringLiteral("preferences.json")), std::make_shared<MemorySecureStore>(), clock, timers,
            [&](AppStateParts &parts) {
                CrashReporterOptions options;
                options.endpoint = server.url(QStringLiteral("/api/crash"));
                // The server's certificate comes from the test authority, so the reporter has to
                // be given that authority for the connection to be accepted.
                options.authorities = {authority.authority};
                auto made = std::make_unique<MakerCrashReporter>(options);
                // Kept because start() and queued() are called on the concrete type after the
                // parts have taken ownership.
                reporter = made.get();
                parts.crashReporter = std::move(made);
            });

        const ProviderConfig main = ProviderConfig::xtream(QStringLiteral("http://tv.example:8080"), QStringLiteral("ann-lee"),
                                                           QStringLiteral("s3cret!pw"));
        state->sources().setConfig(main);
        QVERIFY(awaitTask(state->sources().activate(state->sources().providerFor(main), false)).ok());
        // Each entry hides its login elsewhere: in the query of a playlist address, in a device
        // address, and in a token.
        const QList<SavedAccount> saved{
            SavedAccount(QStringLiteral("Lists"),
                         ProviderConfig::m3u(QStringLiteral(
                             "http://lists.example/get.php?username=pl-user&password=pl-pass&type=m3u"))),
            SavedAccount(QStringLiteral("Portal"), ProviderConfig::stalker(QStringLiteral("00:1A:79:12:34:56"),
                                                                           QStringLiteral("http://portal.example/c/"))),
            SavedAccount(QStringLiteral("Media"),
                         ProviderConfig::mediaServer(ProviderKind::jellyfin, QStringLiteral("http://media.example:8096"),
                                                     QStringLiteral("tok-5f3a9c"), QStringLiteral("sam"))),
        };
        QVERIFY(awaitTask(state->settings().signIns().loadAccounts()).ok());
        QVERIFY(awaitTask(state->settings().signIns().saveAccounts(saved)).ok());
        QVERIFY(awaitTask(state->settings().signIns().setTmdbOverride(QStringLiteral("tmdbkey0042"))).ok());
        // Run after the save, so that the accounts held by the state include the three entries
        // just stored.
        QVERIFY(awaitTask(state->accounts().loadAccounts()).ok());
        QVERIFY(awaitTask(state->movieDatabase().initTmdb()).ok());

        // The first seven were handed to the state above. The last four (mail address, network
        // address, bearer token, token value) were not, so the reporter's patterns have to find
        // them.
        const QStringList secrets{"ann-lee", "s3cret!pw", "pl-user", "pl-pass", "00:1A:79:12:34:56", "tok-5f3a9c",
                                  "tmdbkey0042", "kim@mail.example", "10.1.2.3", "abc.def.ghi", "xyz987"};
        // Makes the exception pointer directly, without a throw, and records it as an error from
        // asynchronous code.
        const auto fail = [&](const QString &text, const QString &stack = {}) {
            state->crashReporter().record(std::make_exception_ptr(std::runtime_error(text.toStdString())), stack,
                                          QStringLiteral("async"));
        };
        // The stack carries the password in percent-encoded form, which a plain search for the
        // typed password would miss.
        fail(QStringLiteral("Playback failed: http://tv.example:8080/live/ann-lee/s3cret!pw/17.ts"),
             QStringLiteral("at open (tv.example /live/ann-lee/s3cret%21pw/17.ts)"));
        fail(QStringLiteral("Playlist refused for pl-user (pl-pass)"));
        fail(QStringLiteral("Portal said no to 00:1A:79:12:34:56"));
        fail(QStringLiteral("Media server: X-Token tok-5f3a9c expired"));
        fail(QStringLiteral("Movie database rejected tmdbkey0042"));
        fail(QStringLiteral("Reply for kim@mail.example from 10.1.2.3:8080"));
        fail(QStringLiteral("Headers:\nAuthorization: Bearer abc.def.ghi\ntoken = xyz987"));
        // Started after the errors on purpose: what was recorded before the start has to be kept
        // and sent too.
        QVERIFY(awaitTask(reporter->start({state->settings().preferences(), &clock, &timers})).ok());
        // Seven different errors give seven entries, so none was dropped or merged before the
        // send.
        QCOMPARE(reporter->queued().size(), 7);
        // Work set on the manual timers for the next 20 seconds comes due here. The request itself
        // uses a real socket, so the wait below runs in real time.
        timers.advance(std::chrono::milliseconds(20'000));
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 30'000);
        const QByteArray body = server.requests().last().body;
        // Shows that the text did arrive with only the login replaced. Without it an empty body
        // would pass the searches below.
        QVERIFY(body.contains("Portal said no to (hidden)"));
        for (const QString &secret : secrets)
            QVERIFY2(!body.contains(secret.toUtf8()), qPrintable(secret));
        // The loop looks for the password as typed, so its encoded form needs a search of its own.
        QVERIFY(!body.contains("s3cret%21pw"));
        // Ended by hand while the clock, timers and server still exist, so that the settle below
        // can run what is left over. The reporter pointer must not be used after this.
        state.reset();
        ManualTimers::settle();
    }
};

LURO_TEST(ReportSecretsTest)
#include "tst_report_secrets.moc"
