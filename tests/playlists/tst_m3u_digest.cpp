/*
 * Guards the M3U parser against changes in its results, whichever way the input reaches it.
 * Whole-text parses are reduced to a description and then to a digest that is compared with a
 * stored constant. The stream parser is fed the same bytes in several cuttings and must give the
 * same description as the whole-text parse. Parse errors become description text too, so failing
 * inputs are compared like any others. A last test tries the plain-address check with each UTF-16
 * code unit.
 */
#include "support/test_registry.h"

#include "services/sources/m3u_parser.h"
#include "support/m3u_description.h"

#include "platform/ecma_regex.h"

#include <QCryptographicHash>
#include <QStringDecoder>
#include <QFile>
#include <QTest>

// Whole parses of the fixtures and of a generated playlist of many shapes, pinned by digests of
// every field of the result: a faster parser must give the very same catalogue.
namespace {

// The same playlist is parsed against a web base and a file base, because the base address affects
// the result: the expected digests of the remote and local rows differ.
const QUrl kRemote(QStringLiteral("http://tv.example.com/lists/tv.m3u"));
const QUrl kLocal(QUrl::fromLocalFile(QStringLiteral("/home/u/tv/list.m3u")));

QByteArray fixtureBytes(const QString &name)
{
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/playlists/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A format error is returned as text with an "error: " prefix. Tests can therefore compare
// failures by value, and streamParseEqualsWholeText later recognises certain errors by that
// prefix.
QString describeParse(const QString &text, const QUrl &base, const std::optional<QString> &guide = std::nullopt)
{
    try {
        return M3uDescription::describe(parseM3u(text, base, guide));
    } catch (const M3uFormatException &e) {
        return QStringLiteral("error: ") + e.message();
    }
}

// The stream parser over the bytes in pieces of the given sizes, in turn.
QString describeStream(const QByteArray &bytes, const QUrl &base, const QList<int> &pieces, bool *valid = nullptr)
{
    M3uStreamParser parser(base);
    qsizetype pos = 0;
    // The sizes are used in rotation and the last piece is clamped to what is left: 12 bytes with
    // sizes 3, 7, 1, 64 are fed as 3, 7, 1, 1. The list must not be empty and its sizes must be
    // positive, or the loop divides by zero or never advances. Empty input makes no feed call at
    // all.
    for (int i = 0; pos < bytes.size(); ++i) {
        const qsizetype size = std::min<qsizetype>(pieces[i % pieces.size()], bytes.size() - pos);
        parser.feed(QByteArrayView(bytes).sliced(pos, size));
        pos += size;
    }
    // The input has to be closed before finish() is asked for the result. The UTF-8 verdict is
    // stored before finish() runs, so the caller gets it even when finish() throws.
    const bool utf8 = parser.endInput();
    if (valid)
        *valid = utf8;
    try {
        return M3uDescription::describe(parser.finish());
    } catch (const M3uFormatException &e) {
        return QStringLiteral("error: ") + e.message();
    }
}

QByteArray digest(const QString &text)
{
    // Sixteen hex digits keep 64 bits of the hash. That is enough to reveal a change but not where
    // it is; to find the field, compare the descriptions themselves.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
}

// A playlist of many shapes: the benchmark's three kinds, quote styles, bare values, duplicate
// and capitalised names, relative and unusual addresses, refused schemes, episode markers in
// names and attributes, explicit types, catch-up spellings, CRLF, CR-only and U+2028 breaks,
// stray BOMs, non-ASCII names and option lines. Deterministic.
QByteArray variedPlaylist(int entries)
{
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same sequence on each
    // platform. The low eight bits are dropped because the low bits of such a generator repeat
    // after short periods. The first step gives state 3554416254, shifted to 13884438, and modulo
    // 4 that is 2, so the generated text starts without a byte order mark.
    quint32 state = 12345;
    const auto next = [&state](quint32 bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    // The sizes of these three tables, 12, 18 and 12, are repeated as bounds in the next() calls
    // below. Change a table and its bound together: too large a bound reads past the end, too
    // small a one leaves entries unused.
    static const char *const kGroups[] = {"News", "UK | Movies", "Series", "Kids", "TV Shows", "vod",
                                          "Films 4K", "cinema", "", "  Sport  ", "Caf\xc3\xa9 | TV", "Episodes"};
    static const char *const kAddresses[] = {
        "http://h.example.com:8080/live/u/p/{1}.ts", "http://h.example.com/movie/u/p/{1}.mkv",
        "http://h.example.com/series/u/p/{1}.mp4",   "https://cdn.example.com/a/{1}.m3u8?token=a%20b",
        "rtmp://h.example.com/app/{1}",              "relative/{1}.mp4",
        "/abs/{1}.avi",                              "lavfi://testsrc{1}",
        "file:///tmp/{1}.ts",                        "udp://@239.0.0.{1}:1234",
        "http://h.example.com/v/{1} with space.mp4", "HTTP://H.Example.com/Up/{1}.TS",
        "http://h/caf\xc3\xa9/{1}.mkv",              "data:text/plain,{1}",
        "http://[::1]:8000/{1}.ts",                  "srt://h.example.com:9000?streamid={1}",
        "http://h.example.com:99999/{1}.ts",         "",
    };
    static const char *const kNames[] = {
        "Channel {1} HD", "Film {1} (1999)", "Show {2} S0{3}E1{4}", "Show {2} {3}x0{4} Pilot", "Show {2} Season {3} Episode {4}",
        "  spaced.name_{1}  ", "Title, with comma {1}", "The.Show.{2}.S{3}E{4}.720p", "Cin\xc3\xa9ma {1} 2020", "",
        "Caf\xc3\xa9 \xe2\x80\x94 {1}", "Movie 20{4} Cut",
    };
    // Placeholders are replaced one after another, which is harmless because the inserted values
    // are only digits. With series 12, season 3 and episode 4, "Show {2} S0{3}E1{4}" becomes "Show
    // 12 S03E14".
    const auto fill = [](const char *pattern, quint32 a, quint32 b, quint32 c, quint32 d) {
        return QByteArray(pattern)
            .replace("{1}", QByteArray::number(a))
            .replace("{2}", QByteArray::number(b))
            .replace("{3}", QByteArray::number(c))
            .replace("{4}", QByteArray::number(d));
    };
    QByteArray out;
    out += next(4) == 0 ? "\xef\xbb\xbf" : "";
    out += "#EXTM3U x-tvg-url=\"guide.xml\" url-tvg='http://g.example.com/e.xml'\r\n";
    // Each next() call moves the shared state on, so adding, removing or reordering a single draw
    // changes everything after it and with it the stored digests. Entries depend only on earlier
    // draws, so a shorter playlist is an exact prefix of a longer one.
    for (int i = 0; i < entries; ++i) {
        const quint32 n = quint32(i);
        // Season runs from 1 to 9 and episode from 0 to 9, so episode zero occurs too. Only 40
        // series numbers exist, which makes many entries share a series.
        const quint32 series = next(40);
        const quint32 season = 1 + next(9);
        const quint32 episode = next(10);
        QByteArray line = "#EXTINF:-1";
        if (next(3) == 0)
            line += " tvg-id=\"ch" + QByteArray::number(next(500)) + ".uk\"";
        // Drawn separately from tvg-id above, so some lines carry both spellings, one quoted and
        // one bare.
        if (next(5) == 0)
            line += " tvg-ID=ID" + QByteArray::number(next(50));
        if (next(3) == 0)
            line += " tvg-name='Name " + QByteArray::number(n) + "'";
        if (next(2) == 0)
            line += " tvg-logo=\"" + QByteArray(next(3) == 0 ? "logos/" : "http://l.example.com/") + QByteArray::number(n)
                + ".png\"";
        line += " group-title=\"" + QByteArray(kGroups[next(12)]) + "\"";
        if (next(6) == 0)
            line += " group-title=Second";
        // Draws 10 to 13 fall to the default, so about four entries in fourteen get no extra
        // attribute.
        switch (next(14)) {
        case 0: line += " catchup-days=\"" + QByteArray::number(next(8)) + "\""; break;
        case 1: line += " timeshift=" + QByteArray::number(next(4)); break;
        case 2: line += " tvg-type=movie"; break;
        case 3: line += " type=\"series\""; break;
        case 4: line += " media-type=live"; break;
        case 5: line += " series-title=\"Attr Show " + QByteArray::number(series) + "\" season-number=" + QByteArray::number(season); break;
        case 6: line += " episode-num=\"" + QByteArray::number(episode) + "\" series-id=s" + QByteArray::number(series); break;
        case 7: line += " episode-title='Ep title' episode-id=E" + QByteArray::number(n % 300); break;
        case 8: line += " content-type=vod season=x"; break;
        case 9: line += " catchup-days=-3"; break;
        default: break;
        }
        const char *name = kNames[next(12)];
        line += "," + fill(name, n, series, season, episode);
        // One draw decides both line ends of the entry: 0 ends the EXTINF line with CRLF, 1 puts
        // U+2028 before its line feed, and 2 puts a carriage return after the address further
        // down. The rest use a plain line feed.
        const int ending = int(next(20));
        const char *eol = ending == 0 ? "\r\n" : ending == 1 ? "\xe2\x80\xa8\n" : "\n";
        out += line + eol;
        if (next(8) == 0)
            out += "#EXTVLCOPT:http-user-agent=Agent\n#KODIPROP:inputstream=x\n";
        if (next(30) == 0)
            out += "\n   \t\n";
        // Puts a second EXTINF line between the entry's own one and its address.
        if (next(40) == 0)
            out += "#EXTINF:-1,Replaced entry\n";
        if (next(200) == 0)
            out += "\xef\xbb\xbf";
        out += "  " + fill(kAddresses[next(18)], n, 0, 0, 0) + (ending == 2 ? "\r" : "") + "\n";
        // An address with no EXTINF line of its own before it.
        if (next(50) == 0)
            out += "http://orphan.example.com/" + QByteArray::number(n) + ".ts\n";
    }
    return out;
}

} // namespace

class TestM3uDigest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this function first and then runs parsesStayTheSame once per row. Each row
    // must stream its values in the order and with the exact types of the columns, since QFETCH
    // looks them up by name and type.
    void parsesStayTheSame_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray varied = variedPlaylist(3000);
        const QString variedText = QString::fromUtf8(varied);
        // The digests cover the wording produced by M3uDescription::describe as well as the parse
        // itself, so a change to either alters them. The varied rows also depend on the draw order
        // in variedPlaylist.
        QTest::newRow("basic remote") << QString::fromUtf8(fixtureBytes("basic.m3u")) << kRemote << QByteArray("ba130f63af089725");
        QTest::newRow("basic local") << QString::fromUtf8(fixtureBytes("basic.m3u")) << kLocal << QByteArray("7858ba82dc79241b");
        QTest::newRow("json") << QString::fromUtf8(fixtureBytes("channels.json")) << kRemote << QByteArray("b52096089f643b11");
        QTest::newRow("hls") << QString::fromUtf8(fixtureBytes("hls_media.m3u8")) << kRemote << QByteArray("9a90a2d52a5bafac");
        QTest::newRow("latin1") << QString::fromUtf8(fixtureBytes("latin1.m3u")) << kRemote << QByteArray("9be663c3389c4173");
        QTest::newRow("varied remote") << variedText << kRemote << QByteArray("39c9007b390be9ec");
        QTest::newRow("varied local") << variedText << kLocal << QByteArray("a051a3cefe695153");
    }

    void parsesStayTheSame()
    {
        QFETCH(QString, text);
        QFETCH(QUrl, base);
        QFETCH(QByteArray, expected);
        const QString description = describeParse(text, base);
        QCOMPARE(digest(description), expected);
    }

    // Bytes parsed as they arrive give what the whole decoded text gives, however they are cut.
    void streamParseEqualsWholeText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QUrl>("base");
        for (const char *name : {"basic.m3u", "channels.json", "hls_media.m3u8", "latin1.m3u", "ten_logins.json"})
            QTest::newRow(name) << fixtureBytes(QString::fromLatin1(name)) << kRemote;
        // Each row is parsed once whole and four times in pieces, once byte by byte, so this
        // playlist is shorter than the one used for the digests.
        const QByteArray varied = variedPlaylist(600);
        QTest::newRow("varied") << varied << kRemote;
        QTest::newRow("varied local") << varied << kLocal;
        // Overwrites every 997th byte from 37 on. The positions 37, 1034 and 2031 leave remainders
        // 1, 2 and 0, so the bytes rotate through E2, C3 and FF: the start of a three-byte
        // sequence, the start of a two-byte one, and a value that UTF-8 never uses.
        QByteArray broken = varied;
        for (qsizetype at = 37; at < broken.size(); at += 997)
            broken[at] = at % 3 == 0 ? '\xff' : at % 3 == 1 ? '\xe2' : '\xc3';
        QTest::newRow("malformed bytes") << broken << kRemote;
        // This input stops after two bytes of a three-byte sequence. In the next row unfinished
        // sequences are followed by a line feed, which must still end the line.
        QTest::newRow("cut at the end") << QByteArray("#EXTINF:-1,A\nhttp://h/a.ts\n#EXTINF:-1,B \xe2\x82") << kRemote;
        QTest::newRow("cut before a break") << QByteArray("#EXTINF:-1,A \xe2\x82\nhttp://h/a.ts\xf0\n") << kRemote;
        QTest::newRow("two BOMs") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf#EXTM3U url-tvg=g.xml\n#EXTINF:-1,A\nhttp://h/a\n") << kRemote;
        QTest::newRow("BOM in a name") << QByteArray("#EXTINF:-1,A\xef\xbb\xbf B\xef\xbb\xbf\nhttp://h/a\n") << kRemote;
        QTest::newRow("BOM on line two") << QByteArray("\n\xef\xbb\xbf#EXTINF:-1,A\nhttp://h/a\n") << kRemote;
        // Blank lines or byte order marks come before the bracket that marks the text as JSON, so
        // with small pieces the format is still open after several feeds.
        QTest::newRow("JSON after blank lines") << QByteArray("\n \r\n\t[{\"name\":\"A\",\"url\":\"http://h/a\"}]\n") << kRemote;
        QTest::newRow("JSON after a BOM") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf{\"channels\":[{\"name\":\"A\xef\xbb\xbf\",\"url\":\"h/a\"}]}") << kRemote;
        QTest::newRow("blank only") << QByteArray("\n  \n\t") << kRemote;
        QTest::newRow("empty") << QByteArray() << kRemote;
        QTest::newRow("no final break") << QByteArray("#EXTINF:-1,A\nhttp://h/a") << kRemote;
        QTest::newRow("CR only") << QByteArray("#EXTM3U\r#EXTINF:-1,A\rhttp://h/a\r") << kRemote;
        // These rows probe where a #EXT-X- tag counts as starting a line. In ECMAScript multiline
        // matching, CR and U+2028 begin a new line just as a line feed does, and a byte order mark
        // and a no-break space are white space. Ordinary text before the tag, as in "tag after
        // text", rules it out.
        QTest::newRow("tag after CR") << QByteArray("#EXTINF:-1,A\nhttp://h/a\nx \r #EXT-X-VERSION:3\n") << kRemote;
        QTest::newRow("tag after LS") << QByteArray("#EXTINF:-1,A\nhttp://h/a\nx\xe2\x80\xa8#EXT-X-VERSION:3\n") << kRemote;
        QTest::newRow("tag after BOM") << QByteArray("#EXTINF:-1,A\nhttp://h/a\n\xef\xbb\xbf #EXT-X-VERSION:3\n") << kRemote;
        QTest::newRow("tag after text") << QByteArray("#EXTINF:-1,A\nhttp://h/a\nx #EXT-X-VERSION:3\n") << kRemote;
        QTest::newRow("tag after NBSP") << QByteArray("#EXTINF:-1,A\nhttp://h/a\n\xc2\xa0#EXT-X-A\n") << kRemote;
    }

    void streamParseEqualsWholeText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QUrl, base);
        QStringDecoder decoder(QStringConverter::Utf8);
        // decode() returns a lazy object, and storing it as a QString makes the conversion happen
        // here. hasError() below depends on that, because it reports on conversions already done.
        const QString whole = decoder.decode(bytes);
        const QString expected = describeParse(whole, base);
        // The first list gives one piece for inputs up to 1 MiB. Single bytes split every
        // multi-byte character and every CRLF, and the mixed sizes shift the cuts through the
        // text.
        for (const QList<int> &pieces : {QList<int>{1 << 20}, QList<int>{1}, QList<int>{3, 7, 1, 64}, QList<int>{4096}}) {
            bool valid = false;
            QCOMPARE(describeStream(bytes, base, pieces, &valid), expected);
            QCOMPARE(valid, !decoder.hasError());
        }
        // The media-playlist test is the multiline pattern over the text without its first BOM.
        if (!expected.startsWith(u"error: That file")) {
            const QRegularExpression hls = Ecma::regex(u"^\\s*#EXT-X-", Ecma::Multiline);
            // The first mark is removed wherever it stands, not just at the start of the text.
            QString text = whole;
            if (const qsizetype bom = text.indexOf(QChar(0xFEFF)); bom >= 0)
                text.remove(bom, 1);
            QCOMPARE(expected == QStringLiteral("error: That address is one channel, not a channel playlist."),
                     hls.match(text).hasMatch());
        }
    }

    // The plain-address test takes exactly ASCII letters, digits and -._~/?=&:;@!$()*+, in a
    // path, wherever the character falls.
    void plainPathCharacters()
    {
        const QByteArray allowed = "-._~/?=&:;@!$()*+,";
        // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would
        // never end.
        for (int u = 0; u <= 0xFFFF; ++u) {
            const QChar c(static_cast<char16_t>(u));
            // The range test must come first: char(u) keeps only the low byte, so U+012F would
            // otherwise pass as a slash.
            const bool expected = u < 0x80
                && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || allowed.contains(char(u)));
            // The prefix is 21 characters long, so the tested one moves through indexes 21 to 29.
            // Nine neighbouring positions cover each offset within a block of eight, and the 16
            // letters after it keep it away from the end of the address.
            for (int at = 0; at < 9; ++at) {
                const QString address = QStringLiteral("http://h.example.com/") + QString(at, u'a') + c
                    + QStringLiteral("bcdefghijklmnopq");
                if (M3uDetail::isPlainAbsoluteAddress(address) != expected)
                    QFAIL(qPrintable(QStringLiteral("U+%1 at %2").arg(u, 4, 16, QLatin1Char('0')).arg(at)));
            }
        }
    }
};

LURO_TEST(TestM3uDigest)
#include "tst_m3u_digest.moc"
