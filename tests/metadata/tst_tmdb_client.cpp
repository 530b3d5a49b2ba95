/*
 * Checks the TMDB client: the exact requests it sends, when it retries, the texts of its errors
 * and how replies become records. Tests with an exchange point a client at a fake server, run the
 * task to its end with drive and compare the outcome with the server's request log. Parsing,
 * matching, the date window and picture addresses are tested through static functions, without a
 * network. The rig's timers record the waits they are asked for, so retry delays can be compared
 * as plain numbers.
 */
#include "metadata_rig.h"
#include "support/test_registry.h"

#include "platform/http/http_client.h"
#include "services/metadata/tmdb_client.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QString message(const std::exception_ptr &error)
{
    return describeException(error);
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. QFETCH finds
// columns by name, so a renamed or retyped column must be changed in both places.
class TestTmdbClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // After trimming, a lower-case key of full length goes into the query, and other text is sent
    // as a Bearer token. The rows change one property at a time, so a failing row names the rule
    // that broke.
    void credentialForms_data()
    {
        QTest::addColumn<QString>("credential");
        QTest::addColumn<QByteArray>("apiKey");        // as sent in the query; empty: none
        QTest::addColumn<QByteArray>("authorization"); // the header; empty: none
        const QString key = MetadataRig::kKey;
        QTest::newRow("key trimmed") << "  " + key + "\n" << key.toUtf8() << QByteArray();
        QTest::newRow("key in capitals is a token") << key.toUpper() << QByteArray() << "Bearer " + key.toUpper().toUtf8();
        QTest::newRow("31 characters is a token") << key.left(31) << QByteArray() << "Bearer " + key.left(31).toUtf8();
        QTest::newRow("token trimmed") << " eyJhbGciOi.token " << QByteArray() << QByteArray("Bearer eyJhbGciOi.token");
    }
    // Searches for a film that the fake finds at once, so the first request is the only one and
    // carries the credential under test.
    void credentialForms()
    {
        QFETCH(QString, credential);
        QFETCH(QByteArray, apiKey);
        QFETCH(QByteArray, authorization);
        MetadataRig rig;
        auto client = rig.client(credential);
        QVERIFY(client->isConfigured());
        QVERIFY(rig.drive(client->search(MediaKind::movie, QStringLiteral("Solaris"), QStringLiteral("2002"))).ok());
        const FakeTmdbServer::Request sent = rig.server.requests().constFirst();
        QCOMPARE(sent.path, QByteArray("/3/search/movie"));
        QCOMPARE(sent.accept, QByteArray("application/json"));
        QCOMPARE(sent.authorization, authorization);
        // The order of the parameters is checked too: the language first, then those of the
        // search, and the key last. With a token the address holds no credential at all.
        QByteArray target = "/3/search/movie?language=en-GB&query=Solaris&include_adult=false&year=2002";
        if (!apiKey.isEmpty())
            target += "&api_key=" + apiKey;
        QCOMPARE(sent.target, target);
    }

    // Sent raw, & would start a new parameter and + could be read as a space. They must go out as
    // %26 and %2B, with spaces as %20, so that decoding gives back the text that was typed.
    void queryTextsAreEncoded()
    {
        MetadataRig rig;
        auto client = rig.client();
        QVERIFY(rig.drive(client->search(MediaKind::series, QStringLiteral("Tom & Jerry+ 2"), std::nullopt)).ok());
        QCOMPARE(rig.server.requests().constFirst().target,
                 "/3/search/tv?language=en-GB&query=Tom%20%26%20Jerry%2B%202&include_adult=false&api_key="
                     + MetadataRig::kKey.toUtf8());
        QCOMPARE(rig.server.requests().constFirst().query.queryItemValue(QStringLiteral("query"), QUrl::FullyDecoded),
                 QStringLiteral("Tom & Jerry+ 2"));
    }

    void blankCredentialIsNotConfigured()
    {
        QVERIFY(!TmdbClient(QStringLiteral(" \t ")).isConfigured());
        QVERIFY(TmdbClient::isV3Key(MetadataRig::kKey));
        QVERIFY(!TmdbClient::isV3Key(MetadataRig::kKey.toUpper()));
        // Keeps the length but ends in a letter that is no hexadecimal digit, so a check of the
        // length alone would not pass.
        QVERIFY(!TmdbClient::isV3Key(MetadataRig::kKey.left(31) + u'g'));
    }

    // rateLimited is the number of 429 replies sent before the reply that mode stands for, so 1
    // with Unauthorized means a 429 followed by a 401. The waits are in milliseconds.
    void statusPaths_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rateLimited");
        QTest::addColumn<QString>("error"); // empty: success
        QTest::addColumn<int>("requests");
        QTest::addColumn<QList<int>>("waits");
        using M = FakeTmdbServer::Mode;
        QTest::newRow("200") << int(M::Normal) << 0 << QString() << 1 << QList<int>();
        QTest::newRow("429 then 200") << int(M::Normal) << 1 << QString() << 2 << QList<int>{800};
        QTest::newRow("two 429s then 200") << int(M::Normal) << 2 << QString() << 3 << QList<int>{800, 1600};
        // Three requests are the limit. Each 429 asks for a wait 800 ms longer than the last, the
        // final one included, so three waits are recorded here.
        QTest::newRow("three 429s") << int(M::Normal) << 3 << "TMDB rate limit for /movie/603" << 3
                                    << QList<int>{800, 1600, 2400};
        QTest::newRow("401") << int(M::Unauthorized) << 0 << "TMDB rejected the API key" << 1 << QList<int>();
        // Only a 429 is tried again; a 401 that follows one ends the call with its own message.
        QTest::newRow("429 then 401") << int(M::Unauthorized) << 1 << "TMDB rejected the API key" << 2 << QList<int>{800};
        QTest::newRow("500") << int(M::ServerError) << 0 << "TMDB 500 for /movie/603" << 1 << QList<int>();
        QTest::newRow("not UTF-8") << int(M::NotUtf8) << 0 << "TMDB sent text that is not UTF-8 for /movie/603" << 1
                                   << QList<int>();
        QTest::newRow("not JSON") << int(M::NotJson) << 0 << "TMDB sent a reply that is not JSON for /movie/603" << 1
                                  << QList<int>();
        QTest::newRow("not an object") << int(M::NotObject) << 0
                                       << "TMDB sent a reply that is not an object for /movie/603" << 1 << QList<int>();
        QTest::newRow("id not an integer") << int(M::BadId) << 0 << "TMDB sent a result without a numeric id" << 1
                                           << QList<int>();
        QTest::newRow("stall: time-out, not retried") << int(M::Stall) << 0 << "TMDB took too long for /movie/603" << 1
                                                      << QList<int>();
    }
    void statusPaths()
    {
        QFETCH(int, mode);
        QFETCH(int, rateLimited);
        QFETCH(QString, error);
        QFETCH(int, requests);
        QFETCH(QList<int>, waits);
        MetadataRig rig;
        rig.server.setMode(FakeTmdbServer::Mode(mode));
        rig.server.setRateLimited(rateLimited);
        // The stall row ends by reaching this limit, so the value also sets how long that row
        // takes.
        auto client = rig.client(MetadataRig::kKey, 300ms);
        const Awaited<TmdbInfo> got = rig.drive(client->byId(MediaKind::movie, 603));
        // Checked first, so that a call still running is not taken for one that ended without a
        // value.
        QVERIFY(got.finished);
        if (error.isEmpty()) {
            QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
            QCOMPARE(got.value->title, QStringLiteral("The Matrix"));
        } else {
            QCOMPARE(message(got.error), error);
        }
        // An error may name the API path but no part of the query, because the query is where the
        // key travels. The check for a question mark covers the parameters beside the key.
        QVERIFY(!message(got.error).contains(MetadataRig::kKey));
        QVERIFY(!message(got.error).contains(u'?'));
        QCOMPARE(rig.server.requests().size(), requests);
        QList<int> asked;
        // The recorded waits are turned into plain integers so that a mismatch prints as readable
        // numbers.
        for (const std::chrono::milliseconds wait : std::as_const(rig.timers.asked))
            asked << int(wait.count());
        QCOMPARE(asked, waits);
    }

    // A type of its own lets a caller tell a rejected key from a passing failure without comparing
    // texts. The call here is list, so the type is not tied to lookups by id.
    void authFailureIsItsOwnType()
    {
        MetadataRig rig;
        rig.server.setMode(FakeTmdbServer::Mode::Unauthorized);
        // The temporary client lives until the end of the whole expression, and so until drive has
        // finished the task that uses it.
        const Awaited<QList<TmdbInfo>> got = rig.drive(rig.client()->list(MediaKind::movie, QStringLiteral("/movie/popular")));
        QVERIFY_THROWS_EXCEPTION(TmdbAuthException, got.rethrow());
    }

    void unreachableServiceNamesNoAddress()
    {
        MetadataRig rig;
        TmdbClient::Options options = rig.options();
        // Nothing normally listens on local port 1, so the connection is refused at once. The
        // expected text has the API path but neither host nor port.
        options.apiBase = QUrl(QStringLiteral("http://127.0.0.1:1/3"));
        TmdbClient client(MetadataRig::kKey, options);
        const Awaited<TmdbInfo> got = rig.drive(client.byId(MediaKind::series, 1399));
        QCOMPARE(message(got.error), QStringLiteral("TMDB could not be reached for /tv/1399"));
    }

    // Asks for one film twice, plain and full. byId leaves the logo, trailer, director, cast and
    // languages unset and full false, which is how other code can tell that the details are still
    // to be fetched.
    void detailsMapping()
    {
        MetadataRig rig;
        auto client = rig.client();
        const Awaited<TmdbInfo> plain = rig.drive(client->byId(MediaKind::movie, 603));
        QVERIFY(plain.ok());
        QCOMPARE(plain.value->id, 603);
        QCOMPARE(plain.value->year, QStringLiteral("1999"));
        QCOMPARE(plain.value->releaseDate, QStringLiteral("1999-03-31"));
        QCOMPARE(plain.value->rating, 8.2);
        QCOMPARE(plain.value->runtimeMinutes, 136);
        QCOMPARE(plain.value->genres, (QStringList{QStringLiteral("Action"), QStringLiteral("Science Fiction")}));
        QCOMPARE(plain.value->tagline, std::nullopt); // empty in the reply
        QVERIFY(!plain.value->full);
        QVERIFY(!plain.value->logoPath && !plain.value->trailerKey && !plain.value->director);
        QVERIFY(plain.value->cast.isEmpty() && plain.value->languages.isEmpty());

        const Awaited<TmdbInfo> full = rig.drive(client->fullDetails(MediaKind::movie, 603));
        QVERIFY(full.ok());
        const FakeTmdbServer::Request sent = rig.server.requests().last();
        // One request brings credits, videos and images together. The commas inside the lists are
        // sent as %2C, and null beside en also lets in pictures and videos that have no language.
        QCOMPARE(sent.target, "/3/movie/603?language=en-GB&append_to_response=credits%2Cvideos%2Cimages"
                              "&include_image_language=en%2Cnull&include_video_language=en%2Cnull&api_key="
                                  + MetadataRig::kKey.toUtf8());
        const TmdbInfo &info = *full.value;
        QVERIFY(info.full);
        QCOMPARE(info.tagline, QStringLiteral("Welcome to the Real World."));
        QCOMPARE(info.logoPath, QStringLiteral("/logo-en.PNG")); // not the French one nor the SVG
        QCOMPARE(info.trailerKey, QStringLiteral("trailer1"));   // official trailers tie: the earlier
        QCOMPARE(info.director, QStringLiteral("Lana Wachowski"));
        QCOMPARE(info.languages, QStringList{QStringLiteral("English")});
        QCOMPARE(info.cast.size(), 15);
        QCOMPARE(info.cast.first().name, QStringLiteral("Keanu Reeves"));
        QCOMPARE(info.cast.first().character, QStringLiteral("Neo"));
        QCOMPARE(info.cast.first().profilePath, QStringLiteral("/keanu.jpg"));
        QCOMPARE(info.cast.at(1).character, std::nullopt);

        // The kind picks the path, /tv here and /movie above, and is kept in the record, since the
        // same number can belong to a film and to a series.
        const Awaited<TmdbInfo> series = rig.drive(client->byId(MediaKind::series, 1399));
        QVERIFY(series.ok());
        QCOMPARE(rig.server.requests().last().path, QByteArray("/3/tv/1399"));
        QCOMPARE(series.value->kind, MediaKind::series);
        QCOMPARE(series.value->title, QStringLiteral("Game of Thrones"));
        QCOMPARE(series.value->year, QStringLiteral("2011"));
        QCOMPARE(series.value->runtimeMinutes, 60); // the first episode run time
        QCOMPARE(series.value->seasonCount, 8);
    }

    // The columns are optional because no value and an empty text are different results; T()
    // stands for no value.
    void listItemMapping_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("year");
        QTest::addColumn<std::optional<QString>>("releaseDate");
        QTest::addColumn<std::optional<double>>("rating");
        using T = std::optional<QString>;
        QTest::newRow("film") << QByteArray(R"({"id":1,"title":"A","release_date":"2001-02-03","vote_average":7})")
                              << "A" << T("2001") << T("2001-02-03") << std::optional<double>(7);
        // Read as a film like the other rows, so name and first_air_date are used because they are
        // present and not because of the kind.
        QTest::newRow("series name and air date") << QByteArray(R"({"id":1,"name":"S","first_air_date":"1994"})") << "S"
                                                  << T("1994") << T("1994") << std::optional<double>();
        // A year needs four characters. The date 200 is too short to give one but is itself kept
        // as it came.
        QTest::newRow("short date: no year") << QByteArray(R"({"id":1,"title":"B","release_date":"200"})") << "B" << T()
                                             << T("200") << std::optional<double>();
        // The three fields treat gaps differently: a missing title becomes an empty text, an empty
        // date becomes no value, and a rating sent as text is dropped instead of converted.
        QTest::newRow("empty date: neither") << QByteArray(R"({"id":1,"release_date":"","vote_average":"8"})") << ""
                                             << T() << T() << std::optional<double>();
    }
    void listItemMapping()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, year);
        QFETCH(std::optional<QString>, releaseDate);
        QFETCH(std::optional<double>, rating);
        const TmdbInfo info = TmdbClient::fromListItem(TmdbClient::parseReply(json, QString()), MediaKind::movie);
        QCOMPARE(info.title, title);
        QCOMPARE(info.year, year);
        QCOMPARE(info.releaseDate, releaseDate);
        QCOMPARE(info.rating, rating);
        QVERIFY(!info.full);
    }

    // The choice has three steps: an exact title with the right year, else the first exact title,
    // else the first result. In the Solaris fixture 593 comes before 2103, so 2103 can only win
    // through its year.
    void bestMatch_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<QString>>("year");
        QTest::addColumn<int>("id");
        using Y = std::optional<QString>;
        QTest::newRow("year picks the second") << "search_solaris.json" << "Solaris" << Y("2002") << 2103;
        QTest::newRow("no year: first exact match") << "search_solaris.json" << "Solaris" << Y() << 593;
        // The title still counts as exact, as case and punctuation are ignored. With no film from
        // 1990 the year is set aside and the earlier match is taken.
        QTest::newRow("year matching none: first match") << "search_solaris.json" << "solaris!" << Y("1990") << 593;
        QTest::newRow("no exact match: first result") << "search_solaris.json" << "Solaris 3" << Y() << 593;
        QTest::newRow("original title matches") << "search_original.json" << "Das Boot" << Y() << 12;
        // The á is deleted and not turned into a, which leaves dsboot. That equals no title, so
        // the first result, 11, is taken although 12 is called Das Boot.
        QTest::newRow("accents are removed, not folded") << "search_original.json" << "Dás Boot" << Y() << 11;
        QTest::newRow("non-Latin: the first that also normalises to empty")
            << "search_nonlatin.json" << QStringLiteral("霧の中") << Y() << 8392;
    }
    void bestMatch()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, title);
        QFETCH(std::optional<QString>, year);
        QFETCH(int, id);
        const QJsonArray results = TmdbClient::parseReply(FakeTmdbServer::fixture(fixture), QString())
                                       .value(QLatin1String("results"))
                                       .toArray();
        // pickBest returns the chosen entry as raw JSON, which fromListItem turns into a record
        // whose id can be compared.
        QCOMPARE(TmdbClient::fromListItem(TmdbClient::pickBest(results, title, year), MediaKind::movie).id, id);
    }

    // The wanted title is ninth, beyond the eight that are compared. The search for a match
    // therefore fails and the first result, with id 1, is returned.
    void onlyTheFirstEightAreCompared()
    {
        QJsonArray results;
        for (int i = 1; i <= 9; ++i)
            results.append(QJsonObject{{"id", i}, {"title", i == 9 ? "Wanted" : "Other"}});
        QCOMPARE(TmdbClient::pickBest(results, QStringLiteral("Wanted"), std::nullopt).value("id").toInt(), 1);
        // Lower-case ASCII letters and digits are what remains: é and Œ go the same way as the
        // spaces, the colon and the exclamation mark.
        QCOMPARE(TmdbClient::norm(QStringLiteral("Amélie: 2 Œuvres!")), QStringLiteral("amlie2uvres"));
    }

    void searchAsksAgainWithoutAYearThatFindsNothing()
    {
        MetadataRig rig;
        auto client = rig.client();
        // The search with 1990 finds nothing, so the client repeats it without the year and takes
        // 593 from the second reply. This makes two requests, the last one with no year parameter.
        Awaited<std::optional<TmdbInfo>> got = rig.drive(client->search(MediaKind::movie, QStringLiteral("Solaris"), QStringLiteral("1990")));
        QVERIFY(got.ok());
        QCOMPARE((*got.value)->id, 593);
        QCOMPARE(rig.server.requests().size(), 2);
        QVERIFY(!rig.server.requests().last().query.hasQueryItem(QStringLiteral("year")));

        // Series use another name for the year parameter. The first try succeeds, so the count
        // rises by just one, from 2 to 3.
        got = rig.drive(client->search(MediaKind::series, QStringLiteral("Game of Thrones"), QStringLiteral("2011")));
        QCOMPARE((*got.value)->id, 1399);
        QVERIFY(rig.server.requests().last().query.hasQueryItem(QStringLiteral("first_air_date_year")));
        QCOMPARE(rig.server.requests().size(), 3);

        // Finding nothing is a success that holds no value, so the call and the inner optional are
        // checked separately.
        got = rig.drive(client->search(MediaKind::movie, QStringLiteral("Nothing Like It"), std::nullopt));
        QVERIFY(got.ok());
        QVERIFY(!*got.value);
        QCOMPARE(rig.server.requests().size(), 4); // without a year: once
    }

    // The window opens the day after now and closes one year after now, so 10 May 2026 gives 11
    // May 2026 to 10 May 2027. Both ends are texts in the form the request needs.
    void upcomingWindow_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("earliest");
        QTest::addColumn<QString>("latest");
        QTest::newRow("mid-month") << QDateTime(QDate(2026, 5, 10), QTime(12, 0)) << "2026-05-11" << "2027-05-10";
        // This row and the next lie close to midnight: only the local date may count, and a detour
        // through UTC would move the window by a day in some time zones.
        QTest::newRow("month end") << QDateTime(QDate(2026, 1, 31), QTime(23, 30)) << "2026-02-01" << "2027-01-31";
        QTest::newRow("year end") << QDateTime(QDate(2026, 12, 31), QTime(0, 5)) << "2027-01-01" << "2027-12-31";
        // 29 February 2029 does not exist, and the end moves on to 1 March. QDate::addYears would
        // give 28 February instead, so it cannot simply replace the calculation.
        QTest::newRow("29 February rolls over") << QDateTime(QDate(2028, 2, 29), QTime(8, 0)) << "2028-03-01"
                                                << "2029-03-01";
        // The end falls in a leap year but stays on the 28th: the same day a year later counts,
        // not the end of the month.
        QTest::newRow("28 February") << QDateTime(QDate(2027, 2, 28), QTime(8, 0)) << "2027-03-01" << "2028-02-28";
    }
    void upcomingWindow()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, earliest);
        QFETCH(QString, latest);
        const auto window = TmdbClient::upcomingWindow(now);
        QCOMPARE(window.first, earliest);
        QCOMPARE(window.second, latest);
    }

    void upcomingFilms()
    {
        MetadataRig rig;
        // Reads two pages and joins them into one list. The dates expected below mean that the
        // rig's clock stands on 10 May 2026.
        const Awaited<QList<TmdbInfo>> got = rig.drive(rig.client()->upcoming());
        QVERIFY2(got.ok(), qPrintable(got.errorMessage()));
        QList<qint64> ids;
        for (const TmdbInfo &film : *got.value)
            ids << film.id;
        QCOMPARE(ids, (QList<qint64>{1001, 1003, 1004})); // no poster dropped, the shared film once
        QCOMPARE(rig.server.requests().size(), 2);
        // The first request in the log is page 1 and the last is page 2. The bar between the two
        // release types, which means either of them, has to be sent as %7C.
        QCOMPARE(rig.server.requests().constFirst().target,
                 "/3/discover/movie?language=en-GB&page=1&region=GB&sort_by=popularity.desc&include_adult=false"
                 "&with_release_type=2%7C3&release_date.gte=2026-05-11&release_date.lte=2027-05-10&api_key="
                     + MetadataRig::kKey.toUtf8());
        QCOMPARE(rig.server.requests().last().query.queryItemValue(QStringLiteral("page")), QStringLiteral("2"));
    }

    void listsAndSeason()
    {
        MetadataRig rig;
        auto client = rig.client();
        const Awaited<QList<TmdbInfo>> list = rig.drive(client->list(MediaKind::movie, QStringLiteral("/movie/popular")));
        QVERIFY(list.ok());
        QCOMPARE(list.value->size(), 2);
        QCOMPARE(list.value->at(1).title, QStringLiteral("A Series In A Film List"));
        // The kind passed by the caller is put on every record of the list, even on an entry that
        // is a series by its title.
        QCOMPARE(list.value->at(1).kind, MediaKind::movie);
        QCOMPARE(rig.server.requests().last().target,
                 "/3/movie/popular?language=en-GB&page=1&region=GB&api_key=" + MetadataRig::kKey.toUtf8());

        // Episodes are keyed by their number, so a number that occurs twice leaves one entry. The
        // three keys therefore do not tell how many episodes the reply held.
        const Awaited<TmdbClient::Season> season = rig.drive(client->season(1399, 1));
        QVERIFY(season.ok());
        QCOMPARE(season.value->keys(), (QList<int>{1, 2, 3}));
        QCOMPARE(season.value->value(2).value("name").toString(), QStringLiteral("The Kingsroad")); // the later wins
        QCOMPARE(rig.server.requests().last().path, QByteArray("/3/tv/1399/season/1"));

        // A bad number fails the whole call; the entry is not quietly left out of an otherwise
        // good result.
        rig.server.setMode(FakeTmdbServer::Mode::BadId);
        QVERIFY(!rig.drive(client->season(1399, 1)).ok()); // an episode number that is not an integer
        QVERIFY(!rig.drive(client->list(MediaKind::movie, QStringLiteral("/movie/popular"))).ok());
    }

    // The answer is a plain true or false, and a rejection gives false instead of an exception. A
    // reply that is not JSON gives false as well, so false alone does not prove that the key is
    // wrong.
    void credentialTest()
    {
        MetadataRig rig;
        QCOMPARE(*rig.drive(rig.client()->testCredential()).value, true);
        QCOMPARE(rig.server.requests().last().path, QByteArray("/3/configuration"));
        rig.server.setMode(FakeTmdbServer::Mode::Unauthorized);
        QCOMPARE(*rig.drive(rig.client()->testCredential()).value, false);
        rig.server.setMode(FakeTmdbServer::Mode::NotJson);
        QCOMPARE(*rig.drive(rig.client()->testCredential()).value, false);
    }

    // Without a path, or with an empty one, there must be no address at all, since base and size
    // alone would name no picture.
    void imageAddresses_data()
    {
        QTest::addColumn<std::optional<QString>>("path");
        QTest::addColumn<QString>("size");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::newRow("none") << std::optional<QString>() << "w500" << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString()) << "w500" << std::optional<QString>();
        // The path brings its own leading slash, so it follows the size directly: w500 and
        // /abc.jpg become w500/abc.jpg.
        QTest::newRow("poster") << std::optional<QString>("/abc.jpg") << "w500"
                                << std::optional<QString>("https://image.tmdb.org/t/p/w500/abc.jpg");
        QTest::newRow("still") << std::optional<QString>("/e1.jpg") << "w92"
                               << std::optional<QString>("https://image.tmdb.org/t/p/w92/e1.jpg");
    }
    void imageAddresses()
    {
        QFETCH(std::optional<QString>, path);
        QFETCH(QString, size);
        QFETCH(std::optional<QString>, address);
        QCOMPARE(TmdbClient::img(path, size), address);
    }

    // image builds on the base address from the client's options, here the fake server, while the
    // static img gives addresses on the public host. Without that difference this test would leave
    // the machine.
    void imageHostServesThePicture()
    {
        MetadataRig rig;
        const std::optional<QString> address = rig.client()->image(QStringLiteral("/matrix.jpg"), QStringLiteral("w185"));
        QVERIFY(address && address->startsWith(rig.server.imageBase().toString() + QStringLiteral("/w185/")));
        HttpClient http;
        HttpRequest request;
        request.url = QUrl(*address);
        const Awaited<HttpResponse> got = awaitTask(http.get(request));
        QVERIFY(got.ok());
        QCOMPARE(got.value->head.status, 200);
        // The size goes into the address as a folder, and the decoded width of 185 pixels shows
        // that the picture for w185 came back and is readable.
        QCOMPARE(QImage::fromData(got.value->body).width(), 185);
        // Picture requests have a log of their own, so they do not disturb the counts of API
        // requests.
        QCOMPARE(rig.server.imageRequests().size(), 1);
    }
};

// The moc file is included at the end because a class with Q_OBJECT is defined in this source file
// and not in a header.
LURO_TEST(TestTmdbClient)
#include "tst_tmdb_client.moc"
