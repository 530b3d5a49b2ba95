/*
 * Checks the guide ingest from raw bytes to programme list: UTF-8 decoding, gzip inflation, the
 * size and programme caps, and reading on several threads. Documents are built in memory, pushed
 * through XmltvIngest in pieces, and the list is compared with a run over the whole document or
 * with written-out values. The decoder and the parser are also driven on their own, to give
 * results that the full pipeline must equal. Two tests also pass the text facts gathered while
 * reading to classifyGuide and require the same sport kinds and pick scores as without them.
 */
#include "support/gzip.h"
#include "support/test_registry.h"

#include "services/guide/utf8_stream_decoder.h"
#include "services/guide/xmltv_ingest.h"
#include "services/guide/xmltv_stream_parser.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// This second is 22:13:20 UTC, the start stamp that programme() writes, so its programmes begin
// exactly on the lower bound.
constexpr qint64 kWindowStart = 1'700'000'000;
// 108,000 seconds are 30 hours.
constexpr qint64 kWindowEnd = kWindowStart + 108'000;

// The title goes in as raw bytes, neither escaped nor checked, which lets badBytes() place invalid
// UTF-8 inside an otherwise sound element. Channels cycle through ch0, ch1 and ch2, and the times
// are the same for each programme.
QByteArray programme(int i, const QByteArray &title)
{
    return "<programme start=\"20231114221320 +0000\" stop=\"20231114231320 +0000\" channel=\"ch" + QByteArray::number(i % 3)
        + "\"><title>" + title + "</title><category>Cat</category></programme>\n";
}

// Each title ends in its running number ("Show 0", "Show 1"), so a lost, doubled or reordered
// programme shows up when titles are compared.
QByteArray document(int count, const QByteArray &title = "Show")
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (int i = 0; i < count; ++i)
        doc += programme(i, title + ' ' + QByteArray::number(i));
    return doc + "</tv>\n";
}

// Stops feeding at the first piece that add() refuses, but still returns what finish() gives, so a
// caller sees the programmes read before the stop. The stop reason is written on each call that
// passes a pointer, also when nothing stopped.
GProgList ingest(const QByteArray &bytes, qsizetype piece, XmltvIngest::Caps caps = {},
                 XmltvIngest::Stop *stop = nullptr)
{
    XmltvIngest in(kWindowStart, kWindowEnd, {}, caps);
    for (qsizetype i = 0; i < bytes.size(); i += piece) {
        if (!in.add(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i))))
            break;
    }
    if (stop)
        *stop = in.stopReason();
    return in.finish();
}

QStringList titles(const GProgList &progs)
{
    QStringList out;
    for (const GProg &p : progs)
        out += p.title;
    return out;
}

} // namespace

class TestXmltvIngest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Multi-byte sequences split between pieces come out whole, wherever the cut falls.
    void splitUtf8()
    {
        // Holds sequences of two, three and four bytes, so pieces of one to five bytes cut inside
        // each kind.
        const QString text = QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80 \xE4\xB8\xAD\xE6\x96\x87 end");
        const QByteArray utf8 = text.toUtf8();
        for (qsizetype piece = 1; piece <= 5; ++piece) {
            Utf8StreamDecoder decoder;
            QString out;
            for (qsizetype i = 0; i < utf8.size(); i += piece)
                decoder.decode(QByteArrayView(utf8).sliced(i, std::min(piece, utf8.size() - i)), out);
            decoder.finish(out);
            QCOMPARE(out, text);
        }
        // The same through the whole ingest, with random cuts.
        const QByteArray doc = document(30, text.toUtf8());
        // The uncut run is the reference for the random cuts below. Its count and first title are
        // checked against known values first, or an equal fault in both runs would pass.
        const QStringList whole = titles(ingest(doc, doc.size()));
        QCOMPARE(whole.size(), 30);
        QCOMPARE(whole.first(), text + u" 0"_qs);
        XmltvIngest in(kWindowStart, kWindowEnd, {});
        // The fixed seed gives the same cuts on each run, so a failure can be repeated. The upper
        // bound of bounded() is exclusive: pieces are 1 to 8 bytes long.
        QRandomGenerator rng(7);
        for (qsizetype i = 0; i < doc.size();) {
            const qsizetype n = std::min<qsizetype>(rng.bounded(1, 9), doc.size() - i);
            in.add(QByteArrayView(doc).sliced(i, n));
            i += n;
        }
        QCOMPARE(titles(in.finish()), whole);
    }

    void badBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString r(QChar(0xFFFD));
        // The literal is split before "B" because B is a hex digit: "\xFFB" would be read as one
        // escape.
        QTest::newRow("stray byte") << QByteArray("A\xFF" "B") << u"A"_qs + r + u"B"_qs;
        QTest::newRow("lone continuation") << QByteArray("A\x80" "B") << u"A"_qs + r + u"B"_qs;
        // E2 82 is a valid beginning of a three-byte sequence, so the two bytes together give one
        // replacement character, and the B that breaks the sequence is kept.
        QTest::newRow("cut sequence") << QByteArray("A\xE2\x82" "B") << u"A"_qs + r + u"B"_qs;
        // C0 can never begin a sequence, and AF is then a stray continuation byte, so each gives
        // its own replacement character. The two rows below follow the same rule: ED does not
        // allow A0 after it and F4 does not allow 90, which leaves three and four separate bad
        // bytes.
        QTest::newRow("overlong") << QByteArray("A\xC0\xAF" "B") << u"A"_qs + r + r + u"B"_qs;
        QTest::newRow("encoded surrogate") << QByteArray("A\xED\xA0\x80" "B") << u"A"_qs + r + r + r + u"B"_qs;
        QTest::newRow("above U+10FFFF") << QByteArray("A\xF4\x90\x80\x80" "B") << u"A"_qs + r + r + r + r + u"B"_qs;
        // Nothing follows to break this sequence, so its replacement character has to come from
        // finish().
        QTest::newRow("unfinished at the end") << QByteArray("AB\xF0\x9F\x98") << u"AB"_qs + r;
    }
    void badBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        for (qsizetype piece = 1; piece <= bytes.size(); ++piece) {
            Utf8StreamDecoder decoder;
            QString out;
            for (qsizetype i = 0; i < bytes.size(); i += piece)
                decoder.decode(QByteArrayView(bytes).sliced(i, std::min(piece, bytes.size() - i)), out);
            decoder.finish(out);
            QCOMPARE(out, text);
        }
        // The same bytes inside a title, through the whole ingest. The markup after them must
        // survive, and the unfinished sequence is now broken by the blank before the number, which
        // gives the same single replacement character.
        const GProgList got = ingest(document(1, bytes), 3);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.first().title, text + u" 0"_qs);
    }

    void gzip()
    {
        const QByteArray doc = document(200);
        const QStringList expected = titles(ingest(doc, doc.size()));
        QCOMPARE(expected.size(), 200);
        const QByteArray packed = gzipCompress(doc);
        // Makes sure that the packed form is much smaller than the text, so that one packed piece
        // can inflate to far more than its own size.
        QVERIFY(packed.size() < doc.size() / 4);
        for (qsizetype piece : {1, 100, 4096, 1 << 20})
            QCOMPARE(titles(ingest(packed, piece)), expected);
        // Two members one after the other, as `cat a.gz b.gz` makes them.
        const QByteArray half = document(10);
        // Byte 300 lies inside the second programme, which covers bytes 184 to 323: the header
        // takes 44 bytes and each programme 140. The element therefore starts in one member and
        // ends in the next, and the parser's state must live through the change of member.
        const QByteArray twice = gzipCompress(half.left(300)) + gzipCompress(half.mid(300));
        QCOMPARE(titles(ingest(twice, 50)), titles(ingest(half, half.size())));
    }

    void corruptGzipKeepsWhatCameBefore()
    {
        const QByteArray doc = document(100);
        // The cut falls on the start of a programme, so the first member holds whole programmes
        // and the expected count needs no allowance for a broken one.
        const qsizetype cut = doc.indexOf("<programme", doc.size() / 2);
        QByteArray second = gzipCompress(doc.mid(cut));
        // Byte 2 of a gzip header is the compression method, and 8 means deflate. The second
        // member thus fails in its header, before it yields any text.
        second[2] = 9; // no such compression method
        XmltvIngest::Stop stop = XmltvIngest::Stop::None;
        const GProgList got = ingest(gzipCompress(doc.left(cut)) + second, 1000, {}, &stop);
        QCOMPARE(stop, XmltvIngest::Stop::BadCompression);
        QCOMPARE(got.size(), titles(ingest(doc.left(cut), cut)).size());
        // Guards the comparison above, which two empty lists would also satisfy.
        QVERIFY(got.size() > 10);
    }

    // Reading stops after the piece that passes the programme cap; its programmes stay.
    void programmeCap()
    {
        QByteArray doc;
        for (int i = 0; i < 20; ++i)
            doc += programme(i, "P" + QByteArray::number(i));
        XmltvIngest in(kWindowStart, kWindowEnd, {}, {.maxChars = 1'000'000, .maxProgrammes = 5});
        // P0 to P7 have titles of equal length, so multiples of this size cut exactly between the
        // first eight programmes.
        const qsizetype each = programme(0, "P0").size();
        // Five programmes reach the cap without passing it, so reading goes on. The next piece
        // brings the count to eight, which does pass it.
        QVERIFY(in.add(QByteArrayView(doc).first(each * 5)));
        QVERIFY(!in.add(QByteArrayView(doc).sliced(each * 5, each * 3)));
        QCOMPARE(in.stopReason(), XmltvIngest::Stop::ProgrammeCap);
        // Once stopped, the ingest refuses further pieces, and the final count of eight shows that
        // this one added nothing.
        QVERIFY(!in.add(QByteArrayView(doc).sliced(each * 8)));
        QCOMPARE(in.finish().size(), 8);
    }

    // The piece that passes the size cap contributes nothing.
    void sizeCap()
    {
        const QByteArray one = programme(0, "A"), two = programme(1, "B"), three = programme(2, "C");
        // Leaves room for 10 characters after the second programme, far fewer than the third
        // needs. The text is ASCII, so byte sizes and character counts agree.
        XmltvIngest in(kWindowStart, kWindowEnd, {}, {.maxChars = one.size() + two.size() + 10, .maxProgrammes = 100});
        QVERIFY(in.add(one));
        QVERIFY(in.add(two));
        QVERIFY(!in.add(three));
        QCOMPARE(in.stopReason(), XmltvIngest::Stop::SizeCap);
        QCOMPARE(titles(in.finish()), (QStringList{u"A"_qs, u"B"_qs}));
    }

    // A small compressed body that inflates past the cap stops at the cap, slice by slice.
    void inflatedSizeIsCapped()
    {
        const QByteArray bomb = gzipCompress(QByteArray(64 << 20, ' '), 9);
        QVERIFY(bomb.size() < 200'000);
        XmltvIngest in(kWindowStart, kWindowEnd, {}, {.maxChars = 1 << 20, .maxProgrammes = 100});
        // The whole body arrives in one add(), so the cap has to be checked while inflating and
        // not just between pieces.
        QVERIFY(!in.add(bomb));
        QCOMPARE(in.stopReason(), XmltvIngest::Stop::SizeCap);
        // The count may pass the cap by at most one slice, which bounds how much of the 64 MiB is
        // ever decoded.
        QVERIFY(in.decodedChars() <= (1 << 20) + XmltvIngest::kSliceBytes);
        QVERIFY(in.finish().isEmpty());
    }

    // However many threads read the programmes and however the bytes arrive, the list is the
    // one the parser alone makes of the document, in order, with the facts of each programme;
    // the programme cap stops after the slice that passes it, as it would one slice at a time.
    void readingThreads()
    {
        QByteArray doc = "<?xml version=\"1.0\"?>\n<tv>\n";
        for (int i = 0; i < 4000; ++i) {
            const QByteArray n = QByteArray::number(i);
            doc += "<programme start=\"20231114221320 +0000\" stop=\"20231114231320 +0000\" channel=\"Ch" + QByteArray::number(i % 7)
                + "\"><title>" + (i % 3 ? "Live: Lions v Tigers " : "Caf\xC3\xA9 Night ") + n + "</title><desc>Round " + n
                + "</desc><category>" + (i % 2 ? "Sport" : "Movie") + "</category><category>Extra</category></programme>\n";
        }
        doc += "</tv>\n";
        XmltvStreamParser alone(kWindowStart, kWindowEnd, {});
        // One add() of the fully decoded text, with no slicing, bytes or threads involved, gives
        // the reference list.
        alone.add(QString::fromUtf8(doc));
        const GProgList expected = alone.finish();
        QCOMPARE(expected.size(), 4000);
        GuideNames names;
        // Names are keyed by the lower-case channel, the form the parser gives to the "Ch0" to
        // "Ch6" of the document.
        for (int c = 0; c < 7; ++c)
            names.insert(u"ch"_qs + QString::number(c), u"Sky Sports "_qs + QString::number(c));
        const GuideClassification classes = classifyGuide(expected, names);
        for (int threads : {1, 3}) {
            // Pieces of 777 bytes cut inside elements again and again. The document is about
            // 840,000 bytes, so the 1 MiB size delivers it in a single add().
            for (qsizetype piece : {qsizetype(777), qsizetype(1 << 20)}) {
                XmltvIngest in(kWindowStart, kWindowEnd, {});
                in.setReadingThreads(threads);
                for (qsizetype i = 0; i < doc.size(); i += piece)
                    QVERIFY(in.add(QByteArrayView(doc).sliced(i, std::min(piece, doc.size() - i))));
                const GProgList got = in.finish();
                QVERIFY(got == expected);
                // Equal category lists are one list.
                QCOMPARE(got[0].cats.constData(), got[2].cats.constData());
                // Programmes 0 and 2, compared above, both have an even number and so the list
                // Movie, Extra. The facts are passed with the list from the same ingest, since
                // they describe those programmes.
                const GuideClassification fromFacts = classifyGuide(got, names, in.textFacts());
                QCOMPARE(fromFacts.sportKinds, classes.sportKinds);
                QCOMPARE(fromFacts.pickScores, classes.pickScores);
            }
        }
        // The cap, slice by slice as the ingest cuts plain text.
        constexpr qsizetype kCap = 1234;
        // Rebuilds by hand what the ingest does on one thread: decode a slice, add it, then look
        // at the count. The loop goes on at exactly kCap programmes and ends once the count is
        // above it, and chars sums up what decodedChars() must report.
        XmltvStreamParser sliced(kWindowStart, kWindowEnd, {});
        Utf8StreamDecoder decoder;
        qsizetype chars = 0;
        for (qsizetype i = 0; i < doc.size() && sliced.count() <= kCap; i += XmltvIngest::kSliceBytes) {
            QString slice;
            decoder.decode(QByteArrayView(doc).sliced(i, std::min(XmltvIngest::kSliceBytes, doc.size() - i)), slice);
            chars += slice.size();
            sliced.add(slice);
        }
        const GProgList capped = sliced.finish();
        // The slice that passes the cap keeps its programmes, so the list is longer than the cap.
        QVERIFY(capped.size() > kCap);
        for (int threads : {1, 3}) {
            // The size cap lies far above the document's length, so the programme cap is the one
            // that stops the reading.
            XmltvIngest in(kWindowStart, kWindowEnd, {}, {.maxChars = 1 << 30, .maxProgrammes = kCap});
            in.setReadingThreads(threads);
            QVERIFY(!in.add(doc));
            QCOMPARE(in.stopReason(), XmltvIngest::Stop::ProgrammeCap);
            QCOMPARE(in.decodedChars(), chars);
            QVERIFY(in.finish() == capped);
        }
    }

    // Titles and descriptions that come back again and again, with other categories and other
    // lengths each time, are classified from the facts read along as from the records alone; the
    // count after the last piece is the whole list.
    void repeatedTexts()
    {
        static constexpr const char *kTitles[] = {"Live: Lions v Tigers", "Premier League Football", "Off Air",
                                                  "Brand New Movie Night", "The News", "Golf: The Open"};
        static constexpr const char *kDescs[] = {"Live coverage from the ground.", "A new series begins.",
                                                 "Weather and shopping.", "Caf\xC3\xA9 culture."};
        static constexpr const char *kCats[] = {"", "<category>Sport</category>",
                                                "<category>Movie</category><category>Drama</category>",
                                                "<category>News</category>"};
        QByteArray doc = "<?xml version=\"1.0\"?>\n<tv>\n";
        // Title, length and categories change every 1, 6 and 18 programmes, so all 6 x 3 x 4 = 72
        // combinations come round in each 72. For i = 20 that gives "Off Air", 20 minutes and
        // Sport. Each seventh programme, from 0 on, has no description.
        for (int i = 0; i < 3000; ++i) {
            // 20, 60 or 100 minutes (the shortest never scores, so its description is not read),
            // each title with each length and each list of categories.
            static constexpr const char *kStops[] = {"202311142240", "202311142320", "202311150000"};
            doc += QByteArray("<programme start=\"202311142220 +0000\" stop=\"") + kStops[(i / 6) % 3]
                + " +0000\" channel=\"Ch" + QByteArray::number(i % 5) + "\"><title>" + kTitles[i % 6] + "</title>"
                + (i % 7 ? QByteArray("<desc>") + kDescs[i % 4] + "</desc>" : QByteArray()) + kCats[(i / 18) % 4]
                + "</programme>\n";
        }
        doc += "</tv>\n";
        GuideNames names;
        // Odd channels get a sports name and even ones a general name, so the same text is also
        // classified under different channel names.
        for (int c = 0; c < 5; ++c)
            names.insert(u"ch"_qs + QString::number(c), c % 2 ? u"Sky Sports "_qs + QString::number(c) : u"BBC One"_qs);
        for (int threads : {1, 3}) {
            XmltvIngest in(kWindowStart, kWindowEnd, {});
            in.setReadingThreads(threads);
            for (qsizetype i = 0; i < doc.size(); i += 5000)
                QVERIFY(in.add(QByteArrayView(doc).sliced(i, std::min<qsizetype>(5000, doc.size() - i))));
            QCOMPARE(in.count(), 3000);
            const GProgList got = in.finish();
            QCOMPARE(got.size(), 3000);
            // Both calls get the same list and names and differ just in the facts, so a difference
            // in the result comes from the facts.
            const GuideClassification fromFacts = classifyGuide(got, names, in.textFacts());
            const GuideClassification alone = classifyGuide(got, names);
            QCOMPARE(fromFacts.sportKinds, alone.sportKinds);
            QCOMPARE(fromFacts.pickScores, alone.pickScores);
            // The texts are varied enough to tell a wrong fact apart.
            QVERIFY(std::count(alone.sportKinds.cbegin(), alone.sportKinds.cend(), 0) > 0);
            QVERIFY(std::count(alone.sportKinds.cbegin(), alone.sportKinds.cend(), 0) < 3000);
            // If all programmes had the same kind or score, a fact taken from the wrong text would
            // still compare equal. The checks ask for kinds both zero and not zero, and for at
            // least four different scores.
            QVERIFY(QSet<qint16>(alone.pickScores.cbegin(), alone.pickScores.cend()).size() > 3);
        }
    }

    void notXmltv()
    {
        // Starts with a value that is not expected, so the None below proves that the reason was
        // written.
        XmltvIngest::Stop stop = XmltvIngest::Stop::SizeCap;
        QVERIFY(ingest(QByteArray("{\"programme\": []}") + QByteArray(100000, 'x'), 4096, {}, &stop).isEmpty());
        QCOMPARE(stop, XmltvIngest::Stop::None);
        // With no bytes the loop in ingest() never runs, so this is finish() on an ingest that was
        // given nothing. The next line ends on a lone "<" that might have begun an element.
        QVERIFY(ingest(QByteArray(), 1).isEmpty());
        QVERIFY(ingest(QByteArray("<"), 1).isEmpty());
    }
};
LURO_TEST(TestXmltvIngest)

#include "tst_xmltv_ingest.moc"
