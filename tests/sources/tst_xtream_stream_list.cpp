/*
 * Feeds hand-written reply bodies to XtreamReply::decodeItems as live lists and checks the items,
 * the skipped count or the error that comes back. Qt Test pairs each test with the function of the
 * same name ending in _data, whose table rows it runs one by one. The tables draw a line: faults
 * in the JSON text throw FormatError for the whole body, while odd values in well-formed JSON cost
 * at most the item or field concerned.
 */
#include "support/test_registry.h"

#include "services/sources/source_errors.h"
#include "services/sources/xtream_reply.h"

#include <QTest>

namespace {

// JSON written with single quotes for readability; \x27 gives a real single quote.
QByteArray json(const char *text)
{
    // The order matters: quotes are swapped first, so the ' made afterwards from a literal \x27 is
    // left alone. A \' in the text turns into \", which is an escaped quote in JSON.
    return QByteArray(text).replace('\'', '"').replace("\\x27", "'");
}

} // namespace

// The in-place reader of stream lists: strict JSON, lenient fields.
class TestXtreamStreamList : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("skipped");
        // An empty firstName means that the name is not compared, not that it must be empty.
        QTest::addColumn<QString>("firstName");

        QTest::newRow("escapes in a name") << json("[{'stream_id':'1','name':' A\\u00e9\\n\\'q\\' \\/ '}]")
                                           << QStringList{"1"} << 0 << QStringLiteral("A\u00e9\n\"q\" /");
        QTest::newRow("surrogate pair") << json("[{'stream_id':'1','name':'\\ud83d\\ude00'}]") << QStringList{"1"} << 0
                                        << QStringLiteral("\U0001F600");
        QTest::newRow("escaped member name") << json("[{'stream\\u005fid':'7'}]") << QStringList{"7"} << 0 << QString();
        QTest::newRow("number forms") << json("[{'stream_id':1e3},{'stream_id':-0},{'stream_id':12.5},{'stream_id':-42}]")
                                      << QStringList{"1000", "0", "12.5", "-42"} << 0 << QString();
        QTest::newRow("nested values skipped")
            << json("[{'stream_id':'1','x':{'a':[1,{'b':null}],'c':[]},'name':'N','category_ids':[1,2]}]")
            << QStringList{"1"} << 0 << QStringLiteral("N");
        QTest::newRow("repeated member") << json("[{'stream_id':'1','stream_id':'2'}]") << QStringList{"2"} << 0 << QString();
        QTest::newRow("null id falls back") << json("[{'stream_id':null,'series_id':'9'}]") << QStringList{"9"} << 0
                                            << QString();
        // The list elements 5 and [] are valid JSON but not objects, so each counts as skipped.
        QTest::newRow("blanks everywhere") << QByteArray(" \r\n[ {\t\"stream_id\" : \"1\" } , 5 , [ ] ]\n ")
                                           << QStringList{"1"} << 2 << QString();
        QTest::newRow("empty list") << QByteArray("[]") << QStringList{} << 0 << QString();
        QTest::newRow("an object") << json("{'user_info':{'auth':0}}") << QStringList{} << 0 << QString();
        QTest::newRow("a text") << QByteArray("\"nothing\"") << QStringList{} << 0 << QString();
        QTest::newRow("null") << QByteArray("null") << QStringList{} << 0 << QString();
        QTest::newRow("blank") << QByteArray(" \n\t") << QStringList{} << 0 << QString();
        // An object or an empty text gives no id and skips the item, while the literal true
        // becomes the text true.
        QTest::newRow("object id") << json("[{'stream_id':{'a':1}},{'stream_id':''},{'stream_id':true}]")
                                   << QStringList{"true"} << 2 << QString();
        // A number beyond the range of doubles is unreadable: it gives no id.
        QTest::newRow("underflowing id") << json("[{'stream_id':1e-400},{'stream_id':2,'category_id':1e-400}]")
                                         << QStringList{"2"} << 1 << QString();
        QTest::newRow("overflowing id") << json("[{'stream_id':-1e400}]") << QStringList{} << 1 << QString();
        QTest::newRow("smallest number") << json("[{'stream_id':5e-324}]") << QStringList{"5e-324"} << 0 << QString();
        // The byte 0xff is never valid in UTF-8; it becomes U+FFFD and the item is kept.
        QTest::newRow("malformed byte") << QByteArray("[{\"stream_id\":\"1\",\"name\":\"a\xff\"}]") << QStringList{"1"} << 0
                                        << QStringLiteral("a\ufffd");
    }
    void reads()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(int, skipped);
        QFETCH(QString, firstName);
        const XtreamReply::ItemList list = XtreamReply::decodeItems(body, MediaKind::live);
        QStringList got;
        for (const MediaItem &item : list.items)
            got << item.id();
        QCOMPARE(got, ids);
        QCOMPARE(list.skipped, skipped);
        // Rows that expect no items leave firstName empty, which keeps first() from being called
        // on an empty list.
        if (!firstName.isEmpty())
            QCOMPARE(list.items.first().name(), firstName);
    }

    void numbersInText_data()
    {
        QTest::addColumn<QByteArray>("added");
        QTest::addColumn<qint64>("value");
        QTest::newRow("text") << QByteArray("\"1700000000\"") << qint64(1'700'000'000);
        QTest::newRow("blanks around") << QByteArray("\" 12 \"") << qint64(12);
        QTest::newRow("plus") << QByteArray("\"+5\"") << qint64(5);
        // As text, 1e3 is not read as a number and gives 0, whereas the bare number 1.7e9 below is
        // accepted because its value is whole.
        QTest::newRow("exponent text") << QByteArray("\"1e3\"") << qint64(0);
        QTest::newRow("fraction") << QByteArray("12.5") << qint64(0);
        QTest::newRow("whole number with exponent") << QByteArray("1.7e9") << qint64(1'700'000'000);
        // The value exceeds the qint64 maximum of 9223372036854775807; the result is 0, not a
        // clamped number.
        QTest::newRow("too long") << QByteArray("\"99999999999999999999\"") << qint64(0);
        QTest::newRow("underflow") << QByteArray("1e-400") << qint64(0);
        QTest::newRow("escaped digits") << QByteArray("\"\\u0031\\u0032\"") << qint64(12);
    }
    void numbersInText()
    {
        QFETCH(QByteArray, added);
        QFETCH(qint64, value);
        // The column is spliced in as raw JSON, so a row carries its own quotes when it means
        // text. The fixed stream_id keeps the item, so first() has something to return whatever
        // the value.
        const auto list = XtreamReply::decodeItems("[{\"stream_id\":\"1\",\"added\":" + added + "}]", MediaKind::live);
        QCOMPARE(list.items.first().added(), value);
    }

    // Text that is not strict JSON fails.
    void rejects_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unterminated list") << json("[{'stream_id':'1'}");
        QTest::newRow("trailing comma in object") << json("[{'stream_id':'1',}]");
        QTest::newRow("trailing comma in list") << json("[1,]");
        QTest::newRow("bare member name") << QByteArray("[{stream_id:1}]");
        QTest::newRow("leading zero") << json("[{'a':01}]");
        QTest::newRow("bare point") << json("[{'a':1.}]");
        QTest::newRow("bad escape") << json("[{'a':'\\x'}]");
        QTest::newRow("bad unicode escape") << json("[{'a':'\\u12G4'}]");
        QTest::newRow("raw tab in text") << QByteArray("[{\"a\":\"a\tb\"}]");
        QTest::newRow("text after the end") << QByteArray("[] x");
        QTest::newRow("broken literal") << json("[{'a':tru}]");
        QTest::newRow("html") << QByteArray("<html><body>502</body></html>");
        // An intact object at the top gives an empty list in reads(), but a broken one must still
        // fail, so it has to be parsed and not just passed over.
        QTest::newRow("broken object at the top") << json("{'a':}");
        QTest::newRow("single quotes") << QByteArray("['a']");
        // 5000 open brackets, none of them closed: the reader must end in FormatError and not
        // exhaust the stack.
        QTest::newRow("deep nesting") << QByteArray(5000, '[');
    }
    void rejects()
    {
        QFETCH(QByteArray, body);
        QVERIFY_THROWS_EXCEPTION(FormatError, XtreamReply::decodeItems(body, MediaKind::live));
    }
};

LURO_TEST(TestXtreamStreamList)
#include "tst_xtream_stream_list.moc"
