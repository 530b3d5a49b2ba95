#include "support/test_registry.h"

#include "models/json_values.h"
#include "services/guide/guide_index_cache.h"
#include "services/storage/cache_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QTest>

namespace {

constexpr qint64 kWindowStart = 1'700'000'000;

// The guide texts as a JSON document writes them.
QByteArray documentText(const GProgList &progs, qint64 atMs)
{
    QJsonArray rows;
    for (const GProg &prog : progs)
        rows.append(prog.toJson());
    return CacheFile::head(atMs) + ",\"p\":" + QJsonDocument(rows).toJson(QJsonDocument::Compact) + '}';
}

// What a text read as a whole JSON document gives: the stored text decoded as UTF-8 (none when
// malformed), its version-1 head and its rows, without those that end by the window start.
std::optional<CachedGuide> documentRead(const QByteArray &bytes, qint64 windowStart)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const std::optional<CacheFile::Opened> opened = CacheFile::open(text.toUtf8());
    if (!opened || !opened->object.value(u"p").isArray())
        return std::nullopt;
    CachedGuide out{{}, opened->atMs};
    for (const QJsonValue &row : opened->object.value(u"p").toArray()) {
        std::optional<GProg> prog = GProg::fromJson(row.toArray());
        if (!row.isArray() || !prog)
            return std::nullopt;
        if (prog->stop > windowStart)
            out.progs.append(std::move(*prog));
    }
    return out;
}

// Rows with every kind of text the writer escapes or encodes.
GProgList awkwardRows()
{
    const qint64 t = kWindowStart;
    return {
        {u"bbc.one.uk"_qs, u"Q&A: \"Tom\" \\ Jerry/"_qs, u"line\nbreak\ttab\r\b\f\u0001\u001f"_qs, t, t + 60, {u"news"_qs}},
        {u"bbc.one.uk"_qs, u"Caf\u00e9 \u65e5\u672c \U0001F600"_qs, std::nullopt, t + 60, t + 120, {}},
        {u"key:live:7"_qs, QString(QChar(0xD800)) + u"lone"_qs, u""_qs, -5, t + 1, {u"a"_qs, u"b"_qs, u"a"_qs}},
        {u"sky.golf"_qs, u""_qs, u"\u007f\u0080\u2028"_qs, 9'007'199'254'740'000, 9'007'199'254'740'992, {u""_qs}},
    };
}

} // namespace

class TestGuideCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The text is the JSON document's, byte for byte, and reads back to the same rows.
    void roundTrip()
    {
        const GProgList rows = awkwardRows();
        const QByteArray text = GuideCache::encode(rows, 1'700'000'000'123);
        QCOMPARE(text, documentText(rows, 1'700'000'000'123));
        const std::optional<CachedGuide> back = GuideCache::decode(text, 0);
        QVERIFY(back);
        QCOMPARE(back->atMs, 1'700'000'000'123);
        QCOMPARE(back->progs, rows);
        QCOMPARE(GuideCache::decode(GuideCache::encode({}, 0), 0)->progs, GProgList{});

        // The repeated texts of a file come back as one shared copy.
        QVERIFY(back->progs.at(0).channel.constData() == back->progs.at(1).channel.constData());
    }

    // Any stored text reads as it did through a JSON document: the same rows, or none.
    void sameAsDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray row = "[\"bbc.one.uk\",\"Kept\",null,1700000000,1700003600,[\"news\"]]";
        const QByteArray head = "{\"v\":1,\"at\":1700000000000,\"p\":[";
        QTest::newRow("written by the document") << documentText(awkwardRows(), 5);
        QTest::newRow("blanks everywhere")
            << QByteArray(" {\n \"v\" : 1 ,\r\n\t\"at\" : 1700000000000 , \"p\" : [ [ \"c\" , \"t\" , null , 1700000000 , "
                          "1700003600 , [ \"x\" , \"y\" ] ] ] } \n");
        QTest::newRow("other key order") << "{\"p\":[" + row + "],\"at\":1700000000000,\"v\":1}";
        QTest::newRow("unknown members") << "{\"v\":1,\"x\":{\"a\":[1,2,{}]},\"at\":1700000000000,\"p\":[" + row + "],\"y\":null}";
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + head + row + "]}";
        QTest::newRow("extra row elements") << head + "[\"c\",\"t\",\"d\",1700000000,1700003600,[],7,{\"k\":[]},\"z\"]]}";
        QTest::newRow("escapes in texts")
            << head + "[\"c\\u0041\",\"t\\\"\\\\\\/\\b\\f\\n\\r\\t\",\"\\ud83d\\ude00\",1700000000,1700003600,[\"\\u00e9\"]]]}";
        QTest::newRow("times written as reals") << head + "[\"c\",\"t\",null,1.7e9,1700003600.0,[]]]}";
        QTest::newRow("version as a real") << "{\"v\":1.0,\"at\":1700000000000,\"p\":[" + row + "]}";
        QTest::newRow("a name given twice") << "{\"v\":1,\"at\":5,\"at\":1700000000000,\"p\":[],\"p\":[" + row + "]}";
        QTest::newRow("stop at the window start: dropped")
            << head + "[\"c\",\"Gone\",null,1699990000,1700000000,[]]," + row + "]}";
        QTest::newRow("no rows") << head + "]}";
        QTest::newRow("version 2") << "{\"v\":2,\"at\":1700000000000,\"p\":[" + row + "]}";
        QTest::newRow("no version") << "{\"at\":1700000000000,\"p\":[" + row + "]}";
        QTest::newRow("no time") << "{\"v\":1,\"p\":[" + row + "]}";
        QTest::newRow("time out of range") << QByteArray("{\"v\":1,\"at\":8640000000000001,\"p\":[]}");
        QTest::newRow("no rows member") << QByteArray("{\"v\":1,\"at\":1700000000000}");
        QTest::newRow("rows not a list") << QByteArray("{\"v\":1,\"at\":1700000000000,\"p\":{}}");
        QTest::newRow("a row not a list") << head + row + ",\"row\"]}";
        QTest::newRow("five elements") << head + "[\"c\",\"t\",null,1700000000,1700003600]]}";
        QTest::newRow("fractional start") << head + "[\"c\",\"t\",null,1700000000.5,1700003600,[]]]}";
        QTest::newRow("start past 2^53") << head + "[\"c\",\"t\",null,9007199254740994,9007199254740995,[]]]}";
        QTest::newRow("start as text") << head + "[\"c\",\"t\",null,\"1700000000\",1700003600,[]]]}";
        QTest::newRow("description a number") << head + "[\"c\",\"t\",5,1700000000,1700003600,[]]]}";
        QTest::newRow("channel null") << head + "[null,\"t\",null,1700000000,1700003600,[]]]}";
        QTest::newRow("category not a text") << head + "[\"c\",\"t\",null,1700000000,1700003600,[\"a\",1]]]}";
        QTest::newRow("number beyond doubles") << head + row + ",[\"c\",\"t\",null,1,2,[],1e400]]}";
        QTest::newRow("cut short") << head + row;
        QTest::newRow("text after the end") << head + row + "]}x";
        QTest::newRow("trailing comma") << head + row + ",]}";
        QTest::newRow("not an object") << "[" + row + "]";
        QTest::newRow("malformed UTF-8") << head + "[\"c\",\"t\xC3(\",null,1700000000,1700003600,[]]]}";
        QTest::newRow("empty") << QByteArray();
    }

    // What a JSON document let pass and no writer of the file ever wrote: refused, so the guide
    // is downloaded again.
    void stricterThanDocument_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray head = "{\"v\":1,\"at\":1700000000000,\"p\":[";
        QTest::newRow("control character") << head + "[\"c\",\"t\x01\",null,1700000000,1700003600,[]]]}";
        QTest::newRow("unknown escape") << head + "[\"c\",\"t\\x\",null,1700000000,1700003600,[]]]}";
    }
    void stricterThanDocument()
    {
        QFETCH(QByteArray, text);
        QVERIFY(documentRead(text, kWindowStart));
        QVERIFY(!GuideCache::decode(text, kWindowStart));
    }
    void sameAsDocument()
    {
        QFETCH(QByteArray, text);
        const std::optional<CachedGuide> expected = documentRead(text, kWindowStart);
        const std::optional<CachedGuide> got = GuideCache::decode(text, kWindowStart);
        QCOMPARE(bool(got), bool(expected));
        if (expected) {
            QCOMPARE(got->atMs, expected->atMs);
            QCOMPARE(got->progs, expected->progs);
        }
    }
};

LURO_TEST(TestGuideCache)
#include "tst_guide_cache.moc"
