/*
 * Checks two text helpers for guide data: unescapeXml, which decodes character references and a
 * CDATA wrapper, and parseXmltvTime, which turns a timestamp into seconds since 1970 UTC. Each
 * test is a pair: the _data function fills a table and Qt Test runs the matching function once per
 * row, fetching columns by name and type. The rows share no state, so they can be added or
 * reordered freely. Many rows pin input that must come back unchanged rather than fail.
 */
#include "support/test_registry.h"

#include "services/guide/xmltv_text.h"

#include <QDateTime>
#include <QTest>

class TestXmltvText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unescape_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << u"Match of the Day"_qs << u"Match of the Day"_qs;
        QTest::newRow("five named") << u"&amp;&lt;&gt;&quot;&apos;"_qs << u"&<>\"'"_qs;
        QTest::newRow("decimal") << u"caf&#233;"_qs << u"café"_qs;
        QTest::newRow("hex") << u"caf&#xe9;&#xE9;"_qs << u"caféé"_qs;
        // U+1F600 does not fit one 16-bit QChar, so the decoder must produce a surrogate pair. The
        // expected text is built from its four UTF-8 bytes.
        QTest::newRow("astral hex") << u"&#x1F600;"_qs << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("upper X stays") << u"&#XE9;"_qs << u"&#XE9;"_qs;
        QTest::newRow("hex letters without x stay") << u"&#e9;"_qs << u"&#e9;"_qs;
        QTest::newRow("above U+10FFFF stays") << u"&#x110000;"_qs << u"&#x110000;"_qs;
        QTest::newRow("huge decimal stays") << u"&#99999999999999999999;"_qs << u"&#99999999999999999999;"_qs;
        QTest::newRow("other named stays") << u"&nbsp;&copy;"_qs << u"&nbsp;&copy;"_qs;
        QTest::newRow("no semicolon") << u"Tom & Jerry &amp"_qs << u"Tom & Jerry &amp"_qs;
        // Output is not scanned again: the first &amp; becomes &, and the amp; after it stays as
        // plain text.
        QTest::newRow("double escape decoded once") << u"&amp;amp;"_qs << u"&amp;"_qs;
        QTest::newRow("ampersand before reference") << u"&&amp;"_qs << u"&&"_qs;
        // The wrapper is dropped and references inside it are still decoded, so Q&amp;A comes out
        // as Q&A.
        QTest::newRow("cdata") << u"<![CDATA[Q&amp;A]]>"_qs << u"Q&A"_qs;
        QTest::newRow("cdata without end") << u"<![CDATA[Q&A"_qs << u"Q&A"_qs;
        QTest::newRow("cdata after blank kept") << u" <![CDATA[x]]>"_qs << u" <![CDATA[x]]>"_qs;
        QTest::newRow("empty hex") << u"&#x;"_qs << u"&#x;"_qs;
    }
    void unescape()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(unescapeXml(in), out);
    }

    void time_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<qint64>("seconds"); // -2: none
        // Builds expected values in UTC, so the results do not depend on the time zone of the
        // machine running the tests.
        const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
        };
        QTest::newRow("seconds and offset 0") << u"20240301123045 +0000"_qs << utc(2024, 3, 1, 12, 30, 45);
        // The stamp is local to its offset, so the offset is subtracted: 12:30:45 at +0100 is
        // 11:30:45 UTC.
        QTest::newRow("+0100 is an hour earlier") << u"20240301123045 +0100"_qs << utc(2024, 3, 1, 11, 30, 45);
        QTest::newRow("-0500 is five hours later") << u"20240301123045 -0500"_qs << utc(2024, 3, 1, 17, 30, 45);
        QTest::newRow("+0530 minutes") << u"20240301123000 +0530"_qs << utc(2024, 3, 1, 7, 0, 0);
        QTest::newRow("offset without blank") << u"20240301123045+0200"_qs << utc(2024, 3, 1, 10, 30, 45);
        QTest::newRow("no seconds") << u"202403011230 +0000"_qs << utc(2024, 3, 1, 12, 30, 0);
        QTest::newRow("no offset is UTC") << u"20240301123045"_qs << utc(2024, 3, 1, 12, 30, 45);
        QTest::newRow("trailing Z ignored") << u"20240301123045Z"_qs << utc(2024, 3, 1, 12, 30, 45);
        QTest::newRow("short offset ignored") << u"20240301123045 +01"_qs << utc(2024, 3, 1, 12, 30, 45);
        QTest::newRow("blanks around") << u"  20240301123045 +0000 \n"_qs << utc(2024, 3, 1, 12, 30, 45);
        QTest::newRow("month 13 carries") << u"20231301000000"_qs << utc(2024, 1, 1, 0, 0, 0);
        QTest::newRow("day 32 carries") << u"20240132000000"_qs << utc(2024, 2, 1, 0, 0, 0);
        QTest::newRow("leap day") << u"20240229235959"_qs << utc(2024, 2, 29, 23, 59, 59);
        // One second before the epoch is a valid result of -1, which is why the mark for no result
        // is -2.
        QTest::newRow("before 1970") << u"19691231235959"_qs << qint64(-1);
        QTest::newRow("date alone") << u"20240301"_qs << qint64(-2);
        QTest::newRow("letters") << u"2024030112ab"_qs << qint64(-2);
        QTest::newRow("empty") << QString() << qint64(-2);
    }
    void time()
    {
        QFETCH(QString, stamp);
        QFETCH(qint64, seconds);
        const std::optional<qint64> parsed = parseXmltvTime(stamp);
        if (seconds == -2) {
            QVERIFY(!parsed);
        } else {
            QVERIFY(parsed);
            QCOMPARE(*parsed, seconds);
        }
    }
};
LURO_TEST(TestXmltvText)

#include "tst_xmltv_text.moc"
