#include "support/test_registry.h"
#include "support/test_env.h"

#include "services/guide/guide_index_cache.h"
#include "services/storage/cache_file.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QtEndian>

#include <limits>

namespace {

constexpr qint64 kWindowStart = 1'700'000'000;

// Rows with every kind of text: escapes of JSON, characters beyond ASCII and beyond the
// basic plane, a lone surrogate, an opening U+FEFF, empty texts and lists, extreme times.
GProgList awkwardRows()
{
    const qint64 t = kWindowStart;
    return {
        {u"bbc.one.uk"_qs, u"Q&A: \"Tom\" \\ Jerry/"_qs, u"line\nbreak\ttab\r\b\f\u0001\u001f"_qs, t, t + 60, {u"news"_qs}},
        {u"bbc.one.uk"_qs, u"Caf\u00e9 \u65e5\u672c \U0001F600"_qs, std::nullopt, t + 60, t + 120, {}},
        {u"key:live:7"_qs, QString(QChar(0xD800)) + u"lone"_qs, u""_qs, -5, t + 1, {u"a"_qs, u"b"_qs, u"a"_qs}},
        {u"sky.golf"_qs, u""_qs, u"\u007f\u0080\u2028"_qs, 9'007'199'254'740'000, 9'007'199'254'740'992, {u""_qs}},
        {u"sky.golf"_qs, u"\uFEFFMarked"_qs, u"\uFEFF"_qs, std::numeric_limits<qint64>::min(),
         std::numeric_limits<qint64>::max(), {u"news"_qs}},
    };
}

// The file with the u32 at `offset` (from the end when negative) set to `value`.
QByteArray withNumber(QByteArray file, qsizetype offset, quint32 value)
{
    qToLittleEndian(value, file.data() + (offset < 0 ? file.size() + offset : offset));
    return file;
}

} // namespace

class TestGuideCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A file an earlier version wrote still reads as the same rows and time.
    void storedFileStillReads()
    {
        const GProgList rows = awkwardRows();
        const QByteArray stored = TestEnv::storedFixture(u"guide_cache/awkward_rows.bin"_qs, GuideCache::encode(rows, 1'700'000'000'123));
        const std::optional<CachedGuide> back = GuideCache::decode(stored, 0);
        QVERIFY(back);
        QCOMPARE(back->atMs, 1'700'000'000'123);
        QCOMPARE(back->progs, rows);
    }

    // Every row comes back as it was encoded, in its order, with its time.
    void roundTrip()
    {
        const GProgList rows = awkwardRows();
        const std::optional<CachedGuide> back = GuideCache::decode(GuideCache::encode(rows, 1'700'000'000'123), 0);
        QVERIFY(back);
        QCOMPARE(back->atMs, 1'700'000'000'123);
        QCOMPARE(back->progs, rows);
        QCOMPARE(GuideCache::decode(GuideCache::encode({}, 0), 0)->progs, GProgList{});

        // The repeated texts and lists of a file come back as one shared copy.
        QVERIFY(back->progs.at(0).channel.constData() == back->progs.at(1).channel.constData());
        QVERIFY(back->progs.at(0).cats.constData() == back->progs.at(4).cats.constData());
        QVERIFY(back->progs.at(0).cats.at(0).constData() == back->progs.at(4).cats.at(0).constData());
    }

    // Rows that end by the window start are left out; the others keep their order.
    void window()
    {
        const qint64 w = kWindowStart;
        const GProgList rows{{u"c"_qs, u"Gone"_qs, std::nullopt, w - 60, w, {}},
                             {u"c"_qs, u"Kept"_qs, std::nullopt, w - 60, w + 1, {}},
                             {u"c"_qs, u"Earlier"_qs, std::nullopt, w - 120, w - 60, {}},
                             {u"d"_qs, u"Later"_qs, std::nullopt, w + 10, w + 20, {}}};
        const std::optional<CachedGuide> back = GuideCache::decode(GuideCache::encode(rows, 5), w);
        QVERIFY(back);
        QCOMPARE(back->progs, (GProgList{rows[1], rows[3]}));
    }

    // Anything but a whole file of this form is no cache: the version-1 JSON text of earlier
    // releases, another version, a file cut short or run on, numbers that point past their
    // tables, counts larger than the file.
    void refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const GProgList rows{{u"bbc.one.uk"_qs, u"Kept"_qs, u"d"_qs, kWindowStart, kWindowStart + 60, {u"news"_qs}}};
        const QByteArray file = GuideCache::encode(rows, 1'700'000'000'000);
        QJsonArray jsonRows;
        for (const GProg &prog : rows)
            jsonRows.append(prog.toJson());
        const QByteArray json = CacheFile::head(1'700'000'000'000) + ",\"p\":"
            + QJsonDocument(jsonRows).toJson(QJsonDocument::Compact) + '}';
        QTest::newRow("the JSON form") << json;
        QTest::newRow("the JSON form with a byte-order mark") << "\xEF\xBB\xBF" + json;
        QTest::newRow("version 1") << QByteArray(file).replace(7, 1, "\x01");
        QTest::newRow("version 3") << QByteArray(file).replace(7, 1, "\x03");
        QTest::newRow("another mark") << QByteArray(file).replace(0, 1, "l");
        QTest::newRow("a byte more") << file + '\0';
        QTest::newRow("time out of range") << withNumber(file, 12, 0x7FFF'FFFFu);
        QTest::newRow("more texts than the file holds") << withNumber(file, 16, 0xFFFF'FFFFu);
        QTest::newRow("more lists than the file holds") << withNumber(file, 20, 0x7FFF'FFFFu);
        QTest::newRow("one row more") << withNumber(file, 24, 2);
        QTest::newRow("a text longer than the file") << withNumber(file, 28, 0x7FFF'FFFFu);
        QTest::newRow("UTF-16 text longer than the file") << withNumber(file, 28, 0xFFFF'FFFFu);
        // The one row: channel, title, desc, cats, start, stop; texts 0..3, one list.
        QTest::newRow("channel past the texts") << withNumber(file, -32, 4);
        QTest::newRow("title past the texts") << withNumber(file, -28, 4);
        QTest::newRow("desc past the texts") << withNumber(file, -24, 4);
        QTest::newRow("categories past the lists") << withNumber(file, -20, 1);
        QTest::newRow("category past the texts") << withNumber(file, -36, 4);
        QTest::newRow("empty") << QByteArray();
    }
    void refused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!GuideCache::decode(bytes, 0));
    }

    // A file cut anywhere is no cache.
    void cutShort()
    {
        const QByteArray file = GuideCache::encode(awkwardRows(), 7);
        QVERIFY(GuideCache::decode(file, 0));
        for (qsizetype size = 0; size < file.size(); ++size)
            QVERIFY2(!GuideCache::decode(file.left(size), 0), qPrintable(QString::number(size)));
    }
};

LURO_TEST(TestGuideCache)
#include "tst_guide_cache.moc"
