/*
 * Checks StalkerReply::channels, which turns the bytes of a portal's channel list into items and a
 * table of commands by channel id. The tests cover the outer shapes a reply may have, the rules
 * for one row, text that has to be refused and bytes that are not valid UTF-8. The last test goes
 * through a whole source from StalkerFixture, to see that a broken second list leaves the state of
 * the first one alone.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "source_test_helpers.h"
#include "stalker_test_helpers.h"

#include "services/sources/source_errors.h"
#include "services/sources/stalker_reply.h"

#include <QTest>

namespace {

// JSON written with single quotes for readability.
QByteArray quoted(const char *text)
{
    // The two codes are the single and the double quote. Backslash escapes pass through unchanged,
    // so the tests can put JSON escapes into names.
    return QByteArray(text).replace('\x27', '\x22');
}

// Keeps the order and the duplicates of the reply, so a dropped or repeated row shows in a
// comparison.
QStringList channelIds(const StalkerReply::ItemList &list)
{
    QStringList ids;
    for (const MediaItem &item : list.items)
        ids << item.id();
    return ids;
}

} // namespace

// The in-place reader of the portal's channel list: the rows the parsed reply has, strict JSON.
class TestStalkerChannelList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty list of ids means that the reply is read without error and yields no channels;
    // replies that must throw are in rejects_data().
    void shapes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        const QByteArray row1 = "{'id':'1','name':'One'}";
        QTest::newRow("envelope, data") << quoted("{'js':{'total_items':1,'data':[" + row1 + "]}}") << QStringList{"1"};
        // Entries that are no object, and an object without an id, are skipped without spoiling
        // the good row beside them.
        QTest::newRow("envelope, list") << quoted("{'js':[" + row1 + ",7,[],{'name':'no id'}]}") << QStringList{"1"};
        QTest::newRow("bare list") << quoted("[" + row1 + "]") << QStringList{"1"};
        QTest::newRow("data without envelope") << quoted("{'data':[" + row1 + "]}") << QStringList{"1"};
        // "js" decides even when it is null and comes last, so rows found under an outer "data"
        // are not final until the whole object has been read.
        QTest::newRow("envelope after data wins") << quoted("{'data':[" + row1 + "],'js':null}") << QStringList{};
        QTest::newRow("data that is no list") << quoted("{'js':{'data':{'0':" + row1 + "}}}") << QStringList{};
        // A repeated name replaces what came before and does not add to it: channel 1 is gone.
        QTest::newRow("repeated envelope: the last") << quoted("{'js':{'data':[" + row1 + "]},'js':{'data':[{'id':'2','name':'Two'}]}}")
                                                     << QStringList{"2"};
        // The second "data" is a text, so the rows already read from the first one have to be
        // dropped.
        QTest::newRow("repeated data: the last") << quoted("{'js':{'data':[" + row1 + "],'data':'none'}}") << QStringList{};
        QTest::newRow("escaped envelope name") << quoted("{'\\u006as':{'d\\u0061ta':[" + row1 + "]}}") << QStringList{"1"};
        // One envelope is opened and no more; a "js" inside it is an ordinary unknown field.
        QTest::newRow("envelope in the envelope") << quoted("{'js':{'js':{'data':[" + row1 + "]}}}") << QStringList{};
        // A lone text is valid JSON, so it gives an empty list and no error.
        QTest::newRow("a text") << QByteArray("\"channels\"") << QStringList{};
        QTest::newRow("js null") << quoted("{'js':null}") << QStringList{};
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + quoted("{'js':[" + row1 + "]}") << QStringList{"1"};
        // The id is the number 1 here and comes out as the text "1".
        QTest::newRow("blanks everywhere") << QByteArray(" \r\n{ \"js\" :\t[ { \"id\" : 1 , \"name\" : \"One\" } ] }\n")
                                           << QStringList{"1"};
    }
    void shapes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QCOMPARE(channelIds(StalkerReply::channels(body)), ids);
    }

    // The rules of a row beyond those the portal fixture shows.
    void rowRules()
    {
        // Five rows, of which the last two are dropped: an id that is a list is no id, and a name
        // of blanks is no name. In the first row the null "id" gives way to "ch_id", and of its
        // two names the later one counts, trimmed.
        const auto list = StalkerReply::channels(quoted(
            "{'js':{'data':["
            "{'id':null,'ch_id':'5','name':'First','name':'  Last  ','cmd':'ffmpeg http://h.example/5'},"
            "{'i\\u0064':'6','title':'Six','tv_archive':1.0,'logo':null,'screenshot_uri':' http://h.example/6.png '},"
            "{'id':'5','name':'Again','cmd':'ffmpeg http://h.example/5b','tv_archive_duration':'x','archive_days':2,"
            "'xmltv_id':'','genre_id':[1]},"
            "{'id':[5],'name':'list id'},{'id':'7','name':'   '}"
            "]}}"));
        // A repeated id is no reason to drop a row: both rows with id 5 stay, in their places.
        QCOMPARE(channelIds(list), QStringList({"5", "6", "5"}));
        const MediaItem &first = list.items[0];
        QCOMPARE(first.name(), QStringLiteral("Last"));
        QCOMPARE(first.epgChannelId(), std::nullopt); // "xmltv_id" and "id" are both null
        // The item's address loses the "ffmpeg " in front, while the command table further down
        // keeps the full text.
        QCOMPARE(first.url(), QStringLiteral("http://h.example/5"));
        const MediaItem &six = list.items[1];
        // 1.0 counts as switched on, and with no number of days given one day is assumed.
        QVERIFY(six.hasCatchup());
        QCOMPARE(six.catchupDays(), 1);
        // The null "logo" gives way to "screenshot_uri", whose blanks are trimmed.
        QCOMPARE(six.icon(), QStringLiteral("http://h.example/6.png"));
        // Without any "xmltv_id" the guide id falls back on the id, here written with an escape in
        // its name.
        QCOMPARE(six.epgChannelId(), QStringLiteral("6"));
        QCOMPARE(six.categoryId(), QString());
        const MediaItem &again = list.items[2];
        QCOMPARE(again.catchupDays(), 0); // "tv_archive_duration" is there, so "archive_days" is not asked
        QVERIFY(!again.hasCatchup());
        QCOMPARE(again.epgChannelId(), std::nullopt); // an empty "xmltv_id" does not fall back on the id
        // A "genre_id" that is a list counts as none.
        QCOMPARE(again.categoryId(), QString());
        // Of two rows with one id, the later command is kept.
        QCOMPARE(list.commands.value(QStringLiteral("5")), QStringLiteral("ffmpeg http://h.example/5b"));
        // The two rows with id 5 share one entry, and channel 6 has no command and so no entry.
        QCOMPARE(list.commands.size(), 1);
    }

    // Text that is not JSON fails as a whole with the reader's message and place.
    void rejects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // the start of the message
        // A reply with nothing in it has a message of its own, which says "portal's" where this
        // one says "provider's".
        const QString notJson = QStringLiteral("The provider's reply is not JSON: ");
        QTest::newRow("blank") << QByteArray(" \n") << QStringLiteral("The portal's reply is not JSON: it is empty");
        QTest::newRow("html") << QByteArray("<html>Service Unavailable</html>") << notJson + "unexpected character at offset 0";
        // The first row is complete, yet the reply is refused: no rows are handed out from a text
        // that breaks later.
        QTest::newRow("cut short") << quoted("{'js':{'data':[{'id':'1','name':'One'},{'id':'2'") << notJson;
        QTest::newRow("broken row late") << quoted("{'js':{'data':[{'id':'1','name':'One'},{'id':'2',}]}}") << notJson;
        // The first object takes offsets 0 to 8 and the blank offset 9, so the second brace is at
        // 10.
        QTest::newRow("text after the end") << quoted("{'js':[]} {'js':[]}") << notJson + "text after the end at offset 10";
        QTest::newRow("bad escape") << quoted("{'js':[{'id':'1','name':'\\x'}]}") << notJson;
        // Depth has to end in the same error; a reader that recursed without a limit could run out
        // of stack.
        QTest::newRow("deep nesting") << "{\"js\":" + QByteArray(5000, '[') << notJson;
        QTest::newRow("mark alone") << QByteArray("\xEF\xBB\xBF") << QStringLiteral("The portal's reply is not JSON: it is empty");
    }
    void rejects()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        try {
            // Reaching the next line means that nothing was thrown. An exception of another type
            // is not caught here and does not count as a refusal.
            StalkerReply::channels(body);
            QFAIL("read");
        } catch (const FormatError &e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }

    void malformedBytesAreReplaced()
    {
        // The byte FF cannot occur in UTF-8. It becomes the replacement character and the row is
        // kept, unlike a fault in the JSON itself, which refuses the whole reply.
        const auto list = StalkerReply::channels("{\"js\":[{\"id\":\"1\",\"name\":\"a\xff\"}]}");
        QCOMPARE(list.items.first().name(), QStringLiteral("a\ufffd"));
    }

    // A channel list that breaks leaves what an earlier one gave: the commands stay.
    void brokenListAppliesNothing()
    {
        StalkerFixture f;
        const auto first = awaitTask(f.source->items(MediaKind::live));
        QVERIFY2(first.ok(), qPrintable(first.errorMessage()));
        // Taken from the first list, and used below to ask for addresses after the second one has
        // failed.
        const MediaItem news = first.value->first();
        // The new reply has one complete row for the same id 1001 with another command and then
        // breaks off. Were rows applied while reading, the checks at the end would find
        // other.example.
        f.portal.setHandler(QStringLiteral("itv"), QStringLiteral("get_all_channels"), [](const auto &) {
            return quoted("{'js':{'data':[{'id':'1001','name':'News','cmd':'ffmpeg http://other.example/1'},");
        });
        const auto second = awaitTask(f.source->items(MediaKind::live));
        QVERIFY(failedWith<FormatError>(second));
        QCOMPARE(f.source->liveUrl(news), QStringLiteral("http://localhost/ch/1001_"));
        QCOMPARE(f.source->recordingResolver(news)->value(QStringLiteral("cmd")), QStringLiteral("ffmpeg http://localhost/ch/1001_"));
    }
};

LURO_TEST(TestStalkerChannelList)
#include "tst_stalker_channel_list.moc"
