/*
 * Feeds one fixture guide to the ingest in pieces, plain and gzipped, and compares the resulting
 * programme list with the one SmallGuide expects. ingestFiltered cuts the bytes and collects the
 * result, and COMPARE_GUIDE shows both lists through describe when they differ. The tests vary the
 * piece size, then the channel filter and time window, and last put an oversized element between
 * two good ones.
 */
#include "small_guide.h"
#include "support/fake_xmltv_server.h"
#include "support/gzip.h"
#include "support/test_registry.h"

#include "services/guide/xmltv_ingest.h"

#include <QTest>

namespace {

GProgList ingestFiltered(const QByteArray &bytes, qsizetype piece, const QSet<QString> &filter = {},
                 qint64 windowStart = SmallGuide::kWindowStart, qint64 windowEnd = SmallGuide::kWindowEnd)
{
    // A fresh ingest for each call, so that no half-read element or character carries over from
    // one cut to the next.
    XmltvIngest in(windowStart, windowEnd, filter);
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        in.add(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i)));
    return in.finish();
}

QString describe(const GProgList &progs)
{
    QStringList rows;
    for (const GProg &p : progs)
        rows += QStringLiteral("[%1|%2|%3|%4|%5|%6]")
                    .arg(p.channel, p.title, p.desc.value_or(u"<none>"_qs))
                    .arg(p.start)
                    .arg(p.stop)
                    .arg(p.cats.join(u','));
    return rows.join(u'\n');
}

// A macro and not a function, since QVERIFY2 returns from the function it stands in: inside a
// helper it would leave just the helper, and the test would run on. The do/while makes it one
// statement, so it can be the body of a for without braces.
#define COMPARE_GUIDE(actual, expected)                                                                              \
    do {                                                                                                             \
        const GProgList a_ = (actual), e_ = (expected);                                                              \
        QVERIFY2(a_ == e_, qPrintable(u"got\n"_qs + describe(a_) + u"\nwanted\n"_qs + describe(e_)));                \
    } while (false)

} // namespace

// The fixture guide through the whole byte pipeline, cut at every place.
class TestXmltvFixture : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void wholeAndEveryCut()
    {
        const QByteArray doc = FakeXmltvServer::smallGuide();
        QVERIFY(!doc.isEmpty());
        COMPARE_GUIDE(ingestFiltered(doc, doc.size()), SmallGuide::expected());
        // Every piece size up to well past the longest marker splits the markers, the
        // multi-byte sequences and the references somewhere.
        for (qsizetype piece = 1; piece <= 40; ++piece)
            COMPARE_GUIDE(ingestFiltered(doc, piece), SmallGuide::expected());
        const QByteArray packed = gzipCompress(doc);
        for (qsizetype piece : {1, 2, 3, 10, 333, 100000})
            COMPARE_GUIDE(ingestFiltered(packed, piece), SmallGuide::expected());
    }

    void filterAndWindow()
    {
        const QByteArray doc = FakeXmltvServer::smallGuide();
        GProgList wanted;
        for (const GProg &p : SmallGuide::expected()) {
            if (p.channel == u"a&e.us" || p.channel == u"sky.golf")
                wanted.append(p);
        }
        COMPARE_GUIDE(ingestFiltered(doc, 5, {u"a&e.us"_qs, u"sky.golf"_qs}), wanted);
        // A window of one instant keeps exactly what overlaps or touches it.
        const GProgList at = ingestFiltered(doc, 64, {}, 1'700'035'200, 1'700'035'200);
        // The instant is 08:00 UTC. Both window bounds count as inside, so a programme ending at
        // that second and one starting at it are both kept.
        QCOMPARE(at.size(), 2);
        QCOMPARE(at[0].title, u"Arsenal v Chelsea"_qs); // ends there
        QCOMPARE(at[1].title, u"Q&A: Tom & Jerry"_qs);  // starts there
    }

    // An element with no end tag within 1,048,576 characters is dropped; the programme after it
    // is read as usual.
    void unfinishedHugeBlock()
    {
        const QByteArray doc = FakeXmltvServer::smallGuide();
        const qsizetype second = doc.indexOf("<programme", doc.indexOf("</programme>"));
        QByteArray huge = "<programme start=\"20231115060000 +0000\" stop=\"20231115080000 +0000\" channel=\"sky.golf\">"
                          "<title>Never finished</title><desc>";
        // Without a limit, the end tag of the following programme would close this element, and
        // that programme would be lost inside it.
        huge += QByteArray(1'200'000, 'x');
        const QByteArray withHuge = doc.left(second) + huge + doc.mid(second);
        COMPARE_GUIDE(ingestFiltered(withHuge, 4096), SmallGuide::expected());
        COMPARE_GUIDE(ingestFiltered(gzipCompress(withHuge), 1 << 20), SmallGuide::expected());
    }
};
LURO_TEST(TestXmltvFixture)

#include "tst_xmltv_fixture.moc"
