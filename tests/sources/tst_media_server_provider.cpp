/*
 * Tests the provider for Jellyfin and Emby servers, from sign-in to stream addresses, against
 * local HTTP servers that record what they receive. Signing in yields a configuration, the
 * provider is built from it, and its later requests carry the same device id and the token. Tests
 * compare both sides: the values handed to the app and the exact paths, queries, headers and
 * request counts seen by the server. Counts matter because items and categories share one load per
 * media kind, which lasts until it fails or the catalogue is refreshed. Reply decoding is also
 * tested directly, without a server.
 */
#include "support/await.h"
#include "support/fake_media_server.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"

#include "services/sources/media_server_provider.h"
#include "services/sources/media_server_reply.h"
#include "services/sources/media_server_request.h"
#include "services/sources/source_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;
using Mode = FakeMediaServer::Mode;

// Lets the server kind be a test table column; it has to stand outside any namespace.
Q_DECLARE_METATYPE(ProviderKind)

namespace {

// A configuration that is already signed in, with the fake server's own token and user id, so
// tests of reading need no login request first.
ProviderConfig configFor(const FakeMediaServer &server, ProviderKind kind = ProviderKind::jellyfin)
{
    return ProviderConfig::mediaServer(kind, server.address(), server.token(), server.username(), server.userId());
}

QJsonObject film(const QString &id, const QString &name, const QJsonValue &genres = QJsonValue::Undefined)
{
    // The genre field is left out entirely when no value is given. That makes a film without
    // genres a different case from one whose genre list holds something unusable.
    QJsonObject object{{QStringLiteral("Id"), id}, {QStringLiteral("Name"), name}};
    if (!genres.isUndefined())
        object.insert(QStringLiteral("Genres"), genres);
    return object;
}

// A port on 127.0.0.1 with nothing listening.
QString closedAddress()
{
    // Port 0 lets the system choose a free port. The number has to be read before close(), because
    // a server that is not listening reports port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace

class TestMediaServerProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The two kinds take the same identity text but differ in header name and in the word in front
    // of it.
    void signInByName_data()
    {
        QTest::addColumn<ProviderKind>("kind");
        QTest::addColumn<QByteArray>("identityHeader");
        QTest::addColumn<QByteArray>("scheme");
        QTest::newRow("jellyfin") << ProviderKind::jellyfin << QByteArray("Authorization") << QByteArray("MediaBrowser ");
        QTest::newRow("emby") << ProviderKind::emby << QByteArray("X-Emby-Authorization") << QByteArray("Emby ");
    }
    // Signs in, checks the resulting configuration, then checks the login request itself, and
    // finally makes a second request to compare the identity before and after the token is known.
    void signInByName()
    {
        QFETCH(ProviderKind, kind);
        QFETCH(QByteArray, identityHeader);
        QFETCH(QByteArray, scheme);
        FakeMediaServer server;
        // Blanks and two slashes surround the address, and blanks surround the name. The
        // configuration must hold both without them, since address and name also go into the
        // device id.
        const auto signedIn = awaitTask(JellyfinProvider::signIn(kind, QStringLiteral("  ") + server.address() + QStringLiteral("//"),
                                                                 QStringLiteral(" ann "), server.password()));
        QVERIFY2(signedIn.ok(), qPrintable(signedIn.errorMessage()));
        const ProviderConfig config = *signedIn.value;
        QCOMPARE(config.kind(), kind);
        QCOMPARE(config.address(), server.address());
        QCOMPARE(config.username(), QStringLiteral("ann"));
        QCOMPARE(config.token(), std::optional<QString>(server.token()));
        QCOMPARE(config.userId(), std::optional<QString>(server.userId()));

        const FakeMediaServer::Request login = server.requests().first();
        QCOMPARE(login.method, QByteArray("POST"));
        QCOMPARE(login.path, QStringLiteral("/Users/AuthenticateByName"));
        QCOMPARE(login.header("Content-Type"), QByteArray("application/json"));
        // The whole body is compared, so an additional field would fail too. The name is sent
        // trimmed and the password exactly as given.
        QCOMPARE(QJsonDocument::fromJson(login.body).object(),
                 (QJsonObject{{"Username", "ann"}, {"Pw", server.password()}}));
        // Computed from the cleaned address and name. An id made from the raw input would differ,
        // and the server would see another device after sign-in.
        const QByteArray deviceId = MediaServerRequest::deviceId(server.address(), QStringLiteral("ann")).toLatin1();
        QCOMPARE(login.header(identityHeader),
                 scheme + "Client=\"Luro\", Device=\"Luro\", DeviceId=\"" + deviceId + "\", Version=\"1\"");
        // There is no token before the login has been answered, so the token header must be
        // missing here.
        QVERIFY(login.header("X-Emby-Token").isEmpty());

        // Later requests name the same device, now with the token.
        JellyfinProvider source(config);
        // The account is read just to cause a request with the token; last() then picks that
        // request.
        QVERIFY(awaitTask(source.account()).ok());
        const QByteArray later = server.requests().last().header(identityHeader);
        QVERIFY(later.contains("DeviceId=\"" + deviceId + "\""));
        QVERIFY(later.endsWith(", Token=\"" + server.token().toLatin1() + "\""));
    }

    // The words "fake", "closed", "scripted" and "scripted404" stand for addresses known at run
    // time and are replaced in signInFailures. Other texts are passed on as they are.
    void signInFailures_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // Blanks and a slash leave nothing after cleaning, so the address counts as not entered. A
        // name made of blanks gets the same message.
        QTest::newRow("no address") << " / " << "ann" << "pw" << "Enter the server address and your username.";
        QTest::newRow("no user") << "server" << "  " << "pw" << "Enter the server address and your username.";
        QTest::newRow("wrong password") << "fake" << "ann" << "wrong" << "The server did not accept that username and password.";
        // The blank at the end is sent along, so the server sees a different password and refuses
        // it. Trimming would let this login succeed and hide that passwords are changed on the
        // way.
        QTest::newRow("password is not trimmed") << "fake" << "ann" << "p@ss w/rd " << "The server did not accept that username and password.";
        QTest::newRow("nothing listens") << "closed" << "ann" << "pw"
                                         << "Could not reach that server. Check the address and that it is switched on.";
        QTest::newRow("no token in the reply") << "scripted" << "ann" << "pw" << "That address did not answer like a media server.";
        // The address has an additional path, so the login request goes below it and misses the
        // scripted reply. A server that answers but lacks the login path is told apart from one
        // that cannot be reached.
        QTest::newRow("not found") << "scripted404" << "ann" << "pw" << "That address did not answer like a media server.";
    }
    void signInFailures()
    {
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        FakeMediaServer server;
        ScriptedHttpServer scripted;
        ScriptedHttpServer::Reply noToken;
        // Valid JSON that names a user but brings no usable token; such a reply must not count as
        // a successful sign-in.
        noToken.body = R"({"User":{"Id":"u1"},"AccessToken":""})";
        scripted.script("/Users/AuthenticateByName", noToken);
        // QFETCH made a local copy, so the word can be overwritten with the real address.
        if (address == u"fake")
            address = server.address();
        else if (address == u"closed")
            address = closedAddress();
        else if (address == u"scripted")
            address = scripted.url({}).toString();
        else if (address == u"scripted404")
            address = scripted.url(QStringLiteral("/elsewhere")).toString();
        const auto signedIn = awaitTask(JellyfinProvider::signIn(ProviderKind::jellyfin, address, user, password));
        QVERIFY(failedWith<MediaServerException>(signedIn));
        QCOMPARE(signedIn.errorMessage(), message);
    }

    // Players receive the identity and token as headers. Jellyfin needs one header, while Emby
    // gets the token a second time in a header of its own.
    void headersForEachKind()
    {
        FakeMediaServer server;
        const JellyfinProvider jellyfin(configFor(server, ProviderKind::jellyfin));
        const JellyfinProvider emby(configFor(server, ProviderKind::emby));
        const QString id = MediaServerRequest::deviceId(server.address(), server.username());
        const QString identity = QStringLiteral("Client=\"Luro\", Device=\"Luro\", DeviceId=\"") + id
            + QStringLiteral("\", Version=\"1\", Token=\"tok-5f1e\"");
        QCOMPARE(jellyfin.playbackHeaders(), (QMap<QString, QString>{{"Authorization", "MediaBrowser " + identity}}));
        QCOMPARE(emby.playbackHeaders(),
                 (QMap<QString, QString>{{"X-Emby-Authorization", "Emby " + identity}, {"X-Emby-Token", "tok-5f1e"}}));

        const MediaServerRequest::Headers sent =
            MediaServerRequest::headers(server.address(), server.username(), true, server.token());
        // Requests to the server's interface start with an Accept header, which the playback
        // headers do not have. With identity and token that makes three.
        QCOMPARE(sent.first(), (QPair<QString, QString>{"Accept", "application/json"}));
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1).first, QStringLiteral("X-Emby-Authorization"));
        QCOMPARE(id.size(), 24);
    }

    // A page holds 400 entries. With a total, 400 films need one request and 401 need two. Without
    // a total, a full page does not tell whether more follows, so 400 films cost a second, empty
    // page, while 399 end at once because the page is short.
    void pagesWithAndWithoutTotalCount_data()
    {
        QTest::addColumn<int>("films");
        QTest::addColumn<bool>("totalCount");
        QTest::addColumn<int>("requests");
        QTest::newRow("400 with a total") << 400 << true << 1;
        QTest::newRow("400 without a total: an empty page ends it") << 400 << false << 2;
        QTest::newRow("401 with a total") << 401 << true << 2;
        QTest::newRow("399 without a total") << 399 << false << 1;
        QTest::newRow("none") << 0 << true << 1;
    }
    void pagesWithAndWithoutTotalCount()
    {
        QFETCH(int, films);
        QFETCH(bool, totalCount);
        QFETCH(int, requests);
        FakeMediaServer server;
        server.setItems(QStringLiteral("Movie"), FakeMediaServer::generated(QStringLiteral("Movie"), films));
        server.setTotalCount(totalCount);
        JellyfinProvider source(configFor(server));
        const auto loaded = awaitTask(source.items(MediaKind::movie));
        QVERIFY2(loaded.ok(), qPrintable(loaded.errorMessage()));
        QCOMPARE(loaded.value->size(), films);
        QCOMPARE(server.countOf(QStringLiteral("/Items")), requests);
        // The query is compared as one text, so the order of the parameters counts as well.
        // StartIndex 0 and Limit 400 show the first page.
        const QUrlQuery first = server.requests().first().query;
        QCOMPARE(first.toString(QUrl::FullyDecoded),
                 QStringLiteral("userId=u-42&IncludeItemTypes=Movie&Recursive=true&SortBy=SortName&"
                                "Fields=Overview,Genres,ProviderIds,DateCreated&EnableImageTypes=Primary&"
                                "ImageTypeLimit=1&StartIndex=0&Limit=400"));
    }

    // Feeds nine objects of varying quality through one load and expects seven items: the film
    // with a blank name and the object without an id are dropped, the others are kept with
    // whatever could be read.
    void itemsAndGenres()
    {
        FakeMediaServer server;
        QJsonObject full = film(QStringLiteral("f1"), QStringLiteral("  Heat  "), QJsonArray{" Crime "});
        full.insert("ProviderIds", QJsonObject{{"Tmdb", "949"}});
        // Has seven digits of fractions. The expected time is the whole second in UTC, so neither
        // the long fraction nor the local time zone may shift it.
        full.insert("DateCreated", "2024-05-01T10:20:30.1234567Z");
        full.insert("CommunityRating", 7.9);
        full.insert("ProductionYear", 1995);
        full.insert("Overview", "A heist.");
        full.insert("ImageTags", QJsonObject{{"Primary", "t a g"}});
        // Year and rating are text where numbers belong, and the date is not a date. Each bad
        // field becomes absent, or 0 for the added time, without costing the film itself.
        QJsonObject wrongTypes = film(QStringLiteral("f2"), QStringLiteral("Alien"), QJsonArray{"Science Fiction"});
        wrongTypes.insert("ProductionYear", "1979");
        wrongTypes.insert("CommunityRating", "8");
        wrongTypes.insert("DateCreated", "yesterday");
        server.setItems(QStringLiteral("Movie"),
                        {full, wrongTypes, film("f3", "Untitled Documentary"), film("f4", "   "),
                         QJsonObject{{"Name", "No id"}}, film("f5", "Other One", QJsonArray{"Other"}),
                         film("f6", "Amélie", QJsonArray{"comedy"}), film("f7", "Dumb", QJsonArray{"Comedy"}),
                         film("f8", "Numbers", QJsonArray{7})});
        JellyfinProvider source(configFor(server));
        const QList<MediaItem> items = *awaitTask(source.items(MediaKind::movie)).value;
        QCOMPARE(idsOf(items), (QStringList{"f1", "f2", "f3", "f5", "f6", "f7", "f8"}));
        const MediaItem &heat = items.first();
        QCOMPARE(heat.name(), QStringLiteral("Heat"));
        // The category id is the genre trimmed and in lower case: " Crime " becomes "genre:crime".
        // Spellings that differ in case alone thus end up in one group.
        QCOMPARE(heat.categoryId(), std::optional<QString>("genre:crime"));
        QCOMPARE(heat.tmdbId(), std::optional<qint64>(949));
        QCOMPARE(heat.added(), QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC).toSecsSinceEpoch());
        QCOMPARE(heat.rating(), std::optional<double>(7.9));
        QCOMPARE(heat.year(), std::optional<QString>("1995"));
        QCOMPARE(heat.plot(), std::optional<QString>("A heist."));
        // Blanks in the image tag have to be percent-encoded, or the address would not be valid.
        QCOMPARE(heat.icon(), std::optional<QString>(server.address() + "/Items/f1/Images/Primary?maxWidth=480&tag=t%20a%20g"));
        QCOMPARE(items.at(1).year(), std::nullopt);
        QCOMPARE(items.at(1).rating(), std::nullopt);
        QCOMPARE(items.at(1).added(), 0);
        QCOMPARE(items.at(1).icon(), std::nullopt);
        // A film without genres lands in "Other", and so does the last one, whose genre list holds
        // the number 7 instead of text.
        QCOMPARE(items.at(2).categoryId(), std::optional<QString>("genre:other"));
        QCOMPARE(items.last().categoryId(), std::optional<QString>("genre:other"));

        // Sorted by name; a later object of one genre names it; "Other" once, last.
        const QList<Category> groups = *awaitTask(source.categories(MediaKind::movie)).value;
        QStringList names;
        for (const Category &group : groups)
            names << group.id + u'=' + group.name;
        QCOMPARE(names, (QStringList{"genre:comedy=Comedy", "genre:crime=Crime",
                                     "genre:science fiction=Science Fiction", "genre:other=Other"}));
        // One load served both.
        QCOMPARE(server.countOf(QStringLiteral("/Items")), 1);
    }

    // Covers order, numbering and missing fields of episodes, then the request path for a series
    // id full of characters that have a meaning in addresses.
    void seriesSeasonsAndEpisodes()
    {
        FakeMediaServer server;
        const QString seriesId = QStringLiteral("s/1?x#y z");
        // Sent out of order on purpose. Numbering by place uses this order, before sorting: "e0"
        // stands third and becomes number 3, "special" stands fourth and becomes number 4 of
        // season 0. Sorting by season and number follows, and the object without an id is left
        // out.
        server.setEpisodes(seriesId, QJsonArray{
            QJsonObject{{"Id", "e3"}, {"Name", "Third"}, {"ParentIndexNumber", 2}, {"IndexNumber", 1}},
            QJsonObject{{"Id", "e1"}, {"Name", "Pilot"}, {"ParentIndexNumber", 1}, {"IndexNumber", 2},
                        {"RunTimeTicks", 27'000'000'000.0}, {"Overview", "It starts."},
                        {"ImageTags", QJsonObject{{"Primary", "p1"}}}},
            QJsonObject{{"Id", "e0"}, {"ParentIndexNumber", 1}},
            QJsonObject{{"Id", "special"}, {"Name", "Special"}},
            QJsonObject{{"Name", "No id"}},
        });
        JellyfinProvider source(configFor(server));
        const MediaItem series({.id = seriesId, .kind = MediaKind::series, .name = "Show"});
        const auto loaded = awaitTask(source.episodes(series));
        QVERIFY2(loaded.ok(), qPrintable(loaded.errorMessage()));
        QStringList order;
        for (const Episode &e : *loaded.value)
            order << QStringLiteral("%1:S%2E%3").arg(e.id).arg(e.season).arg(e.number);
        // Without an index an episode is numbered by its place; without a season it is in 0.
        QCOMPARE(order, (QStringList{"special:S0E4", "e1:S1E2", "e0:S1E3", "e3:S2E1"}));
        const Episode pilot = loaded.value->at(1);
        QCOMPARE(pilot.title, QStringLiteral("Pilot"));
        // Run time arrives in ticks of 100 nanoseconds, 10,000,000 to the second, so
        // 27,000,000,000 ticks are 2700 seconds.
        QCOMPARE(pilot.durationSecs, std::optional<int>(2700));
        QCOMPARE(pilot.overview, std::optional<QString>("It starts."));
        QVERIFY(pilot.image->endsWith("/Items/e1/Images/Primary?maxWidth=480&tag=p1"));
        // An episode without a name is kept with an empty title, unlike a film with a blank name,
        // which is dropped.
        QCOMPARE(loaded.value->at(2).title, QString());

        // The id is one path segment however it is written.
        const FakeMediaServer::Request asked = server.requests().last();
        QCOMPARE(asked.path, QStringLiteral("/Shows/s%2F1%3Fx%23y%20z/Episodes"));
        QCOMPARE(asked.query.toString(QUrl::FullyDecoded),
                 QStringLiteral("userId=u-42&Fields=Overview&EnableImageTypes=Primary&ImageTypeLimit=1"));
    }

    // The addresses hold nothing but the item and a fixed query. The token travels in the playback
    // headers instead, so it does not appear wherever an address is stored or shown.
    void streamAddressesCarryNoToken()
    {
        FakeMediaServer server;
        JellyfinProvider source(configFor(server));
        const MediaItem odd({.id = QStringLiteral("a/b?c#d%e f"), .kind = MediaKind::movie, .name = "Odd"});
        // The percent sign is encoded too: "d%e" becomes "d%25e". Left alone, it could be read as
        // the start of an escape and name another item.
        QCOMPARE(source.movieUrl(odd), server.address() + QStringLiteral("/Videos/a%2Fb%3Fc%23d%25e%20f/stream?static=true"));
        QCOMPARE(source.episodeUrl(Episode{.id = QStringLiteral("ep1")}), server.address() + QStringLiteral("/Videos/ep1/stream?static=true"));
        QCOMPARE(source.liveUrl(odd), QString());
        // The label is the host without its port, while the cache id joins kind, full address and
        // user, so two users of one server do not share an id.
        QCOMPARE(source.label(), QStringLiteral("127.0.0.1"));
        QCOMPARE(source.cacheId(), QStringLiteral("jellyfin|") + server.address() + QStringLiteral("|ann"));
        // A server below a path, without scheme: "http://" in front, the path kept.
        QCOMPARE(MediaServerRequest::address(QStringLiteral("media.local:8096/jf/"), {QStringLiteral("Items")}).toString(),
                 QStringLiteral("http://media.local:8096/jf/Items"));
        // A query in the configured address stays behind the added path segment instead of ending
        // up in the middle of the path.
        QCOMPARE(MediaServerRequest::address(QStringLiteral("http://h/base?k=1"), {QStringLiteral("Items")}).toString(),
                 QStringLiteral("http://h/base/Items?k=1"));
    }

    // Live lists are empty for this provider and are answered without any request, so asking for
    // them costs no network time.
    void liveAsksNothing()
    {
        FakeMediaServer server;
        JellyfinProvider source(configFor(server));
        QVERIFY(awaitTask(source.items(MediaKind::live)).value->isEmpty());
        QVERIFY(awaitTask(source.categories(MediaKind::live)).value->isEmpty());
        QVERIFY(server.requests().isEmpty());
    }

    // Each mode makes the server misbehave in one way, and both the account and the film list must
    // report it with the same message.
    void failuresOfReads_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("401") << Mode::Unauthorized << "Your media server asked you to sign in again.";
        QTest::newRow("slow") << Mode::Slow << "Could not reach your media server.";
        QTest::newRow("oversized") << Mode::Oversized << "Your media server sent more than Luro can safely open.";
    }
    void failuresOfReads()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, message);
        FakeMediaServer server;
        server.setItems(QStringLiteral("Movie"), FakeMediaServer::generated(QStringLiteral("Movie"), 3));
        server.setMode(mode);
        // The delay of 2 s is well above the 300 ms request limit set below, and the body is one
        // byte above the 64 KiB cap.
        server.setSlowDelay(2s);
        server.setOversizedBytes(64 * 1024 + 1);
        MediaServerLimits limits;
        limits.maxBytes = 64 * 1024;
        limits.requestTime = 300ms;
        JellyfinProvider source(configFor(server), limits);
        // Both reads finish before the first comparison, because the list is built before the loop
        // starts.
        for (auto failed : {awaitTask(source.account()).error, awaitTask(source.items(MediaKind::movie)).error}) {
            QVERIFY(failed);
            QCOMPARE(describeException(failed), message);
        }
        QVERIFY(failedWith<MediaServerException>(awaitTask(source.categories(MediaKind::series))));

        // A failed load is not kept: the next call loads again and succeeds.
        server.setMode(Mode::Normal);
        // Failed attempts reached the server and were counted as well, so the check looks at the
        // difference: exactly one new request after recovery.
        const int before = server.countOf(QStringLiteral("/Items"));
        QCOMPARE(awaitTask(source.items(MediaKind::movie)).value->size(), 3);
        QCOMPARE(server.countOf(QStringLiteral("/Items")), before + 1);
    }

    // The other side of the size limit: 4096 bytes under a cap of 4096 must be read, while
    // failuresOfReads shows that a single byte more is refused.
    void aReplyOfExactlyTheCapIsRead()
    {
        FakeMediaServer server;
        server.setMode(Mode::Oversized);
        server.setOversizedBytes(4096);
        MediaServerLimits limits;
        limits.maxBytes = 4096;
        JellyfinProvider source(configFor(server), limits);
        QVERIFY(awaitTask(source.items(MediaKind::movie)).value->isEmpty());
    }

    // A reply that arrives but cannot be read gives FormatError, not the MediaServerException used
    // for sign-in and transport failures.
    void notJsonIsAFormatError()
    {
        ScriptedHttpServer scripted;
        ScriptedHttpServer::Reply html;
        html.body = "<html>hello</html>";
        scripted.script("/Items", html);
        ScriptedHttpServer::Reply badUtf8;
        // The structure is sound JSON, but the byte FF cannot occur in UTF-8. The whole reply has
        // to be rejected rather than read with a damaged name.
        badUtf8.body = "{\"Items\":[{\"Id\":\"x\",\"Name\":\"\xff\"}]}";
        scripted.script("/Shows/s/Episodes", badUtf8);
        JellyfinProvider source(ProviderConfig::mediaServer(ProviderKind::emby, scripted.url({}).toString(), "t", "ann", "u"));
        QVERIFY(failedWith<FormatError>(awaitTask(source.items(MediaKind::series))));
        QVERIFY(failedWith<FormatError>(
            awaitTask(source.episodes(MediaItem({.id = "s", .kind = MediaKind::series, .name = "S"})))));
    }

    // Two requests for the same list, both made before either is awaited, must share one load.
    void loadsAreSharedUntilRefreshed()
    {
        FakeMediaServer server;
        server.setItems(QStringLiteral("Series"), FakeMediaServer::generated(QStringLiteral("Series"), 5));
        JellyfinProvider source(configFor(server));
        auto first = source.items(MediaKind::series);
        auto second = source.items(MediaKind::series);
        // A QCoro task can be moved but not copied, so it has to be handed over to awaitTask.
        QCOMPARE(awaitTask(std::move(first)).value->size(), 5);
        QCOMPARE(awaitTask(std::move(second)).value->size(), 5);
        QCOMPARE(server.countOf(QStringLiteral("/Items")), 1);
        QVERIFY(awaitTask(source.refreshCatalog()).ok());
        // After the refresh the old list no longer serves. Refresh and this call together add just
        // one request, which brings the count to 2.
        awaitTask(source.categories(MediaKind::series));
        QCOMPARE(server.countOf(QStringLiteral("/Items")), 2);
    }

    // Entries counts all elements of the list, items only those that became catalogue items. In
    // the last row a number, a text and a null count as entries, giving 4 entries and 1 item. A
    // body without a usable list gives zero for both, not an error.
    void replyReading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("items");
        QTest::newRow("a list is read as its Items") << QByteArray(R"([{"Id":"1","Name":"A"},{"Id":"2","Name":"B"}])") << 2 << 2;
        QTest::newRow("a scalar") << QByteArray("42") << 0 << 0;
        QTest::newRow("Items not a list") << QByteArray(R"({"Items":{"Id":"1"}})") << 0 << 0;
        QTest::newRow("elements of other shapes") << QByteArray(R"({"Items":[1,"x",null,{"Id":"1","Name":"A"}]})") << 4 << 1;
    }
    void replyReading()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        QFETCH(int, items);
        // Calls the decoder directly, so unusual bodies need no server.
        const MediaServerReply::ItemPage page = MediaServerReply::decodeItemPage(body, MediaKind::movie, "http://h");
        QCOMPARE(page.entries, entries);
        QCOMPARE(page.catalogue.items.size(), items);
    }
};

// The .moc include below belongs to the Q_OBJECT class defined in this .cpp file.
LURO_TEST(TestMediaServerProvider)
#include "tst_media_server_provider.moc"
