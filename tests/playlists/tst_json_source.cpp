/*
 * Checks how JSON text becomes either an M3U playlist or a list of provider logins, and how both
 * conversions fail. The playlist tests compare the complete M3U text, so header, attribute order,
 * names and line breaks are all pinned at once. The login tests read single fields of the returned
 * ProviderConfig objects instead. Failures are compared by their user-visible wording, which
 * formatErrorOf pulls out of the thrown FormatError.
 */
#include "support/test_registry.h"

#include "services/sources/json_source.h"
#include "services/sources/source_errors.h"

#include <QFile>
#include <QTest>

namespace {

QString jsonFixture(const char *name)
{
    // LURO_FIXTURES_DIR has to be a string literal macro, because it is joined to the next literal
    // at compile time. A fixture that cannot be opened aborts the whole run through qFatal, so no
    // test goes on with empty text.
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/playlists/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QString::fromUtf8(file.readAll());
}

// Runs the call and returns the message of the FormatError it throws. With no throw the result is
// a null string, which matches none of the expected messages, so a missing error fails the
// comparison. Exceptions of other types pass through uncaught.
template<typename F>
QString formatErrorOf(F call)
{
    try {
        call();
    } catch (const FormatError &e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestJsonSource : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void looksLikeJsonText()
    {
        // A byte order mark and white space may come before the opening bracket. Empty text is not
        // JSON.
        QVERIFY(looksLikeJson(QStringLiteral("\ufeff \n [1]")));
        QVERIFY(looksLikeJson(QStringLiteral("{}")));
        QVERIFY(!looksLikeJson(QStringLiteral("#EXTM3U")));
        QVERIFY(!looksLikeJson(QString()));
    }

    void playlistRows()
    {
        // This row uses title, stream_url and category where later ones use name, url and group,
        // so the alternative key names are covered here. The numeric tvg_id 24 comes out as the
        // quoted text "24".
        QCOMPARE(jsonPlaylistToM3u(QStringLiteral(
                     "[{\"title\": \"News 24\", \"stream_url\": \"http://h/n.ts\", \"category\": \"News\", \"tvg_id\": 24}]")),
                 QStringLiteral("#EXTM3U\n#EXTINF:-1 tvg-id=\"24\" group-title=\"News\",News 24\nhttp://h/n.ts\n"));
        // An attribute without a value is left out rather than written empty: the Numbered entry
        // goes straight from -1 to the comma.
        const QString fromFixture = jsonPlaylistToM3u(jsonFixture("channels.json"));
        QCOMPARE(fromFixture, QStringLiteral(
            "#EXTM3U url-tvg=\"http://guide.example.com/epg.xml\"\n"
            "#EXTINF:-1 tvg-id=\"24\" group-title=\"News\",News 24\nhttp://tv.example.com/news.ts\n"
            "#EXTINF:-1 tvg-logo=\"http://img.example.com/rock.png\",Rock  'Live'\nhttp://tv.example.com/rock.ts\n"
            "#EXTINF:-1,Numbered\n12345\n"));
        // An object without list keys is one channel; attribute values lose quotes and breaks.
        QCOMPARE(jsonPlaylistToM3u(QStringLiteral("{\"name\": \"One\", \"url\": \"http://h/1.ts\", \"group\": \"a\\\"b\\tc\"}")),
                 QStringLiteral("#EXTM3U\n#EXTINF:-1 group-title=\"a'b c\",One\nhttp://h/1.ts\n"));
    }

    // An address the playlist reader would take for a tag or comment line is refused and counted.
    void tagAddressesAreRefused()
    {
        int refused = 0;
        // A, C and D are refused: the # counts even after a leading space or a byte order mark. E
        // stays because its # only opens a fragment later in the address. That gives three
        // refusals and the two entries B and E.
        QCOMPARE(jsonPlaylistToM3u(QStringLiteral("[{\"name\": \"A\", \"url\": \"#EXT-X-KEY:1\"},"
                                                  "{\"name\": \"B\", \"url\": \"http://a.example/1.ts\"},"
                                                  "{\"name\": \"C\", \"url\": \" #ttp://a.example/2.ts\"},"
                                                  "{\"name\": \"D\", \"url\": \"\\ufeff#x\"},"
                                                  "{\"name\": \"E\", \"url\": \"http://a.example/#frag\"}]"),
                                   &refused),
                 QStringLiteral("#EXTM3U\n#EXTINF:-1,B\nhttp://a.example/1.ts\n#EXTINF:-1,E\nhttp://a.example/#frag\n"));
        QCOMPARE(refused, 3);
        // When the only entry is refused, the result is an error and not a bare #EXTM3U header.
        QCOMPARE(formatErrorOf([] { jsonPlaylistToM3u(QStringLiteral("[{\"name\": \"A\", \"url\": \"#EXTM3U\"}]")); }),
                 QStringLiteral("That file has no channels Luro can read."));
    }

    void playlistErrors()
    {
        // Text that does not parse gets the "not a playlist" message. JSON that parses but yields
        // no usable row, whether empty or with a line break inside its address, gets the "no
        // channels" one.
        QCOMPARE(formatErrorOf([] { jsonPlaylistToM3u(QStringLiteral("{oops")); }),
                 QStringLiteral("That file is not a playlist Luro can read."));
        QCOMPARE(formatErrorOf([] { jsonPlaylistToM3u(QStringLiteral("[{\"name\": \"x\", \"url\": \"http://h/a\\nb\"}]")); }),
                 QStringLiteral("That file has no channels Luro can read."));
        QCOMPARE(formatErrorOf([] { jsonPlaylistToM3u(QStringLiteral("[]")); }),
                 QStringLiteral("That file has no channels Luro can read."));
    }

    void loginKinds()
    {
        // The address has no port of its own, so the separate port field is appended to it.
        const QList<ProviderConfig> one = parseLoginFile(QStringLiteral(
            "{\"type\": \"xtream\", \"server\": \"http://x.example.com\", \"port\": 8080, \"username\": \" u \", \"password\": \" p \"}"));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one[0].kind(), ProviderKind::xtream);
        QCOMPARE(one[0].address(), QStringLiteral("http://x.example.com:8080"));
        QCOMPARE(one[0].username(), QStringLiteral("u"));
        QCOMPARE(one[0].password(), QStringLiteral("p")); // text fields are read trimmed

        // A port already in the address wins over the port field: 8000 stays and 8080 is ignored.
        // The trailing slash is dropped, and the port may be given as text.
        const QList<ProviderConfig> ownPort = parseLoginFile(QStringLiteral(
            "[{\"kind\": \"XC\", \"host\": \"http://x.example.com:8000/\", \"port\": \"8080\", \"user\": \"u\", \"pass\": \"p\"}]"));
        QCOMPARE(ownPort[0].address(), QStringLiteral("http://x.example.com:8000"));

        // No type is given here, so the MAC and portal fields alone make it a stalker login. The
        // MAC is normalised to upper case with colons.
        const QList<ProviderConfig> portal = parseLoginFile(QStringLiteral(
            "{\"accounts\": [{\"mac\": \"00-1a-79-12-34-56\", \"portal\": \"http://p.example.com/c/\"}]}"));
        QCOMPARE(portal[0].kind(), ProviderKind::stalker);
        QCOMPARE(portal[0].mac(), QStringLiteral("00:1A:79:12:34:56"));

        // Five objects give four logins. The first, an untyped name with an .m3u8 address, is left
        // out as a channel, which moves the others down one index. The query after list.m3u does
        // not stop that address from counting as a playlist, and an explicit m3u type is kept even
        // without an address.
        const QList<ProviderConfig> lists = parseLoginFile(QStringLiteral(
            "[{\"name\": \"Channel\", \"url\": \"http://h/a.m3u8\"},\n                {\"url\": \"http://h/list.m3u?x=1\"},\n                {\"m3u\": \"http://h/get\", \"epg\": \"http://h/epg.xml\"},\n                {\"type\": \"m3u\"},\n                {\"name\": \"Chosen\", \"type\": \"playlist\", \"playlist\": \"http://h/p.json/\"}]"));
        QCOMPARE(lists.size(), 4);
        QCOMPARE(lists[0].address(), QStringLiteral("http://h/list.m3u?x=1"));
        QCOMPARE(lists[1].xmltv(), QStringLiteral("http://h/epg.xml"));
        QCOMPARE(lists[2].address(), QString());
        QCOMPARE(lists[3].address(), QStringLiteral("http://h/p.json"));
        for (const ProviderConfig &c : lists)
            QCOMPARE(c.kind(), ProviderKind::m3u);
    }

    void loginLimitsAndErrors()
    {
        const QList<ProviderConfig> ten = parseLoginFile(jsonFixture("ten_logins.json"));
        // The list stops at eight logins, and checking the last username also pins which ones are
        // kept.
        QCOMPARE(ten.size(), 8);
        QCOMPARE(ten.last().username(), QStringLiteral("u7"));
        // Text that is no login file at all gives an empty list without throwing, and so does a
        // bare JSON number. Only an object recognised as a login but lacking a usable field raises
        // FormatError, as the cases below show.
        QVERIFY(parseLoginFile(QStringLiteral("not json")).isEmpty());
        QVERIFY(parseLoginFile(QStringLiteral("42")).isEmpty());
        QCOMPARE(formatErrorOf([] { parseLoginFile(QStringLiteral("{\"mac\": \"00:1A:79:12:34:56\"}")); }),
                 QStringLiteral("The login file has no portal address."));
        QCOMPARE(formatErrorOf([] { parseLoginFile(QStringLiteral("[{\"type\": \"xtream\", \"server\": \"http://x\", \"username\": \"u\"}]")); }),
                 QStringLiteral("The login file needs a server address, a username and a password."));
        QCOMPARE(formatErrorOf([] { parseLoginFile(QStringLiteral("[{\"type\": \"mac\", \"mac\": \"00:1A\", \"server\": \"http://p\"}]")); }),
                 QStringLiteral("Enter a MAC address such as 00:1A:79:12:34:56."));
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output must be included here, or the
// meta-object symbols are missing at link time.
LURO_TEST(TestJsonSource)
#include "tst_json_source.moc"
