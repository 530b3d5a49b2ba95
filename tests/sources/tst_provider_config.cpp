/*
 * Checks how source settings are normalised, stored and recognised: the ProviderConfig factories
 * and their JSON form, the JSON and the parser of an Xtream login, and the guess of a provider
 * kind from pasted text. Expected failures of ProviderConfig go through failureOf, which turns a
 * thrown error into a text that can be compared. The table-driven tests pair a _data slot, which
 * fills the rows, with a slot of the same name that Qt Test runs once per row. The tests share no
 * state, so their order does not matter.
 */
#include "support/test_registry.h"

#include "models/media.h"
#include "services/sources/provider_config.h"
#include "services/sources/provider_source_detection.h"
#include "services/sources/source_errors.h"
#include "services/sources/xtream_credentials.h"

#include <QJsonDocument>
#include <QTest>

// Lets the optional kind be a column type in detect_data() and detect(). The macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(std::optional<ProviderKind>)

namespace {

// JSON written with single quotes, which the test code reads more easily.
QJsonObject parse(const char *json)
{
    // Every single quote is replaced, so a value cannot hold an apostrophe. Text that does not
    // parse gives an empty object instead of an error, so a slip in a test's JSON shows up as
    // missing fields.
    return QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).object();
}

// Runs f and tells how it ended: a LuroError gives its bare message, another standard exception
// its what() behind "other: ", and no exception an empty string. The prefix lets a test tell the
// two kinds of error apart.
QString failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const LuroError &e) {
        // This handler comes first so that a LuroError keeps its bare message even where it is a
        // std::exception as well.
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestProviderConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void xtreamNormalises()
    {
        const auto c = ProviderConfig::xtream(QStringLiteral("  http://tv.example:8080///  "), QStringLiteral(" ann "),
                                              QStringLiteral(" secret "));
        QCOMPARE(c.kind(), ProviderKind::xtream);
        // The blanks around the address go, and all three trailing slashes, not just one.
        QCOMPARE(c.address(), QStringLiteral("http://tv.example:8080"));
        QCOMPARE(c.username(), QStringLiteral("ann"));
        // Unlike the other two fields the password keeps its blanks, since they can belong to it.
        QCOMPARE(c.password(), QStringLiteral(" secret "));
        // The id is made from the normalised values and leaves the password out, so a changed
        // password does not make another source.
        QCOMPARE(c.id(), QStringLiteral("xtream|http://tv.example:8080|ann"));
        QCOMPARE(c.defaultName(), QStringLiteral("ann"));
    }

    // An id is the kind, the address and, where there is one, the user or MAC address, joined by
    // bars. Each part is normalised first, so two spellings of one source give the same id.
    void ids()
    {
        QCOMPARE(ProviderConfig::m3u(QStringLiteral("http://a/list.m3u")).id(), QStringLiteral("m3u|http://a/list.m3u"));
        QCOMPARE(ProviderConfig::stalker(QStringLiteral("00:1a:79:00:00:01"), QStringLiteral("http://portal/c/")).id(),
                 QStringLiteral("stalker|http://portal/c|00:1A:79:00:00:01"));
        // The token "t" does not appear in the id: a new token keeps the identity of the source.
        QCOMPARE(ProviderConfig::mediaServer(ProviderKind::emby, QStringLiteral("http://media:8096/"), QStringLiteral("t"),
                                             QStringLiteral(" bob "))
                     .id(),
                 QStringLiteral("emby|http://media:8096|bob"));
        QCOMPARE(ProviderConfig::local(QStringLiteral(" /tmp/a.m3u ")).id(), QStringLiteral("local|/tmp/a.m3u"));
    }

    void macAddress()
    {
        // Blanks are trimmed, dashes become colons and letters become capitals, so 5f ends as 5F.
        const auto c = ProviderConfig::stalker(QStringLiteral(" 00-1a-79-12-34-5f "), QStringLiteral("http://p"));
        QCOMPARE(*c.mac(), QStringLiteral("00:1A:79:12:34:5F"));
        // Five pairs instead of six: the factory throws rather than store a shortened address.
        QCOMPARE(failureOf([] { ProviderConfig::stalker(QStringLiteral("00:1A:79:12:34"), QStringLiteral("http://p")); }),
                 QStringLiteral("Enter a MAC address such as 00:1A:79:12:34:56."));
    }

    void defaultNames()
    {
        // The last part of the path is the name, and a backslash separates parts just as a slash
        // does.
        QCOMPARE(ProviderConfig::local(QStringLiteral("C:\\Users\\ann\\Lists\\sport.m3u")).defaultName(),
                 QStringLiteral("sport.m3u"));
        // A link is named after its host alone, without scheme, path or query.
        QCOMPARE(ProviderConfig::m3u(QStringLiteral("https://lists.example.org/tv.m3u?x=1")).defaultName(),
                 QStringLiteral("lists.example.org"));
        // The path ends in a slash, so there is no last part to use and the fixed name steps in.
        QCOMPARE(ProviderConfig::local(QStringLiteral("/media/lists/")).defaultName(), QStringLiteral("TV source"));
    }

    void jsonForms()
    {
        // The second argument is nothing but blanks and counts as not given: no key is written for
        // it, which leaves the three below.
        const QJsonObject m3u = ProviderConfig::m3u(QStringLiteral("http://a/b.m3u"), QStringLiteral("  ")).toJson();
        QStringList keys = m3u.keys();
        keys.sort();
        QCOMPARE(keys, QStringList({QStringLiteral("address"), QStringLiteral("kind"), QStringLiteral("v")}));
        QCOMPARE(m3u.value(QStringLiteral("v")).toInt(), 1);

        // A record without "kind", and with "server" where "address" is now written, is still read
        // as Xtream. Reading normalises too: the trailing slash goes.
        const auto old = ProviderConfig::fromJson(parse("{'server':'http://old:80/','username':'u','password':'p'}"));
        QCOMPARE(old.kind(), ProviderKind::xtream);
        QCOMPARE(old.address(), QStringLiteral("http://old:80"));
        QCOMPARE(old.username(), QStringLiteral("u"));

        // With both names present "address" wins over "server".
        const auto both = ProviderConfig::fromJson(
            parse("{'kind':'xtream','address':'http://new','server':'http://old','username':'u','password':'p'}"));
        QCOMPARE(both.address(), QStringLiteral("http://new"));

        const auto server = ProviderConfig::mediaServer(ProviderKind::jellyfin, QStringLiteral("http://j"), QString(),
                                                        QStringLiteral("ann"), QStringLiteral(" id7 "));
        const QJsonObject stored = server.toJson();
        QVERIFY(stored.contains(QStringLiteral("token"))); // an empty token is written
        const auto back = ProviderConfig::fromJson(stored);
        // The id survives the round trip through JSON, so a stored source is recognised as the
        // same one.
        QCOMPARE(back.id(), server.id());
        QCOMPARE(*back.userId(), QStringLiteral("id7"));
        // The token comes back as a present but empty value. Were its key left out on writing,
        // there might be nothing here to dereference.
        QCOMPARE(*back.token(), QString());

        // A stored record passes through the same normalising as the factory: the small letters of
        // the MAC address and the slash of the address leave no trace in the JSON.
        const auto stalker = ProviderConfig::fromJson(parse("{'kind':'stalker','address':'http://p/','mac':'00:1a:79:00:00:02'}"));
        QCOMPARE(stalker.toJson(), ProviderConfig::stalker(QStringLiteral("00:1A:79:00:00:02"), QStringLiteral("http://p")).toJson());

        QCOMPARE(failureOf([] { ProviderConfig::fromJson(parse("{'kind':'ftp','address':'x'}")); }),
                 QStringLiteral("Unknown provider type."));
        // A field of the wrong type ends in another exception than an unknown kind does, hence the
        // prefix from failureOf.
        QVERIFY(failureOf([] { ProviderConfig::fromJson(parse("{'kind':'m3u','address':'x','xmltv':5}")); })
                    .startsWith(u"other: "));
    }

    void credentialsJson()
    {
        const XtreamCredentials c{.server = QStringLiteral("http://s"), .username = QStringLiteral("u"), .password = QStringLiteral("p")};
        const XtreamCredentials back = XtreamCredentials::fromJson(c.toJson());
        QCOMPARE(back.server, c.server);
        QCOMPARE(back.password, c.password);
        // All three fields are required, and a number is not turned into text: the missing
        // password here and the password 1 below both throw.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, XtreamCredentials::fromJson(parse("{'server':'s','username':'u'}")));
        QVERIFY_THROWS_EXCEPTION(RecordFormatError,
                                 XtreamCredentials::fromJson(parse("{'server':'s','username':'u','password':1}")));
    }

    // The first three columns are the arguments of XtreamCredentials::parse: the pasted text and
    // the two separate fields. The last three are the login expected from them.
    void parseLogin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("server"); // empty: none expected
        QTest::addColumn<QString>("wantUser");
        QTest::addColumn<QString>("wantPass");

        // Labels count in any case and with blanks around them, empty lines are skipped, and the
        // blank after the password goes.
        QTest::newRow("three labelled lines") << "Server: http://tv.example:8080\n\n  User : ann\r\nPASS:s3cret " << "" << ""
                                              << "http://tv.example:8080" << "ann" << "s3cret";
        // Each field is settled on its own: the empty user field leaves "ann" from the second
        // line, while "new" replaces "old" from the third.
        QTest::newRow("fields win over lines") << "http://tv.example\nann\nold" << "" << "new" << "http://tv.example"
                                               << "ann" << "new";
        // The link's path and query are cut from the server, and the values are percent-decoded:
        // p%40ss becomes p@ss.
        QTest::newRow("playlist link") << "http://tv.example:8000/get.php?username=ann&password=p%40ss&type=m3u_plus"
                                       << "" << "" << "http://tv.example:8000" << "ann" << "p@ss";
        QTest::newRow("no scheme, port kept") << "tv.example:2095" << "ann" << "pw" << "http://tv.example:2095" << "ann" << "pw";
        // 443 is the standard port of https, so it is dropped together with the path.
        QTest::newRow("default port dropped") << "https://tv.example:443/c/" << "ann" << "pw" << "https://tv.example"
                                              << "ann" << "pw";
        // Of two schemes in a row the inner one counts, so the result is https.
        QTest::newRow("doubled scheme") << "http://https://tv.example" << "ann" << "pw" << "https://tv.example" << "ann" << "pw";
        QTest::newRow("bare scheme") << "http://" << "ann" << "pw" << "" << "" << "";
        QTest::newRow("empty") << "   " << "ann" << "pw" << "" << "" << "";
        QTest::newRow("no password") << "http://tv.example/get.php?username=ann" << "" << "" << "" << "" << "";
        // The password field is trimmed here, whereas ProviderConfig::xtream keeps the blanks of a
        // password.
        QTest::newRow("fields trimmed") << " http://tv.example " << " ann " << " pw " << "http://tv.example" << "ann" << "pw";
    }

    void parseLogin()
    {
        QFETCH(QString, text);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, server);
        QFETCH(QString, wantUser);
        QFETCH(QString, wantPass);
        const auto got = XtreamCredentials::parse(text, user, pass);
        // A row without a server expects no login at all; its other two expected values are not
        // looked at.
        if (server.isEmpty()) {
            QVERIFY(!got);
            return;
        }
        // QVERIFY leaves the slot when it fails, so the lines below never dereference an empty
        // optional.
        QVERIFY(got);
        QCOMPARE(got->server, server);
        QCOMPARE(got->username, wantUser);
        QCOMPARE(got->password, wantPass);
    }

    void detect_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<ProviderKind>>("kind");
        // A typed empty value, because the type of what is streamed into a row must match its
        // column; for the same reason the other rows wrap their kind in std::optional.
        const std::optional<ProviderKind> none;
        // The ending is looked for in the path, so a query or, two rows down, a fragment after it
        // does not hide it.
        QTest::newRow("m3u8 with query") << "https://cdn.example/live/list.m3u8?token=1" << std::optional(ProviderKind::m3u);
        QTest::newRow("M3U upper case") << "http://a/LIST.M3U" << std::optional(ProviderKind::m3u);
        QTest::newRow("json") << "http://a/channels.json#top" << std::optional(ProviderKind::m3u);
        QTest::newRow("api without scheme") << "tv.example:8080/player_api.php?username=ann&password=pw"
                                            << std::optional(ProviderKind::xtream);
        // An Xtream link is recognised by its login as well as its path: a password that is
        // absent, or empty as in the next row, leaves the kind open.
        QTest::newRow("get.php without password") << "http://tv.example/get.php?username=ann" << none;
        QTest::newRow("get.php empty password") << "http://tv.example/get.php?username=ann&password=" << none;
        // Three lines are taken for server, user and password whatever they contain.
        QTest::newRow("three lines") << "a\nb\nc" << std::optional(ProviderKind::xtream);
        QTest::newRow("plain address") << "http://tv.example" << none;
        QTest::newRow("blank") << "  " << none;
    }

    void detect()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<ProviderKind>, kind);
        QCOMPARE(detectProviderKind(text), kind);
    }
};

LURO_TEST(TestProviderConfig)
#include "tst_provider_config.moc"
