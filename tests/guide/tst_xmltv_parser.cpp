/*
 * Checks XmltvStreamParser on decoded text, apart from bytes and compression. referenceBlock reads
 * one programme element with regular expressions, and blocksMatchPatterns requires the parser to
 * agree with it on a table of odd and ordinary blocks. The other tests state their expected values
 * directly: cuts at many places, the carried tail, the limit on element length, channel filter,
 * time window, cutting of descriptions and sharing of equal texts. parseAll feeds the text in
 * chunks, while tails and oversizedBlock drive the parser themselves to see its state between
 * pieces.
 */
#include "support/test_registry.h"

#include "platform/ecma_regex.h"
#include "services/guide/xmltv_stream_parser.h"
#include "services/guide/xmltv_text.h"

#include <QTest>

namespace {

constexpr qint64 kParseWindowStart = 1'700'000'000;
constexpr qint64 kParseWindowEnd = kParseWindowStart + 108'000;

// The block reading written with the patterns themselves: what the parser's plain scanning must
// give. Attribute names count only whole (after white space).
std::optional<GProg> referenceBlock(const QString &block, qint64 windowStart, qint64 windowEnd, const QSet<QString> &filter)
{
    // The lookbehind asks for white space before the name, so the "start" inside "vps-start" does
    // not count. Values must stand in double quotes.
    static const QRegularExpression attr = Ecma::regex(uR"re((?<=\s)(start|stop|channel)="([^"]*)")re");
    // [^>]* also takes in the rest of a longer name, so this matches <titles> as well, and the
    // desc pattern matches <description>. The lazy body ends at the first exact end tag.
    static const QRegularExpression title = Ecma::regex(uR"re(<title[^>]*>([\s\S]*?)</title>)re");
    static const QRegularExpression desc = Ecma::regex(uR"re(<desc[^>]*>([\s\S]*?)</desc>)re");
    static const QRegularExpression cat = Ecma::regex(uR"re(<category[^>]*>([\s\S]*?)</category>)re");
    // Attributes are looked for up to the first ">" and not in the children. Without a ">" the
    // head is empty, the three values stay unset and the block is skipped.
    const qsizetype gt = block.indexOf(u'>');
    const QString head = gt < 0 ? QString() : block.left(gt + 1);
    std::optional<QString> start, stop, channel;
    // A later attribute of the same name overwrites an earlier one, so the last one counts.
    for (auto it = attr.globalMatch(head); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == u"start")
            start = m.captured(2);
        else if (m.captured(1) == u"stop")
            stop = m.captured(2);
        else
            channel = m.captured(2);
    }
    if (!start || !stop || !channel)
        return std::nullopt;
    GProg prog;
    // Unescaped first and lower-cased after, so "A&amp;E" becomes "a&e". Filter entries must have
    // that same form to match, and an empty filter lets each channel through.
    prog.channel = unescapeXml(*channel).toLower();
    if (!filter.isEmpty() && !filter.contains(prog.channel))
        return std::nullopt;
    const auto s = parseXmltvTime(*start), e = parseXmltvTime(*stop);
    // Both window bounds are inclusive. With a window of 100 to 200, a programme of 90 to 100
    // stays and one of 90 to 99 goes. One that stops when it starts, or earlier, is dropped
    // wherever it lies.
    if (!s || !e || *e <= *s || *e < windowStart || *s > windowEnd)
        return std::nullopt;
    prog.start = *s;
    prog.stop = *e;
    const QRegularExpressionMatch t = title.match(block);
    if (!t.hasMatch())
        return std::nullopt;
    // Trimmed after unescaping, and tested for emptiness last, so a title of nothing but blanks
    // drops the whole programme.
    prog.title = XmltvText::trimmed(unescapeXml(t.captured(1))).toString();
    if (prog.title.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch d = desc.match(block);
    if (d.hasMatch()) {
        QString text = XmltvText::trimmed(unescapeXml(d.captured(1))).toString();
        // 220 characters stay as they are, while 221 become 217 and an ellipsis, 218 in all. The
        // length is that of the unescaped, trimmed text, in UTF-16 units.
        if (text.size() > 220)
            text = text.left(217) + QChar(0x2026);
        // A blank description leaves desc unset instead of empty, so it equals a programme that
        // has none.
        if (!text.isEmpty())
            prog.desc = text;
    }
    // Unlike titles and descriptions, empty categories stay in the list, and so do repeated ones,
    // in document order.
    for (auto it = cat.globalMatch(block); it.hasNext();)
        prog.cats.append(XmltvText::trimmed(unescapeXml(it.next().captured(1))).toString().toLower());
    return prog;
}

// The chunk must be greater than zero, or the loop would never advance.
GProgList parseAll(const QString &text, qsizetype chunk, const QSet<QString> &filter = {},
                   qint64 windowStart = kParseWindowStart, qint64 windowEnd = kParseWindowEnd)
{
    XmltvStreamParser parser(windowStart, windowEnd, filter);
    for (qsizetype i = 0; i < text.size(); i += chunk)
        parser.add(QStringView(text).sliced(i, std::min(chunk, text.size() - i)));
    return parser.finish();
}

const QString kStart = u"20231114221320 +0000"_qs; // kParseWindowStart
const QString kStop = u"20231114231320 +0000"_qs;  // an hour later

QString programme(const QString &attrs, const QString &body)
{
    return u"<programme "_qs + attrs + u">"_qs + body + u"</programme>"_qs;
}

// With its defaults this gives a programme the parser keeps: one hour long, starting on the
// window's first second. A test then changes just the part it is about.
QString plain(const QString &channel = u"ch1"_qs, const QString &body = u"<title>Show</title>"_qs)
{
    return programme(u"start=\"%1\" stop=\"%2\" channel=\"%3\""_qs.arg(kStart, kStop, channel), body);
}

// The pointer leads into a static buffer that the next call replaces, so a caller must copy the
// text before calling again. blocksMatchPatterns does so with QString::fromUtf8.
const char *describe(const std::optional<GProg> &p)
{
    static QByteArray text;
    text = p ? QStringLiteral("[%1|%2|%3|%4|%5|%6]")
                   .arg(p->channel, p->title, p->desc.value_or(u"<none>"_qs))
                   .arg(p->start)
                   .arg(p->stop)
                   .arg(p->cats.join(u','))
                   .toUtf8()
             : QByteArray("<skipped>");
    return text.constData();
}

} // namespace

class TestXmltvParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every block read by the scanner as the patterns read it.
    void blocksMatchPatterns_data()
    {
        QTest::addColumn<QString>("block");
        const QString times = u"start=\"%1\" stop=\"%2\""_qs.arg(kStart, kStop);
        const auto row = [](const char *name, const QString &block) { QTest::newRow(name) << block; };
        row("plain", plain());
        row("all children", plain(u"ch1"_qs, u"<title lang=\"en\">Arsenal v Chelsea</title><sub-title>x</sub-title>"
                                              "<desc lang=\"en\">Live from the Emirates.</desc>"
                                              "<category lang=\"en\">Sports</category><category>Football</category>"_qs));
        // Here a wrongly matched vps-start would come last and overwrite the true start. In the
        // next row pdc-start comes first, which would mislead a reader that stops at its first
        // find.
        row("vps-start after start", programme(times + u" channel=\"ch1\" vps-start=\"20231114200000 +0000\""_qs,
                                               u"<title>T</title>"_qs));
        row("pdc-start before start", programme(u"pdc-start=\"20231114200000 +0000\" "_qs + times + u" channel=\"ch1\""_qs,
                                                u"<title>T</title>"_qs));
        row("tab and newline separators", programme(u"\n\tstart=\"%1\"\n\tstop=\"%2\"\tchannel=\"ch1\""_qs.arg(kStart, kStop),
                                                    u"<title>T</title>"_qs));
        // "stop" follows a quote directly and so does not count as an attribute. The block then
        // lacks a stop and is skipped.
        row("no blank before name", u"<programme start=\"%1\"stop=\"%2\" channel=\"ch1\"><title>T</title></programme>"_qs.arg(kStart, kStop));
        // The second start is 22:33:20, still before the stop at 23:13:20, so the programme is
        // kept with the later start.
        row("repeated start keeps last", programme(times + u" channel=\"ch1\" start=\"20231114223320 +0000\""_qs, u"<title>T</title>"_qs));
        row("escaped channel", plain(u"A&amp;E"_qs));
        row("upper-case channel", plain(u"BBC.One.UK"_qs));
        // The single-quoted value is not read, so the channel is missing and the block is skipped.
        row("single-quoted channel", programme(times + u" channel='ch1'"_qs, u"<title>T</title>"_qs));
        row("missing stop", programme(u"start=\"%1\" channel=\"ch1\""_qs.arg(kStart), u"<title>T</title>"_qs));
        row("bad time", programme(u"start=\"tomorrow\" stop=\"%1\" channel=\"ch1\""_qs.arg(kStop), u"<title>T</title>"_qs));
        row("stop before start", programme(u"start=\"%1\" stop=\"%2\" channel=\"ch1\""_qs.arg(kStop, kStart), u"<title>T</title>"_qs));
        row("no title", plain(u"ch1"_qs, u"<desc>D</desc>"_qs));
        row("blank title", plain(u"ch1"_qs, u"<title>  \n </title>"_qs));
        row("two titles", plain(u"ch1"_qs, u"<title>First</title><title>Second</title>"_qs));
        // The pattern begins at <titles> and passes over </titles>, which is not the exact end
        // tag, so the captured text runs from "A" to "B" with the tags between them.
        row("title prefix element", plain(u"ch1"_qs, u"<titles>A</titles><title>B</title>"_qs));
        row("cdata title", plain(u"ch1"_qs, u"<title><![CDATA[Q&amp;A]]></title>"_qs));
        row("cdata after blanks", plain(u"ch1"_qs, u"<title> <![CDATA[Q]]></title>"_qs));
        row("title spans lines", plain(u"ch1"_qs, u"<title>\n  Two\nLines  \n</title>"_qs));
        // As with <titles>: the match starts at <description> and ends at the </desc> of the
        // second element.
        row("description element name", plain(u"ch1"_qs, u"<title>T</title><description>long form</description><desc>D</desc>"_qs));
        row("desc of 220", plain(u"ch1"_qs, u"<title>T</title><desc>"_qs + QString(220, u'd') + u"</desc>"_qs));
        row("desc of 221", plain(u"ch1"_qs, u"<title>T</title><desc>"_qs + QString(221, u'd') + u"</desc>"_qs));
        // The raw text has 5 + 219 + 4 = 228 characters, but 221 after unescaping, one more than
        // is kept whole. It shows that the limit applies to the unescaped text.
        row("desc of 221 after unescaping", plain(u"ch1"_qs, u"<title>T</title><desc>&amp;"_qs + QString(219, u'd') + u"&lt;</desc>"_qs));
        row("empty desc", plain(u"ch1"_qs, u"<title>T</title><desc> </desc>"_qs));
        row("categories", plain(u"ch1"_qs, u"<title>T</title><category>Movie</category><category lang=\"fr\"> Film &amp; Cinéma </category>"
                                           "<category></category><category>movie</category><category>ÉCOSSE</category>"_qs));
        // The pattern takes the "/" for part of the attributes, so the self-closing tag opens a
        // category that runs to the next </category> and takes in the "<category>" before News.
        row("self-closing category", plain(u"ch1"_qs, u"<title>T</title><category lang=\"en\"/><category>News</category>"_qs));
        row("category without end", plain(u"ch1"_qs, u"<title>T</title><category>News"_qs));
        row("title without end", plain(u"ch1"_qs, u"<title>T"_qs));
        row("non-breaking space trimmed", plain(u"ch1"_qs, u"<title>\u00a0Show\u3000</title>"_qs));
    }
    void blocksMatchPatterns()
    {
        QFETCH(QString, block);
        // The end tag is 12 characters long. The patterns get the block without it, while the
        // parser below gets the complete element, which it needs to see the end.
        const QString inner = block.first(block.size() - 12); // without </programme>
        const std::optional<GProg> expected = referenceBlock(inner, kParseWindowStart, kParseWindowEnd, {});
        const GProgList got = parseAll(block, block.size());
        // A dropped programme becomes nullopt, the same answer referenceBlock gives, so agreement
        // on skipping is tested as well as agreement on content.
        const std::optional<GProg> actual = got.isEmpty() ? std::nullopt : std::optional<GProg>(got.first());
        QVERIFY(got.size() <= 1);
        QVERIFY2(actual == expected, qPrintable(QStringLiteral("got %1, patterns give %2")
                                                    .arg(QString::fromUtf8(describe(actual)), QString::fromUtf8(describe(expected)))));
    }

    // The faults mended in attribute reading, stated directly.
    void attributeFixes()
    {
        const QString vps = programme(u"start=\"%1\" stop=\"%2\" channel=\"ch1\" vps-start=\"20231114200000 +0000\""_qs.arg(kStart, kStop),
                                      u"<title>T</title>"_qs);
        GProgList got = parseAll(vps, vps.size());
        QCOMPARE(got.size(), 1);
        // Taking vps-start instead would give 1,699,992,000, which is 20:00 UTC. That programme
        // would still overlap the window, so it is the start value and not the count that tells
        // the two apart.
        QCOMPARE(got.first().start, kParseWindowStart);

        // The filter holds the unescaped, lower-case name while the document has "A&amp;E", so a
        // match needs both conversions done before the filter is asked.
        got = parseAll(plain(u"A&amp;E"_qs), 1000, {u"a&e"_qs});
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().channel, u"a&e"_qs);
    }

    void chunking_data()
    {
        QTest::addColumn<int>("chunk");
        // The sizes lie below, between and above the lengths of the two markers: "<programme" has
        // 10 characters and "</programme>" has 12.
        for (int size : {1, 2, 7, 11, 15, 64, 1000})
            QTest::addRow("chunk %d", size) << size;
    }
    // A document cut anywhere gives the same programmes as the whole document.
    void chunking()
    {
        QFETCH(int, chunk);
        QString doc = u"<?xml version=\"1.0\"?>\n<tv><channel id=\"ch1\"><display-name>One</display-name></channel>\n"_qs;
        for (int i = 0; i < 20; ++i)
            doc += plain(u"ch%1"_qs.arg(i % 3), u"<title>Show %1</title><desc>About &amp; %1</desc><category>C%2</category>"_qs.arg(i).arg(i % 2))
                + u"\n<!-- gap -->\n"_qs;
        doc += u"</tv>\n"_qs;
        const GProgList whole = parseAll(doc, doc.size());
        // Checked first, so that the equality below cannot hold between two lists that both lack
        // programmes.
        QCOMPARE(whole.size(), 20);
        QCOMPARE(parseAll(doc, chunk), whole);
    }

    void tails()
    {
        XmltvStreamParser parser(kParseWindowStart, kParseWindowEnd, {});
        // Text with no element in it is not kept: of 5,000 characters just the fixed tail remains.
        parser.add(QString(5000, u'x'));
        QCOMPARE(parser.tailLength(), XmltvStreamParser::kCarriedTail);
        // A "<programme" split across pieces is found through the tail.
        const QString block = plain();
        parser.add(u"  <progr"_qs);
        // The first six characters, "<progr", went in with the piece before, so this one begins
        // with "amme".
        parser.add(block.sliced(6));
        QCOMPARE(parser.count(), 1);
        QVERIFY(parser.tailLength() <= XmltvStreamParser::kCarriedTail);
        // An open element is carried whole.
        parser.add(u"<programme start="_qs);
        // "<programme start=" has 17 characters. The text before it is gone, and the length does
        // not yet have to stay within kCarriedTail.
        QCOMPARE(parser.tailLength(), 17);
        // The element still open at the end adds nothing, so the count stays at one.
        QCOMPARE(parser.finish().size(), 1);
    }

    // An unfinished element longer than the cap is dropped; the next programme is read.
    void oversizedBlock()
    {
        XmltvStreamParser parser(kParseWindowStart, kParseWindowEnd, {});
        parser.add(u"<programme start=\"x\"><title>"_qs);
        const QString filler(64 * 1024, u'y');
        // 17 pieces of 65,536 characters make 1,114,112, which takes the open element past its
        // limit before an end tag arrives.
        for (int i = 0; i < 17; ++i)
            parser.add(filler);
        QVERIFY(parser.tailLength() <= XmltvStreamParser::kCarriedTail); // the open element is gone
        // These end tags belong to the dropped element. They must neither yield a programme nor
        // disturb the complete one behind them.
        parser.add(u"</title></programme>"_qs + plain());
        const GProgList got = parser.finish();
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().title, u"Show"_qs);
    }

    // A complete programme over the cap is dropped as an unfinished one is, wherever the pieces
    // break; one just within it is kept wherever they break.
    void blockLimitWhateverThePieces_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("extra"); // characters past the longest programme kept
        QTest::addColumn<int>("kept");
        // Zero stands for the whole document in one piece; the test swaps it for the document's
        // size before calling parseAll.
        for (int chunk : {0, 1, 64 * 1024, 1000, 1'048'576}) {
            QTest::addRow("%d-character pieces, over", chunk) << chunk << 1 << 2;
            QTest::addRow("%d-character pieces, at the cap", chunk) << chunk << 0 << 3;
        }
    }
    void blockLimitWhateverThePieces()
    {
        QFETCH(int, chunk);
        QFETCH(int, extra);
        QFETCH(int, kept);
        const QString head = u"<programme start=\"%1\" stop=\"%2\" channel=\"ch1\"><title>Big</title><desc>"_qs.arg(kStart, kStop);
        const QString end = u"</desc></programme>"_qs;
        // Makes the element kMaxOpenBlock + 1 + extra characters long, end tag included. With
        // extra 0 it is the longest that is kept, giving three programmes; with extra 1 it is
        // dropped and its two neighbours remain.
        const qsizetype room = XmltvStreamParser::kMaxOpenBlock - head.size() - end.size() + 1 + extra;
        const QString big = head + QString(room, u'y') + end;
        const QString doc = plain() + u"\n"_qs + big + u"\n"_qs + plain();
        const GProgList got = parseAll(doc, chunk == 0 ? doc.size() : chunk);
        QCOMPARE(got.size(), kept);
        // The first and last programmes surround the big one, so both must come through whether it
        // is kept or not.
        QCOMPARE(got.first().title, u"Show"_qs);
        QCOMPARE(got.last().title, u"Show"_qs);
    }

    void filter()
    {
        const QString doc = plain(u"CH1"_qs) + plain(u"ch2"_qs);
        // The document says "CH1", so the lower-casing comes before the comparison with the
        // filter.
        QCOMPARE(parseAll(doc, 9, {u"ch1"_qs}).size(), 1);
        QCOMPARE(parseAll(doc, 9, {u"ch1"_qs}).first().channel, u"ch1"_qs);
        QCOMPARE(parseAll(doc, 9, {}).size(), 2);
        QCOMPARE(parseAll(doc, 9, {u"ch3"_qs}).size(), 0);
    }

    void window_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("stop");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ends at window start") << qint64(90) << qint64(100) << true;
        QTest::newRow("ends before") << qint64(90) << qint64(99) << false;
        QTest::newRow("starts at window end") << qint64(200) << qint64(210) << true;
        QTest::newRow("starts after") << qint64(201) << qint64(210) << false;
        QTest::newRow("empty") << qint64(150) << qint64(150) << false;
        QTest::newRow("inside") << qint64(120) << qint64(180) << true;
    }
    void window()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, stop);
        QFETCH(bool, kept);
        // Turns seconds into the stamp the parser reads: 100 becomes "19700101000140 +0000". The
        // small numbers of the table can then be used as times against a window of 100 to 200.
        const auto stamp = [](qint64 s) {
            return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(u"yyyyMMddHHmmss"_qs) + u" +0000"_qs;
        };
        const QString doc = programme(u"start=\"%1\" stop=\"%2\" channel=\"c\""_qs.arg(stamp(start), stamp(stop)), u"<title>T</title>"_qs);
        QCOMPARE(parseAll(doc, doc.size(), {}, 100, 200).size(), kept ? 1 : 0);
    }

    void descriptionCutKeepsPairs()
    {
        // An astral character straddling the cut is left out whole.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
        // 216 letters, two UTF-16 units for the emoji and 10 letters make 228, over the limit of
        // 220. A cut at 217 would fall between the two units, so the text ends after 216 and the
        // ellipsis follows.
        const QString desc = QString(216, u'a') + emoji + QString(10, u'b');
        const GProgList got = parseAll(plain(u"c"_qs, u"<title>T</title><desc>"_qs + desc + u"</desc>"_qs), 100000);
        QCOMPARE(got.size(), 1);
        QCOMPARE(*got.first().desc, QString(216, u'a') + QChar(0x2026));
    }

    void interning()
    {
        const GProgList got = parseAll(plain(u"C1"_qs, u"<title>A</title><category>Sport</category>"_qs)
                                           + plain(u"c1"_qs, u"<title>B</title><category>sport</category>"_qs),
                                       13);
        QCOMPARE(got.size(), 2);
        // Compares addresses and not characters: both programmes must hold the same buffer. The
        // raw spellings differ in case, so sharing has to happen on the lower-cased text.
        QCOMPARE(got[0].channel.constData(), got[1].channel.constData());
        QCOMPARE(got[0].cats[0].constData(), got[1].cats[0].constData());
    }

    // Programmes whose titles or descriptions come out equal share one text, whatever their raw
    // form; texts that differ stay apart.
    void sharedTexts()
    {
        const QString longDesc = QString(300, u'x');
        // The first three titles are equal once unescaped and trimmed, though written in three
        // ways. "Musik" differs by one letter and must stay apart, and the last entry swaps a
        // title and a description to show that the two do not get mixed up.
        const QStringList raws = {
            u"<title>Film &amp; Music</title><desc>Round 1</desc>"_qs,
            u"<title><![CDATA[Film & Music]]></title><desc>  Round 1 </desc>"_qs,
            u"<title>  Film &amp; Music  </title><desc>"_qs + longDesc + u"</desc>"_qs,
            u"<title>Film &amp; Musik</title><desc>"_qs + longDesc + u"y</desc>"_qs,
            u"<title>Round 1</title><desc>Film &amp; Music</desc>"_qs,
        };
        QString doc;
        for (const QString &raw : raws)
            doc += plain(u"c"_qs, raw);
        const GProgList got = parseAll(doc, 7);
        QCOMPARE(got.size(), 5);
        // 300 and 301 characters both come down to the same 217 and an ellipsis, so the third and
        // fourth descriptions are equal although their raw texts are not.
        const QString cut = QString(217, u'x') + QChar(0x2026);
        const QStringList titles = {u"Film & Music"_qs, u"Film & Music"_qs, u"Film & Music"_qs, u"Film & Musik"_qs, u"Round 1"_qs};
        const QStringList descs = {u"Round 1"_qs, u"Round 1"_qs, cut, cut, u"Film & Music"_qs};
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].title, titles[i]);
            QCOMPARE(got[i].desc.value_or(QString()), descs[i]);
        }
        // The loop above proves equal content; these lines prove that equal texts share one
        // buffer, also when their raw forms differ.
        QCOMPARE(got[1].title.constData(), got[0].title.constData());
        QCOMPARE(got[2].title.constData(), got[0].title.constData());
        QCOMPARE(got[1].desc->constData(), got[0].desc->constData());
        QCOMPARE(got[3].desc->constData(), got[2].desc->constData());
    }
};
LURO_TEST(TestXmltvParser)

#include "tst_xmltv_parser.moc"
